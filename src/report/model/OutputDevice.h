#pragma once
// The device a report is generated for. Label widths are always measured on the screen; line
// pitch and the services text are measured on the output device: the screen for the preview and
// the PDF, the printer for a printout.
#include "ReportFont.h"

#include <QImage>
#include <QPaintDevice>
#include <QSizeF>

namespace tavelo::report {

struct LineMetrics {
    int ascent = 0;  // device pixels
    int descent = 0;
    int leading = 0;
    int height() const { return ascent + descent; }
};

class OutputDevice {
public:
    virtual ~OutputDevice() = default;
    virtual double Dpi() const = 0;
    // Font metrics and text layout are taken on this device.
    virtual QPaintDevice* PaintDevice() const = 0;
    // The paper, in tenths of a millimetre (A4 unless a printer lacks it).
    virtual double PaperWidthTenths() const { return 2100; }
    virtual double PaperHeightTenths() const { return 2970; }

    LineMetrics Metrics(const ReportFont& font) const;
    QFont Font(const ReportFont& font) const { return ToQFont(font, Dpi()); }
    double DevicePixelsToTenths(double devicePixels) const { return devicePixels * 254.0 / Dpi(); }
    double TenthsToPixels(double tenths) const { return tenths * Dpi() / 254.0; }
};

// The screen at 96 pixels per inch, whatever the real screen's scaling, on a given paper (A4
// unless told): the preview and the export take the report's paper.
class ScreenDevice final : public OutputDevice {
public:
    ScreenDevice() : ScreenDevice(QSizeF(2100, 2970)) {}
    explicit ScreenDevice(QSizeF paperTenths);
    double Dpi() const override { return 96.0; }
    QPaintDevice* PaintDevice() const override { return &image_; }
    double PaperWidthTenths() const override { return paper_.width(); }
    double PaperHeightTenths() const override { return paper_.height(); }

private:
    mutable QImage image_;
    QSizeF paper_;
};

}  // namespace tavelo::report
