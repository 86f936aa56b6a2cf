/*
 * Owns the report's bands, finds them and their printables by name, and starts page generation for
 * the screen, the preview and the exports. Bands enter through AdoptBand, and every lookup walks
 * them in the order added. Generate hands out a generator that works on this report, while
 * paintEvent draws a design page made the same way. Preview and ExportToFilter pass the report to
 * the outputs, which must have been set before.
 */
#include "TQuickRep.h"

#include "Exceptions.h"
#include "PageRenderer.h"
#include "QuickRepGenerator.h"
#include "TQRSubDetail.h"

#include <QPainter>

#include <string>

using tavelo::report::OutputDevice;
using tavelo::report::PageGenerator;
using tavelo::report::QuickRepGenerator;

TQuickRep::TQuickRep(QWidget* parent) : QWidget(parent) {}

TQuickRep::~TQuickRep() = default;

std::unique_ptr<PageGenerator> TQuickRep::Generate(const OutputDevice& device) {
    return std::make_unique<QuickRepGenerator>(*this, device);
}

TQRFunction* TQuickRep::Function(std::string_view name) {
    for (TQRFunction& f : Functions)
        if (f.Name == name) return &f;
    return nullptr;
}

void TQuickRep::SetFunctionValue(std::string_view name, std::string value) {
    // An unknown name is ignored, so a template may leave out functions that the program sets.
    if (TQRFunction* f = Function(name)) f->Value = std::move(value);
}

void TQuickRep::AdoptBand(std::unique_ptr<TQRBand> band) {
    // The band learns its report before it joins the list; the raw pointer returned by AddBand
    // stays valid because the list holds owning pointers.
    band->SetParentReport(this);
    bands_.push_back(std::move(band));
}

TQRBand* TQuickRep::FindBand(std::string_view name) const {
    for (const auto& band : bands_)
        if (band->Name() == name) return band.get();
    return nullptr;
}

TQRPrintable* TQuickRep::FindPrintable(std::string_view name) const {
    for (const auto& band : bands_)
        if (TQRPrintable* p = band->FindPrintable(name)) return p;
    return nullptr;
}

void TQuickRep::MissingComponent(std::string_view name) {
    throw EResourceError("Component " + std::string(name) + " not found");
}

TQRBand* TQuickRep::PageHeaderBand() const {
    for (const auto& band : bands_)
        if (band->BandType() == TQRBandType::rbPageHeader) return band.get();
    return nullptr;
}

std::vector<TQRBand*> TQuickRep::SubDetailBands() const {
    std::vector<TQRBand*> result;
    // A sub-detail whose Master is null or another report is left out, so it must be set before
    // generation.
    for (const auto& band : bands_)
        if (auto* sub = dynamic_cast<TQRSubDetail*>(band.get()); sub && sub->Master == this) result.push_back(sub);
    return result;
}

double TQuickRep::BodyBottom(const OutputDevice& device) const {
    // Measured from the top of the paper: a height of 2970 with a margin of 100 gives 2870.
    return device.PaperHeightTenths() - Page.BottomMargin;
}

tavelo::report::Page TQuickRep::DesignPage(const OutputDevice& device) {
    // The generator is a temporary that makes the first page and is gone when the call returns.
    return QuickRepGenerator(*this, device, QuickRepGenerator::Mode::Design).NextPage();
}

void TQuickRep::paintEvent(QPaintEvent*) {
    static const tavelo::report::ScreenDevice screen;
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // The page is generated anew at each paint, so changed components show at the next repaint.
    // Layout and rendering use the same device, which keeps positions and resolution in step.
    tavelo::report::RenderPage(painter, DesignPage(screen), screen.Dpi());
}

tavelo::report::PreviewSettings TQuickRep::PreviewOptions() const {
    using S = tavelo::report::PreviewSettings;
    S settings;
    switch (PreviewInitialState) {
    case TWindowState::wsNormal: settings.window = S::Window::Normal; break;
    case TWindowState::wsMinimized: settings.window = S::Window::Minimized; break;
    case TWindowState::wsMaximized: settings.window = S::Window::Maximized; break;
    }
    switch (PrevInitialZoom) {
    case TQRZoomState::qrZoomToFit: settings.zoom = S::Zoom::ToFit; break;
    case TQRZoomState::qrZoomToWidth: settings.zoom = S::Zoom::ToWidth; break;
    case TQRZoomState::qrZoom100: settings.zoom = S::Zoom::Percent100; break;
    }
    return settings;
}

tavelo::report::ReportOutputs& TQuickRep::Outputs() const {
    if (!outputs_) throw Exception("The report has no outputs");
    return *outputs_;
}

void TQuickRep::Preview() { Outputs().Preview(*this); }

void TQuickRep::ExportToFilter(tavelo::report::TQRDocumentFilter& filter) { Outputs().Export(*this, filter); }
