/*
 * Draws the preview's command icons as vector shapes, so they need no image files and stay sharp
 * at each size. QIcon asks the engine for a pixmap or a direct paint; both end in paint, which
 * maps a 24 by 24 grid onto the target square and hands over to DrawIcon with the colours for the
 * icon's mode. DrawIcon composes each picture from the shapes of Pen and from direct calls on the
 * same painter. Shapes are opaque in the normal colours, so the order of drawing decides what
 * covers what.
 */
#include "PreviewIcons.h"

#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>
#include <cmath>
#include <numbers>

namespace tavelo::report {
namespace {

// Colours of the set; a disabled icon takes each as a pale gray.
struct Colours {
    QColor ink{0x2B, 0x3A, 0x4A};
    QColor paper{0xFF, 0xFF, 0xFF};
    QColor body{0xD9, 0xE0, 0xE8};
    QColor accent{0x2F, 0x7B, 0xD6};
    QColor folder{0xE9, 0xB9, 0x49};
    QColor alert{0xD2, 0x3C, 0x3C};
};

// White keeps more opacity than the rest, so paper still stands out from the ink around it. The
// accent colour, for example, becomes gray 111 at alpha 110.
QColor Pale(const QColor& c) {
    const int g = qGray(c.rgb());
    return QColor::fromRgb(g, g, g, c == Qt::white ? 160 : 110);
}

Colours ForMode(QIcon::Mode mode) {
    Colours c;
    if (mode != QIcon::Disabled) return c;
    // The list holds pointers so that the loop changes the members in place; a colour added to the
    // struct must be added here too, or it keeps its full strength in disabled icons.
    for (QColor* colour : {&c.ink, &c.paper, &c.body, &c.accent, &c.folder, &c.alert}) *colour = Pale(*colour);
    return c;
}

// Every icon is drawn on a 24 by 24 grid.
class Pen {
public:
    // Both references are kept, so the painter and the colours must outlive the pen.
    Pen(QPainter& p, const Colours& c) : p_(p), c_(c) {}

    // Pen and brush stay on the painter until the next call changes them. Shapes drawn directly on
    // the painter rely on this, and the helpers below leave their own settings behind.
    void Stroke(const QColor& colour, double width = 1.5) {
        QPen pen(colour, width);
        pen.setJoinStyle(Qt::RoundJoin);
        pen.setCapStyle(Qt::RoundCap);
        p_.setPen(pen);
    }
    void Fill(const QColor& colour) { p_.setBrush(colour); }
    void NoStroke() { p_.setPen(Qt::NoPen); }

