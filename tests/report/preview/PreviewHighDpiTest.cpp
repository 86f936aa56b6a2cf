// On a screen of twice the density the page view paints the page at the device's resolution,
// not at the logical one blown up.
#include "PreviewFixture.h"

#include <QAction>

#include <cstdlib>

namespace tavelo::report {
namespace {

const bool kDoubleDensity = [] {
    qputenv("QT_SCALE_FACTOR", "2");
    return true;
}();

using C = TQRPreview::Command;
using PreviewHighDpi = testing::PreviewFixture;

TEST_F(PreviewHighDpi, PaintsAtTheDevicesResolution) {
    ASSERT_TRUE(kDoubleDensity);
    OpenFinished(1);
    for (const C zoom : {C::ZoomToFit, C::Zoom100}) {
        window_->Action(zoom)->trigger();
        window_->Action(C::FirstPage)->trigger();
        const QImage shot = window_->View()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_DOUBLE_EQ(shot.devicePixelRatio(), 2.0);
        // What the page renderer makes at the zoom times the density, where the sheet is on view.
        const double dpi = 96.0 * window_->View()->ZoomPercent() / 100.0 * 2.0;
        const QImage page = TQRPreview::PagePicture(window_->Pages()[0], dpi);
        const QRect sheet = window_->View()->SheetRect();
        const QRect onView =
            QRect(sheet.topLeft() * 2, page.size()) & QRect(sheet.topLeft() * 2, sheet.size() * 2) & shot.rect();
        ASSERT_FALSE(onView.isEmpty());
        QImage expected = page.copy(onView.translated(-sheet.topLeft() * 2));
        QImage actual = shot.copy(onView);
        expected.setDevicePixelRatio(1);
        actual.setDevicePixelRatio(1);
        EXPECT_EQ(actual, expected) << "zoom " << window_->View()->ZoomPercent();
    }
}

}  // namespace
}  // namespace tavelo::report
