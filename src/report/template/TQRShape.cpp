/*
 * Draws the shape as one line at half its box's height: top 200 and height 100 give 250.
 */
#include "TQRShape.h"

using namespace tavelo::report;

TQRShape::TQRShape(std::string name) : TQRPrintable(std::move(name)) {}

void TQRShape::Print(PrintContext& ctx) {
    const RectT box = BoxOn(ctx);
    ctx.page.ops.emplace_back(HLine{box.left, box.right(), box.top + box.height / 2, Pen.Color});
}