    // A sheet with its top-right corner folded.
    void Sheet(const QRectF& r) {
        // A sheet of 9 by 14 gets a fold of 2.7, from its shorter side.
        const double fold = std::min(r.width(), r.height()) * 0.3;
        QPainterPath path;
        path.moveTo(r.left(), r.top());
        path.lineTo(r.right() - fold, r.top());
        path.lineTo(r.right(), r.top() + fold);
        path.lineTo(r.right(), r.bottom());
        path.lineTo(r.left(), r.bottom());
        path.closeSubpath();
        Stroke(c_.ink);
        Fill(c_.paper);
        p_.drawPath(path);
        QPainterPath corner;
        corner.moveTo(r.right() - fold, r.top());
        corner.lineTo(r.right() - fold, r.top() + fold);
        corner.lineTo(r.right(), r.top() + fold);
        // The brush is still off when the sheet is done, so a caller that wants a filled shape
        // next must call Fill again.
        p_.setBrush(Qt::NoBrush);
        p_.drawPath(corner);
    }
    void Triangle(QPointF a, QPointF b, QPointF tip) {
        // The outline has the fill's colour: its round joins soften the corners and widen the
        // shape by half a unit on each side.
        Stroke(c_.accent, 1.0);
        Fill(c_.accent);
        p_.drawPolygon(QPolygonF{{a, b, tip}});
    }
    void Bar(const QRectF& r) {
        Stroke(c_.accent, 1.0);
        Fill(c_.accent);
        p_.drawRect(r);
    }
    void Line(QPointF a, QPointF b, const QColor& colour, double width) {
        Stroke(colour, width);
        p_.drawLine(a, b);
    }
    // A double-headed arrow from a to b, on a horizontal line.
    void WidthArrow(double left, double right, double y) {
        // The shaft stops one unit short of each tip. Its round cap reaches 0.9 further, so it
        // stays hidden within the arrowheads.
        Line({left + 1, y}, {right - 1, y}, c_.accent, 1.8);
        Stroke(c_.accent, 1.0);
        Fill(c_.accent);
        p_.drawPolygon(QPolygonF{{QPointF(left, y), QPointF(left + 4, y - 3.2), QPointF(left + 4, y + 3.2)}});
        p_.drawPolygon(QPolygonF{{QPointF(right, y), QPointF(right - 4, y - 3.2), QPointF(right - 4, y + 3.2)}});
    }
    void Printer(const QRectF& box) {  // drawn in a box of 18 by 18 from its top-left corner
        p_.save();
        p_.translate(box.topLeft());
        // Scales line widths along with the shapes: in a box of 16 the outline of 1.5 comes out at
        // about 1.33. The restore at the end also brings back the caller's pen and brush.
        p_.scale(box.width() / 18.0, box.height() / 18.0);
        Stroke(c_.ink);
        Fill(c_.paper);
        p_.drawRect(QRectF(4.5, 1, 9, 5));
        Fill(c_.body);
        // Drawn over the lower end of the paper going in; the printed sheet then goes over the
        // body, so it seems to come out of the front.
        p_.drawRoundedRect(QRectF(1, 6, 16, 7.5), 1.5, 1.5);
        Fill(c_.paper);
        p_.drawRect(QRectF(4.5, 10.5, 9, 6.5));
        Line({6.5, 13}, {11.5, 13}, c_.ink, 1.0);
        Line({6.5, 15}, {10, 15}, c_.ink, 1.0);
        NoStroke();
        Fill(c_.accent);
        p_.drawEllipse(QPointF(14.5, 8.4), 0.9, 0.9);
        p_.restore();
    }
    void Gear(QPointF centre, double outer) {
        constexpr int kTeeth = 8;
        const double inner = outer * 0.72;
        QPainterPath path;
        // Even turns lay a tooth at the outer radius, odd ones a gap at the inner. With a step of
        // 22.5 degrees, the first tooth runs from -7.875 to 7.875 and the gap from 11.25 to 33.75;
        // the line joining them is the slanted side.
        for (int i = 0; i < kTeeth * 2; ++i) {
            // Each tooth and each gap takes half of a step, the tooth's sides slightly slanted.
            const double step = std::numbers::pi / kTeeth;
            const double r = i % 2 == 0 ? outer : inner;
            const double a0 = i * step - step * (i % 2 == 0 ? 0.35 : 0.5);
            const double a1 = i * step + step * (i % 2 == 0 ? 0.35 : 0.5);
            const QPointF p0 = centre + QPointF(std::cos(a0) * r, std::sin(a0) * r);
            const QPointF p1 = centre + QPointF(std::cos(a1) * r, std::sin(a1) * r);
            if (i == 0)
                path.moveTo(p0);
            else
                path.lineTo(p0);
            path.lineTo(p1);
        }
        path.closeSubpath();
        path.addEllipse(centre, outer * 0.3, outer * 0.3);
        // Under this rule the circle inside the outline is a hole, whichever way the two run, and
        // what was drawn before shows through it.
        path.setFillRule(Qt::OddEvenFill);
        Stroke(c_.ink, 1.1);
        Fill(c_.accent);
        p_.drawPath(path);
    }

