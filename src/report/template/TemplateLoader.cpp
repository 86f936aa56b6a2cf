#include "TemplateLoader.h"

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
    if (p.Has("Font.Height")) {
        const int height = p.Int("Font.Height", 0);
        if (height == 0) p.Invalid("Font.Height");
        font.pointSize = static_cast<int>(std::lround(std::abs(height) * 72.0 / 96.0));
    }
    if (p.Has("Font.Style")) {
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

std::string ClassOf(const QJsonObject& c) { return c.value("class").toString().toStdString(); }
std::string NameOf(const QJsonObject& c) { return c.value("name").toString().toStdString(); }

[[noreturn]] void ClassNotFound(const std::string& name) { throw EResourceError("Class " + name + " not found"); }

class Loader {
public:
    Loader(QWidget& owner, const ForeignComponentLoader& foreign) : owner_(owner), foreign_(foreign) {}

    std::vector<TQuickRep*> Load(const QJsonArray& components) {
        std::vector<TQuickRep*> reports;
        for (const QJsonValue entry : components) {
            const QJsonObject c = entry.toObject();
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
        if (!names_.insert(name).second) throw EResourceError("A component named " + name + " already exists");
        return name;
    }

    static void ReadFrame(PropertyReader& p, TQRFrame& frame) {
        frame.DrawTop = p.Bool("Frame.DrawTop", frame.DrawTop);
        frame.DrawBottom = p.Bool("Frame.DrawBottom", frame.DrawBottom);
        frame.DrawLeft = p.Bool("Frame.DrawLeft", frame.DrawLeft);
        frame.DrawRight = p.Bool("Frame.DrawRight", frame.DrawRight);
        frame.Color = ColorProperty(p, "Frame.Color", frame.Color);
        frame.Width = p.Int("Frame.Width", frame.Width);
        frame.Style = p.Enum("Frame.Style", frame.Style,
                             {{"psSolid", TPenStyle::psSolid},
                              {"psDash", TPenStyle::psDash},
                              {"psDot", TPenStyle::psDot},
                              {"psDashDot", TPenStyle::psDashDot},
                              {"psDashDotDot", TPenStyle::psDashDotDot},
                              {"psClear", TPenStyle::psClear}});
    }

    static std::string ReadCharset(PropertyReader& p, const std::string& fallback) {
        return p.Enum<std::string>("Font.Charset", fallback,
                                   {{"DEFAULT_CHARSET", "DEFAULT_CHARSET"}, {"ANSI_CHARSET", "ANSI_CHARSET"}});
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
        const RectT tenths{
            size.Number("Left", DesignPixelsToTenths(left)), size.Number("Top", DesignPixelsToTenths(top)),
            size.Number("Width", DesignPixelsToTenths(width)), size.Number("Height", DesignPixelsToTenths(height))};
        size.Finish();
        printable.SetBounds(left, top, width, height, tenths);
    }

    TQuickRep* LoadReport(const QJsonObject& c) {
        const std::string name = Claim(c);
        auto* report = new TQuickRep(&owner_);
        report->setObjectName(QString::fromStdString(name));
        PropertyReader p(c.value("properties").toObject(), name);
        ReadReportProperties(p, *report);
        p.Finish();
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
        r.Font = FontProperties(p, r.Font);
        r.FontCharset = ReadCharset(p, r.FontCharset);
        ReadFrame(p, r.Frame);
        r.Page.PaperSize = p.Text("Page.PaperSize", r.Page.PaperSize);
        r.Page.Landscape = p.Enum("Page.Orientation", r.Page.Landscape, {{"poPortrait", false}, {"poLandscape", true}});
        r.Page.Width = p.Number("Page.Width", r.Page.Width);
        r.Page.Length = p.Number("Page.Length", r.Page.Length);
        r.Page.TopMargin = p.Number("Page.TopMargin", r.Page.TopMargin);
        r.Page.BottomMargin = p.Number("Page.BottomMargin", r.Page.BottomMargin);
        r.Page.LeftMargin = p.Number("Page.LeftMargin", r.Page.LeftMargin);
        r.Page.RightMargin = p.Number("Page.RightMargin", r.Page.RightMargin);
        r.Page.Columns = p.Int("Page.Columns", r.Page.Columns);
        r.Page.ColumnSpace = p.Number("Page.ColumnSpace", r.Page.ColumnSpace);
        for (const std::string& option : p.Set("Options")) {
            if (option == "FirstPageHeader")
                r.Options.FirstPageHeader = true;
            else if (option == "LastPageFooter")
                r.Options.LastPageFooter = true;
            else if (option == "Compression")
                r.Options.Compression = true;
            else
                p.Invalid("Options");
        }
        ReadFunctions(p, r);
        r.PrintIfEmpty = p.Bool("PrintIfEmpty", r.PrintIfEmpty);
        r.Units = p.Enum("Units", r.Units,
                         {{"MM", TQRUnit::MM},
                          {"Inches", TQRUnit::Inches},
                          {"Pixels", TQRUnit::Pixels},
                          {"Characters", TQRUnit::Characters},
                          {"Native", TQRUnit::Native}});
        r.Zoom = p.Int("Zoom", r.Zoom);
        r.ShowProgress = p.Bool("ShowProgress", r.ShowProgress);
        ReadPrinterSettings(p, r.PrinterSettings);
        r.PrinterSettings.Landscape = r.Page.Landscape;
        r.PrevFormStyle = p.Enum("PrevFormStyle", r.PrevFormStyle,
                                 {{"fsNormal", TFormStyle::fsNormal},
                                  {"fsStayOnTop", TFormStyle::fsStayOnTop},
                                  {"fsMDIChild", TFormStyle::fsMDIChild},
                                  {"fsMDIForm", TFormStyle::fsMDIForm}});
        r.PreviewInitialState = p.Enum("PreviewInitialState", r.PreviewInitialState,
                                       {{"wsNormal", TWindowState::wsNormal},
                                        {"wsMinimized", TWindowState::wsMinimized},
                                        {"wsMaximized", TWindowState::wsMaximized}});
        r.PrevShowThumbs = p.Bool("PrevShowThumbs", r.PrevShowThumbs);
        r.PrevShowSearch = p.Bool("PrevShowSearch", r.PrevShowSearch);
        r.PrevInitialZoom = p.Enum("PrevInitialZoom", r.PrevInitialZoom,
                                   {{"qrZoomToFit", TQRZoomState::qrZoomToFit},
                                    {"qrZoomToWidth", TQRZoomState::qrZoomToWidth},
                                    {"qrZoom100", TQRZoomState::qrZoom100}});
        r.PreviewDefaultSaveType =
            p.Enum("PreviewDefaultSaveType", r.PreviewDefaultSaveType, {{"stQRP", TQRSaveType::stQRP}});
    }

    static void ReadFunctions(PropertyReader& p, TQuickRep& r) {
        const QJsonValue functions = p.Raw("Functions");
        if (functions.isUndefined()) return;
        if (!functions.isArray()) p.Invalid("Functions");
        for (const QJsonValue entry : functions.toArray()) {
            PropertyReader f(entry.toObject(), r.objectName().toStdString() + ".Functions");
            const std::string fname = f.Text("Name", "");
            if (fname.empty() || !entry.isObject()) p.Invalid("Functions");
            r.Functions.push_back(TQRFunction{fname, f.Text("Expression", ""), ""});
            f.Finish();
        }
    }

    static void ReadPrinterSettings(PropertyReader& p, PrinterSettings& s) {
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
        s.UseStandardprinter = p.Bool("PrinterSettings.UseStandardprinter", s.UseStandardprinter);
        s.UseCustomBinCode = p.Bool("PrinterSettings.UseCustomBinCode", s.UseCustomBinCode);
        s.UseCustomPaperCode = p.Bool("PrinterSettings.UseCustomPaperCode", s.UseCustomPaperCode);
        s.PrintMetaFile = p.Bool("PrinterSettings.PrintMetaFile", s.PrintMetaFile);
        s.PrintQuality = p.Int("PrinterSettings.PrintQuality", s.PrintQuality);
        s.Collate = p.Int("PrinterSettings.Collate", s.Collate);
        s.ColorOption = p.Int("PrinterSettings.ColorOption", s.ColorOption);
    }

    void LoadBand(const QJsonObject& c, TQuickRep& report) {
        const std::string name = Claim(c);
        PropertyReader p(c.value("properties").toObject(), name);
        TQRBand* band = nullptr;
        if (ClassOf(c) == "TQRSubDetail") {
            auto* sub = report.AddBand(std::make_unique<TQRSubDetail>(name));
            if (p.Text("Master", "") != report.objectName().toStdString()) p.Invalid("Master");
            sub->Master = &report;
            sub->PrintIfEmpty = p.Bool("PrintIfEmpty", sub->PrintIfEmpty);
            sub->PrintBefore = p.Bool("PrintBefore", sub->PrintBefore);
            band = sub;
        } else {
            // The engine prints page headers and sub-details only.
            const auto type = p.Enum("BandType", TQRBandType::rbTitle, {{"rbPageHeader", TQRBandType::rbPageHeader}});
            if (type != TQRBandType::rbPageHeader) p.Invalid("BandType");
            band = report.AddBand(std::make_unique<TQRBand>(name, type));
        }
        const int width = p.Int("Width", 0), height = p.Int("Height", 0);
        PropertyReader size(p.Object("Size"), band->Name() + ".Size");
        band->SetSize(width, height, size.Number("Width", DesignPixelsToTenths(width)),
                      size.Number("Height", DesignPixelsToTenths(height)));
        size.Finish();
        band->Color = ColorProperty(p, "Color", band->Color);
        band->TransparentBand = p.Bool("TransparentBand", band->TransparentBand);
        band->AlignToBottom = p.Bool("AlignToBottom", band->AlignToBottom);
        band->ForceNewColumn = p.Bool("ForceNewColumn", band->ForceNewColumn);
        band->ForceNewPage = p.Bool("ForceNewPage", band->ForceNewPage);
        band->KeepOnOnePage = p.Bool("KeepOnOnePage", band->KeepOnOnePage);
        band->PreCaluculateBandHeight = p.Bool("PreCaluculateBandHeight", band->PreCaluculateBandHeight);
        ReadFrame(p, band->Frame);
        p.Finish();
        for (const QJsonValue entry : c.value("components").toArray()) LoadPrintable(entry.toObject(), *band);
    }

    void LoadPrintable(const QJsonObject& c, TQRBand& band) {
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
        if (!c.value("components").toArray().isEmpty())
            Misplaced(c.value("components").toArray().first().toObject(), NameOf(c));
    }

    static void LoadLabel(const QJsonObject& c, TQRLabel& label) {
        PropertyReader p(c.value("properties").toObject(), label.Name());
        ReadBounds(p, label);
        label.ParentFont = p.Bool("ParentFont", true);
        if (!label.ParentFont) label.SetFont(FontProperties(p, label.Font()));
        label.FontCharset = ReadCharset(p, label.FontCharset);
        label.FontSize = p.Int("FontSize", label.Font().pointSize);
        label.Alignment = ReadAlignment(p, label.Alignment);
        label.AutoSize = p.Bool("AutoSize", label.AutoSize);
        label.WordWrap = p.Bool("WordWrap", label.WordWrap);
        label.AutoStretch = p.Bool("AutoStretch", label.AutoStretch);
        label.AlignToBand = p.Bool("AlignToBand", label.AlignToBand);
        label.Transparent = p.Bool("Transparent", label.Transparent);
        label.Color = ColorProperty(p, "Color", label.Color);
        ReadFrame(p, label.Frame);
        const std::string caption = p.Text("Caption", label.Name());
        p.Finish();
        label.SetCaption(caption);
    }

    static void LoadShape(const QJsonObject& c, TQRShape& shape) {
        PropertyReader p(c.value("properties").toObject(), shape.Name());
        ReadBounds(p, shape);
        shape.Shape = p.Enum("Shape", shape.Shape, {{"qrsHorLine", TQRShapeType::qrsHorLine}});
        if (shape.Shape != TQRShapeType::qrsHorLine) p.Invalid("Shape");
        shape.Pen.Color = ColorProperty(p, "Pen.Color", shape.Pen.Color);
        shape.Pen.Width = p.Int("Pen.Width", shape.Pen.Width);
        shape.BrushColor = ColorProperty(p, "Brush.Color", shape.BrushColor);
        ReadFrame(p, shape.Frame);
        p.Finish();
    }

    static void LoadRichText(const QJsonObject& c, TQRRichText& text) {
        PropertyReader p(c.value("properties").toObject(), text.Name());
        ReadBounds(p, text);
        text.Font = FontProperties(p, text.Font);
        text.FontCharset = ReadCharset(p, text.FontCharset);
        text.Alignment = ReadAlignment(p, text.Alignment);
        text.AutoStretch = p.Bool("AutoStretch", text.AutoStretch);
        text.Color = ColorProperty(p, "Color", text.Color);
        ReadFrame(p, text.Frame);
        p.Finish();
    }

    QWidget& owner_;
    const ForeignComponentLoader& foreign_;
    std::set<std::string> names_;
};

}  // namespace

std::vector<TQuickRep*> LoadReportTemplate(const QJsonArray& components, QWidget& owner,
                                           const ForeignComponentLoader& foreign) {
    return Loader(owner, foreign).Load(components);
}

}  // namespace tavelo::report
