#pragma once
// The preview's page view: one page at a time at a zoom, on a white sheet over a gray background,
// scrolled when larger than the view. It paints with the page renderer at the zoomed resolution
// times the screen's device-pixel ratio, so pages stay crisp on high-density screens.
#include "PageModel.h"
#include "PageStore.h"

#include <QAbstractScrollArea>

#include <memory>

namespace tavelo::report {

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
};

}  // namespace tavelo::report
