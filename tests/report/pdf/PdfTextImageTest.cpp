// The services pictures the PDF carries, for dense, sparse and Windows-1252 text: as Qt paints
// them, against stored fingerprints (each picture's size and a hash of every group of rows, so a
// difference shows as the rows it lies in), and as the export draws them, against what Qt
// paints, bit for bit. To store the fingerprints anew after an intended change of Qt's drawing,
// run with TAVELO_UPDATE_REFERENCES=1 and look at the pictures the run leaves in its folder.
#include "PdfTextImage.h"

#include "GlyphStamps.h"

#include "AnsiText.h"

#include "PdfTestSupport.h"

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>

using namespace tavelo::report;
using namespace tavelo::report::pdf;

namespace {

const char* const kReference = TAVELO_FIXTURES_DIR "/report/services-pictures.txt";
constexpr int kRowsPerHash = 32;

std::vector<std::string> DenseLines(unsigned seed, int count, std::size_t width) {
    static const char* const words[] = {"porta",  "armário", "gaveta", "MDF",       "18mm",       "laca",
                                        "branca", "puxador", "(inox)", "dobradiça", "c/",         "amortecedor",
                                        "cedro",  "verniz",  "R$",     "1.250,00",  "instalação", "prateleira",
                                        "0,60",   "x",       "2,10",   "m",         "cozinha",    "planejada"};
    std::mt19937 random(seed);
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        std::string line;
        while (line.size() < width) line += tavelo::Utf8ToAnsi(words[random() % std::size(words)]) + ' ';
        lines.push_back(line);
    }
    return lines;
}

TextBlock Block(RectT rect, ReportFont font, double firstBaseline, double pitch,
                const std::vector<std::string>& lines) {
    TextBlock block{rect, std::move(font), {}};
    for (std::size_t i = 0; i < lines.size(); ++i)
        block.lines.push_back({firstBaseline + static_cast<double>(i) * pitch, lines[i]});
    return block;
}

// Every byte from the blank up, 32 to a line; the five the code page leaves undefined (and DEL)
// are blanks here and have a picture of their own.
std::vector<std::string> CodePageLines() {
    std::vector<std::string> lines;
    for (int first = 0x20; first < 0x100; first += 32) {
        std::string line;
        for (int b = first; b < first + 32; ++b) {
            const bool undefined = b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
            line += static_cast<char>(undefined ? ' ' : b);
        }
        lines.push_back(line);
    }
    return lines;
}

// The pictures: the services box of a full page of the quote's face, a nearly empty one, the
// code page in the quote's face and in the other faces of the template, and the odd cases.
std::map<std::string, TextBlock> Fixture() {
    const double pitch = DesignPixelsToTenths(14);  // Courier New 9's line height on the screen
    const ReportFont courier{"Courier New", 9};
    std::map<std::string, TextBlock> f;
    f["dense"] = Block({100, 341, 1900, 2486}, courier, 371, pitch, DenseLines(1, 64, 88));
    f["dense-second"] = Block({100, 341, 1900, 2486}, courier, 371, pitch, DenseLines(2, 64, 92));
    f["sparse"] = Block({100, 685, 1900, 1785.9}, courier, 715, pitch,
                        {tavelo::Utf8ToAnsi("1 - Armário de cozinha em MDF branco."), "", "", "    recuado", "x",
                         std::string(130, 'W'), "     ", "", "", "", "", "fim"});
    f["windows-1252"] = Block({100, 685, 1900, 400}, courier, 715, pitch, CodePageLines());
    f["windows-1252-arial-bold"] = Block({100, 100, 1900, 500}, {"Arial", 10, true}, 140, 45, CodePageLines());
    f["windows-1252-times-italic"] =
        Block({100, 100, 1900, 560}, {"Times New Roman", 12, false, true}, 150, 52, CodePageLines());
    // Bytes that are control characters in Unicode: Windows draws them from another face.
    f["undefined-bytes"] = Block({100, 100, 1900, 200}, courier, 150, pitch,
                                 {"a\x81"
                                  "b\x8D\x8F\x90\x9D\x7F"
                                  " c"});
    // Off the tenth-of-a-millimetre grid, in a colour, lines crossing the block's edges, a tab.
    TextBlock odd = Block({123.45, 77.7, 1234.5, 300.3}, {"Courier New", 9, false, false, kGreen}, 80.1, 37.3,
                          DenseLines(3, 8, 60));
    odd.lines.push_back({390, "a\tb\tc  ~^_|"});
    f["odd"] = odd;
    // Lines drawn over each other and letters that reach into their neighbours: where glyphs
    // share pixels the blending decides.
    TextBlock crowded = Block({100, 100, 1900, 300}, {"Times New Roman", 12, true, true}, 160, 9,
                              {"WAVE fjord ffi Wy", "gypsum quay jumps", tavelo::Utf8ToAnsi("ÁÉÍ ÇÑ ÿ")});
    crowded.lines.push_back({230, std::string(60, '_') + std::string(30, 'W')});
    f["crowded"] = crowded;
    // Glyphs too large for the raster engine's glyph cache.
    f["large"] =
        Block({100, 100, 1900, 500}, {"Arial", 22, true}, 200, 120, {tavelo::Utf8ToAnsi("Orçamento Ágil"), "MW"});
    return f;
}

