/*
 * Checks the PDF export from outside: a document is written through the filter, then judged by its
 * bytes, by what the qpdf and poppler tools report, or by the state of the folder it went to. The
 * export helper drives the filter in the order it needs, settings first, then start, pages and
 * finish. Tests that only read the finished quote share one file written once for their fixture,
 * while the others write into scratch folders of their own. The later tests cover failure: a path
 * that cannot be created, a full disk and an abandoned export, where the message is compared and
 * an old file must survive. Several tests change process-wide state (current folder, locale, TZ,
 * file-size limit, signal handling) and put it back, so they must not run in parallel threads of
 * one process.
 */
#include "TQRPDFDocumentFilter.h"

#include "OutputFile.h"
#include "PdfPageContent.h"

#include "AsNobody.h"
#include "Exceptions.h"
#include "PageRaster.h"
#include "PdfTestSupport.h"

#include <gmock/gmock.h>

#include <clocale>
#include <csignal>
#include <ctime>
#include <locale>
#include <map>
#include <optional>
#include <regex>
#include <set>

#include <sys/stat.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace tavelo::report;
using namespace tavelo::report::testing;
using ::testing::HasSubstr;

namespace {

// The poppler tools report points, so dividing by this gives millimetres: 595 / 2.8346 is about
// 209.9 mm.
constexpr double kMm = 72.0 / 25.4;  // points per millimetre

std::vector<Page> QuotePages() { return {QuotePage(true), QuotePage(false)}; }

// The title and date are fixed so that two exports can be compared byte for byte. An empty path
// keeps the document in memory only, and those callers use the return value; callers that give a
// path read the file back instead.
std::string Export(const std::string& path, const std::vector<Page>& pages = QuotePages(), int threads = 0) {
    TQRPDFDocumentFilter filter(path);
    filter.SetDocumentTitle(tavelo::texts::ReportTitle());
    filter.SetCreationDate({2024, 5, 17, 14, 30, 5});
    filter.SetWorkerThreads(threads);
    // The paper size is in tenths of a millimetre: 2100 x 2970 is 210 x 297 mm, A4.
    filter.Start(2100, 2970, ReportFont{});
    for (const Page& p : pages) filter.AddPage(p);
    filter.Finish();
    return filter.MemoryOutput();
}

// The quote written once for the tests that only read it.
class QuotePdf : public ::testing::Test {
protected:
    // Runs before each test of the fixture, but after the suite's set-up, so the shared file has
    // been written by the time this check is made.
    void SetUp() override { TAVELO_NEEDS_PDF_READERS(); }
    // Runs once for the whole fixture. Tests may run in any order on the shared file because none
    // of them changes it.
    static void SetUpTestSuite() {
        dir_ = new ScratchDir;
        std::vector<Page> pages = QuotePages();
        pages.push_back(Page{});  // a page with nothing on it
        Export(*dir_ / "quote.pdf", pages);
    }
    // The pointer is cleared so that a repeated run of the suite starts from the same state as the
    // first.
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // Already quoted for a shell command line, so it must not be handed to file functions.
    static std::string File() { return Quote(*dir_ / "quote.pdf"); }

    // A box in points, measured from the page's top left corner with y growing downwards, so yMax
    // is the bottom edge. Pages count from 1.
    struct Word {
        double xMin, yMin, xMax, yMax;
        int page;
    };
    // Runs pdftotext and reads its output line by line: a page line raises the counter, and the
    // word lines after it belong to that page. A multimap is needed because the same word can
    // occur on several pages, and tests count those occurrences.
    static std::multimap<std::string, Word> Words() {
        const ToolResult r = Shell("pdftotext -bbox " + File() + " -");
        // An ASSERT cannot be used in a function that returns a value, so a failing tool is
        // recorded here and the parsing goes on with whatever was printed.
        EXPECT_EQ(r.status, 0) << r.out;
        std::multimap<std::string, Word> words;
        // Groups 1 to 4 are the edges in the order of the struct's fields and group 5 is the text,
        // so the two orders must change together.
        const std::regex word(
            R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
        int page = 0;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            if (line.find("<page ") != std::string::npos) ++page;
            std::smatch m;
            if (std::regex_search(line, m, word))
                words.emplace(m[5].str(),
                              Word{std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), page});
        }
        return words;
    }

