#pragma once
// Paints a page of the page model on any QPainter: preview, printer, clipboard picture, PDF image.
#include "PageModel.h"

class QPainter;

namespace tavelo::report {

// The painter's device coordinates are taken as pixels of the given resolution with the paper's
// top-left corner at the origin; fonts are made for that resolution.
void RenderPage(QPainter& painter, const Page& page, double dpi);
void RenderOp(QPainter& painter, const PageOp& op, double dpi);
void RenderTextBlock(QPainter& painter, const TextBlock& block, double dpi);

}  // namespace tavelo::report
