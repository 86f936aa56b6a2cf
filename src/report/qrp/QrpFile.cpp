/*
 * Turns pages into the bytes of a prepared-report file and back. A header with magic, version, a
 * zero field and the page count is followed by the pages, each with its size and drawing
 * operations, and by a checksum of everything before it. Encode writes through a Writer, and the
 * Reader takes the same fields in the same order, so the two must change together. Decoding
 * compares the checksum before it reads a page, yet still bounds counts, coordinates and sizes.
 * Saving and loading add the file handling and its messages.
 */
#include "QrpFile.h"

#include "Exceptions.h"
#include "OutputFile.h"
#include "QtText.h"

#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace tavelo::report {
namespace {

// A copy whose line ends were converted no longer matches these bytes and is turned away by
// DecodeQrp.
constexpr std::string_view kMagic{"TQRP\r\n\x1A\n", 8};
// Magic 8, version 2, zero field 2 and page count 4 make 16 bytes.
constexpr std::size_t kHeaderBytes = kMagic.size() + 2 + 2 + 4;
constexpr std::size_t kTrailerBytes = 4;

// FrameFar came after the first files were written: a frame side anchored at its far edge.
enum class OpKind : std::uint8_t { Fill, Frame, Line, Text, Block, FrameFar };

// The smallest encodings, which bound every count a file may claim.
constexpr std::size_t kMinPageBytes = 8 + 8 + 4;
// 29 bytes. A text run with empty strings already takes 34, so no operation is smaller than a
// line. A new, smaller one would have to lower this bound, or Count would reject good files.
constexpr std::size_t kMinOpBytes = 1 + 3 * 8 + 4;  // a line
constexpr std::size_t kMinLineBytes = 8 + 4;

// Sane bounds: a page up to 10 m, coordinates within 1 km, fonts a device can size.
constexpr double kMaxPageTenths = 100000;
constexpr double kMaxCoordinate = 1e7;
constexpr int kMaxPointSize = 1000;

}  // namespace

std::uint32_t QrpChecksum(std::string_view bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes at most uInt bytes a call.
    while (!bytes.empty()) {
        const auto n = static_cast<uInt>(std::min<std::size_t>(bytes.size(), 1u << 30));
        // The running value is passed back in, so the size of the pieces does not affect the
        // result.
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), n);
        bytes.remove_prefix(n);
    }
    return static_cast<std::uint32_t>(crc);
}

namespace {

// Where encoded bytes go: a string, or only their count, so that the string is made once at its
// final size.
struct ByteCount {
    std::size_t size = 0;
    void append(const char*, std::size_t n) { size += n; }
};

// Writes the fields of a page to its sink. The call operators, one for each kind of operation, let
// std::visit pick the encoding by type.
template <class Sink>
class Writer {
public:
    Sink bytes;

    void U8(std::uint8_t v) {
        const char c = static_cast<char>(v);
        bytes.append(&c, 1);
    }
    void U16(std::uint16_t v) { Le(v, 2); }
    void U32(std::uint32_t v) { Le(v, 4); }
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void F64(double v) { Le(std::bit_cast<std::uint64_t>(v), 8); }
    void Str(const std::string& s) {
        // The length goes first and there is no terminator: "abc" takes 4 + 3 = 7 bytes.
        U32(static_cast<std::uint32_t>(s.size()));
        bytes.append(s.data(), s.size());
    }
    void Rect(const RectT& r) {
        F64(r.left);
        F64(r.top);
        F64(r.width);
        F64(r.height);
    }
    void Font(const ReportFont& f) {
        Str(f.family);
        I32(f.pointSize);
        // Bold is bit 0 and italic bit 1, so a bold italic font gives 3, the highest value the
        // Reader accepts.
        U8(static_cast<std::uint8_t>((f.bold ? 1 : 0) | (f.italic ? 2 : 0)));
        U32(f.color);
    }

