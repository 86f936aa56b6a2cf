/*
 * Builds report widgets from a JSON array of components, going from report to band to printable.
 * Each level claims its name, makes its object, reads its properties through a PropertyReader and
 * ends with Finish before the next level starts, so a report's font and name are in place when its
 * bands load, and a band's settings when its printables do. Unset properties mostly keep the
 * defaults the new object came with. One Loader serves one call and carries the set of names used
 * so far; an error is thrown and ends the whole load.
 */
#include "TemplateLoader.h"

#include "DesignerVocabulary.h"
#include "Exceptions.h"
#include "PropertyReader.h"
#include "TQRLabel.h"
#include "TQRRichText.h"
#include "TQRShape.h"
#include "TQRSubDetail.h"
#include "TQuickRep.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

namespace tavelo::report {
namespace {

Rgb ColorProperty(PropertyReader& p, const char* key, Rgb fallback) {
    // The desktop colours take the standard scheme: black window text on a white window.
    return p.Enum(key, fallback,
                  {{"clBlack", kBlack},
                   {"clWhite", kWhite},
                   {"clGreen", kGreen},
                   {"clWindowText", kBlack},
                   {"clWindow", kWhite}});
}

// Font.Name, Font.Height (negative: the character height in pixels), Font.Style, Font.Color over
// `base`; the size in points follows from the height at 96 pixels per inch.
ReportFont FontProperties(PropertyReader& p, const ReportFont& base) {
    ReportFont font = base;
    font.family = p.Text("Font.Name", font.family);
    // Without a height the base's point size stays, since there is nothing to convert.
    if (p.Has("Font.Height")) {
        const int height = p.Int("Font.Height", 0);
        if (height == 0) p.Invalid("Font.Height");
        // The sign is dropped and the result rounded to whole points: -12 gives 9, and -13 gives
        // 9.75, so 10.
        font.pointSize = static_cast<int>(std::lround(std::abs(height) * 72.0 / 96.0));
    }
    if (p.Has("Font.Style")) {
        // A given style replaces the base's rather than adding to it, so an empty set turns off an
        // inherited bold or italic.
        font.bold = font.italic = false;
        for (const std::string& style : p.Set("Font.Style")) {
            if (style == "fsBold")
                font.bold = true;
            else if (style == "fsItalic")
                font.italic = true;
            else
                p.Invalid("Font.Style");
        }
    }
    font.color = ColorProperty(p, "Font.Color", font.color);
    return font;
}

// A missing or non-string value reads as an empty string, which then fails as an unknown class or
// a missing name.
std::string ClassOf(const QJsonObject& c) { return c.value("class").toString().toStdString(); }
std::string NameOf(const QJsonObject& c) { return c.value("name").toString().toStdString(); }

[[noreturn]] void ClassNotFound(const std::string& name) { throw EResourceError("Class " + name + " not found"); }

class Loader {
public:
    // Both arguments are kept by reference, so they must outlive the loader.
    Loader(QWidget& owner, const ForeignComponentLoader& foreign) : owner_(owner), foreign_(foreign) {}

    std::vector<TQuickRep*> Load(const QJsonArray& components) {
        std::vector<TQuickRep*> reports;
        for (const QJsonValue entry : components) {
            const QJsonObject c = entry.toObject();
            // The order of the tests matters: a report class other than TQuickRep is refused here
            // before the foreign loader is asked, so that loader cannot take over a stray band or
            // label. With no foreign loader, any other class is not found.
            if (ClassOf(c) == "TQuickRep")
                reports.push_back(LoadReport(c));
            else if (IsReportClass(ClassOf(c)))
                Misplaced(c, owner_.objectName().toStdString());
            else if (!foreign_ || !foreign_(c))
                ClassNotFound(ClassOf(c));
        }
        return reports;
    }

private:
    // Separates a known class in the wrong place from an unknown one, so that the error can say
    // which it is. A new printable class must be added here as well as in LoadPrintable.
    static bool IsReportClass(const std::string& cls) {
        static const std::set<std::string> classes{"TQuickRep", "TQRBand",  "TQRSubDetail",
                                                   "TQRLabel",  "TQRShape", "TQRRichText"};
        return classes.count(cls) != 0;
    }

    [[noreturn]] static void Misplaced(const QJsonObject& c, const std::string& parent) {
        throw EResourceError("Component " + NameOf(c) + " of class " + ClassOf(c) + " cannot be placed on " + parent);
    }

