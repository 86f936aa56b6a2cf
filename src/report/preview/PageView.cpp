/*
 * Shows one page on a sheet in a scroll area. A change of page, zoom or size goes through
 * Relayout, which derives the zoom from the mode, sets the scroll bars and asks for a repaint.
 * Picture gathers the sheet's place, resolution and pixel ratio from that state, and paintEvent
 * draws from it. PaintView serves both the widget and an image made ahead, so that the first paint
 * of page 1 can blit such an image instead.
 */
#include "PageView.h"

#include "PageRenderer.h"

#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tavelo::report {
namespace {

constexpr double kZoomStep = 1.25;
constexpr double kMinFitZoom = 0.01;
const QColor kBackground(128, 128, 128);
const QColor kSheetEdge(64, 64, 64);

// Keeps the point at the middle of the view in the middle across a change of size.
void KeepMiddle(QScrollBar* bar, double fraction, int contentLength, int viewLength) {
    bar->setValue(static_cast<int>(std::lround(fraction * contentLength - viewLength / 2.0)));
}

double MiddleFraction(const QScrollBar* bar, int contentLength, int viewLength) {
    // With 400 of 1000 pixels in view, scrolled to 300, the middle is (300 + 200) / 1000 = 0.5;
    // once the content is 1250, KeepMiddle scrolls to 625 - 200 = 425.
    return contentLength > 0 ? (bar->value() + viewLength / 2.0) / contentLength : 0.5;
}

void PaintView(QPainter& painter, const Page& page, const ViewPicture& picture) {
    const QRect& sheet = picture.sheet;
    for (const QRect& around : QRegion(QRect(QPoint(0, 0), picture.view)).subtracted(sheet))
        painter.fillRect(around, kBackground);
    painter.setPen(kSheetEdge);
    // A one-pixel pen draws one pixel past the rectangle's width and height, so for a sheet
    // covering pixels 12 to 811 the edge falls on 11 and 812, just outside it.
    painter.drawRect(sheet.adjusted(-1, -1, 0, 0));
    painter.fillRect(sheet, Qt::white);
    painter.setClipRect(sheet);
    painter.translate(sheet.topLeft());
    // Paint in device pixels so that text and rules are laid out for the real density.
    painter.scale(1.0 / picture.ratio, 1.0 / picture.ratio);
    RenderPage(painter, page, picture.dpi);
}

}  // namespace

QImage PaintViewPicture(const Page& page, const ViewPicture& picture) {
    const QSize pixels(static_cast<int>(std::ceil(picture.view.width() * picture.ratio)),
                       static_cast<int>(std::ceil(picture.view.height() * picture.ratio)));
    // The format of the window's own back buffer, so that a blit is a plain copy.
    QImage image(pixels, QImage::Format_RGB32);
    // An empty view or a failed allocation gives a null image, which paintEvent answers by
    // painting the page itself.
    if (image.isNull()) return image;
    image.setDevicePixelRatio(picture.ratio);
    QPainter painter(&image);
    PaintView(painter, page, picture);
    return image;
}

bool PictureCovers(const ViewPicture& made, const ViewPicture& now) {
    // A larger picture serves too, since the blit starts at the top left corner and the excess is
    // cut off, but the sheet must sit at the very same place and scale.
    return made.sheet == now.sheet && made.dpi == now.dpi && made.ratio == now.ratio &&
           made.view.width() >= now.view.width() && made.view.height() >= now.view.height();
}

PageView::PageView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    // Every pixel of the view is painted here, so nothing is filled under it first: on a large
    // screen each fill of the whole view is megabytes of memory on the way to the first page.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

QSizeF PageView::PaperPixels() const {
    const Page* page = CurrentPage();
    const double w = page ? page->widthTenths : 2100.0;
    const double h = page ? page->heightTenths : 2970.0;
    return {TenthsToPixels(w), TenthsToPixels(h)};
}

QSize PageView::ContentSize() const {
    const QSizeF paper = PaperPixels() * zoom_;
    return {static_cast<int>(std::lround(paper.width())) + 2 * kMargin,
            static_cast<int>(std::lround(paper.height())) + 2 * kMargin};
}

void PageView::SetPage(std::shared_ptr<const PageStore> store, int index, Scroll scroll) {
    // A picture made ahead shows the job's page 1, not another store's.
    if (store != store_) {
        askFirst_ = {};
        takeFirst_ = {};
    }
    store_ = std::move(store);
    // An index is kept only with a store that has that page, which is what lets CurrentPage use
    // store_ without a check.
    index_ = store_ && index >= 0 && index < store_->Count() ? index : -1;
    Relayout();
    if (scroll == Scroll::ToTop) verticalScrollBar()->setValue(0);
}

const Page* PageView::CurrentPage() const { return index_ >= 0 ? &store_->At(index_) : nullptr; }

void PageView::ZoomToFit() {
    mode_ = ZoomMode::FitPage;
    Relayout();
}

void PageView::ZoomToWidth() {
    mode_ = ZoomMode::FitWidth;
    Relayout();
}