    void operator()(const FillRect& op) { Filled(OpKind::Fill, op); }
    void operator()(const FrameBar& op) {
        // The anchor is carried by the kind alone; the fields that follow are the same for both.
        Filled(op.anchor == FrameBar::Anchor::Far ? OpKind::FrameFar : OpKind::Frame, op);
    }
    void operator()(const HLine& op) {
        Kind(OpKind::Line);
        F64(op.left);
        F64(op.right);
        F64(op.y);
        U32(op.color);
    }
    void operator()(const TextRun& op) {
        Kind(OpKind::Text);
        F64(op.x);
        F64(op.baseline);
        Font(op.font);
        Str(op.text);
    }
    void operator()(const TextBlock& op) {
        Kind(OpKind::Block);
        Rect(op.rect);
        Font(op.font);
        U32(static_cast<std::uint32_t>(op.lines.size()));
        for (const TextBlockLine& line : op.lines) {
            F64(line.baseline);
            Str(line.text);
        }
    }

private:
    // The enum's values are stored in files, so a new kind goes at the end and existing ones keep
    // their numbers.
    void Kind(OpKind k) { U8(static_cast<std::uint8_t>(k)); }
    template <class Op>
    void Filled(OpKind k, const Op& op) {
        Kind(k);
        Rect(op.rect);
        U32(op.color);
    }
    void Le(std::uint64_t v, int n) {
        char le[8];
        // Lowest byte first, whatever the machine's own order: 0x0102 in two bytes becomes 02 01.
        for (int i = 0; i < n; ++i) le[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        bytes.append(le, static_cast<std::size_t>(n));
    }
};

// Carries only the reason; LoadQrpFile puts the file's name in front of it.
[[noreturn]] void Damaged() { throw Exception("the file is damaged"); }

// Takes fields off the front of a view, so the bytes must outlive the reader. Running short at any
// point ends in Damaged.
class Reader {
public:
    explicit Reader(std::string_view bytes) : rest_(bytes) {}

    bool AtEnd() const { return rest_.empty(); }

    std::uint8_t U8() { return static_cast<std::uint8_t>(Le(1)); }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Le(2)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Le(4)); }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    double F64() { return std::bit_cast<double>(Le(8)); }

    // A count of items of at least minBytes each: never more than the bytes left can hold.
    std::size_t Count(std::size_t minBytes) {
        const std::size_t n = U32();
        // Divides rather than multiplies, so a huge count cannot overflow. With 100 bytes left and
        // 29 per item, 3 passes and 4 is damage. Callers can therefore reserve memory for the
        // count.
        if (n > rest_.size() / minBytes) Damaged();
        return n;
    }
    double Coordinate() {
        const double v = F64();
        // The test for finite values is needed for NaN, which compares as not greater than the
        // limit.
        if (!std::isfinite(v) || std::fabs(v) > kMaxCoordinate) Damaged();
        return v;
    }
    Rgb Color() {
        const std::uint32_t v = U32();
        if (v > 0xFFFFFF) Damaged();
        return v;
    }
    std::string Str() {
        // At one byte per item, the length is at most what is left, so the text below is never cut
        // short.
        const std::size_t n = Count(1);
        std::string s(rest_.substr(0, n));
        rest_.remove_prefix(n);
        return s;
    }
    RectT Rect() {
        RectT r;
        r.left = Coordinate();
        r.top = Coordinate();
        r.width = Coordinate();
        r.height = Coordinate();
        return r;
    }
    ReportFont Font() {
        ReportFont f;
        f.family = Str();
        f.pointSize = I32();
        if (f.pointSize < 1 || f.pointSize > kMaxPointSize) Damaged();
        const std::uint8_t style = U8();
        if (style > 3) Damaged();
        f.bold = (style & 1) != 0;
        f.italic = (style & 2) != 0;
        f.color = Color();
        return f;
    }

    template <class Op>
    Op Filled() {
        Op op;
        op.rect = Rect();
        op.color = Color();
        return op;
    }

    PageOp Op() {
        // The enum has a fixed underlying type, so any byte may be cast to it. A value without a
        // case, such as 6, leaves the switch and ends in Damaged.
        switch (static_cast<OpKind>(U8())) {
        case OpKind::Fill: return Filled<FillRect>();
        case OpKind::Frame: return Filled<FrameBar>();
        case OpKind::FrameFar: {
            FrameBar op = Filled<FrameBar>();
            op.anchor = FrameBar::Anchor::Far;
            return op;
        }
        case OpKind::Line: {
            HLine op;
            op.left = Coordinate();
            op.right = Coordinate();
            op.y = Coordinate();
            op.color = Color();
            return op;
        }
        case OpKind::Text: {
            TextRun op;
            op.x = Coordinate();
            op.baseline = Coordinate();
            op.font = Font();
            op.text = Str();
            return op;
        }
        case OpKind::Block: {
            TextBlock op;
            op.rect = Rect();
            op.font = Font();
            op.lines.resize(Count(kMinLineBytes));
            for (TextBlockLine& line : op.lines) {
                line.baseline = Coordinate();
                line.text = Str();
            }
            return op;
        }
        }
        Damaged();
    }

    Page ReadPage() {
        Page page;
        page.widthTenths = F64();
        page.heightTenths = F64();
        // The condition is written as a negated range so that NaN, for which both comparisons are
        // false, is rejected too.
        for (const double side : {page.widthTenths, page.heightTenths})
            if (!(side >= 1 && side <= kMaxPageTenths)) Damaged();
        const std::size_t ops = Count(kMinOpBytes);
        page.ops.reserve(ops);
        for (std::size_t i = 0; i < ops; ++i) page.ops.push_back(Op());
        return page;
    }

private:
    std::uint64_t Le(std::size_t n) {
        if (rest_.size() < n) Damaged();
        std::uint64_t v = 0;
        // Without the cast to unsigned char, a byte such as 0xFF could be sign-extended where char
        // is signed and set all the higher bits.
        for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t{static_cast<unsigned char>(rest_[i])} << (8 * i);
        rest_.remove_prefix(n);
        return v;
    }

