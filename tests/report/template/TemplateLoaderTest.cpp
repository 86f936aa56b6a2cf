// The report template made from the main form's resource: components, nesting and settings, and
// the resource errors that stop the form from being made.
#include "ReportTemplateFixture.h"

#include "AnsiText.h"
#include "Exceptions.h"
#include "TQRShape.h"
#include "TQRSubDetail.h"

#include <QJsonValue>

#include <functional>

namespace tavelo::report {
namespace {

using testing::App;
using testing::FormComponents;
using testing::ReportTemplateTest;

using TemplateLoaderTest = ReportTemplateTest;

// Each band is compared with the expected row at the same position, so both the bands and the
// printables inside them must keep the order of the form's component list. The index paths further
// down, such as kLabel7, count on the same order.
TEST_F(TemplateLoaderTest, BandsAndPrintablesInTemplateOrder) {
    struct BandRow {
        const char* name;
        TQRBandType type;
        int height;
        std::vector<std::string> printables;
    };
    const std::vector<BandRow> expected{
        {"TitleBand1",
         TQRBandType::rbPageHeader,
         91,
         {"QRShape1", "QRLabel7", "QRLabel1", "QRLabel2", "QRLabel3", "QRLabel4", "QRLabel6", "QRLabel5"}},
        {"QRSubDetail1",
         TQRBandType::rbSubDetail,
         130,
         {"QRLabel8", "QRLabel9", "QRLabel14", "QRLabel10", "QRLabel12", "QRLabel13", "QRLabel11"}},
        {"QRSubDetail2", TQRBandType::rbSubDetail, 675, {"QRRichText1"}}};
    // ASSERT stops the test here on a wrong count, because the loop indexes Bands() by the
    // expected rows and would read past the end of a shorter list.
    ASSERT_EQ(Report().Bands().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const TQRBand& band = *Report().Bands()[i];
        EXPECT_EQ(band.Name(), expected[i].name);
        EXPECT_EQ(band.BandType(), expected[i].type);
        EXPECT_EQ(band.Width(), 718);
        EXPECT_EQ(band.Height(), expected[i].height);
        // The template is laid out at 96 pixels to the inch and an inch is 254 tenths of a
        // millimetre, so the 91 pixel title band is 91 * 254 / 96, about 240.77 tenths.
        EXPECT_DOUBLE_EQ(band.HeightTenths(), expected[i].height * 254.0 / 96.0);
        std::vector<std::string> names;
        for (const auto& p : band.Printables()) names.push_back(p->Name());
        EXPECT_EQ(names, expected[i].printables);
    }
    // These checks compare addresses: the accessors must hand out the very bands the report owns,
    // not equal copies.
    EXPECT_EQ(Report().PageHeaderBand(), &Band("TitleBand1"));
    EXPECT_EQ(Report().SubDetailBands(), (std::vector<TQRBand*>{&Band("QRSubDetail1"), &Band("QRSubDetail2")}));
    // The form stores Master as a component name. After loading it has to point at the report
    // object itself.
    EXPECT_EQ(Report().Component<TQRSubDetail>("QRSubDetail1").Master, &Report());
}

TEST_F(TemplateLoaderTest, ReportSettings) {
    const TQuickRep& r = Report();
    // The title is held in single-byte ANSI text, one byte for each accented letter. The literal
    // is split after \xE7 because a hex escape takes every hex digit that follows, and the "a" of
    // the next letters would be read as part of it.
    EXPECT_EQ(r.ReportTitle(),
              "Relat\xF3rio de Or\xE7"
              "amento");
    // The size is an A4 sheet in design pixels: 2100 * 96 / 254 is 793.7 and 2970 * 96 / 254 is
    // 1122.5, which round to 794 and 1123.
    EXPECT_EQ(r.geometry(), QRect(8, 8, 794, 1123));
    for (double margin : {r.Page.TopMargin, r.Page.BottomMargin, r.Page.LeftMargin}) EXPECT_DOUBLE_EQ(margin, 100.0);
    // The parentheses around the braced value are needed: the preprocessor does not group by
    // braces, so the commas would otherwise split it into extra macro arguments.
    EXPECT_EQ(r.Font, (ReportFont{"Courier New", 10, false, false, kBlack}));
    ASSERT_EQ(r.Functions.size(), 3u);
    EXPECT_EQ(r.Functions[0].Name, "PAGENUMBER");
    EXPECT_EQ(r.Functions[0].Expression, "0");
    EXPECT_EQ(r.Functions[1].Name, "COLUMNNUMBER");
    EXPECT_EQ(r.Functions[2].Name, "REPORTTITLE");
    // The expected expression is the text of two quote characters, kept as written in the form and
    // not evaluated to an empty string.
    EXPECT_EQ(r.Functions[2].Expression, "''");
    EXPECT_EQ(r.PrinterSettings.Copies, 1);
    EXPECT_EQ(r.PrinterSettings.FirstPage, 0);
    EXPECT_EQ(r.PrinterSettings.LastPage, 0);
    EXPECT_EQ(r.PrinterSettings.Bin, OutputBin::Auto);
    EXPECT_FALSE(r.PrinterSettings.Duplex);
    EXPECT_EQ(r.PrinterSettings.Collate, 0);
    EXPECT_FALSE(r.PrinterSettings.Landscape);
    EXPECT_EQ(r.PreviewInitialState, TWindowState::wsMaximized);
    EXPECT_EQ(r.PrevInitialZoom, TQRZoomState::qrZoomToWidth);
}

// What one label must look like once loaded. A null caption means that the test leaves the label's
// text unchecked.
struct LabelRow {
    const char* name;
    int left, top, width, height;  // design pixels; an auto-sized label's width is its text's
    ReportFont font;
    TAlignment alignment;
    bool autoSize;
    bool parentFont;
    const char* caption;  // UTF-8
};

TEST_F(TemplateLoaderTest, Labels) {
    // Labels with parentFont set must come out with this font already filled in, the same one that
    // ReportSettings expects of the report.
    const ReportFont inherited{"Courier New", 10};
    const TAlignment L = TAlignment::taLeftJustify, R = TAlignment::taRightJustify, C = TAlignment::taCenter;
    // Auto-sized widths are the text's width plus one pixel. In 10 point Courier New, at 8 pixels
    // a character, "A/C" gives 3 * 8 + 1 = 25, "QRLabel9" gives 65 and "QRLabel10" gives 73.
    // Labels that are not auto-sized, such as QRLabel14 with 700, keep a width unrelated to their
    // text.
    const std::vector<LabelRow> rows{
        {"QRLabel7", 644, 72, 61, 17, {"Arial", 10, true, false, kBlack}, R, true, false, "QRLabel7"},
        {"QRLabel1",
         41,
         1,
         260,
         19,
         {"Arial", 10, true, false, kGreen},
         C,
         false,
         false,
         "TAVELO Móveis & Decorações Ltda"},
        {"QRLabel2", 41, 20, 260, 17, {"Arial", 9}, C, false, false, nullptr},
        {"QRLabel3", 41, 37, 260, 17, {"Arial", 9}, C, false, false, nullptr},
        {"QRLabel4", 41, 54, 260, 17, {"Arial", 9}, C, false, false, nullptr},
        {"QRLabel6", 486, 36, 191, 24, {"Times New Roman", 12, false, false, kGreen}, C, false, false, "T A V E L O"},
        {"QRLabel5",
         486,
         12,
         193,
         27,
         {"Times New Roman", 16, true, false, kGreen},
         L,
         true,
         false,
         "M A R C E N A R I A"},
        {"QRLabel8", 8, 4, 25, 17, inherited, L, true, true, "A/C"},
        {"QRLabel9", 8, 21, 65, 17, {"Courier New", 10, true}, L, true, false, "QRLabel9"},
        {"QRLabel14", 8, 89, 700, 35, inherited, L, false, true, "QRLabel14"},
        {"QRLabel10", 8, 38, 73, 17, inherited, L, true, true, "QRLabel10"},
        {"QRLabel12", 304, 54, 73, 17, inherited, L, true, true, "QRLabel12"},
        {"QRLabel13", 8, 72, 73, 17, inherited, L, true, true, "QRLabel13"},
        {"QRLabel11", 8, 55, 73, 17, inherited, L, true, true, "QRLabel11"}};
    for (const LabelRow& row : rows) {
        // The trace adds the label's name to a failure, which would otherwise show just the line
        // shared by all rows.
        SCOPED_TRACE(row.name);
        const TQRLabel& label = Label(row.name);
        EXPECT_EQ(label.Left(), row.left);
        EXPECT_EQ(label.Top(), row.top);
        EXPECT_EQ(label.Width(), row.width);
        EXPECT_EQ(label.Height(), row.height);
        // The same position is also kept in tenths of a millimetre: a top of 72 pixels becomes 72
        // * 254 / 96 = 190.5.
        EXPECT_DOUBLE_EQ(label.Size().top, row.top * 254.0 / 96.0);
        EXPECT_EQ(label.Font(), row.font);
        // FontSize is a property beside the font, so it is checked separately to catch the two
        // drifting apart.
        EXPECT_EQ(label.FontSize, row.font.pointSize);
        EXPECT_EQ(label.Alignment, row.alignment);
        EXPECT_EQ(label.AutoSize, row.autoSize);
        EXPECT_EQ(label.ParentFont, row.parentFont);
        // From here to the frame check the values are the same for all the labels, which is why
        // they are not columns of the table.
        EXPECT_TRUE(label.WordWrap);
        EXPECT_FALSE(label.Transparent);
        EXPECT_EQ(label.Color, kWhite);
        EXPECT_FALSE(label.Frame.AnySide());
        if (row.caption) {
            EXPECT_EQ(label.Caption(), Utf8ToAnsi(row.caption));
        }
    }
}

TEST_F(TemplateLoaderTest, RuleAndServicesArea) {
    const auto& rule = Report().Component<TQRShape>("QRShape1");
    EXPECT_EQ(rule.Pen.Color, kBlack);
    // Comparing the four numbers as one vector, in the order left, top, width, height, shows the
    // whole rectangle when one of them is wrong.
    EXPECT_EQ((std::vector<int>{rule.Left(), rule.Top(), rule.Width(), rule.Height()}),
              (std::vector<int>{0, 69, 717, 5}));
    const TQRRichText& text = Services();
    EXPECT_EQ((std::vector<int>{text.Left(), text.Top(), text.Width(), text.Height()}),
              (std::vector<int>{8, 6, 710, 665}));
    EXPECT_EQ(text.Font, (ReportFont{"Courier New", 9}));
    EXPECT_FALSE(text.Frame.AnySide());
    // The band must find its stretching text by itself among its printables, and return that same
    // object.
    EXPECT_EQ(Band("QRSubDetail2").StretchingText(), &text);
    EXPECT_TRUE(text.Lines.Text().empty());
}

TEST_F(TemplateLoaderTest, BandFrames) {
    // Puts the four sides in the order top, bottom, left, right, which is how the expected lists
    // below have to be read.
    auto sides = [](const TQRFrame& f) { return std::vector<bool>{f.DrawTop, f.DrawBottom, f.DrawLeft, f.DrawRight}; };
    EXPECT_EQ(sides(Band("TitleBand1").Frame), (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(sides(Band("QRSubDetail1").Frame), (std::vector<bool>{false, true, true, true}));
    EXPECT_EQ(sides(Band("QRSubDetail2").Frame), (std::vector<bool>{false, true, true, true}));
    for (const auto& band : Report().Bands()) {
        EXPECT_EQ(band->Frame.Width, 1);
        EXPECT_EQ(band->Frame.Color, kBlack);
        EXPECT_EQ(band->Color, kWhite);
        EXPECT_FALSE(band->TransparentBand);
    }
}

// ---- resource errors ----

using Edit = std::function<void(QJsonArray& components)>;

// Applies `change` to the JSON object reached by `path`: component indexes from the top level down.
void EditAt(QJsonArray& components, std::vector<int> path, const std::function<void(QJsonObject&)>& change) {
    // The path must not be empty, since front() needs an element. For {0, 0, 1} the calls take
    // component 0, then its child 0, then child 1 of that, and apply the change there.
    const int index = path.front();
    // toObject() returns a copy, so changing it leaves the array as it was until the object is
    // stored back at the end of the function.
    QJsonObject object = components[index].toObject();
    if (path.size() == 1) {
        change(object);
    } else {
        QJsonArray children = object.value("components").toArray();
        EditAt(children, std::vector<int>(path.begin() + 1, path.end()), change);
        // The edited children are a copy as well. Each level stores its copy into its parent as
        // the recursion returns; without this step the change would be lost.
        object["components"] = children;
    }
    components[index] = object;
}

// Builds an edit to be run later on a form. The lambda captures by value because the parameters
// are gone by then, but of the key it copies just the pointer, so pass a string literal. The key
// is added if absent and replaced if present.
Edit SetProperty(std::vector<int> path, const char* key, QJsonValue value) {
    return [=](QJsonArray& c) {
        EditAt(c, path, [&](QJsonObject& o) {
            // A component without "properties" yields an empty object here, so the edit creates
            // the section instead of failing.
            QJsonObject p = o.value("properties").toObject();
            p[key] = value;
            o["properties"] = p;
        });
    };
}

// Builds an edit that appends a component with a class and a name but no properties. An empty path
// means the top level of the form.
Edit AddChild(std::vector<int> path, const char* cls, const char* name) {
    const QJsonObject child{{"class", cls}, {"name", name}};
    return [=](QJsonArray& c) {
        // The top level has no enclosing object to edit, and EditAt cannot take an empty path, so
        // this case appends directly.
        if (path.empty()) {
            c.append(child);
            return;
        }
        EditAt(c, path, [&](QJsonObject& o) {
            // A missing "components" list reads as empty and is then stored, which is how a label
            // can be given a child in the cases below.
            QJsonArray children = o.value("components").toArray();
            children.append(child);
            o["components"] = children;
        });
    };
}

struct ErrorCase {
    const char* what;
    Edit edit;
    friend void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.what; }
};

class ResourceErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ResourceErrors, RaiseResourceError) {
    // App() comes before the widget because Qt needs its application object before any QWidget is
    // constructed.
    App();
    // The edit works on this local array, so one case cannot leave its change behind for the next.
    QJsonArray components = FormComponents();
    GetParam().edit(components);
    QWidget owner;
    EXPECT_THROW(LoadReportTemplate(components, owner), EResourceError);
}

// Leads to the form's first component, the report, then to its first band, TitleBand1, then to
// that band's second printable, QRLabel7.
const std::vector<int> kLabel7{0, 0, 1};

// Each case makes a single change to the form, so the error can come from that change alone. Some
// use a class that loads elsewhere but not under this parent, like the label on the form; others
// give a value of the wrong JSON type, like "642" as text, or a word outside the accepted ones.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResourceErrors,
    ::testing::Values(ErrorCase{"unknown class on the form", AddChild({}, "TFoo", "Foo1")},
                      ErrorCase{"unknown class on a band", AddChild({0, 0}, "TQRDBText", "QRDBText1")},
                      ErrorCase{"unknown class on the report", AddChild({0}, "TQRGroup", "QRGroup1")},
                      ErrorCase{"label on the form", AddChild({}, "TQRLabel", "QRLabel99")},
                      ErrorCase{"band on a band", AddChild({0, 1}, "TQRBand", "Band9")},
                      ErrorCase{"child of a label", AddChild(kLabel7, "TQRLabel", "QRLabel99")},
                      ErrorCase{"duplicate name", AddChild({0, 0}, "TQRLabel", "QRLabel1")},
                      ErrorCase{"unknown property", SetProperty(kLabel7, "Bogus", 1)},
                      ErrorCase{"alignment", SetProperty(kLabel7, "Alignment", "taJustify")},
                      ErrorCase{"colour", SetProperty(kLabel7, "Font.Color", "clPurple")},
                      ErrorCase{"number as text", SetProperty(kLabel7, "Left", "642")},
                      ErrorCase{"fractional pixels", SetProperty(kLabel7, "Left", 642.5)},
                      ErrorCase{"font style", SetProperty(kLabel7, "Font.Style", QJsonArray{"fsWide"})},
                      ErrorCase{"band type", SetProperty({0, 0}, "BandType", "rbDetail")},
                      ErrorCase{"master", SetProperty({0, 1}, "Master", "QuickRep2")},
                      ErrorCase{"shape", SetProperty({0, 0, 0}, "Shape", "qrsCircle")},
                      ErrorCase{"report option", SetProperty({0}, "Options", QJsonArray{"Shuffle"})}));

// The counterpart of SetProperty. Removing a key that is not there does nothing, so a case built
// on this tests something only while the form holds the key.
Edit RemoveProperty(std::vector<int> path, const char* key) {
    return [=](QJsonArray& c) {
        EditAt(c, path, [&](QJsonObject& o) {
            QJsonObject p = o.value("properties").toObject();
            p.remove(key);
            o["properties"] = p;
        });
    };
}

// These follow the order checked by BandsAndPrintablesInTemplateOrder: kRecipientBand is
// QRSubDetail1, kRule is QRShape1 and kServices is QRRichText1, the one printable of the third
// band. Reordering the form's components means changing them too.
const std::vector<int> kReport{0}, kTitleBand{0, 0}, kRecipientBand{0, 1}, kRule{0, 0, 0}, kServices{0, 2, 0};

// A designer setting that would change the printout or the preview must hold the value this
// engine implements: another value, or an absent key whose designer default is another, stops
// the form with the key's name.
struct UnimplementedCase {
    // The component's name as the error message gives it. The edit finds the component by path, so
    // the two must mean the same component.
    const char* owner;
    const char* key;
    Edit edit;
    friend void PrintTo(const UnimplementedCase& c, std::ostream* os) { *os << c.owner << "." << c.key; }
};

class UnimplementedSettings : public ::testing::TestWithParam<UnimplementedCase> {};

TEST_P(UnimplementedSettings, RaiseResourceErrorNamingTheKey) {
    App();
    QJsonArray components = FormComponents();
    GetParam().edit(components);
    QWidget owner;
    // For the rule's pen width this is "Error reading QRShape1.Pen.Width: ". The text after the
    // colon is left open.
    const std::string expected = std::string("Error reading ") + GetParam().owner + "." + GetParam().key + ": ";
    // EXPECT_THROW would check just the type, and the message matters here as well, so the
    // exception is caught by hand.
    try {
        LoadReportTemplate(components, owner);
        ADD_FAILURE() << "the form loaded";
    } catch (const EResourceError& e) {
        // With a start position of 0, rfind can match only at the beginning, so a result of 0
        // means that the message starts with the expected text. Any other message gives npos.
        EXPECT_EQ(std::string(e.what()).rfind(expected, 0), 0u) << e.what();
    }
}

// The owner and key serve twice over: the key goes into the edit, and both go into the expected
// message.
UnimplementedCase Set(const char* owner, std::vector<int> path, const char* key, QJsonValue value) {
    return {owner, key, SetProperty(std::move(path), key, std::move(value))};
}

UnimplementedCase Absent(const char* owner, std::vector<int> path, const char* key) {
    return {owner, key, RemoveProperty(std::move(path), key)};
}

// Options, PrevShowThumbs, Shape and AutoStretch appear both with another value and absent,
// because leaving them out must not pass for the required value. JSON keys match by exact text, so
// odd spellings such as PreCaluculateBandHeight have to stay as they are.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnimplementedSettings,
    ::testing::Values(
        Set("QuickRep1", kReport, "Page.PaperSize", "Letter"),
        Set("QuickRep1", kReport, "Page.Orientation", "poLandscape"), Set("QuickRep1", kReport, "Page.Width", 2159.0),
        Set("QuickRep1", kReport, "Page.Length", 2794.0), Set("QuickRep1", kReport, "Page.RightMargin", 150.0),
        Set("QuickRep1", kReport, "Page.Columns", 2), Set("QuickRep1", kReport, "Page.ColumnSpace", 50.0),
        Set("QuickRep1", kReport, "Options", QJsonArray{"LastPageFooter"}), Absent("QuickRep1", kReport, "Options"),
        Set("QuickRep1", kReport, "PrintIfEmpty", false), Set("QuickRep1", kReport, "ShowProgress", false),
        Set("QuickRep1", kReport, "Font.Charset", "SYMBOL_CHARSET"), Set("QuickRep1", kReport, "Frame.DrawTop", true),
        Set("QuickRep1", kReport, "PrinterSettings.UseStandardprinter", true),
        Set("QuickRep1", kReport, "PrinterSettings.UseCustomBinCode", true),
        Set("QuickRep1", kReport, "PrinterSettings.UseCustomPaperCode", true),
        Set("QuickRep1", kReport, "PrinterSettings.PrintMetaFile", true),
        Set("QuickRep1", kReport, "PrinterSettings.PrintQuality", 600),
        Set("QuickRep1", kReport, "PrinterSettings.ColorOption", 1),
        Set("QuickRep1", kReport, "PrevFormStyle", "fsStayOnTop"), Set("QuickRep1", kReport, "PrevShowThumbs", true),
        Absent("QuickRep1", kReport, "PrevShowThumbs"), Set("QuickRep1", kReport, "PrevShowSearch", true),
        Set("QuickRep1", kReport, "PreviewDefaultSaveType", "stPDF"),
        Set("TitleBand1", kTitleBand, "AlignToBottom", true), Set("TitleBand1", kTitleBand, "ForceNewColumn", true),
        Set("TitleBand1", kTitleBand, "ForceNewPage", true), Set("TitleBand1", kTitleBand, "KeepOnOnePage", true),
        Set("TitleBand1", kTitleBand, "PreCaluculateBandHeight", true),
        Set("TitleBand1", kTitleBand, "Frame.Style", "psDash"),
        Set("QRSubDetail1", kRecipientBand, "ForceNewPage", true),
        Set("QRSubDetail1", kRecipientBand, "PrintIfEmpty", false), Set("QRLabel7", kLabel7, "AutoStretch", true),
        Set("QRLabel7", kLabel7, "AlignToBand", true), Set("QRLabel7", kLabel7, "Font.Charset", "SYMBOL_CHARSET"),
        Set("QRShape1", kRule, "Shape", "qrsRectangle"), Absent("QRShape1", kRule, "Shape"),
        Set("QRShape1", kRule, "Pen.Width", 2), Set("QRShape1", kRule, "Pen.Style", "psDash"),
        Set("QRShape1", kRule, "Pen.Mode", "pmXor"), Set("QRShape1", kRule, "Frame.DrawBottom", true),
        Set("QRRichText1", kServices, "Alignment", "taCenter"), Set("QRRichText1", kServices, "AutoStretch", false),
        Absent("QRRichText1", kServices, "AutoStretch")));

