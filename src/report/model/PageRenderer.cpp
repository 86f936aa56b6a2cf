/*
 * Replays a page's display list on a painter, turning tenths of a millimetre into pixels of the
 * given resolution. RenderPage walks the operations in order, so later ones cover earlier ones,
 * and RenderOp sends each to the matching overload of a small visitor. Rectangles and rules are
 * placed on the pixel grid, while text keeps fractional positions.
 */
#include "PageRenderer.h"

#include "QtText.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tavelo::report {
namespace {

QColor ToColor(Rgb rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb)); }

// Edges fall on whole device pixels, as on a GDI device: sides of equal thickness stay equal
// and neighbouring rectangles meet without a seam.
QRect Snapped(const RectT& r, double s) {
    const int left = static_cast<int>(std::lround(r.left * s));
    const int top = static_cast<int>(std::lround(r.top * s));
    const int right = static_cast<int>(std::lround(r.right() * s));
    const int bottom = static_cast<int>(std::lround(r.bottom() * s));
    // QRect takes its bottom-right corner as inclusive, hence the minus one; a rectangle narrower
    // than half a pixel can come out empty here.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

struct Painter {
    QPainter& p;
    double dpi;
    // Computed from dpi by the default initializer, so dpi must stay declared before it.
    double s = dpi / 254.0;

    void operator()(const FillRect& op) const { p.fillRect(Snapped(op.rect, s), ToColor(op.color)); }

    void operator()(const FrameBar& op) const {
        QRect r = Snapped(op.rect, s);
        const bool vertical = op.rect.width < op.rect.height;
        // The thickness is rounded on its own, never below one pixel, from the frame's own edge.
        const int thick = std::max(1, static_cast<int>(std::lround((vertical ? op.rect.width : op.rect.height) * s)));
        const bool far = op.anchor == FrameBar::Anchor::Far;
        if (vertical) {
            // r.right() + 1 is the exclusive far edge. At 96 dpi a bar from 100 to 101 tenths
            // snaps to an empty rectangle at 38: a far bar then fills column 37, a near one column
            // 38.
            if (far)
                r.setLeft(r.right() + 1 - thick);
            else
                r.setWidth(thick);
        } else {
            if (far)
                r.setTop(r.bottom() + 1 - thick);
            else
                r.setHeight(thick);
        }
        p.fillRect(r, ToColor(op.color));
    }

    void operator()(const HLine& op) const {
        QPen pen(ToColor(op.color));
        pen.setCosmetic(true);
        pen.setWidth(1);
        p.setPen(pen);
        // The half puts the line on a pixel centre, so it fills one row: y = 100 tenths at 96 dpi
        // is 37.8, drawn at 37.5.
        const double y = std::floor(op.y * s) + 0.5;
        p.drawLine(QPointF(op.left * s, y), QPointF(op.right * s, y));
    }

    void operator()(const TextRun& op) const {
        p.setFont(ToQFont(op.font, dpi));
        p.setPen(ToColor(op.font.color));
        p.drawText(QPointF(op.x * s, op.baseline * s), ToQString(op.text));
    }

    void operator()(const TextBlock& op) const { RenderTextBlock(p, op, dpi); }
};

}  // namespace

// Baselines are page positions, not offsets from the block's top, and the rectangle neither clips
// nor wraps the lines.
void RenderTextBlock(QPainter& painter, const TextBlock& block, double dpi) {
    const double s = dpi / 254.0;
    painter.setFont(ToQFont(block.font, dpi));
    painter.setPen(ToColor(block.font.color));
    for (const TextBlockLine& line : block.lines)
        painter.drawText(QPointF(block.rect.left * s, line.baseline * s), ToQString(line.text));
}

void RenderOp(QPainter& painter, const PageOp& op, double dpi) { std::visit(Painter{painter, dpi}, op); }

void RenderPage(QPainter& painter, const Page& page, double dpi) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const PageOp& op : page.ops) RenderOp(painter, op, dpi);
    painter.restore();
}

}  // namespace tavelo::report