    std::string Claim(const QJsonObject& c) {
        const std::string name = NameOf(c);
        if (name.empty()) throw EResourceError("A component of class " + ClassOf(c) + " has no name");
        // insert reports false when the name is already in the set. The set spans all reports of
        // one load, so two labels on different bands, or in different reports, cannot share a
        // name. Foreign components are not entered in it.
        if (!names_.insert(name).second) throw EResourceError("A component named " + name + " already exists");
        return name;
    }

    static void ReadFrame(PropertyReader& p, TQRFrame& frame) {
        // Passing the current value as the fallback keeps the frame's own default for a side the
        // template does not mention.
        frame.DrawTop = p.Bool("Frame.DrawTop", frame.DrawTop);
        frame.DrawBottom = p.Bool("Frame.DrawBottom", frame.DrawBottom);
        frame.DrawLeft = p.Bool("Frame.DrawLeft", frame.DrawLeft);
        frame.DrawRight = p.Bool("Frame.DrawRight", frame.DrawRight);
        frame.Color = ColorProperty(p, "Frame.Color", frame.Color);
        frame.Width = p.Int("Frame.Width", frame.Width);
        // The sides are drawn solid; the dashed pens are not drawn here.
        frame.Style =
            p.Enum("Frame.Style", frame.Style, {{"psSolid", TPenStyle::psSolid}, {"psClear", TPenStyle::psClear}});
    }

    static TAlignment ReadAlignment(PropertyReader& p, TAlignment fallback) {
        return p.Enum("Alignment", fallback,
                      {{"taLeftJustify", TAlignment::taLeftJustify},
                       {"taRightJustify", TAlignment::taRightJustify},
                       {"taCenter", TAlignment::taCenter}});
    }

    // Design pixels, and the governing tenths under "Size" (px * 254 / 96 where absent).
    static void ReadBounds(PropertyReader& p, TQRPrintable& printable) {
        const int left = p.Int("Left", 0), top = p.Int("Top", 0);
        const int width = p.Int("Width", 0), height = p.Int("Height", 0);
        PropertyReader size(p.Object("Size"), printable.Name() + ".Size");
        // Each edge falls back separately: with Left 96 and no Size.Left the tenths are 254, while
        // a Size.Width given beside it is taken as written. A template can so hold places finer
        // than a pixel.
        const RectT tenths{
            size.Number("Left", DesignPixelsToTenths(left)), size.Number("Top", DesignPixelsToTenths(top)),
            size.Number("Width", DesignPixelsToTenths(width)), size.Number("Height", DesignPixelsToTenths(height))};
        size.Finish();
        // Uses the overload with tenths; the four-argument one would replace the exact values by
        // converted pixels.
        printable.SetBounds(left, top, width, height, tenths);
    }

    TQuickRep* LoadReport(const QJsonObject& c) {
        const std::string name = Claim(c);
        // The Qt parent owns the report from here on and deletes it with itself, also when a later
        // step throws.
        auto* report = new TQuickRep(&owner_);
        // Must come before the properties and the bands: ReadFunctions puts this name in its
        // reader's label, and LoadBand compares each Master with it.
        report->setObjectName(QString::fromStdString(name));
        PropertyReader p(c.value("properties").toObject(), name);
        ReadReportProperties(p, *report);
        p.Finish();
        // Bands are added in the order of the array, and sub-details print in that order.
        for (const QJsonValue entry : c.value("components").toArray()) {
            const QJsonObject child = entry.toObject();
            const std::string cls = ClassOf(child);
            if (cls == "TQRBand" || cls == "TQRSubDetail")
                LoadBand(child, *report);
            else if (IsReportClass(cls))
                Misplaced(child, name);
            else
                ClassNotFound(cls);
        }
        return report;
    }

