#pragma once
// The quote report component: page and report settings, the bands with their printables, and the
// page generation that the preview, the printout and the PDF export share. On the main form it
// shows the template's first page as laid out on the screen.
#include "DocumentFilter.h"
#include "ReportOutputs.h"
#include "ReportSource.h"
#include "TQRBand.h"

#include <QWidget>

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class TQRSubDetail;

namespace tavelo::report {
class QuickRepGenerator;
}

enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
enum class TQRZoomState { qrZoomToFit, qrZoomToWidth, qrZoom100 };

// The margins that place the body on the paper, in tenths of a millimetre. The paper is the
// report's paper (A4 in portrait, or a printer's own), with one column; the bands keep their
// own widths from the left margin.
struct TQRPage {
    double TopMargin = 100;
    double BottomMargin = 100;
    double LeftMargin = 100;
};

// A named value that expressions in the report could read; the generator keeps Value current.
struct TQRFunction {
    std::string Name;
    std::string Expression;
    std::string Value;
};

class TQuickRep : public QWidget, public tavelo::report::ReportSource {
    Q_OBJECT
public:
    explicit TQuickRep(QWidget* parent = nullptr);
    ~TQuickRep() override;

    // Windows-1252.
    std::string ReportTitle() const override { return reportTitle_; }
    void SetReportTitle(std::string title) { reportTitle_ = std::move(title); }
    tavelo::report::PrinterSettings& Printer() override { return PrinterSettings; }
    // One page per NextPage(): the page header on every page, each sub-detail band once, the
    // services area growing and running on to further pages. The device must outlive the
    // generator, and the report is generating for as long as the generator lives.
    std::unique_ptr<tavelo::report::PageGenerator> Generate(const tavelo::report::OutputDevice& device) override;
    bool Generating() const override { return generating_ > 0; }
    // PreviewInitialState and PrevInitialZoom.
    tavelo::report::PreviewSettings PreviewOptions() const override;
    // Its printables lay themselves out with shared, locked measures and per-thread fonts.
    bool StepsOffGuiThread() const override { return true; }

    // Where Preview and ExportToFilter send the pages; the report's owner sets it. The outputs
    // must outlive the report's use of them.
    void SetOutputs(tavelo::report::ReportOutputs* outputs) { outputs_ = outputs; }
    // Shows the pages in the preview window; returns when the window has closed or a termination
    // request has been taken, and at once while the report is generating.
    void Preview();
    // Generates the pages into the filter, which writes its output. Cancel in its progress window
    // writes nothing and returns as a finished export does. The caller owns the filter.
    void ExportToFilter(tavelo::report::TQRDocumentFilter& filter);

    TQRPage Page;
    // The bands' font, and through them their labels'; the report prints no text of its own.
    tavelo::report::ReportFont Font{"Courier New", 10};
    std::vector<TQRFunction> Functions;
    tavelo::report::PrinterSettings PrinterSettings;
    TWindowState PreviewInitialState = TWindowState::wsNormal;
    TQRZoomState PrevInitialZoom = TQRZoomState::qrZoom100;

    // The function of that name, or null.
    TQRFunction* Function(std::string_view name);
    void SetFunctionValue(std::string_view name, std::string value);

    // Takes ownership; bands print in the kinds' order, sub-details in the order added.
    template <class T>
    T* AddBand(std::unique_ptr<T> band) {
        T* raw = band.get();
        AdoptBand(std::move(band));
        return raw;
    }
    const std::vector<std::unique_ptr<TQRBand>>& Bands() const { return bands_; }
    TQRBand* FindBand(std::string_view name) const;
    TQRPrintable* FindPrintable(std::string_view name) const;
    // The band or printable of that name and class; raises EResourceError when there is none.
    template <class T>
    T& Component(std::string_view name) const {
        T* found = nullptr;
        if constexpr (std::is_base_of_v<TQRBand, T>)
            found = dynamic_cast<T*>(FindBand(name));
        else
            found = dynamic_cast<T*>(FindPrintable(name));
        if (!found) MissingComponent(name);
        return *found;
    }

    // The bands the generator prints: the page header, and the sub-details whose master is this
    // report, in template order.
    TQRBand* PageHeaderBand() const;
    std::vector<TQRBand*> SubDetailBands() const;

    // The body between the margins, tenths of a millimetre from the paper's top and left edges.
    double BodyTop() const { return Page.TopMargin; }
    double BodyLeft() const { return Page.LeftMargin; }
    double BodyBottom(const tavelo::report::OutputDevice& device) const;

    // The bands at their first-page places with nothing grown and as much of the services text
    // as its design box holds: the report as the main form shows it.
    tavelo::report::Page DesignPage(const tavelo::report::OutputDevice& device);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class tavelo::report::QuickRepGenerator;
    void AdoptBand(std::unique_ptr<TQRBand> band);
    [[noreturn]] static void MissingComponent(std::string_view name);

    tavelo::report::ReportOutputs& Outputs() const;

    std::string reportTitle_;
    tavelo::report::ReportOutputs* outputs_ = nullptr;
    int generating_ = 0;
    std::vector<std::unique_ptr<TQRBand>> bands_;
};