    // The rows of a poppler tool's table, below its heading and rule.
    static std::vector<std::string> TableRows(const std::string& out) {
        std::vector<std::string> rows;
        std::istringstream lines(out);
        int n = 0;
        for (std::string line; std::getline(lines, line);)
            if (++n > 2) rows.push_back(line);
        return rows;
    }

    static ScratchDir* dir_;
};
ScratchDir* QuotePdf::dir_ = nullptr;

// qpdf exits with a nonzero status for warnings too, so the status check is stricter than looking
// for errors alone.
TEST_F(QuotePdf, PassesQpdfCheck) {
    const ToolResult r = Shell("qpdf --check " + File());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_THAT(r.out, HasSubstr("No syntax or stream encoding errors found"));
}

TEST_F(QuotePdf, IsVersion13WithItsPagesInWholePoints) {
    const ToolResult r = Shell("pdfinfo " + File());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_THAT(r.out, HasSubstr("PDF version:     1.3\n"));
    EXPECT_THAT(r.out, HasSubstr("Pages:           3\n"));
    // 210 mm is 595.28 pt and 297 mm is 841.89 pt; the expected 595 x 841 shows that the fraction
    // is dropped, not rounded.
    EXPECT_THAT(r.out, HasSubstr("Page size:       595 x 841 pts (A4)\n"));
    EXPECT_THAT(r.out, HasSubstr("Title:           Relatório de Orçamento\n"));
    EXPECT_THAT(r.out, HasSubstr("Producer:        OrcamentoTavelo\n"));
    // The expected text stops before the time zone, which depends on the machine.
    EXPECT_THAT(r.out, HasSubstr("CreationDate:    Fri May 17 14:30:05 2024"));
}

TEST_F(QuotePdf, NamesItsFontsWithoutEmbeddingThem) {
    const ToolResult r = Shell("pdffonts " + File());
    ASSERT_EQ(r.status, 0) << r.out;
    std::set<std::string> names;
    for (const std::string& line : TableRows(r.out)) {
        std::istringstream fields(line);
        std::string name, type, encoding, emb;
        // Splitting at white space works because none of the expected values contains a space; a
        // style follows its font name after a comma, so \"Arial,Bold\" stays one field.
        fields >> name >> type >> encoding >> emb;
        EXPECT_EQ(type, "TrueType") << line;
        EXPECT_EQ(encoding, "WinAnsi") << line;
        EXPECT_EQ(emb, "no") << line;
        // A set, so a font listed more than once counts once. The comparison below also catches an
        // empty table, for which the loop checks nothing.
        names.insert(name);
    }
    EXPECT_EQ(names, (std::set<std::string>{"Arial", "Arial,Bold", "TimesNewRoman", "TimesNewRoman,Bold", "CourierNew",
                                            "CourierNew,Bold"}));
}

// Compares positions in millimetres, within 0.1 mm. For the baseline, 0.212 x 9.75 = 2.07 pt,
// about 0.73 mm, is taken off the box's bottom edge, so a correct yMax lies near 33.2 mm from the
// top of the page.
TEST_F(QuotePdf, PlacesTextsWhereThePageHasThem) {
    const auto words = Words();
    // The number is right-aligned by the screen's widths and ends where the preview ends it.
    const auto number = words.find(kQuoteNumber);
    ASSERT_NE(number, words.end());
    EXPECT_NEAR(number->second.xMax / kMm, kQuoteNumberRight / 10, 0.1);
    // The left edge is the right edge less the width on screen, both in tenths of a millimetre. A
    // number that ends in the right place but is spaced by other widths fails here.
    const double numberX = kQuoteNumberRight - ScreenWidthTenths(Arial10Bold(), kQuoteNumber);
    EXPECT_NEAR(number->second.xMin / kMm, numberX / 10, 0.1);
    // Baseline at 32.5 mm: the box's bottom lies the font's descent (0.212 em of 9.75 pt) below it.
    EXPECT_NEAR((number->second.yMax - 0.212 * 9.75) / kMm, 32.5, 0.1);

    const auto title = words.find("Marcenaria");
    ASSERT_NE(title, words.end());
    EXPECT_NEAR(title->second.xMin / kMm, 10.0, 0.1);
    EXPECT_EQ(words.count("Marcenaria"), 2u);  // the letterhead repeats
}

