#pragma once
// The frame of a band or printable: which sides are drawn, in which colour and how thick.
#include "PageModel.h"
#include "ReportFont.h"

// Sides are drawn solid, or not at all.
enum class TPenStyle { psSolid, psClear };

struct TQRFrame {
    bool DrawTop = false;
    bool DrawBottom = false;
    bool DrawLeft = false;
    bool DrawRight = false;
    tavelo::report::Rgb Color = tavelo::report::kBlack;
    int Width = 1;  // points
    TPenStyle Style = TPenStyle::psSolid;

    bool AnySide() const { return DrawTop || DrawBottom || DrawLeft || DrawRight; }

    // Appends the drawn sides as bars lying inside `rect`, each Width points thick.
    void Draw(tavelo::report::Page& page, const tavelo::report::RectT& rect) const;
};
