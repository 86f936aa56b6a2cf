/*
 * Holds a band's size, colour, frame and owned printables, and draws them onto a page at the
 * origin the print context gives. Layout and printing use the size in tenths of a millimetre; the
 * pixel size is kept beside it.
 */
#include "TQRBand.h"

#include "TQRRichText.h"
#include "TQuickRep.h"

using namespace tavelo::report;

TQRBand::TQRBand(std::string name, TQRBandType type) : name_(std::move(name)), type_(type) {}

TQRBand::~TQRBand() = default;

void TQRBand::SetSize(int width, int height) {
    // Derives the tenths from the pixels; callers with exact stored measures use the other
    // overload, which converts nothing.
    SetSize(width, height, DesignPixelsToTenths(width), DesignPixelsToTenths(height));
}

void TQRBand::SetSize(int width, int height, double widthTenths, double heightTenths) {
    width_ = width;
    height_ = height;
    widthTenths_ = widthTenths;
    heightTenths_ = heightTenths;
}

ReportFont TQRBand::Font() const { return report_ ? report_->Font : ReportFont{}; }

void TQRBand::AddPrintable(std::unique_ptr<TQRPrintable> printable) {
    // The parent is set before the band takes ownership, since a label finds its inherited font
    // through it.
    printable->SetParent(this);
    printables_.push_back(std::move(printable));
}

TQRPrintable* TQRBand::FindPrintable(std::string_view name) const {
    for (const auto& p : printables_)
        if (p->Name() == name) return p.get();
    return nullptr;
}

TQRRichText* TQRBand::StretchingText() const {
    for (const auto& p : printables_)
        if (auto* text = dynamic_cast<TQRRichText*>(p.get())) return text;
    return nullptr;
}

void TQRBand::Print(PrintContext& ctx) {
    const RectT rect{ctx.left, ctx.top, widthTenths_, heightTenths_ + ctx.growth};
    // The fill must come first, or it would cover the printables.
    if (!TransparentBand) ctx.page.ops.emplace_back(FillRect{rect, Color});
    for (const auto& p : printables_) p->Print(ctx);
    Frame.Draw(ctx.page, RectT{rect.left, rect.top, rect.width, rect.height + 1.0});
}
