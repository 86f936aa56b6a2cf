#pragma once
// The report's preview window: one page at a time with zoom, page commands, copy, printer setup,
// print, save and load of prepared-report files, and a three-panel status bar. While its job
// generates it shows the pages as they come, offers only zoom, copy, cancel and close, and
// refuses to close.
#include "Host.h"
#include "PageModel.h"
#include "PageStore.h"
#include "PreviewCommand.h"
#include "ReportSource.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QToolBar;

namespace tavelo::report {

class PageView;
class PreviewJob;

class TQRPreview : public QWidget {
    Q_OBJECT
public:
    using Command = PreviewCommand;
    enum class Panel { Progress, Page, Title };

    TQRPreview(ReportSource& report, Host& host, QWidget* parent = nullptr);
    ~TQRPreview() override;

    // Shows the job's pages as they are made; the job outlives the attachment or ends it.
    void Attach(PreviewJob* job);
    bool Attached() const { return !job_.isNull(); }
    // Shows the window as asked; the job's ahead thread paints page 1 for what the view shows
    // (PaintFirstPageAhead).
    void Open(PreviewSettings::Window how);

    // Generating or printing: the commands that need finished pages are off and closing is refused.
    bool Busy() const;
    bool Generating() const;

    int PageCount() const { return pages_->Count(); }
    int PageNumber() const { return current_ + 1; }  // from 1; 0 before the first page
    const std::vector<Page>& Pages() const { return pages_->Pages(); }
    bool ShowsLoadedPages() const { return loaded_; }

    QAction* Action(Command command) const;
    PageView* View() const { return view_; }
    QString StatusText(Panel panel) const;

    // The page as a picture for the clipboard, white paper, at the given resolution.
    static QImage PagePicture(const Page& page, double dpi);
    static constexpr double kPictureDpi = 200.0;
    // How long the job waits for page 1 to be painted before it makes page 2 all the same.
    static constexpr int kFirstPaintWaitMs = 100;

    // The commands. Called directly they raise their failures; from the tool bar and the keys a
    // failure goes to the host's error report and the window stays open.
    void ShowPage(int number);  // from 1, kept within the pages
    void SelectPage();
    void CopyPage();
    void SetupPrinter();
    void Print();
    void SaveReport();
    void LoadReport();
    void LoadReport(const QString& path);  // a missing file only shows "File does not exist"
    void CancelGeneration();

signals:
    // The window closed and let go of its job.
    void Detached();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The job's ahead thread paints page 1 as the view would: called before the window shows
    // (at the size it shows at), it lays the window out and asks for that picture; called once
    // the window is shown, it asks again and as the view changes, and the view's first paint of
    // page 1 blits the picture when it fits.
    void PaintFirstPageAhead();
    struct CommandRow;
    static const std::vector<CommandRow>& CommandRows();
    void AddCommand(const CommandRow& row);
    void ShowPages(std::shared_ptr<PageStore> pages);
    void PageAdded();
    void UpdateCommands();
    void UpdateStatus();
    // Runs a command; a failure goes to the host's error report, never to the event loop.
    void Run(const std::function<void()>& command);

    ReportSource& report_;
    Host& host_;
    QPointer<PreviewJob> job_;
    std::shared_ptr<PageStore> pages_ = std::make_shared<PageStore>();
    bool loaded_ = false;
    bool printing_ = false;
    int current_ = -1;

    QToolBar* toolBar_;
    PageView* view_;
    QLabel* progressPanel_;
    QLabel* pagePanel_;
    QLabel* titlePanel_;
    std::vector<QAction*> actions_;
};

}  // namespace tavelo::report
