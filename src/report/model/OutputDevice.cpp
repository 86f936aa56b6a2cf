#include "OutputDevice.h"

#include <QFontMetrics>

namespace tavelo::report {

LineMetrics OutputDevice::Metrics(const ReportFont& font) const {
    const QFontMetrics fm(Font(font), PaintDevice());
    return {fm.ascent(), fm.descent(), fm.leading()};
}

ScreenDevice::ScreenDevice() : image_(1, 1, QImage::Format_RGB32) {
    image_.setDotsPerMeterX(3780);  // 96 dpi
    image_.setDotsPerMeterY(3780);
}

}  // namespace tavelo::report