    QPainter& painter() { return p_; }
    const Colours& colours() const { return c_; }

private:
    QPainter& p_;
    const Colours& c_;
};

// Expects a painter already scaled to the 24 by 24 grid.
void DrawIcon(QPainter& painter, PreviewCommand icon, const Colours& c) {
    Pen pen(painter, c);
    switch (icon) {
    case PreviewCommand::ZoomToFit: {
        pen.Sheet({7.5, 5, 9, 14});
        // Corner marks around the whole page.
        const double a = 2.5, b = 21.5, l = 4.5;
        // Each row is a corner and the directions in which its two strokes run inward. The second,
        // {21.5, 2.5, -1, 1}, draws to (17, 2.5) and to (21.5, 7).
        for (const auto& [x, y, dx, dy] :
             std::array<std::array<double, 4>, 4>{{{a, a, 1, 1}, {b, a, -1, 1}, {a, b, 1, -1}, {b, b, -1, -1}}}) {
            pen.Line({x, y}, {x + dx * l, y}, c.accent, 1.8);
            pen.Line({x, y}, {x, y + dy * l}, c.accent, 1.8);
        }
        break;
    }
    case PreviewCommand::ZoomToWidth:
        pen.Sheet({5, 3, 14, 18});
        // The sheet spans 5 to 19, so the arrow sticks out 3.5 on both sides.
        pen.WidthArrow(1.5, 22.5, 13);
        break;
    case PreviewCommand::Zoom100: {
        // The handle comes first, so that the lens covers its rounded inner end.
        pen.Line({15, 15}, {21, 21}, c.ink, 3.2);
        pen.Stroke(c.ink, 1.6);
        pen.Fill(c.paper);
        painter.drawEllipse(QPointF(10, 10), 7, 7);
        // "1:1"
        pen.Line({7, 7.2}, {7, 12.8}, c.accent, 1.5);
        pen.Line({5.6, 8.4}, {7, 7.2}, c.accent, 1.3);
        pen.Line({13, 7.2}, {13, 12.8}, c.accent, 1.5);
        pen.Line({11.6, 8.4}, {13, 7.2}, c.accent, 1.3);
        pen.NoStroke();
        pen.Fill(c.accent);
        painter.drawEllipse(QPointF(10, 8.6), 0.85, 0.85);
        painter.drawEllipse(QPointF(10, 11.6), 0.85, 0.85);
        break;
    }
    case PreviewCommand::FirstPage:
        pen.Bar({4.5, 5, 2.5, 14});
        pen.Triangle({19, 5}, {19, 19}, {9, 12});
        break;
    case PreviewCommand::PriorPage: pen.Triangle({16, 5}, {16, 19}, {7, 12}); break;
    case PreviewCommand::NextPage: pen.Triangle({8, 5}, {8, 19}, {17, 12}); break;
    case PreviewCommand::LastPage:
        pen.Triangle({5, 5}, {5, 19}, {15, 12});
        pen.Bar({17, 5, 2.5, 14});
        break;
    case PreviewCommand::SelectPage:
        pen.Sheet({4.5, 2.5, 15, 19});
        // A number sign on the page.
        pen.Line({10, 8}, {9, 18}, c.accent, 1.5);
        pen.Line({14.5, 8}, {13.5, 18}, c.accent, 1.5);
        pen.Line({7.5, 11}, {17, 11}, c.accent, 1.5);
        pen.Line({7, 15}, {16.5, 15}, c.accent, 1.5);
        break;
    case PreviewCommand::Copy:
        pen.Sheet({3, 2, 11.5, 15});
        // Painted second, so it hides the first sheet's lower right corner.
        pen.Sheet({9.5, 7, 11.5, 15});
        break;
    case PreviewCommand::PrinterSetup:
        // Smaller than the plain printer and moved to the top left, which leaves room for the gear
        // drawn over its corner; the gear reaches 23 on the grid.
        pen.Printer({0.5, 1, 16, 16});
        pen.Gear({17, 17}, 6);
        break;
    case PreviewCommand::Print: pen.Printer({3, 3, 18, 18}); break;
    case PreviewCommand::SaveReport: {
        pen.Stroke(c.ink);
        pen.Fill(c.accent);
        QPainterPath disk;
        disk.moveTo(3, 3);
        disk.lineTo(18, 3);
        disk.lineTo(21, 6);
        disk.lineTo(21, 21);
        disk.lineTo(3, 21);
        disk.closeSubpath();
        painter.drawPath(disk);
        pen.Fill(c.body);
        painter.drawRect(QRectF(7, 3, 9, 6));
        pen.NoStroke();
        pen.Fill(c.ink);
        painter.drawRect(QRectF(12.5, 4.2, 2, 3.6));
        // Needed again because the shutter's slot was drawn without an outline.
        pen.Stroke(c.ink);
        pen.Fill(c.paper);
        painter.drawRect(QRectF(6, 12.5, 12, 8.5));
        pen.Line({8, 15.5}, {16, 15.5}, c.body, 1.0);
        pen.Line({8, 18}, {16, 18}, c.body, 1.0);
        break;
    }
    case PreviewCommand::LoadReport: {
        pen.Stroke(c.ink);
        pen.Fill(c.folder.darker(115));
        QPainterPath back;
        back.moveTo(2, 20);
        back.lineTo(2, 4.5);
        back.lineTo(8.5, 4.5);
        back.lineTo(10.5, 7);
        back.lineTo(19, 7);
        back.lineTo(19, 10);
        // The path is left open: the fill closes it with a straight line from (19, 10) to (2, 20),
        // but no stroke is drawn there. The front panel then covers that slanting edge.
        painter.drawPath(back);
        pen.Fill(c.folder);
        QPainterPath front;
        front.moveTo(2, 20);
        front.lineTo(5.5, 10);
        front.lineTo(22.5, 10);
        front.lineTo(19, 20);
        front.closeSubpath();
        painter.drawPath(front);
        break;
    }
    case PreviewCommand::Cancel: {
        // A stop sign: the making of the pages stops.
        QPolygonF octagon;
        for (int i = 0; i < 8; ++i) {
            // The half step turns the octagon so that it has flat sides at the top, bottom, left
            // and right. The corners start at 22.5 degrees, and the shape spans about 3.2 to 20.8.
            const double a = (i + 0.5) * std::numbers::pi / 4;
            octagon << QPointF(12 + 9.5 * std::cos(a), 12 + 9.5 * std::sin(a));
        }
        pen.Stroke(c.alert.darker(130), 1.0);
        pen.Fill(c.alert);
        painter.drawPolygon(octagon);
        pen.NoStroke();
        pen.Fill(c.paper);
        painter.drawRect(QRectF(6.5, 10.5, 11, 3));
        break;
    }
    case PreviewCommand::Close:
        pen.Line({6, 6}, {18, 18}, c.ink, 2.6);
        pen.Line({18, 6}, {6, 18}, c.ink, 2.6);
        break;
    case PreviewCommand::ZoomIn:
    case PreviewCommand::ZoomOut: break;  // keyboard only
    }
}

class PreviewIconEngine final : public QIconEngine {
public:
    explicit PreviewIconEngine(PreviewCommand icon) : icon_(icon) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const double side = std::min(rect.width(), rect.height());
        // An empty rectangle would give a scale of zero.
        if (side <= 0) return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        // Centres the square in the longer direction: a rectangle of 32 by 24 gives a side of 24,
        // a shift of 4 to the right and a scale of 1.
        painter->translate(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0);
        painter->scale(side / 24.0, side / 24.0);
        // The temporary colours live until this call returns, which is as long as the pen inside
        // needs them.
        DrawIcon(*painter, icon_, ForMode(mode));
        painter->restore();
    }

