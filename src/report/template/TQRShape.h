#pragma once
// A shape printable: this engine draws the horizontal line (qrsHorLine), with a solid pen one
// device pixel wide and no frame.
#include "TQRPrintable.h"

struct TQRPen {
    tavelo::report::Rgb Color = tavelo::report::kBlack;
};

class TQRShape : public TQRPrintable {
public:
    explicit TQRShape(std::string name);

    TQRPen Pen;

    // One device pixel through the middle of the shape's height, from its left edge to its right
    // edge.
    void Print(tavelo::report::PrintContext& ctx) override;
};
