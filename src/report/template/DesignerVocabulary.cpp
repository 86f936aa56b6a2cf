#include "DesignerVocabulary.h"

#include <QJsonArray>
#include <QStringList>

#include <algorithm>

namespace tavelo::report {
namespace {

// Sets compare as sets: the designer writes their members in its own order.
QJsonValue Canonical(const QJsonValue& value) {
    if (!value.isArray()) return value;
    QStringList members;
    for (const QJsonValue member : value.toArray()) {
        if (!member.isString()) return value;
        members.push_back(member.toString());
    }
    members.sort();
    return QJsonArray::fromStringList(members);
}

bool Holds(const FixedKey& fixed, const QJsonValue& value) {
    const QJsonValue canonical = Canonical(value);
    return std::any_of(fixed.implemented.begin(), fixed.implemented.end(),
                       [&](const QJsonValue& v) { return Canonical(v) == canonical; });
}

QJsonValue Charset(const char* name) { return QString::fromLatin1(name); }

// Texts are Windows-1252 whichever of the two a font names.
const FixedKey kCharset{"Font.Charset", {Charset("DEFAULT_CHARSET"), Charset("ANSI_CHARSET")}};

// A component whose frame this engine does not draw: no side may be asked for, and the pen of
// the sides then changes nothing.
const std::vector<FixedKey> kNoFrameSides{{"Frame.DrawTop", {false}},
                                          {"Frame.DrawBottom", {false}},
                                          {"Frame.DrawLeft", {false}},
                                          {"Frame.DrawRight", {false}}};
const std::vector<const char*> kNoFramePen{"Frame.Color", "Frame.Width", "Frame.Style"};

template <class T>
std::vector<T> Joined(std::vector<T> a, const std::vector<T>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

void ReadVocabulary(PropertyReader& p, const DesignerVocabulary& vocabulary) {
    for (const char* key : vocabulary.dropped) p.Raw(key);
    for (const FixedKey& fixed : vocabulary.fixed) {
        QJsonValue value = p.Raw(fixed.key);
        if (value.isUndefined())
            value = fixed.designerDefault.isUndefined() ? fixed.implemented.front() : fixed.designerDefault;
        if (!Holds(fixed, value)) p.Invalid(fixed.key);
    }
}

const DesignerVocabulary& ReportVocabulary() {
    static const DesignerVocabulary v{
        Joined<const char*>(
            {
                "Units",  // the unit the designer shows measures in; they are stored in tenths of a mm
                "Zoom",   // the design view's scale
            },
            kNoFramePen),
        Joined<FixedKey>(
            {
                kCharset,
                // The paper is ReportPaper's choice: A4 in portrait, or a printer's own paper.
                {"Page.PaperSize", {"A4"}},
                {"Page.Orientation", {"poPortrait"}},
                {"Page.Width", {2100.0}},
                {"Page.Length", {2970.0}},
                // The bands keep their stored widths from the left margin.
                {"Page.RightMargin", {100.0}},
                {"Page.Columns", {1}},
                {"Page.ColumnSpace", {0.0}},
                // The page header prints on the first page too. A page footer would need a footer
                // band, which the loader refuses, and compressing the stored pages shows nothing.
                {"Options",
                 {QJsonArray{"FirstPageHeader"}, QJsonArray{"FirstPageHeader", "LastPageFooter"},
                  QJsonArray{"FirstPageHeader", "Compression"},
                  QJsonArray{"FirstPageHeader", "LastPageFooter", "Compression"}},
                 QJsonArray{}},
                // With no data set the report prints its bands once.
                {"PrintIfEmpty", {true}},
                // Printing and the export always show their progress window.
                {"ShowProgress", {true}},
                // The report drives a printer of its own, asks for the paper by its standard code,
                // prints its pages anew on the printer and passes no quality or colour mode.
                {"PrinterSettings.UseStandardprinter", {false}},
                {"PrinterSettings.UseCustomBinCode", {false}},
                {"PrinterSettings.UseCustomPaperCode", {false}},
                {"PrinterSettings.PrintMetaFile", {false}},
                {"PrinterSettings.PrintQuality", {0}},
                {"PrinterSettings.ColorOption", {0}},
                // The preview is an ordinary top-level window with no side panel, and saves the
                // prepared-report file.
                {"PrevFormStyle", {"fsNormal"}},
                {"PrevShowThumbs", {false}, true},
                {"PrevShowSearch", {false}, true},
                {"PreviewDefaultSaveType", {"stQRP"}},
            },
            kNoFrameSides)};
    return v;
}

const DesignerVocabulary& BandVocabulary() {
    // A band prints at the running position, with no forced break and no height worked out ahead.
    static const DesignerVocabulary v{{},
                                      {{"AlignToBottom", {false}},
                                       {"ForceNewColumn", {false}},
                                       {"ForceNewPage", {false}},
                                       {"KeepOnOnePage", {false}},
                                       {"PreCaluculateBandHeight", {false}}}};
    return v;
}

const DesignerVocabulary& SubDetailVocabulary() {
    static const DesignerVocabulary v{
        {
            "PrintBefore",  // before or after the master's detail band: the report has none
        },
        {
            {"PrintIfEmpty", {true}},  // with no records the band prints once
        }};
    return v;
}

const DesignerVocabulary& LabelVocabulary() {
    static const DesignerVocabulary v{{},
                                      {
                                          kCharset,
                                          {"AutoStretch", {false}},  // lines beyond the box are dropped
                                          {"AlignToBand", {false}},  // the label keeps its own left
                                      }};
    return v;
}

const DesignerVocabulary& ShapeVocabulary() {
    static const DesignerVocabulary v{
        Joined<const char*>(
            {
                "Brush.Color",  // a line uses no brush
                "Brush.Style",
            },
            kNoFramePen),
        Joined<FixedKey>(
            {
                // A horizontal line one device pixel wide, solid, through the middle of the shape.
                {"Shape", {"qrsHorLine"}, "qrsRectangle"},
                {"Pen.Width", {1}},
                {"Pen.Style", {"psSolid"}},
                {"Pen.Mode", {"pmCopy"}},
            },
            kNoFrameSides)};
    return v;
}

const DesignerVocabulary& RichTextVocabulary() {
    static const DesignerVocabulary v{{
                                          "Color",  // nothing paints the area's background: the band's white shows
                                      },
                                      {
                                          kCharset,
                                          {"Alignment", {"taLeftJustify"}},
                                          // The area grows its band and runs on to further pages.
                                          {"AutoStretch", {true}, false},
                                      }};
    return v;
}

}  // namespace tavelo::report