    static void ReadReportProperties(PropertyReader& p, TQuickRep& r) {
        r.setGeometry(p.Int("Left", 0), p.Int("Top", 0), p.Int("Width", 794), p.Int("Height", 1123));
        r.SetReportTitle(p.Text("ReportTitle", r.ReportTitle()));
        // Read before any band is loaded, because the bands and their labels take their font from
        // the report.
        r.Font = FontProperties(p, r.Font);
        r.Page.TopMargin = p.Number("Page.TopMargin", r.Page.TopMargin);
        r.Page.BottomMargin = p.Number("Page.BottomMargin", r.Page.BottomMargin);
        r.Page.LeftMargin = p.Number("Page.LeftMargin", r.Page.LeftMargin);
        ReadFunctions(p, r);
        ReadPrinterSettings(p, r.PrinterSettings);
        r.PreviewInitialState = p.Enum("PreviewInitialState", r.PreviewInitialState,
                                       {{"wsNormal", TWindowState::wsNormal},
                                        {"wsMinimized", TWindowState::wsMinimized},
                                        {"wsMaximized", TWindowState::wsMaximized}});
        r.PrevInitialZoom = p.Enum("PrevInitialZoom", r.PrevInitialZoom,
                                   {{"qrZoomToFit", TQRZoomState::qrZoomToFit},
                                    {"qrZoomToWidth", TQRZoomState::qrZoomToWidth},
                                    {"qrZoom100", TQRZoomState::qrZoom100}});
        ReadVocabulary(p, ReportVocabulary());
    }

    static void ReadFunctions(PropertyReader& p, TQuickRep& r) {
        const QJsonValue functions = p.Raw("Functions");
        // A template without functions is valid, but a value of another kind than an array is not.
        if (functions.isUndefined()) return;
        if (!functions.isArray()) p.Invalid("Functions");
        for (const QJsonValue entry : functions.toArray()) {
            PropertyReader f(entry.toObject(), r.objectName().toStdString() + ".Functions");
            const std::string fname = f.Text("Name", "");
            // An entry that is not an object was turned into an empty one above, so it has no name
            // and is refused by either test.
            if (fname.empty() || !entry.isObject()) p.Invalid("Functions");
            // Value starts empty and is filled later through SetFunctionValue or the generator.
            r.Functions.push_back(TQRFunction{fname, f.Text("Expression", ""), ""});
            f.Finish();
        }
    }

    static void ReadPrinterSettings(PropertyReader& p, PrinterSettings& s) {
        // A setting that is absent keeps the value already in s.
        s.Copies = p.Int("PrinterSettings.Copies", s.Copies);
        s.FirstPage = p.Int("PrinterSettings.FirstPage", s.FirstPage);
        s.LastPage = p.Int("PrinterSettings.LastPage", s.LastPage);
        s.Duplex = p.Bool("PrinterSettings.Duplex", s.Duplex);
        s.ExtendedDuplex = p.Int("PrinterSettings.ExtendedDuplex", s.ExtendedDuplex);
        s.Bin = p.Enum("PrinterSettings.OutputBin", s.Bin,
                       {{"Auto", OutputBin::Auto},
                        {"Upper", OutputBin::Upper},
                        {"Lower", OutputBin::Lower},
                        {"Manual", OutputBin::Manual}});
        s.Collate = p.Int("PrinterSettings.Collate", s.Collate);
    }

    void LoadBand(const QJsonObject& c, TQuickRep& report) {
        const std::string name = Claim(c);
        PropertyReader p(c.value("properties").toObject(), name);
        TQRBand* band = nullptr;
        if (ClassOf(c) == "TQRSubDetail") {
            // The band joins the report before its properties are checked; a bad one throws and
            // ends the load, so no caller gets the half-read report.
            auto* sub = report.AddBand(std::make_unique<TQRSubDetail>(name));
            // Master is in effect required: when absent it reads as empty, which cannot equal the
            // report's name because Claim refuses empty names.
            if (p.Text("Master", "") != report.objectName().toStdString()) p.Invalid("Master");
            sub->Master = &report;
            ReadVocabulary(p, SubDetailVocabulary());
            band = sub;
        } else {
            // The engine prints page headers and sub-details only; a band is a title by default.
            if (p.Text("BandType", "rbTitle") != "rbPageHeader") p.Invalid("BandType");
            // Reached only when BandType is given as rbPageHeader, since an absent type counts as
            // rbTitle and is refused.
            band = report.AddBand(std::make_unique<TQRBand>(name, TQRBandType::rbPageHeader));
        }
        const int width = p.Int("Width", 0), height = p.Int("Height", 0);
        PropertyReader size(p.Object("Size"), band->Name() + ".Size");
        // Only a width and a height are read, each with its own fallback from pixels; unlike a
        // printable, a band has no Left or Top here.
        band->SetSize(width, height, size.Number("Width", DesignPixelsToTenths(width)),
                      size.Number("Height", DesignPixelsToTenths(height)));
        size.Finish();
        band->Color = ColorProperty(p, "Color", band->Color);
        band->TransparentBand = p.Bool("TransparentBand", band->TransparentBand);
        ReadFrame(p, band->Frame);
        ReadVocabulary(p, BandVocabulary());
        p.Finish();
        // Printables come after the band's own properties, so they are added to a band whose size,
        // colour and frame are settled.
        for (const QJsonValue entry : c.value("components").toArray()) LoadPrintable(entry.toObject(), *band);
    }