// Covers accented letters and signs outside ASCII, and the parentheses and backslash, which have a
// special meaning inside a PDF string and must be escaped there. Exact counts also catch a word
// that is drawn on too many pages.
TEST_F(QuotePdf, KeepsWindows1252TextIntact) {
    const auto words = Words();
    // The letterhead is on both pages, the recipient block only on the first.
    const std::pair<const char*, std::size_t> expected[] = {{"ORÇAMENTO", 2}, {"N°:", 2},  {"Móveis", 2},
                                                            {"(11)", 2},      {"JOSÉ", 1}, {"(Centro)", 1},
                                                            {"\\", 1},        {"12°,", 1}, {"Praça", 1}};
    for (const auto& [word, count] : expected) EXPECT_EQ(words.count(word), count) << word;
}

TEST_F(QuotePdf, CarriesTheServicesTextAsOnePicturePerPage) {
    EXPECT_EQ(Words().count("linha"), 0u);  // not selectable
    const ToolResult r = Shell("pdfimages -list " + File());
    ASSERT_EQ(r.status, 0) << r.out;
    std::map<int, int> perPage;
    for (const std::string& line : TableRows(r.out)) {
        std::istringstream fields(line);
        int page = 0, num = 0, width = 0, height = 0;
        std::string type;
        fields >> page >> num >> type >> width >> height;
        ++perPage[page];
        EXPECT_EQ(type, "stencil");
        // 190 / 25.4 x 300 = 2244.09, hence 2245 pixels.
        EXPECT_EQ(width, 2245);  // 190 mm at 300 dpi, rounded up
    }
    // The blank third page has no entry, so this also proves that it carries no picture.
    EXPECT_EQ(perPage, (std::map<int, int>{{1, 1}, {2, 1}}));
}

// The stroke is centred on the rule's position, so the quote number's white box, drawn after
// it, leaves it whole: it is as thick under the box as beside it.
TEST(PdfDocumentFilter, CentresTheRuleOnItsPosition) {
    TAVELO_NEEDS_PDF_READERS();
    ScratchDir dir;
    Export(dir / "rule.pdf", {tavelo::testing::RulePage()});
    const QString file = QString::fromStdString(dir / "rule.pdf");
    // The two probes differ only in their horizontal position: 50 is clear of the number's box,
    // 185 lies under it.
    const auto beside = tavelo::testing::DarkRunAt(file, 1, 50, 27.5, 29.5);
    const auto under = tavelo::testing::DarkRunAt(file, 1, 185, 27.5, 29.5);
    ASSERT_TRUE(beside.Found() && under.Found());
    EXPECT_NEAR(beside.MiddleMm(), tavelo::testing::kRuleMm, 0.03);
    // 0.75 x 25.4 / 72 = 0.265 mm. Were half the stroke covered by the box, the run under it would
    // shrink to about 0.13 mm and its middle would move by about 0.07 mm, far beyond the 0.01
    // allowed below.
    EXPECT_NEAR(beside.HeightMm(), 0.26, 0.05);  // 0.75 pt, one pixel of the screen
    EXPECT_NEAR(under.MiddleMm(), beside.MiddleMm(), 0.01);
    EXPECT_NEAR(under.HeightMm(), beside.HeightMm(), 0.01);
}