std::string Hex(std::uint64_t v) {
    char s[17];
    std::snprintf(s, sizeof s, "%016llx", static_cast<unsigned long long>(v));
    return s;
}

// "width height hash hash ...", a hash for every kRowsPerHash rows.
std::string Fingerprint(const MonoImage& image) {
    std::string out = std::to_string(image.width) + " " + std::to_string(image.height);
    const std::size_t rowBytes = static_cast<std::size_t>(image.width + 7) / 8;
    for (int y = 0; y < image.height; y += kRowsPerHash) {
        std::uint64_t h = 14695981039346656037ull;  // FNV-1a
        const std::size_t from = static_cast<std::size_t>(y) * rowBytes;
        const std::size_t to = std::min(image.bits.size(), from + kRowsPerHash * rowBytes);
        for (std::size_t i = from; i < to; ++i) h = (h ^ static_cast<unsigned char>(image.bits[i])) * 1099511628211ull;
        out += " " + Hex(h);
    }
    return out;
}

std::map<std::string, std::string> ReadReference() {
    std::map<std::string, std::string> ref;
    std::istringstream in(tavelo::report::testing::ReadFile(kReference));
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const std::size_t blank = line.find(' ');
        ref[line.substr(0, blank)] = line.substr(blank + 1);
    }
    return ref;
}

// Which rows differ, as "rows 64-95 128-159".
std::string DifferingRows(const std::string& actual, const std::string& expected) {
    std::istringstream a(actual), e(expected);
    std::vector<std::string> as, es;
    for (std::string w; a >> w;) as.push_back(w);
    for (std::string w; e >> w;) es.push_back(w);
    if (as.size() < 2 || es.size() < 2 || as[0] != es[0] || as[1] != es[1])
        return "size " + (as.size() > 1 ? as[0] + "x" + as[1] : "?") + " instead of " +
               (es.size() > 1 ? es[0] + "x" + es[1] : "?");
    std::string rows = "rows";
    for (std::size_t i = 2; i < std::max(as.size(), es.size()); ++i)
        if (i >= as.size() || i >= es.size() || as[i] != es[i]) {
            const std::size_t first = (i - 2) * kRowsPerHash;
            rows += " " + std::to_string(first) + "-" + std::to_string(first + kRowsPerHash - 1);
        }
    return rows;
}

QImage ToQImage(const MonoImage& image) {
    QImage q(reinterpret_cast<const uchar*>(image.bits.data()), image.width, image.height,
             static_cast<qsizetype>((image.width + 7) / 8), QImage::Format_Mono);
    q.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    return q.copy();
}

TEST(PdfTextImage, QtPaintsTheStoredPictures) {
#ifdef _WIN32
    GTEST_SKIP() << "the stored fingerprints are of FreeType's glyphs; Windows rasterises its own";
#endif
    const bool update = std::getenv("TAVELO_UPDATE_REFERENCES") != nullptr;
    const std::map<std::string, std::string> reference = ReadReference();
    std::string stored = "# name width height, then a hash of every " + std::to_string(kRowsPerHash) +
                         " rows (tests/report/pdf/PdfTextImageTest.cpp)\n";
    for (const auto& [name, block] : Fixture()) {
        const MonoImage image = RenderTextImage(block, kTextImageDpi, TextImagePainter::Qt);
        const std::string print = Fingerprint(image);
        stored += name + " " + print + "\n";
        if (update) {
            ToQImage(image).save(QString::fromStdString("services-" + name + ".png"));
            continue;
        }
        const auto it = reference.find(name);
        ASSERT_NE(it, reference.end()) << name << " has no stored fingerprint";
        EXPECT_EQ(print, it->second) << name << ": " << DifferingRows(print, it->second);
    }
    if (update) tavelo::report::testing::WriteFile(kReference, stored);
}

// The rows that differ, as "rows 5-7 130".
std::string DifferingRows(const MonoImage& a, const MonoImage& b) {
    if (a.width != b.width || a.height != b.height) return "another size";
    const std::size_t rowBytes = static_cast<std::size_t>(a.width + 7) / 8;
    std::string rows;
    int from = -1;
    for (int y = 0; y <= a.height; ++y) {
        const bool differs = y < a.height && a.bits.compare(static_cast<std::size_t>(y) * rowBytes, rowBytes, b.bits,
                                                            static_cast<std::size_t>(y) * rowBytes, rowBytes) != 0;
        if (differs && from < 0) from = y;
        if (!differs && from >= 0) {
            rows += " " + std::to_string(from) + (y - 1 > from ? "-" + std::to_string(y - 1) : "");
            from = -1;
        }
    }
    return "rows" + rows;
}