// The designer's settings that change nothing here load whatever they hold, and the report
// draws the same page.
TEST(TemplateLoaderVocabulary, SettingsThatChangeNothingHereAreDropped) {
    App();
    const ScreenDevice screen;
    QWidget owner;
    // The page of the unedited form is the reference for the comparison at the end.
    const Page shipped = LoadReportTemplate(FormComponents(), owner).at(0)->DesignPage(screen);
    // Some of these keys also appear among the rejected cases, with other values: Font.Charset may
    // be DEFAULT_CHARSET but not SYMBOL_CHARSET, and Options may hold these two words but not
    // LastPageFooter.
    const Edit edits[] = {SetProperty(kReport, "Units", "Inches"),
                          SetProperty(kReport, "Zoom", 50),
                          SetProperty(kReport, "Frame.Color", "clGreen"),
                          SetProperty(kReport, "Options", QJsonArray{"Compression", "FirstPageHeader"}),
                          SetProperty(kRecipientBand, "PrintBefore", true),
                          SetProperty(kRule, "Brush.Color", "clBlack"),
                          SetProperty(kServices, "Color", "clWhite"),
                          SetProperty(kLabel7, "Font.Charset", "DEFAULT_CHARSET")};
    QJsonArray components = FormComponents();
    // All the edits go into one form and touch different keys, so none overwrites another. A
    // mismatch therefore does not tell which setting caused it.
    for (const Edit& edit : edits) edit(components);
    QWidget other;
    EXPECT_EQ(LoadReportTemplate(components, other).at(0)->DesignPage(screen), shipped);
}