// Sets TZ for the test's lifetime; the zone's rules are the POSIX ones, which the Windows
// runtime reads too ("BRT3": three hours west of Greenwich, no summer time).
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        // The value is copied because the pointer from getenv may no longer hold once the variable
        // is set again.
        if (const char* old = std::getenv("TZ")) old_ = old;
        Set(zone);
    }
    // A variable that was not set before is removed again rather than left empty.
    ~TimeZone() { Set(old_ ? old_->c_str() : nullptr); }
    // A copy would restore the old zone a second time, at the end of its own lifetime.
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    static void Set(const char* zone) {
#ifdef _WIN32
        // On Windows an empty value removes the variable.
        _putenv_s("TZ", zone ? zone : "");
#else
        if (zone)
            setenv("TZ", zone, 1);
        else
            unsetenv("TZ");
#endif
    }
    std::optional<std::string> old_;
};

// A reader shows the creation date in its own zone, so the date carries the writer's offset.
TEST(PdfDocumentFilter, CreationDateCarriesTheLocalOffsetFromUtc) {
    // The signs are opposite: POSIX counts hours west of Greenwich as positive, PDF counts east as
    // positive. So \"IST-5:30\" is written as +05'30', or 330 minutes.
    const struct {
        const char* zone;
        const char* offset;
        int minutes;
    } cases[] = {{"BRT3", "-03'00'", -180}, {"IST-5:30", "+05'30'", 330}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        const TimeZone zone(c.zone);
        const std::time_t before = std::time(nullptr);
        // No creation date is set, so the one in the document must come from the clock and the
        // zone in force.
        TQRPDFDocumentFilter filter("");
        filter.Start(2100, 2970, ReportFont{});
        filter.Finish();
        const std::string& pdf = filter.MemoryOutput();
        // The match holds iterators into the string it searched, so pdf has to outlive it. Groups
        // 1 to 6 are year to second and group 7 is the offset.
        const std::smatch date = [&] {
            std::smatch m;
            std::regex_search(pdf, m,
                              std::regex(R"(/CreationDate \(D:(\d{4})(\d\d)(\d\d)(\d\d)(\d\d)(\d\d)([^)]*)\))"));
            return m;
        }();
        ASSERT_FALSE(date.empty()) << pdf;
        EXPECT_EQ(date[7].str(), c.offset);
        // The local time less the offset is the moment of the export.
        std::tm local{};
        // tm counts years from 1900 and months from 0.
        local.tm_year = std::stoi(date[1]) - 1900;
        local.tm_mon = std::stoi(date[2]) - 1;
        local.tm_mday = std::stoi(date[3]);
        local.tm_hour = std::stoi(date[4]);
        // The minutes may leave the range 0 to 59, since mktime normalises them: 14:30 at -180
        // becomes minute 210 of hour 14, which is 17:30 UTC.
        local.tm_min = std::stoi(date[5]) - c.minutes;
        local.tm_sec = std::stoi(date[6]);
        // Destroyed before the case's own zone object, so the nested settings are undone in
        // reverse order.
        const TimeZone utc("UTC0");
#ifdef _WIN32
        _tzset();
#else
        // Makes the C library take up UTC0, so that mktime reads the fields as UTC.
        tzset();
#endif
        const std::time_t written = std::mktime(&local);
        // Five seconds leave room for the time the export itself takes.
        EXPECT_LE(std::abs(static_cast<long long>(written - before)), 5);
    }
}

// Exports with one worker thread, with three and with the default of 0, so neither the thread
// count nor the way to a file may show in the bytes.
TEST(PdfDocumentFilter, SamePagesAndDateGiveTheSameBytes) {
    const std::string one = Export("", QuotePages(), 1);
    EXPECT_EQ(one.substr(0, 9), "%PDF-1.3\n");
    // Compared inside EXPECT_TRUE so that a difference does not print two whole documents.
    EXPECT_TRUE(Export("", QuotePages(), 3) == one);
    ScratchDir dir;
    Export(dir / "a.pdf");
    EXPECT_TRUE(ReadFile(dir / "a.pdf") == one);
}

