/*
 * Checks the lowest layer of the PDF output: the text form of numbers, strings, dates and
 * dictionaries, the compression, and the writer that numbers objects and records where they land.
 * Object numbers are handed out first and the bodies may follow in another order. The trailer
 * comes last and needs a body for each number handed out.
 */
#include "Deflate.h"
#include "PdfObjectWriter.h"
#include "PdfSyntax.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <random>
#include <regex>

using namespace tavelo::report::pdf;

namespace {

// The decimals are an upper limit, not a fixed count. A value that rounds to zero loses its minus
// sign (-0.0001 gives 0), and 1e6 is written out because PDF numbers have no exponent form.
TEST(PdfSyntax, NumbersHaveAPointAndNoTrailingZeros) {
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {0, 3, "0"},         {-0.0001, 3, "0"},        {12.5, 3, "12.5"},   {0.75, 3, "0.75"},     {9.75, 4, "9.75"},
        {-1.25, 3, "-1.25"}, {595.2756, 3, "595.276"}, {1e6, 3, "1000000"}, {0.1 + 0.2, 3, "0.3"}, {2.0 / 3, 2, "0.67"},
        {7, 0, "7"}};
    for (const auto& c : cases) EXPECT_EQ(Number(c.value, c.decimals), c.text) << c.value;
}

// PDF has no notation for NaN or infinity.
TEST(PdfSyntax, NonFiniteNumbersBecomeZero) {
    EXPECT_EQ(Number(std::numeric_limits<double>::quiet_NaN()), "0");
    EXPECT_EQ(Number(std::numeric_limits<double>::infinity()), "0");
}

TEST(PdfSyntax, LiteralsEscapeDelimitersAndControlBytes) {
    const struct {
        // Control bytes take three octal digits, so a digit that follows can't be read as part of
        // the escape. A raw carriage return would be read back as a line feed.
        std::string bytes, literal;
    } cases[] = {{"abc", "(abc)"},
                 {"(a)", "(\\(a\\))"},
                 {"a\\b", "(a\\\\b)"},
                 {"\r\n\t", "(\\015\\012\\011)"},
                 {std::string("\0", 1), "(\\000)"},
                 {"\x7F", "(\\177)"},
                 {"\xC7\xB0", "(\xC7\xB0)"}};  // Windows-1252 bytes pass as they are
    for (const auto& c : cases) EXPECT_EQ(Literal(c.bytes), c.literal);
}

TEST(PdfSyntax, DatesAreInTheStandardFormWithTheirOffsetFromUtc) {
    // The last field is the offset in minutes: -180 gives -03'00' and 330 gives +05'30'. Left out,
    // it is written as Z.
    EXPECT_EQ(DateString({2024, 5, 7, 9, 3, 0, -180}), "D:20240507090300-03'00'");
    EXPECT_EQ(DateString({1999, 12, 31, 23, 59, 59, 330}), "D:19991231235959+05'30'");
    EXPECT_EQ(DateString({2024, 5, 7, 9, 3, 0}), "D:20240507090300Z00'00'");
}

TEST(PdfSyntax, DictionariesWriteTheirEntriesInOrder) {
    EXPECT_EQ(Dictionary().Text(), "<< >>");
    const Dictionary font = Dictionary().Name("Type", "Font").Ref("FontDescriptor", 12);
    EXPECT_EQ(font.Text(), "<< /Type /Font /FontDescriptor 12 0 R >>");
    // Entries() leaves out the outer brackets and starts with a space. Real() keeps three decimals
    // unless told otherwise, so 1/3 is 0.333.
    EXPECT_EQ(Dictionary()
                  .Int("Width", 2245)
                  .Real("ItalicAngle", -12.5, 2)
                  .Real("Rule", 1.0 / 3)
                  .Bool("ImageMask", true)
                  .Value("DecodeParms", Dictionary().Int("K", -1))
                  .Value("MediaBox", "[0 0 595 841]")
                  .Entries(),
              " /Width 2245 /ItalicAngle -12.5 /Rule 0.333 /ImageMask true /DecodeParms << /K -1 >> /MediaBox "
              "[0 0 595 841]");
}

std::string Inflate(const std::string& z, std::size_t size) {
    // The spare byte lets output one byte too long come back with its real length; anything longer
    // doesn't fit and gives the corrupt marker.
    std::string out(size + 1, '\0');
    uLongf length = static_cast<uLongf>(out.size());
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(z.data()),
                   static_cast<uLong>(z.size())) != Z_OK)
        return "<corrupt>";
    out.resize(length);
    return out;
}

TEST(Deflate, RoundTrips) {
    std::mt19937 random(7);
    std::string data;
    for (int i = 0; i < 300000; ++i) data += static_cast<char>(random() % 4 == 0 ? random() : 0xFF);
    EXPECT_TRUE(Inflate(Deflate(data), data.size()) == data);
    EXPECT_EQ(Deflate(data), Deflate(data));  // the output depends only on the input and the level
}

TEST(PdfObjectWriter, CrossReferenceGivesEachObjectsOffset) {
    tavelo::MemorySink sink;
    ObjectWriter writer(sink);
    writer.WriteHeader();
    const int a = writer.NewObject();
    const int b = writer.NewObject();
    writer.WriteStream(b, Dictionary().Name("Filter", "FlateDecode"), "xyz");  // written before the lower number
    writer.WriteObject(a, "<< /Type /Catalog >>");
    writer.WriteTrailer(a, b);
    const std::string& pdf = sink.Data();

    const std::size_t xref = pdf.find("\nxref\n") + 1;
    ASSERT_NE(xref, std::string::npos);
    EXPECT_NE(pdf.find("startxref\n" + std::to_string(xref) + "\n%%EOF\n"), std::string::npos);
    std::smatch m;
    const std::string table = pdf.substr(xref);
    // Entry 0 heads the free list. Each entry is exactly 20 bytes, counting the space before the
    // newline, as the format demands.
    ASSERT_TRUE(
        std::regex_search(table, m, std::regex("0 3\n0000000000 65535 f \n(\\d{10}) 00000 n \n(\\d{10}) 00000 n \n")));
    // The table goes by object number, so m[1] is the catalog's offset although the stream was
    // written first.
    EXPECT_EQ(pdf.compare(std::stoul(m[1]), 8, "1 0 obj\n"), 0);
    EXPECT_EQ(pdf.compare(std::stoul(m[2]), 8, "2 0 obj\n"), 0);
    EXPECT_NE(pdf.find("<< /Filter /FlateDecode /Length 3 >>\nstream\nxyz\nendstream"), std::string::npos);
}

TEST(PdfObjectWriter, RefusesAnUnwrittenObject) {
    tavelo::MemorySink sink;
    ObjectWriter writer(sink);
    const int a = writer.NewObject();
    // This number gets no body, which makes WriteTrailer throw below; the repeated WriteObject
    // throws because its object already has one.
    writer.NewObject();
    writer.WriteObject(a, "null");
    EXPECT_THROW(writer.WriteObject(a, "null"), std::logic_error);
    EXPECT_THROW(writer.WriteTrailer(a, a), std::logic_error);
}

}  // namespace
