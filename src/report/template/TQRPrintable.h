#pragma once
// What a band carries: a printable with a name and a place on its band.
#include "PrintContext.h"

#include <string>

class TQRBand;

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

class TQRPrintable {
public:
    explicit TQRPrintable(std::string name);
    virtual ~TQRPrintable();
    TQRPrintable(const TQRPrintable&) = delete;
    TQRPrintable& operator=(const TQRPrintable&) = delete;

    const std::string& Name() const { return name_; }
    TQRBand* Parent() const { return parent_; }
    void SetParent(TQRBand* band) { parent_ = band; }

    // Place on the band in design pixels (1/96 inch).
    int Left() const { return Settled().left_; }
    int Top() const { return Settled().top_; }
    int Width() const { return Settled().width_; }
    int Height() const { return Settled().height_; }
    // The same place in tenths of a millimetre; these govern.
    const tavelo::report::RectT& Size() const { return Settled().size_; }

    // The same tenths as they stand, without a layout still due: read without measuring text.
    const tavelo::report::RectT& SizeBeforeLayout() const { return size_; }

    // From design pixels; the tenths follow as px * 254 / 96.
    void SetBounds(int left, int top, int width, int height);
    // Governing tenths, with the design pixels recorded beside them.
    void SetBounds(int left, int top, int width, int height, const tavelo::report::RectT& tenths);

    // Appends this printable's drawing to ctx.page at its band's origin.
    virtual void Print(tavelo::report::PrintContext& ctx) = 0;

protected:
    // A printable whose layout waits until it is needed does it here: before its place is read
    // or set.
    virtual void Settle() const {}
    // The printable's box on the paper for a print of its band.
    tavelo::report::RectT BoxOn(const tavelo::report::PrintContext& ctx) const;
    // Moves the left edge and sets the width, in design pixels, the tenths following.
    void MoveHorizontally(int leftDelta, int width);
    void SetHeightPixels(int height);

private:
    const TQRPrintable& Settled() const {
        Settle();
        return *this;
    }

    std::string name_;
    TQRBand* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    tavelo::report::RectT size_;
};
