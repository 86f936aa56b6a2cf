#pragma once
// A shape printable. The template uses it only as a horizontal rule.
#include "TQRPrintable.h"

enum class TQRShapeType { qrsRectangle, qrsCircle, qrsVertLine, qrsHorLine, qrsTopAndBottom, qrsRightAndLeft };

struct TQRPen {
    TPenStyle Style = TPenStyle::psSolid;
    tavelo::report::Rgb Color = tavelo::report::kBlack;
    int Width = 1;  // device pixels
};

class TQRShape : public TQRPrintable {
public:
    explicit TQRShape(std::string name);

    TQRShapeType Shape = TQRShapeType::qrsRectangle;
    TQRPen Pen;
    tavelo::report::Rgb BrushColor = tavelo::report::kWhite;

    // A horizontal line: one device pixel through the middle of the shape's height, from its left
    // edge to its right edge. Other shapes draw nothing (the template loader refuses them).
    void Print(tavelo::report::PrintContext& ctx) override;
};