    std::string_view rest_;
};

std::string Quoted(const QString& path) { return "\"" + FromQString(path) + "\""; }

}  // namespace

namespace {

// EncodeQrp runs this twice over the same pages, first to count and then to write, so both sinks
// get the same calls.
template <class Sink>
void Encode(Writer<Sink>& w, const std::vector<Page>& pages) {
    w.bytes.append(kMagic.data(), kMagic.size());
    w.U16(kQrpVersion);
    // DecodeQrp accepts nothing but zero here.
    w.U16(0);
    w.U32(static_cast<std::uint32_t>(pages.size()));
    for (const Page& page : pages) {
        w.F64(page.widthTenths);
        w.F64(page.heightTenths);
        w.U32(static_cast<std::uint32_t>(page.ops.size()));
        for (const PageOp& op : page.ops) std::visit(w, op);
    }
}

}  // namespace

std::string EncodeQrp(const std::vector<Page>& pages) {
    Writer<ByteCount> counter;
    Encode(counter, pages);
    Writer<std::string> w;
    w.bytes.reserve(counter.bytes.size + kTrailerBytes);
    Encode(w, pages);
    // The checksum is taken over everything written so far, before its own four bytes are
    // appended.
    w.U32(QrpChecksum(w.bytes));
    // A member is not moved from implicitly on return; without the move, the whole string would be
    // copied.
    return std::move(w.bytes);
}

std::vector<Page> DecodeQrp(std::string_view bytes) {
    // The size is tested first, as the subtraction of the trailer and the header reads below rely
    // on it.
    if (bytes.size() < kHeaderBytes + kTrailerBytes || bytes.substr(0, kMagic.size()) != kMagic)
        throw Exception("it is not a prepared report file");
    Reader header(bytes.substr(kMagic.size()));
    // Read ahead of the checksum, so that a file in another version gets its own message rather
    // than being called damaged.
    const std::uint16_t version = header.U16();
    if (version != kQrpVersion)
        throw Exception("it was written in format version " + std::to_string(version) +
                        ", which this program does not read");

    const std::string_view body = bytes.substr(0, bytes.size() - kTrailerBytes);
    if (Reader(bytes.substr(body.size())).U32() != QrpChecksum(body)) Damaged();

    // Starts behind the magic and the version, which are already checked, and ends before the
    // checksum.
    Reader in(body.substr(kMagic.size() + 2));
    if (in.U16() != 0) Damaged();
    // The count is bounded before the vector is made: with 40 bytes left, at most 2 pages of 20
    // bytes each.
    std::vector<Page> pages(in.Count(kMinPageBytes));
    for (Page& page : pages) page = in.ReadPage();
    // Bytes left over mean that the page count and the contents disagree.
    if (!in.AtEnd()) Damaged();
    return pages;
}

void SaveQrpFile(const QString& path, const std::vector<Page>& pages) {
    // Encoded before the output file is created, so a failure here does not touch the disk.
    const std::string bytes = EncodeQrp(pages);
    // The file dialog's name as the system spells it; written as every output file is.
    tavelo::OutputFile file(std::filesystem::path(path.toStdU16String()));
    file.Write(bytes);
    file.Commit();
}

std::vector<Page> LoadQrpFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) throw Exception("File does not exist");
    const std::string name = Quoted(info.absoluteFilePath());
    // A pipe or a device would keep the open waiting, perhaps for ever.
    if (!info.isFile() && !info.isDir()) throw Exception("Cannot open file " + name + ". Not a regular file");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception("Cannot open file " + name + ". " + FromQString(file.errorString()));
    // Tested before reading, so that an oversized file is not brought into memory.
    if (static_cast<std::uint64_t>(file.size()) > kQrpMaxFileBytes)
        throw Exception("Cannot load the report file " + name + ": it is too large");
    const QByteArray bytes = file.readAll();
    // readAll returns what it could get and has no failure result of its own, so the error state
    // is asked.
    if (file.error() != QFileDevice::NoError)
        throw Exception("Cannot read file " + name + ". " + FromQString(file.errorString()));
    try {
        // The view only borrows the buffer; the strings in the decoded pages are copies and
        // outlive it.
        return DecodeQrp(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const Exception& e) {
        throw Exception("Cannot load the report file " + name + ": " + e.Message());
    }
}

}  // namespace tavelo::report