    void LoadPrintable(const QJsonObject& c, TQRBand& band) {
        // Claim runs only in the branches that make a printable, so an unknown or misplaced class
        // is reported as such, even if its name is missing or a duplicate.
        const std::string cls = ClassOf(c);
        if (cls == "TQRLabel")
            LoadLabel(c, *band.Add(std::make_unique<TQRLabel>(Claim(c))));
        else if (cls == "TQRShape")
            LoadShape(c, *band.Add(std::make_unique<TQRShape>(Claim(c))));
        else if (cls == "TQRRichText")
            LoadRichText(c, *band.Add(std::make_unique<TQRRichText>(Claim(c))));
        else if (IsReportClass(cls))
            Misplaced(c, band.Name());
        else
            ClassNotFound(cls);
        // Printables hold no children. If some are nested all the same, the error names the first
        // of them and this printable as its parent.
        if (!c.value("components").toArray().isEmpty())
            Misplaced(c.value("components").toArray().first().toObject(), NameOf(c));
    }

    static void LoadLabel(const QJsonObject& c, TQRLabel& label) {
        PropertyReader p(c.value("properties").toObject(), label.Name());
        ReadBounds(p, label);
        // Set before the font is read, as it decides whether the Font properties are read at all;
        // by default the label follows its parent.
        label.ParentFont = p.Bool("ParentFont", true);
        if (!label.ParentFont) label.SetFont(FontProperties(p, label.Font()));
        // Has to follow the font, whose point size is the default: a label font of height -16
        // gives 12 unless FontSize says otherwise.
        label.FontSize = p.Int("FontSize", label.Font().pointSize);
        label.Alignment = ReadAlignment(p, label.Alignment);
        label.AutoSize = p.Bool("AutoSize", label.AutoSize);
        label.WordWrap = p.Bool("WordWrap", label.WordWrap);
        label.Transparent = p.Bool("Transparent", label.Transparent);
        label.Color = ColorProperty(p, "Color", label.Color);
        ReadFrame(p, label.Frame);
        ReadVocabulary(p, LabelVocabulary());
        // A label without a caption shows its own name.
        const std::string caption = p.Text("Caption", label.Name());
        p.Finish();
        // Set last, so that whatever depends on the font, the alignment, AutoSize or WordWrap
        // finds the template's values and not the defaults.
        label.SetCaption(caption);
    }

    static void LoadShape(const QJsonObject& c, TQRShape& shape) {
        PropertyReader p(c.value("properties").toObject(), shape.Name());
        ReadBounds(p, shape);
        // Colour is the one pen setting taken over into the shape; no frame is read, as a shape
        // has none.
        shape.Pen.Color = ColorProperty(p, "Pen.Color", shape.Pen.Color);
        ReadVocabulary(p, ShapeVocabulary());
        p.Finish();
    }

    static void LoadRichText(const QJsonObject& c, TQRRichText& text) {
        PropertyReader p(c.value("properties").toObject(), text.Name());
        ReadBounds(p, text);
        // Starts from the area's own font and not the report's, so a change of the report's font
        // does not reach this text. Lines is left empty, as no text is read here.
        text.Font = FontProperties(p, text.Font);
        ReadFrame(p, text.Frame);
        ReadVocabulary(p, RichTextVocabulary());
        p.Finish();
    }

    QWidget& owner_;
    const ForeignComponentLoader& foreign_;
    // Names claimed so far by reports, bands and printables; compared exactly, so case counts.
    std::set<std::string> names_;
};

}  // namespace

std::vector<TQuickRep*> LoadReportTemplate(const QJsonArray& components, QWidget& owner,
                                           const ForeignComponentLoader& foreign) {
    // The loader lives for this one call, so names need to be unique within a call but may recur
    // in the next. The returned pointers do not own the reports.
    return Loader(owner, foreign).Load(components);
}

}  // namespace tavelo::report