// Portuguese and German write a decimal comma, and 9,75 in place of 9.75 would break the page
// content. Both the C++ and the C locale are switched, because number formatting may go through
// either.
TEST(PdfDocumentFilter, WritesNumbersTheSameInAnyLocale) {
    const std::string reference = Export("");
    const std::locale previous = std::locale::global(std::locale::classic());
    bool tried = false;
    pdf::FontResources fonts;
    for (const char* name : {"pt_BR.UTF-8", "de_DE.UTF-8"}) {
        try {
            std::locale::global(std::locale(name));
        } catch (const std::runtime_error&) {
            // The locale is not installed; the test is skipped only when neither of the two is.
            continue;
        }
        ASSERT_NE(std::setlocale(LC_ALL, name), nullptr);
        tried = true;
        const std::string local = Export("");
        const std::string content = pdf::BuildPageContent(QuotePage(true), fonts).stream;
        // Back to the classic locale before the comparisons, so that they and their messages do
        // not run under the one being tried.
        std::setlocale(LC_ALL, "C");
        std::locale::global(std::locale::classic());
        EXPECT_TRUE(local == reference) << name;
        // The page content is also built directly, so that the number can be looked for as it is
        // written.
        EXPECT_NE(content.find(" 9.75 Tf "), std::string::npos) << content;
    }
    std::locale::global(previous);
    if (!tried) GTEST_SKIP() << "no pt_BR or de_DE locale installed (scripts/setup makes them)";
}

TEST(PdfDocumentFilter, TitleOutsidePdfDocEncodingBecomesUnicode) {
    TAVELO_NEEDS_PDF_READERS();
    ScratchDir dir;
    TQRPDFDocumentFilter filter(dir / "t.pdf");
    // In Windows-1252 the euro sign, the dash and the curly quotes lie between 0x80 and 0x9F,
    // where PDFDocEncoding has other characters, so the bytes cannot go into the title unchanged.
    filter.SetDocumentTitle(tavelo::Utf8ToAnsi("Orçamento € 1.250 – “final”"));
    filter.Start(2100, 2970, ReportFont{});
    Page sizeless;
    sizeless.widthTenths = sizeless.heightTenths = 0;  // takes the paper given at the start
    filter.AddPage(sizeless);
    filter.Finish();
    const ToolResult r = Shell("pdfinfo " + Quote(dir / "t.pdf"));
    EXPECT_THAT(r.out, HasSubstr("Title:           Orçamento € 1.250 – “final”\n"));
    EXPECT_THAT(r.out, HasSubstr("Page size:       595 x 841 pts (A4)\n"));
}

TEST(PdfDocumentFilter, EmptyPathWritesNothingAndRaisesNothing) {
    ScratchDir dir;
    const auto cwd = std::filesystem::current_path();
    // Working inside an empty folder exposes any file that would be created under a relative name.
    std::filesystem::current_path(dir.path());
    std::string memory;
    EXPECT_NO_THROW(memory = Export(""));
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    EXPECT_EQ(memory.substr(0, 8), "%PDF-1.3");
}

TEST(PdfDocumentFilter, RelativePathIsTakenFromTheCurrentFolderAsGiven) {
    ScratchDir dir;
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    Export("Orcamento 12");  // no extension is added
    std::filesystem::current_path(cwd);
    EXPECT_EQ(ReadFile(dir / "Orcamento 12").substr(0, 8), "%PDF-1.3");
    // A single entry means that neither a second file with an extension nor a temporary remains.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

#ifndef _WIN32
// POSIX permissions and symbolic links.
TEST(PdfDocumentFilter, ReplacesAnExistingFileKeepingItsPermissions) {
    // Mode 0640 differs from the 0644 a new file gets under the common umask 022, so a replacement
    // that does not take over the old mode is noticed.
    ScratchDir dir;
    WriteFile(dir / "q.pdf", "old");
    ::chmod((dir / "q.pdf").c_str(), 0640);
    Export(dir / "q.pdf");
    EXPECT_EQ(ReadFile(dir / "q.pdf").substr(0, 8), "%PDF-1.3");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "q.pdf").c_str(), &st), 0);
    // The mask removes the file type bits, which st_mode also holds.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary left
}

