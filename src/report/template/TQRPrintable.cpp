/*
 * Keeps a printable's place both in design pixels and in the tenths of a millimetre it prints by,
 * changing the two together.
 */
#include "TQRPrintable.h"

using tavelo::report::DesignPixelsToTenths;
using tavelo::report::RectT;

TQRPrintable::TQRPrintable(std::string name) : name_(std::move(name)) {}

TQRPrintable::~TQRPrintable() = default;

void TQRPrintable::SetBounds(int left, int top, int width, int height) {
    SetBounds(left, top, width, height,
              RectT{DesignPixelsToTenths(left), DesignPixelsToTenths(top), DesignPixelsToTenths(width),
                    DesignPixelsToTenths(height)});
}

void TQRPrintable::SetBounds(int left, int top, int width, int height, const RectT& tenths) {
    // A layout still due must run on the old place; run later, it could shift or resize the new
    // one.
    Settle();
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    size_ = tenths;
}

// Does not settle, so a due layout must be done first, as TQRLabel::Print does.
RectT TQRPrintable::BoxOn(const tavelo::report::PrintContext& ctx) const {
    return RectT{ctx.left + size_.left, ctx.top + size_.top, size_.width, size_.height};
}

void TQRPrintable::MoveHorizontally(int leftDelta, int width) {
    left_ += leftDelta;
    // Shifted, not converted anew from left_, so stored fractions of a pixel survive: 100.0 moved
    // 48 pixels becomes 227.0.
    size_.left += DesignPixelsToTenths(leftDelta);
    width_ = width;
    size_.width = DesignPixelsToTenths(width);
}

void TQRPrintable::SetHeightPixels(int height) {
    height_ = height;
    size_.height = DesignPixelsToTenths(height);
}
