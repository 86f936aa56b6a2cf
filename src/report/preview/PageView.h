#pragma once
// The preview's page view: one page at a time at a zoom, on a white sheet over a gray background,
// scrolled when larger than the view. It paints with the page renderer at the zoomed resolution
// times the screen's device-pixel ratio, so pages stay crisp on high-density screens.
#include "PageModel.h"
#include "PageStore.h"

#include <QAbstractScrollArea>
#include <QImage>

#include <functional>
#include <memory>

namespace tavelo::report {

// What the view paints at a size: the viewport (logical pixels), the sheet's place in it, the
// page's resolution and the device-pixel ratio.
struct ViewPicture {
    QSize view;
    QRect sheet;
    double dpi = 0;
    double ratio = 1;
    bool operator==(const ViewPicture&) const = default;
};

// The view's pixels as it paints a page at that picture, from any thread: the same pixels as the
// view's own paint, where both cover.
QImage PaintViewPicture(const Page& page, const ViewPicture& picture);
// Whether a picture made for `made` gives every pixel of `now`.
bool PictureCovers(const ViewPicture& made, const ViewPicture& now);

class PageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class ZoomMode { FitPage, FitWidth, Percent };

    static constexpr int kMinZoomPercent = 10;
    static constexpr int kMaxZoomPercent = 400;
    // Gray border around the sheet, in screen pixels.
    static constexpr int kMargin = 12;

    explicit PageView(QWidget* parent = nullptr);

    enum class Scroll { ToTop, Keep };
    // Shows page `index` (from 0; -1 for none) of a store, at the same zoom. The view shares the
    // store, so pages the store takes on later never leave it pointing at a moved page.
    void SetPage(std::shared_ptr<const PageStore> store, int index, Scroll scroll);
    const Page* CurrentPage() const;

    void ZoomToFit();
    void ZoomToWidth();
    void SetZoomPercent(double percent);
    void ZoomIn();
    void ZoomOut();
    ZoomMode Mode() const { return mode_; }
    // 100 shows the page at its size at 96 pixels per inch.
    double ZoomPercent() const { return zoom_ * 100.0; }

    // The sheet's place in the viewport.
    QRect SheetRect() const;
    // What a paint would show now; with no page, page 1 on A4.
    ViewPicture Picture() const;
    // Until the first paint of page 1, `ask` hears what that paint would show, now and at every
    // change; that paint takes its picture, made elsewhere, from `take` and blits it. A null
    // image, and every later paint, paints the page.
    void TakeFirstPicture(std::function<void(const ViewPicture&)> ask, std::function<QImage(const ViewPicture&)> take);
    // Whether the last paint of a page was such a blit.
    bool PaintedAhead() const { return paintedAhead_; }

signals:
    void ZoomChanged();
    // A paint of the view drew its page.
    void PagePainted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QSizeF PaperPixels() const;  // at 100 %
    void Relayout();
    QSize ContentSize() const;

    std::shared_ptr<const PageStore> store_;
    int index_ = -1;
    ZoomMode mode_ = ZoomMode::FitWidth;
    double zoom_ = 1.0;
    std::function<void(const ViewPicture&)> askFirst_;
    std::function<QImage(const ViewPicture&)> takeFirst_;
    bool paintedAhead_ = false;
};

}  // namespace tavelo::report