// Renaming a finished file onto the link's own path would replace the link and leave real.pdf with
// its old content; both are checked.
TEST(PdfDocumentFilter, WritesThroughASymbolicLink) {
    ScratchDir dir;
    WriteFile(dir / "real.pdf", "old");
    std::filesystem::create_symlink(dir / "real.pdf", dir / "link.pdf");
    Export(dir / "link.pdf");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.pdf"));
    EXPECT_EQ(ReadFile(dir / "real.pdf").substr(0, 8), "%PDF-1.3");
}
#endif

// The message of the file-creation error for `path`, or "" when the output opens. With
// `unprivileged`, the attempt runs in a child process as the user nobody, so that permissions
// stop it even when the tests run as root.
std::string CreateError(const std::string& path, bool unprivileged) {
    const auto attempt = [&]() -> std::string {
        try {
            // Only the opening is of interest, so an output that does open is given up at once.
            tavelo::OutputFile file(path);
            file.Abandon();
        } catch (const EFCreateError& e) {
            return e.Message();
        }
        return "";
    };
#ifdef _WIN32
    (void)unprivileged;
    return attempt();
#else
    // The result is a plain string so that it can be handed back from the child process.
    return unprivileged ? tavelo::testing::AsNobody(attempt) : attempt();
#endif
}

struct CreateCase {
    const char* name;
    std::string path;  // relative to the scratch folder, which is the current folder
    std::string full;  // the path the message shows, relative to the scratch folder
    // The POSIX error text, compared in full there; on Windows it is not used.
    const char* reason;
    bool unprivileged;  // permissions do not stop root: tried as the user nobody
    // Null when nothing has to be prepared. A plain function pointer, so the lambdas in the table
    // cannot capture anything.
    void (*prepare)(const ScratchDir&);
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name instead of its raw
// bytes.
void PrintTo(const CreateCase& c, std::ostream* os) { *os << c.name; }

class CannotCreate : public ::testing::TestWithParam<CreateCase> {};

TEST_P(CannotCreate, RaisesEFCreateErrorWithTheFullPath) {
    const CreateCase& c = GetParam();
    // The folder is then opened to everyone, since the child running as nobody has to reach it.
    ScratchDir dir;
#ifndef _WIN32
    ::chmod(dir.path().c_str(), 0777);
#endif
    // Must come after the folder's mode is set, because some cases set a mode of their own on it.
    if (c.prepare) c.prepare(dir);
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const std::string message = CreateError(c.path, c.unprivileged);
    std::filesystem::current_path(cwd);
    // The path is tidied as text only: \"./a/../missing/q.pdf\" has to appear as \"missing/q.pdf\"
    // under the scratch folder.
    const std::string start = "Cannot create file \"" + (dir.path() / c.full).lexically_normal().string() + "\". ";
#ifdef _WIN32
    // The reason is the system's own text, which differs between Windows versions and languages.
    EXPECT_EQ(message.rfind(start, 0), 0u) << message;
    // Some reason must follow the fixed beginning.
    EXPECT_GT(message.size(), start.size()) << message;
#else
    EXPECT_EQ(message, start + c.reason);
#endif
}

std::vector<CreateCase> CreateCases() {
    return {
        CreateCase{"MissingFolder", "missing/q.pdf", "missing/q.pdf", "No such file or directory", false, nullptr},
        CreateCase{"MissingFolderDotted", "./a/../missing/q.pdf", "missing/q.pdf", "No such file or directory", false,
                   [](const ScratchDir& d) { std::filesystem::create_directory(d / "a"); }},
        CreateCase{"Folder", "sub", "sub", "Is a directory", false,
                   [](const ScratchDir& d) { std::filesystem::create_directory(d / "sub"); }},
#ifndef _WIN32
        CreateCase{"ReadOnlyFolder", "ro/q.pdf", "ro/q.pdf", "Permission denied", true,
                   [](const ScratchDir& d) {
                       // Without write permission on the folder no new file can be created in it,
                       // whatever the file's own mode would be.
                       std::filesystem::create_directory(d / "ro");
                       ::chmod((d / "ro").c_str(), 0555);
                       ::chmod(d.path().c_str(), 0755);
                   }},
        CreateCase{"ReadOnlyFile", "q.pdf", "q.pdf", "Permission denied", true,
                   [](const ScratchDir& d) {
                       // The folder is writable, so replacing the file by a rename would be
                       // permitted; the refusal has to come from the old file's own mode.
                       WriteFile(d / "q.pdf", "old");
                       ::chmod((d / "q.pdf").c_str(), 0444);
                       ::chmod(d.path().c_str(), 0777);  // the folder allows a replacement
                   }},
#endif
    };
}

// The names become part of the test names, so they must be unique and consist of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(PdfDocumentFilter, CannotCreate, ::testing::ValuesIn(CreateCases()),
                         [](const auto& param) { return std::string(param.param.name); });

