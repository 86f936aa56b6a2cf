/*
 * Turns the chosen sides of a frame into solid bars appended to the page.
 */
#include "TQRFrame.h"

using tavelo::report::FrameBar;
using tavelo::report::RectT;

void TQRFrame::Draw(tavelo::report::Page& page, const RectT& r) const {
    if (!AnySide() || Style == TPenStyle::psClear) return;
    // Points to tenths of a millimetre: a width of 1 gives about 3.53.
    const double t = Width * 254.0 / 72.0;
    using Anchor = FrameBar::Anchor;
    auto bar = [&](double left, double top, double width, double height, Anchor anchor) {
        page.ops.emplace_back(FrameBar{RectT{left, top, width, height}, Color, anchor});
    };
    if (DrawTop) bar(r.left, r.top, r.width, t, Anchor::Near);
    // Bottom and right bars start one thickness before their edge, which keeps them inside the
    // rectangle.
    if (DrawBottom) bar(r.left, r.bottom() - t, r.width, t, Anchor::Far);
    if (DrawLeft) bar(r.left, r.top, t, r.height, Anchor::Near);
    if (DrawRight) bar(r.right() - t, r.top, t, r.height, Anchor::Far);
}
