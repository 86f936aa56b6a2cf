#include "CcittGroup4.h"

#include "PdfTextImage.h"
#include "TQRPDFDocumentFilter.h"

#include "PdfTestSupport.h"

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>

using namespace tavelo::report;
using namespace tavelo::report::pdf;
using namespace tavelo::report::testing;

namespace {

// Bits written as text, "1" for a 1 bit, padded with 0 bits to whole bytes.
std::string Bits(const std::string& text) {
    std::string out((text.size() + 7) / 8, '\0');
    // The first character goes to the highest bit: character 0 sets 0x80 of byte 0, character 9
    // sets 0x40 of byte 1.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '1') out[i / 8] = static_cast<char>(out[i / 8] | 0x80 >> (i % 8));
    return out;
}

// Two end-of-line codes, each eleven 0 bits and a 1, which close a Group 4 stream.
const std::string kEndOfBlock = "000000000001000000000001";

// A one-bit picture whose rows each start on a new byte: 10 pixels of width take 2 bytes a row.
// Neither Ink nor Paper checks its range, so x and y must lie inside the picture.
struct Picture {
    int width = 0, height = 0;
    std::string bits;  // a 0 bit is black
    std::size_t RowBytes() const { return static_cast<std::size_t>(width + 7) / 8; }
    void Ink(int x, int y) {
        char& byte = bits[static_cast<std::size_t>(y) * RowBytes() + static_cast<std::size_t>(x / 8)];
        byte = static_cast<char>(byte & ~(0x80 >> (x % 8)));
    }
    bool Paper(int x, int y) const {
        return (static_cast<unsigned char>(
                    bits[static_cast<std::size_t>(y) * RowBytes() + static_cast<std::size_t>(x / 8)]) >>
                (7 - x % 8)) &
               1;
    }
};

// The padding bits at the end of each row are set as well, so they read as paper.
Picture Blank(int width, int height) {
    return {width, height,
            std::string(static_cast<std::size_t>((width + 7) / 8) * static_cast<std::size_t>(height), '\xFF')};
}

// A fixed seed gives the same picture on every run. At 100 percent every pixel is inked, since the
// remainder is at most 99.
Picture Noise(int width, int height, int inkPercent, unsigned seed) {
    Picture p = Blank(width, height);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (static_cast<int>(random() % 100) < inkPercent) p.Ink(x, y);
    return p;
}

// Runs of every length from 1 to past the longest code (2560), in both colours.
Picture Runs() {
    Picture p = Blank(9001, 60);
    for (int y = 0; y < p.height; ++y) {
        bool ink = y % 2 == 1;
        // Row 0 starts with runs of 1, 8, 57, 400 and 60. The remainder plus 1 keeps later runs
        // between 1 and 2741, so some can pass 2560 and need more than one make-up code. Odd rows
        // begin with ink, which makes their first white run 0 long.
        for (int x = 0, n = 1 + y * 37; x < p.width; x += n, n = n * 7 % 2741 + 1, ink = !ink)
            if (ink)
                for (int i = x; i < std::min(p.width, x + n); ++i) p.Ink(i, y);
    }
    return p;
}

// Edges that drift a pixel or a few from row to row, as a glyph's outline does, with stems
// that stand still: every vertical code, pass codes where ink ends, and horizontal codes.
Picture Outlines(int width, int height, unsigned seed) {
    Picture p = Blank(width, height);
    std::mt19937 random(seed);
    std::vector<int> edges;
    for (int x = static_cast<int>(random() % 9); x < width; x += 1 + static_cast<int>(random() % 40))
        edges.push_back(x);
    for (int y = 0; y < height; ++y) {
        for (int& e : edges)
            if (random() % 3 == 0) e = std::clamp(e + static_cast<int>(random() % 9) - 4, 0, width);
        std::sort(edges.begin(), edges.end());
        for (std::size_t i = 0; i + 1 < edges.size(); i += 2)
            for (int x = edges[i]; x < edges[i + 1]; ++x) p.Ink(x, y);
    }
    return p;
}

// A one-image PDF page that paints the picture as a stencil through the Group 4 filter.
std::string StencilPdf(const Picture& p, const std::string& data) {
    std::string out = "%PDF-1.3\n";
    std::vector<std::size_t> offsets;
    const auto object = [&](const std::string& body) {
        // The offset is taken before the object is written, as the cross-reference table needs the
        // byte where "n 0 obj" begins. An object's number is its place in this list, so the calls
        // below must keep their order: references such as "5 0 R" are written out by hand.
        offsets.push_back(out.size());
        out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    const std::string w = std::to_string(p.width), h = std::to_string(p.height);
    // PDF paints an image into a unit square; this matrix stretches it to one point per pixel, the
    // same size as the MediaBox.
    const std::string content = "q " + w + " 0 0 " + h + " 0 0 cm /Im1 Do Q";
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h +
           "] /Resources << /XObject << /Im1 5 0 R >> >> /Contents 4 0 R >>");
    object("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    // K -1 selects pure two-dimensional coding, which is Group 4. BlackIs1 is left at its default
    // of false, so 0 bits are black, and a stencil paints its 0 samples by default.
    object("<< /Type /XObject /Subtype /Image /Width " + w + " /Height " + h +
           " /ImageMask true /BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns " + w +
           " /Rows " + h + " >> /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char line[32];
        // A cross-reference entry must be exactly 20 bytes, hence the ten-digit offset and the
        // space before the line feed.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// The first image of a PDF as poppler decodes it; pdfimages writes a stencil's ink as white.
Picture PopplerImage(const std::string& pdf, const ScratchDir& dir) {
    WriteFile(dir / "in.pdf", pdf);
    const ToolResult r = Shell("pdfimages -f 1 -l 1 -png " + Quote(dir / "in.pdf") + " " + Quote(dir / "img"));
    EXPECT_EQ(r.status, 0) << r.out;
    // If no image can be read, this is a null image of width 0, and Differences then reports a
    // size mismatch instead of a match.
    const QImage image = QImage(QString::fromStdString(dir / "img-000.png")).convertToFormat(QImage::Format_Grayscale8);
    Picture p = Blank(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            if (row[x] > 127) p.Ink(x, y);
    }
    return p;
}

// Gives the number of differing pixels, or -1 when the sizes differ, so that 0 means equal in
// both. Padding bits are left out of the comparison.
long Differences(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    long n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) n += a.Paper(x, y) != b.Paper(x, y);
    return n;
}

TEST(CcittGroup4, CodesRowsAsTheRecommendationPrintsThem) {
    // A white row under the imaginary white row is one vertical code; an inked one is a
    // horizontal code with its white run of 0 and its black run.
    EXPECT_EQ(EncodeGroup4(Bits("11111111"), 8, 1), Bits("1" + kEndOfBlock));
    // After the horizontal code 001 come a white run of 0 (00110101) and a black run of 8
    // (000101).
    EXPECT_EQ(EncodeGroup4(Bits("00000000"), 8, 1), Bits("001"
                                                         "00110101"
                                                         "000101" +
                                                         kEndOfBlock));
    // Three pixels of ink from pixel 2 of 10, then the same row again: horizontal, then two
    // vertical codes right under the changes.
    const std::string row = Bits("1100011111");
    // White 2 is 0111 and black 3 is 10; one vertical code then ends the first row at pixel 10.
    // The second row takes three, for its changes at pixels 2, 5 and 10.
    EXPECT_EQ(EncodeGroup4(row + row, 10, 2), Bits("001"
                                                   "0111"
                                                   "10"
                                                   "1"
                                                   "1"
                                                   "1"
                                                   "1" +
                                                   kEndOfBlock));
    // A change passed by the row below: pass mode.
    EXPECT_EQ(EncodeGroup4(Bits("1011111111111111") + Bits("1111111111111111"), 16, 2), Bits("001"
                                                                                             "000111"
                                                                                             "010"
                                                                                             "1"
                                                                                             "0001"
                                                                                             "1" +
                                                                                             kEndOfBlock));
}

TEST(CcittGroup4, KeepsTheBytesItHasAlwaysWritten) {
    // The coder's choices pinned: how long each stream is and its FNV-1a hash.
    struct Case {
        const char* name;
        Picture picture;
        std::size_t bytes;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {"noise", Noise(1001, 120, 50, 1), 31663, 0x2922732ad117b26du},
        {"sparse", Noise(2245, 80, 3, 2), 9474, 0x3857158db85fbe07u},
        {"dense", Noise(777, 60, 95, 3), 4605, 0xe30e57024c655647u},
        {"runs", Runs(), 1167, 0x6cef4aa5ae8d4060u},
        {"outlines", Outlines(2245, 200, 7), 8514, 0x35951b75fc906f57u},
        {"narrow outlines", Outlines(70, 300, 8), 475, 0x897e7235f053fa13u},
    };
    for (const Case& c : cases) {
        const std::string coded = EncodeGroup4(c.picture.bits, c.picture.width, c.picture.height);
        std::uint64_t h = 14695981039346656037ull;
        for (const char b : coded) h = (h ^ static_cast<unsigned char>(b)) * 1099511628211ull;
        EXPECT_EQ(coded.size(), c.bytes) << c.name;
        EXPECT_EQ(h, c.hash) << c.name;
    }
}

TEST(CcittGroup4, BandsCodedApartJoinIntoTheWholeStream) {
    const Picture p = Noise(1001, 97, 30, 5);
    const std::string whole = EncodeGroup4(p.bits, p.width, p.height);
    // None but 1 divides the 97 rows evenly: bands of 7 leave 6 rows for the last, and bands of 32
    // or 96 leave a single row.
    for (const int band : {1, 7, 32, 96}) {
        std::vector<Group4Piece> pieces;
        for (int top = 0; top < p.height; top += band) {
            const int rows = std::min(band, p.height - top);
            const std::string_view bits(p.bits);
            // Each row is coded against the one above it, so a band needs the last row of the band
            // before. The first band passes an empty view, which stands for the imaginary white
            // row.
            const std::string_view above =
                top > 0 ? bits.substr((top - 1) * p.RowBytes(), p.RowBytes()) : std::string_view();
            // The last argument is true just for the band that reaches the bottom, as the joined
            // stream has a single end of block.
            pieces.push_back(EncodeGroup4(bits.substr(top * p.RowBytes(), rows * p.RowBytes()), p.width, rows, above,
                                          top + rows == p.height));
        }
        // Compared inside EXPECT_TRUE so that a failure prints the band height and not two binary
        // strings.
        EXPECT_TRUE(JoinGroup4Pieces(pieces) == whole) << band;
    }
}

// The rows given as their changes, as the drawing gives them: from the bits, and from ink words
// (1 is ink) a word apart from each other, as the drawing keeps them. Each row is first given
// room for `room` changes (none when negative): a row that needs more is given it as it is read.
Group4Rows ChangesOf(const Picture& p, bool fromInk, int room) {
    Group4Rows rows;
    rows.Reset(p.width, p.height);
    const int words = (p.width + 63) / 64;
    std::vector<std::uint64_t> ink(2 * static_cast<std::size_t>(words));
    for (int y = 0; y < p.height; ++y) {
        if (room >= 0) rows.MakeRoom(y, room);
        if (!fromInk) {
            rows.FromBits(y, reinterpret_cast<const unsigned char*>(p.bits.data()) + y * p.RowBytes());
            continue;
        }
        // Ink past the row's end too: it is not the picture's.
        std::fill(ink.begin(), ink.end(), ~std::uint64_t{0} >> (p.width % 64));
        for (int x = 0; x < p.width; ++x) {
            std::uint64_t& word = ink[2 * static_cast<std::size_t>(x / 64)];
            const std::uint64_t bit = std::uint64_t{1} << (63 - x % 64);
            word = p.Paper(x, y) ? word & ~bit : word | bit;
        }
        rows.FromInk(y, ink.data(), 2);
    }
    return rows;
}

TEST(CcittGroup4, CodesRowsGivenAsChangesAsItCodesTheirBits) {
    const std::pair<const char*, Picture> cases[] = {
        {"noise", Noise(1001, 120, 50, 1)},  {"sparse", Noise(2245, 80, 3, 2)},
        {"dense", Noise(777, 60, 95, 3)},    {"runs", Runs()},
        {"one column", Noise(1, 40, 50, 4)}, {"white", Blank(64, 5)},
        {"black", Noise(13, 13, 100, 6)},    {"outlines", Outlines(2245, 200, 7)},
        {"narrow", Outlines(70, 300, 8)},    {"a word and a pixel", Outlines(65, 100, 9)},
    };
    for (const auto& [name, p] : cases)
        for (const bool fromInk : {false, true})
            for (const int room : {-1, 4, p.width}) {
                const Group4Rows rows = ChangesOf(p, fromInk, room);
                EXPECT_TRUE(JoinGroup4Pieces({EncodeGroup4(rows, false, true)}) ==
                            EncodeGroup4(p.bits, p.width, p.height))
                    << name << (fromInk ? ", from ink" : "") << ", room " << room;
                // The first row as the reference of the second, as the export codes its bands.
                if (p.height < 2) continue;
                const std::string_view bits(p.bits);
                const Group4Piece fromBits =
                    EncodeGroup4(bits.substr(p.RowBytes()), p.width, p.height - 1, bits.substr(0, p.RowBytes()), false);
                const Group4Piece fromChanges = EncodeGroup4(rows, true, false);
                EXPECT_EQ(fromChanges.bits, fromBits.bits) << name;
                EXPECT_TRUE(fromChanges.bytes == fromBits.bytes)
                    << name << (fromInk ? ", from ink" : "") << ", room " << room;
            }
}

TEST(CcittGroup4, RefusesRowsThatDoNotMatchTheSize) {
    EXPECT_THROW(EncodeGroup4(std::string(3, '\xFF'), 25, 1, {}, true), std::invalid_argument);
    EXPECT_THROW(EncodeGroup4(std::string(3, '\xFF'), 0, 1, {}, true), std::invalid_argument);
    EXPECT_THROW(EncodeGroup4(std::string(6, '\xFF'), 17, 2, std::string(2, '\xFF'), true), std::invalid_argument);
    Group4Rows none;
    none.Reset(0, 1);
    EXPECT_THROW(EncodeGroup4(none, false, true), std::invalid_argument);
    Group4Rows noReference;
    noReference.Reset(8, 0);
    EXPECT_THROW(EncodeGroup4(noReference, true, true), std::invalid_argument);
    Group4Rows overfull;  // more changes than the row has room for
    overfull.Reset(8, 1);
    overfull.count[0] = 2;
    EXPECT_THROW(EncodeGroup4(overfull, false, true), std::invalid_argument);
}

TEST(CcittGroup4, PopplerDecodesTheSamePixels) {
    TAVELO_NEEDS_PDF_READERS();
    const ScratchDir dir;
    const std::pair<const char*, Picture> cases[] = {
        {"noise", Noise(1001, 120, 50, 1)},  {"sparse", Noise(2245, 80, 3, 2)},
        {"dense", Noise(777, 60, 95, 3)},    {"runs", Runs()},
        {"one column", Noise(1, 40, 50, 4)}, {"white", Blank(64, 5)},
        {"black", Noise(13, 13, 100, 6)},    {"outlines", Outlines(2245, 200, 7)},
    };
    for (const auto& [name, picture] : cases) {
        const Picture decoded =
            PopplerImage(StencilPdf(picture, EncodeGroup4(picture.bits, picture.width, picture.height)), dir);
        EXPECT_EQ(Differences(decoded, picture), 0) << name;
    }
}

TEST(CcittGroup4, TheExportsPicturesDecodeToThePicturesDrawn) {
    TAVELO_NEEDS_PDF_READERS();
    const ScratchDir dir;
    Page page;
    TextBlock block = ServicesBlock(685, 45, "Servi\xE7o de marcenaria com 0,60 x 2,10 m");
    block.rect.height = 2000;  // more than one band of rows
    page.ops.push_back(block);
    // With an empty path the document stays in memory, where MemoryOutput reads it below.
    TQRPDFDocumentFilter filter("");
    filter.SetCreationDate({2024, 5, 17, 14, 30, 5});
    filter.Start(2100, 2970, ReportFont{});
    filter.AddPage(page);
    filter.Finish();
    // Rendered directly from the same block, this is what the PDF's only picture must decode to,
    // in size as well as in pixels.
    const MonoImage drawn = RenderTextImage(block);
    const Picture decoded = PopplerImage(filter.MemoryOutput(), dir);
    EXPECT_EQ(Differences(decoded, Picture{drawn.width, drawn.height, drawn.bits}), 0);
}

}  // namespace
