#pragma once
// A band: a white strip of the report's width that carries printables and a frame, printed by
// the page generator at the running position.
#include "TQRFrame.h"
#include "TQRPrintable.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TQuickRep;
class TQRRichText;

// The kinds of band this engine prints.
enum class TQRBandType { rbPageHeader, rbSubDetail };

class TQRBand {
public:
    TQRBand(std::string name, TQRBandType type);
    virtual ~TQRBand();
    TQRBand(const TQRBand&) = delete;
    TQRBand& operator=(const TQRBand&) = delete;

    const std::string& Name() const { return name_; }
    TQRBandType BandType() const { return type_; }
    void SetParentReport(TQuickRep* report) { report_ = report; }

    // Size in design pixels, and in the governing tenths of a millimetre.
    int Width() const { return width_; }
    int Height() const { return height_; }
    double HeightTenths() const { return heightTenths_; }
    void SetSize(int width, int height);
    void SetSize(int width, int height, double widthTenths, double heightTenths);

    // A band has no font of its own: it inherits the report's.
    tavelo::report::ReportFont Font() const;

    tavelo::report::Rgb Color = tavelo::report::kWhite;
    bool TransparentBand = false;
    TQRFrame Frame;

    // Takes ownership; the printable is drawn after those added before it.
    template <class T>
    T* Add(std::unique_ptr<T> printable) {
        T* raw = printable.get();
        AddPrintable(std::move(printable));
        return raw;
    }
    const std::vector<std::unique_ptr<TQRPrintable>>& Printables() const { return printables_; }
    TQRPrintable* FindPrintable(std::string_view name) const;
    // The first rich-text area: the one that makes this band grow.
    TQRRichText* StretchingText() const;

    // Fills the band's rectangle (height plus ctx.growth), draws the printables in order, then
    // the frame sides over them; the frame runs to 0.1 mm below the band's bottom.
    void Print(tavelo::report::PrintContext& ctx);

private:
    void AddPrintable(std::unique_ptr<TQRPrintable> printable);

    std::string name_;
    TQRBandType type_;
    TQuickRep* report_ = nullptr;
    int width_ = 0, height_ = 0;
    double widthTenths_ = 0, heightTenths_ = 0;
    std::vector<std::unique_ptr<TQRPrintable>> printables_;
};
