// Painting the page model on a raster device: frame sides equally thick whatever their position.
#include "PageRenderer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

using namespace tavelo::report;

int DarkRunAt(const QImage& image, int y, int fromX, int toX) {
    int run = 0;
    for (int x = fromX; x < toX; ++x) run += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return run;
}

TEST(PageRenderer, FrameSidesKeepOneThicknessAtFractionalPlaces) {
    int argc = 1;
    char name[] = "renderer_test";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    const double t = 254.0 / 72.0;  // 1 pt
    // The services band's frame as the template places it: its right edge falls between pixels.
    const RectT frame{100, 685, 1899.04, 300};
    Page page;
    page.ops.push_back(FrameBar{{frame.left, frame.top, t, frame.height}, kBlack, FrameBar::Anchor::Near});
    page.ops.push_back(FrameBar{{frame.right() - t, frame.top, t, frame.height}, kBlack, FrameBar::Anchor::Far});
    page.ops.push_back(FrameBar{{frame.left, frame.bottom() - t, frame.width, t}, kBlack, FrameBar::Anchor::Far});
    for (const double dpi : {96.0, 150.0, 300.0}) {
        const double s = dpi / 254.0;
        QImage image(static_cast<int>(2100 * s), static_cast<int>(1100 * s), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        RenderPage(painter, page, dpi);
        painter.end();
        const int expected = std::max(1, static_cast<int>(std::lround(t * s)));
        const int y = static_cast<int>((frame.top + frame.height / 2) * s);
        const int mid = static_cast<int>(1000 * s);
        EXPECT_EQ(DarkRunAt(image, y, 0, mid), expected) << "left side at " << dpi << " dpi";
        EXPECT_EQ(DarkRunAt(image, y, mid, image.width()), expected) << "right side at " << dpi << " dpi";
        // The bottom side ends where the right side's outer edge is: no pixel sticks out.
        const int bottomY = static_cast<int>(std::lround(frame.bottom() * s)) - 1;
        const int rightEdge = static_cast<int>(std::lround(frame.right() * s));
        EXPECT_GT(qGray(image.pixel(rightEdge, bottomY)), 128)
            << "bottom side past the right side at " << dpi << " dpi";
        EXPECT_LT(qGray(image.pixel(rightEdge - 1, bottomY)), 128) << "corner at " << dpi << " dpi";
    }
}

}  // namespace