// On every platform, whatever its rasteriser: the whole picture and the export's bands (each
// drawn with the row above it) as Qt paints them.
TEST(PdfTextImage, TheExportDrawsWhatQtPaints) {
    for (const auto& [name, block] : Fixture()) {
        const MonoImage byQt = RenderTextImage(block, kTextImageDpi, TextImagePainter::Qt);
        const StampCounts before = StampCountsSoFar();
        const MonoImage drawn = RenderTextImage(block);
        const StampCounts after = StampCountsSoFar();
        // Qt fills glyphs larger than its glyph cache takes as outlines, finer than a pixel: those
        // strips are Qt's; so are lines with glyphs of another face. Every other strip is stamped.
        if (name == "undefined-bytes") {
        } else if (name == "large") {
            EXPECT_EQ(after.stamped, before.stamped) << name;
            EXPECT_GT(after.leftToQt, before.leftToQt) << name;
        } else {
            EXPECT_EQ(after.leftToQt, before.leftToQt) << name << " was left to Qt";
            EXPECT_GT(after.stamped, before.stamped) << name;
        }
        if (name == "crowded") {
            EXPECT_GT(after.shared, before.shared) << "no glyphs shared pixels";
        }
        EXPECT_TRUE(drawn.bits == byQt.bits) << name << ": " << DifferingRows(drawn, byQt);
        const std::size_t rowBytes = static_cast<std::size_t>(byQt.width + 7) / 8;
        for (int top = 240; top < byQt.height; top += 240) {
            const MonoImage band = RenderTextImageRows(block, top - 1, 241);
            EXPECT_TRUE(band.bits == byQt.bits.substr(static_cast<std::size_t>(top - 1) * rowBytes, band.bits.size()))
                << name << ": the band from row " << top;
        }
        // The same picture as the rows' changes, whole and in the export's bands.
        Group4Rows qtRows, drawnRows;
        qtRows.Reset(byQt.width, 1);
        for (int top = 0; top < byQt.height; top += 240) {
            const int first = std::max(0, top - 1);
            RenderTextImageChanges(block, first, top == 0 ? byQt.height : 241, drawnRows);
            for (int y = 0; y < drawnRows.rows; ++y) {
                qtRows.FromBits(0, reinterpret_cast<const unsigned char*>(byQt.bits.data()) +
                                       static_cast<std::size_t>(first + y) * rowBytes);
                const int n = drawnRows.count[static_cast<std::size_t>(y)];
                ASSERT_EQ(n, qtRows.count[0]) << name << ": row " << first + y;
                EXPECT_TRUE(std::equal(qtRows.Row(0), qtRows.Row(0) + n + 3, drawnRows.Row(y)))
                    << name << ": row " << first + y;
            }
        }
    }
}

// The bytes a line may hold and still be laid out from the face's table: those the engine shapes
// as glyphs of the face itself (not controls, the code page's undefined bytes, DEL, the tab or the
// soft hyphen).
bool Tabled(const std::string& line) {
    if (line.size() > 1000) return false;
    return std::all_of(line.begin(), line.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0x20 && b != 0x7F && b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D && b != 0xAD;
    });
}

// Lines of every kind the services text can hold: every byte, words with runs of blanks between,
// blanks at either end, digits and punctuation alone, tabs and controls now and then, very long.
std::vector<std::string> GeneratedLines(unsigned seed, int count) {
    std::mt19937 random(seed);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const std::string common =
        " 0123456789.,;:!?-+*/=()[]{}<>\"'@#$%&_|~^`\xA2\xA3\xA7\xB0\xB1\xB5\xD7\xF7\x80\x85\x96\x97";
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        std::string line;
        const int kind = pick(6), length = kind == 5 ? 900 + pick(300) : pick(120);
        while (static_cast<int>(line.size()) < length) {
            switch (kind) {
            case 0:  // any byte at all
                line += static_cast<char>(pick(256));
                break;
            case 1:  // digits, punctuation and blanks only
                line += common[static_cast<std::size_t>(pick(static_cast<int>(common.size())))];
                break;
            default: {  // words of letters, accents and the rest of the code page, a few blanks apart
                for (int n = 1 + pick(10); n > 0; --n) {
                    const int r = pick(10);
                    line += static_cast<char>(r < 5   ? 'a' + pick(26)
                                              : r < 7 ? 'A' + pick(26)
                                              : r < 9 ? 0xC0 + pick(64)
                                                      : 0x21 + pick(0xDE));
                }
                line += std::string(static_cast<std::size_t>(pick(8) == 0 ? 2 + pick(5) : 1), ' ');
                if (pick(40) == 0) line += pick(2) ? '\t' : '\xAD';
            }
            }
        }
        if (pick(4) == 0) line = std::string(static_cast<std::size_t>(1 + pick(4)), ' ') + line;
        lines.push_back(line);
    }
    lines.push_back("");
    lines.push_back(" ");
    lines.push_back("      ");
    return lines;
}

