#pragma once
// The preview's output job: generates the report's pages on the screen device into a page store,
// one page per turn of the event loop, so that page 1 shows before page 2 exists and the window
// answers input meanwhile. Errors of the generation never cross the event loop: the job keeps
// the first one for its owner to raise. Page 1 may be made, and painted for the window's view,
// on a thread of its own while the window is made and shown.
#include "OutputDevice.h"
#include "PageStore.h"
#include "PageView.h"
#include "ReportSource.h"

#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QTimer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tavelo::report {

class PreviewJob : public QObject {
    Q_OBJECT
public:
    enum class Status { Ready, Generating, Finished };

    // On the paper of the report's printer, asked now or given, or asked of `paperTenths` when
    // the generation is made: for a report whose steps may run off the GUI thread, on the thread
    // that makes page 1.
    explicit PreviewJob(ReportSource& report);
    PreviewJob(ReportSource& report, QSizeF paperTenths);
    PreviewJob(ReportSource& report, std::function<QSizeF()> paperTenths);
    ~PreviewJob() override;

    ReportSource& Report() const { return report_; }
    const std::shared_ptr<PageStore>& Pages() const { return pages_; }
    Status State() const { return status_; }
    bool Generating() const { return status_ == Status::Generating; }
    int Progress() const { return progress_; }
    // The failure that ended the generation, if any.
    std::exception_ptr Error() const { return error_; }

    // Makes the generation now or, when the report allows it, on a thread of its own that makes
    // page 1 next; Start goes on from there, and takes page 1 from that thread at the first step
    // after the thread has it (a failure there, to make the generation or page 1, is the
    // generation's, as page 1's would be on this thread). A failure to start here waits for Start.
    void MakeFirstPageAhead();
    bool FirstPageAhead() const { return ahead_ != nullptr; }
    // That thread paints page 1 as the view would at this picture, once it is made; a later
    // picture is painted anew.
    void PaintFirstPageAhead(const ViewPicture& picture);
    // Page 1 so painted, when the latest picture covers `now`, else a null image; the thread is
    // done either way. Waits for that picture's paint, at most kAheadPaintWaitMs.
    QImage FirstPagePicture(const ViewPicture& now);
    static constexpr int kAheadPaintWaitMs = 200;
    // A step waits so long for page 1 from its thread, then leaves the event loop to the window
    // until the thread says it has it.
    static constexpr int kAheadStepWaitMs = 50;

    // Starts the generation; the pages follow from the event loop. A failure to start it here is
    // raised; one on page 1's thread ends the generation with it.
    void Start();
    // Stops the generation, keeping the pages made so far.
    void Cancel();
    // Makes no page until Resume: the window holds the job while page 1 waits to be painted.
    void Hold();
    void Resume();
    bool Held() const { return held_; }

signals:
    void Started();
    // The generation ended: all pages made, cancelled or failed.
    void Finished();

private:
    class Ahead;
    PageGenerator& MakeGeneration();
    void AheadMade();
    void Step();
    void End();

    ReportSource& report_;
    std::function<QSizeF()> paper_;             // asked when the device is made
    std::optional<ScreenDevice> device_;        // on the report's paper
    std::unique_ptr<PageGenerator> generator_;  // marks the report as generating while it lives
    std::unique_ptr<Ahead> ahead_;              // uses the generator until page 1 is made
    std::exception_ptr startError_;
    bool aheadTaken_ = false;
    std::shared_ptr<PageStore> pages_ = std::make_shared<PageStore>();
    QTimer ticker_;
    Status status_ = Status::Ready;
    bool held_ = false;
    int progress_ = 0;
    std::exception_ptr error_;
};

}  // namespace tavelo::report