    // Asked at the device's pixels (the logical size times the pixel ratio), so each size is
    // drawn afresh rather than scaled from another.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // The width sits from bit 32 up, the height from bit 8 and the mode in the low bits, so 24
        // by 24 and 24 by 32 get separate entries. The state is left out because paint ignores it;
        // if icons came to differ by state, it would have to join the key.
        const quint64 key = static_cast<quint64>(size.width()) << 32 | static_cast<quint64>(size.height()) << 8 |
                            static_cast<quint64>(mode);
        if (const auto found = cache_.constFind(key); found != cache_.constEnd()) return *found;
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and the icon leaves much of its square unpainted.
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is moved from.
            QPainter painter(&image);
            paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        }
        QPixmap pixmap = QPixmap::fromImage(std::move(image));
        cache_.insert(key, pixmap);
        return pixmap;
    }

    // The copy starts with an empty cache and belongs to the caller.
    QIconEngine* clone() const override { return new PreviewIconEngine(icon_); }
    QString key() const override { return QStringLiteral("tavelo.preview"); }

private:
    PreviewCommand icon_;
    QHash<quint64, QPixmap> cache_;
};

}  // namespace

QIcon MakePreviewIcon(PreviewCommand command) {
    // Commands without a drawing get a null icon rather than a blank one.
    if (command == PreviewCommand::ZoomIn || command == PreviewCommand::ZoomOut) return {};
    // The QIcon takes ownership of the engine.
    return QIcon(new PreviewIconEngine(command));
}

}  // namespace tavelo::report