TEST(TemplateLoaderErrors, ForeignClassesGoToTheirOwnLoader) {
    App();
    QJsonArray components = FormComponents();
    AddChild({}, "TAdsTable", "Table1")(components);
    QWidget owner;
    std::vector<std::string> made;
    // The callback returns true when it has taken the component. False leaves the class unknown,
    // which ends in the usual resource error.
    const ForeignComponentLoader foreign = [&](const QJsonObject& c) {
        if (c.value("class").toString() != "TAdsTable") return false;
        made.push_back(c.value("name").toString().toStdString());
        return true;
    };
    EXPECT_EQ(LoadReportTemplate(components, owner, foreign).size(), 1u);
    // This is checked before the second load, which passes Table1 to the same callback list again
    // and could add to it.
    EXPECT_EQ(made, std::vector<std::string>{"Table1"});
    // The array now holds both foreign components, and the callback declines the query, so having
    // a callback does not by itself let unknown classes through.
    AddChild({}, "TAdsQuery", "Query1")(components);
    EXPECT_THROW(LoadReportTemplate(components, owner, foreign), EResourceError);
}

TEST(TemplateLoaderErrors, UnreadableResource) {
    App();
    // A missing file must raise the same exception type as bad content, so callers need a single
    // handler.
    EXPECT_THROW(ReadFormResource(QStringLiteral(TAVELO_FIXTURES_DIR "/report/no-such.form"), "TOrcamentoForm1"),
                 EResourceError);
}

}  // namespace
}  // namespace tavelo::report