void PageView::SetZoomPercent(double percent) {
    // The middle is measured before the zoom changes and restored after Relayout, because the
    // scroll bars clamp a value to the range they have at that moment.
    const QSize before = ContentSize();
    const QSize view = viewport()->size();
    const double fx = MiddleFraction(horizontalScrollBar(), before.width(), view.width());
    const double fy = MiddleFraction(verticalScrollBar(), before.height(), view.height());
    mode_ = ZoomMode::Percent;
    zoom_ = std::clamp(percent, double{kMinZoomPercent}, double{kMaxZoomPercent}) / 100.0;
    Relayout();
    const QSize after = ContentSize();
    KeepMiddle(horizontalScrollBar(), fx, after.width(), viewport()->width());
    KeepMiddle(verticalScrollBar(), fy, after.height(), viewport()->height());
}

// From 350 % a step asks for 437.5 and SetZoomPercent holds it at 400; a step also leaves the fit
// modes.
void PageView::ZoomIn() { SetZoomPercent(ZoomPercent() * kZoomStep); }
void PageView::ZoomOut() { SetZoomPercent(ZoomPercent() / kZoomStep); }

void PageView::Relayout() {
    const QSizeF paper = PaperPixels();
    // The size the viewport would have without scroll bars, so the zoom does not depend on whether
    // they are showing now.
    const QSize room = maximumViewportSize();
    const double width = room.width() - 2.0 * kMargin;
    const double height = room.height() - 2.0 * kMargin;
    if (mode_ == ZoomMode::FitWidth) {
        // For paper of 800 by 1100 in a room of 1224 by 900 the zoom is 1200 / 800 = 1.5; the
        // sheet is then 1650 high, so a scroll bar of, say, 16 pixels is taken off: 1184 / 800 =
        // 1.48.
        zoom_ = width / paper.width();
        // A page taller than the view brings the vertical scroll bar: fit beside it, so the zoom
        // does not swing between two widths.
        if (paper.height() * zoom_ + 2 * kMargin > room.height())
            zoom_ = (width - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this)) / paper.width();
        // A view narrower than its two margins gives a negative width; the floor keeps the zoom
        // above zero.
        zoom_ = std::max(zoom_, kMinFitZoom);
    } else if (mode_ == ZoomMode::FitPage) {
        zoom_ = std::max(std::min(width / paper.width(), height / paper.height()), kMinFitZoom);
    }
    const QSize content = ContentSize();
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, content.width() - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, std::max(0, content.height() - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setSingleStep(20);
    viewport()->update();
    if (askFirst_) askFirst_(Picture());
    emit ZoomChanged();
}

QRect PageView::SheetRect() const {
    const QSize content = ContentSize();
    const QSize view = viewport()->size();
    // Content of 824 in a view of 1000 is centred, the sheet starting at 88 + 12 = 100. Larger
    // content follows the bar: scrolled by 50, the sheet starts at 12 - 50 = -38.
    const int x = content.width() <= view.width() ? (view.width() - content.width()) / 2 + kMargin
                                                  : kMargin - horizontalScrollBar()->value();
    const int y = content.height() <= view.height() ? (view.height() - content.height()) / 2 + kMargin
                                                    : kMargin - verticalScrollBar()->value();
    return {x, y, content.width() - 2 * kMargin, content.height() - 2 * kMargin};
}

ViewPicture PageView::Picture() const {
    const double ratio = viewport()->devicePixelRatioF();
    // At zoom 1.5 and ratio 2 the page is drawn at 288 dpi, and PaintView's scale of 1/2 undoes
    // the ratio Qt applies.
    return {viewport()->size(), SheetRect(), 96.0 * zoom_ * ratio, ratio};
}

void PageView::TakeFirstPicture(std::function<void(const ViewPicture&)> ask,
                                std::function<QImage(const ViewPicture&)> take) {
    askFirst_ = std::move(ask);
    takeFirst_ = std::move(take);
    if (askFirst_) askFirst_(Picture());
}

void PageView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const Page* page = CurrentPage();
    if (!page) {
        painter.fillRect(viewport()->rect(), kBackground);
        return;
    }
    const ViewPicture now = Picture();
    QImage ahead;
    if (index_ == 0 && takeFirst_) {
        askFirst_ = {};
        // Both callbacks are dropped before the picture is taken, so this happens once, whatever
        // comes back.
        ahead = std::exchange(takeFirst_, {})(now);
    }
    paintedAhead_ = !ahead.isNull();
    if (paintedAhead_) {
        painter.drawImage(QPointF(0, 0), ahead);
        // Its megabytes are handed back to the system after the window is on the screen, not
        // on the way there.
        QTimer::singleShot(0, this, [spent = std::move(ahead)] {});
    } else {
        PaintView(painter, *page, now);
    }
    emit PagePainted();
}

void PageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    Relayout();
}

void PageView::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        const int delta = event->angleDelta().y();
        if (delta > 0)
            ZoomIn();
        else if (delta < 0)
            ZoomOut();
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

// Painting reads the sheet's place from the scroll bars, so a repaint is all a scroll needs.
void PageView::scrollContentsBy(int, int) { viewport()->update(); }

}  // namespace tavelo::report