#ifndef _WIN32
// A full disk: /dev/full and a file-size limit.
TEST(PdfDocumentFilter, ReportsAFullDeviceInsteadOfSuccess) {
    // Opening /dev/full succeeds and writing to it fails with ENOSPC, so the error can only come
    // after the start.
    TQRPDFDocumentFilter filter("/dev/full");
    filter.Start(2100, 2970, ReportFont{});
    // Adding pages and finishing share one try block, as the failure may surface in either,
    // depending on when data is really written.
    try {
        for (const Page& p : QuotePages()) filter.AddPage(p);
        filter.Finish();
        ADD_FAILURE() << "writing to /dev/full reported success";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file \"/dev/full\". No space left on device");
    }
}

// A file-size limit makes the writes into the temporary file fail as a full disk would.
TEST(PdfDocumentFilter, FailedWriteLeavesTheOldFileAndNoTemporary) {
    ScratchDir dir;
    WriteFile(dir / "q.pdf", "old");
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // By default SIGXFSZ ends the process. When it is ignored, the write fails with EFBIG instead,
    // which gives the text \"File too large\".
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered, since an unprivileged process could not raise the hard one
    // again. The export has to exceed 4096 bytes for the limit to take effect.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string message;
    try {
        Export(dir / "q.pdf");
    } catch (const EFCreateError& e) {
        message = e.Message();
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    // Limit and signal are restored before the checks, so that the test's own output is not
    // subject to them.
    std::signal(SIGXFSZ, previous);
    // The message starts out empty, so an export that raises nothing fails here.
    EXPECT_EQ(message, "Cannot create file \"" + (dir / "q.pdf") + "\". File too large");
    EXPECT_EQ(ReadFile(dir / "q.pdf"), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}
#endif

TEST(PdfDocumentFilter, AbortKeepsTheOldFileAndLeavesNoTemporary) {
    ScratchDir dir;
    WriteFile(dir / "q.pdf", "old");
    {
        TQRPDFDocumentFilter filter(dir / "q.pdf");
        filter.Start(2100, 2970, ReportFont{});
        filter.AddPage(QuotePage(true));
        filter.Abort();
        // Checked while the filter still exists, so the abort itself must leave the old file
        // alone, not just the destructor.
        EXPECT_EQ(ReadFile(dir / "q.pdf"), "old");
        filter.Start(2100, 2970, ReportFont{});  // a new export after an aborted one
        filter.AddPage(QuotePage(true));
    }  // released unfinished
    // This time neither Finish nor Abort was called: destroying the filter in the middle of an
    // export must discard it as an abort does.
    EXPECT_EQ(ReadFile(dir / "q.pdf"), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