// In every face the report draws with, every line of the fixture, of dense pages and of a large
// made-up text is laid out from the face's table exactly as Qt shapes the whole line, and only
// the lines the table cannot promise are shaped.
TEST(PdfTextImage, TheGlyphTableLaysOutLinesAsQtShapesThem) {
    std::vector<std::string> lines;
    for (const auto& [name, block] : Fixture())
        for (const TextBlockLine& line : block.lines) lines.push_back(line.text);
    for (unsigned seed = 1; seed <= 10; ++seed)
        for (std::string& line : DenseLines(seed, 64, 88 + seed % 5)) {
            lines.push_back(line);
            line.resize(92, ' ');
            lines.push_back(line);
        }
    for (std::string& line : GeneratedLines(7, 3000)) lines.push_back(std::move(line));
    const std::size_t tabled = static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), Tabled));
    const std::vector<ReportFont> faces = {{"Courier New", 9},
                                           {"Courier New", 9, true},
                                           {"Courier New", 10},
                                           {"Arial", 9},
                                           {"Arial", 10, true},
                                           {"Arial", 22, true},
                                           {"Times New Roman", 12},
                                           {"Times New Roman", 12, false, true},
                                           {"Times New Roman", 12, true, true},
                                           {"Times New Roman", 16, true}};
    for (const ReportFont& face : faces) {
        const LineLayouts layouts = CompareLineLayouts(ToQFont(face, 96.0), lines);
        const std::string name = face.family + " " + std::to_string(face.pointSize) + (face.bold ? " bold" : "") +
                                 (face.italic ? " italic" : "");
        EXPECT_EQ(layouts.fromTable, tabled) << name;
        EXPECT_EQ(layouts.shaped, lines.size() - tabled) << name;
        EXPECT_TRUE(layouts.differing.empty())
            << name << ": " << layouts.differing.size() << " lines differ, the first ["
            << (layouts.differing.empty() ? "" : layouts.differing[0]) << "]";
    }
}

// A face whose glyphs do move beside their neighbours (kerning) keeps those neighbours' lines to
// Qt's shaping, and the table still lays out no line otherwise than Qt.
TEST(PdfTextImage, TheGlyphTableLeavesKernedPairsToQt) {
    QFont kerned = ToQFont({"Arial", 10}, 96.0);
    kerned.setKerning(true);
    const std::vector<std::string> lines = GeneratedLines(11, 300);
    const LineLayouts layouts = CompareLineLayouts(kerned, lines);
    EXPECT_TRUE(layouts.differing.empty()) << layouts.differing.size() << " lines differ";
    EXPECT_GT(layouts.shaped, static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(),
                                                                     [](const std::string& l) { return !Tabled(l); })));
    EXPECT_GT(layouts.fromTable, 0u);
}

// Qt draws a soft hyphen that ends a line as a hyphen, and none within a line: either way the
// export's picture is Qt's, in a face whose strips the export has already stamped.
TEST(PdfTextImage, SoftHyphensAreDrawnAsQtDrawsThem) {
    for (const ReportFont& face : {ReportFont{"Courier New", 9}, ReportFont{"Arial", 10, true}}) {
        const TextBlock plain = Block({100, 100, 1900, 400}, face, 150, DesignPixelsToTenths(14), DenseLines(5, 8, 60));
        const TextBlock hyphens =
            Block({100, 100, 1900, 400}, face, 150, DesignPixelsToTenths(14),
                  {"marcenaria\xAD",
                   "mar\xAD"
                   "cenaria",
                   "porta \xAD", "\xAD", "gaveta\xAD  ", "laca\xAD\xAD", "\xAD cedro", "a\xAD\tb\xAD", "fim"});
        for (const TextBlock* block : {&plain, &hyphens, &plain}) {
            const StampCounts before = StampCountsSoFar();
            const MonoImage byQt = RenderTextImage(*block, kTextImageDpi, TextImagePainter::Qt);
            const MonoImage drawn = RenderTextImage(*block);
            EXPECT_TRUE(drawn.bits == byQt.bits) << face.family << ": " << DifferingRows(drawn, byQt);
            if (block == &plain) {
                EXPECT_EQ(StampCountsSoFar().leftToQt, before.leftToQt) << face.family;
            }
        }
    }
}

}  // namespace
