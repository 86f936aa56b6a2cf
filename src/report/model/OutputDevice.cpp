/*
 * Takes font metrics on each device's own paint device, and gives the screen device a one-pixel
 * image that carries its fixed resolution.
 */
#include "OutputDevice.h"

#include <QFontMetrics>

namespace tavelo::report {

LineMetrics OutputDevice::Metrics(const ReportFont& font) const {
    const QFontMetrics fm(Font(font), PaintDevice());
    return {fm.ascent(), fm.descent(), fm.leading()};
}

ScreenDevice::ScreenDevice(QSizeF paperTenths) : image_(1, 1, QImage::Format_RGB32), paper_(paperTenths) {
    image_.setDotsPerMeterX(3780);  // 96 dpi
    image_.setDotsPerMeterY(3780);
}

}  // namespace tavelo::report
