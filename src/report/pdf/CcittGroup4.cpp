#include "CcittGroup4.h"

#include "ThreadScratch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavelo::report::pdf {
namespace {

struct Code {
    std::uint32_t value = 0;
    int length = 0;
};

// The codes as the recommendation prints them, in strings of 0 and 1.
consteval Code C(const char* s) {
    Code c;
    for (; *s; ++s) {
        c.value = c.value << 1 | static_cast<std::uint32_t>(*s - '0');
        ++c.length;
    }
    return c;
}

constexpr std::array<Code, 64> kWhiteTerminating = {
    C("00110101"), C("000111"),   C("0111"),     C("1000"),     C("1011"),     C("1100"),     C("1110"),
    C("1111"),     C("10011"),    C("10100"),    C("00111"),    C("01000"),    C("001000"),   C("000011"),
    C("110100"),   C("110101"),   C("101010"),   C("101011"),   C("0100111"),  C("0001100"),  C("0001000"),
    C("0010111"),  C("0000011"),  C("0000100"),  C("0101000"),  C("0101011"),  C("0010011"),  C("0100100"),
    C("0011000"),  C("00000010"), C("00000011"), C("00011010"), C("00011011"), C("00010010"), C("00010011"),
    C("00010100"), C("00010101"), C("00010110"), C("00010111"), C("00101000"), C("00101001"), C("00101010"),
    C("00101011"), C("00101100"), C("00101101"), C("00000100"), C("00000101"), C("00001010"), C("00001011"),
    C("01010010"), C("01010011"), C("01010100"), C("01010101"), C("00100100"), C("00100101"), C("01011000"),
    C("01011001"), C("01011010"), C("01011011"), C("01001010"), C("01001011"), C("00110010"), C("00110011"),
    C("00110100"),
};
constexpr std::array<Code, 27> kWhiteMakeUp = {
    // 64 to 1728
    C("11011"),     C("10010"),     C("010111"),    C("0110111"),   C("00110110"),  C("00110111"),  C("01100100"),
    C("01100101"),  C("01101000"),  C("01100111"),  C("011001100"), C("011001101"), C("011010010"), C("011010011"),
    C("011010100"), C("011010101"), C("011010110"), C("011010111"), C("011011000"), C("011011001"), C("011011010"),
    C("011011011"), C("010011000"), C("010011001"), C("010011010"), C("011000"),    C("010011011"),
};
constexpr std::array<Code, 64> kBlackTerminating = {
    C("0000110111"),   C("010"),          C("11"),           C("10"),           C("011"),          C("0011"),
    C("0010"),         C("00011"),        C("000101"),       C("000100"),       C("0000100"),      C("0000101"),
    C("0000111"),      C("00000100"),     C("00000111"),     C("000011000"),    C("0000010111"),   C("0000011000"),
    C("0000001000"),   C("00001100111"),  C("00001101000"),  C("00001101100"),  C("00000110111"),  C("00000101000"),
    C("00000010111"),  C("00000011000"),  C("000011001010"), C("000011001011"), C("000011001100"), C("000011001101"),
    C("000001101000"), C("000001101001"), C("000001101010"), C("000001101011"), C("000011010010"), C("000011010011"),
    C("000011010100"), C("000011010101"), C("000011010110"), C("000011010111"), C("000001101100"), C("000001101101"),
    C("000011011010"), C("000011011011"), C("000001010100"), C("000001010101"), C("000001010110"), C("000001010111"),
    C("000001100100"), C("000001100101"), C("000001010010"), C("000001010011"), C("000000100100"), C("000000110111"),
    C("000000111000"), C("000000100111"), C("000000101000"), C("000001011000"), C("000001011001"), C("000000101011"),
    C("000000101100"), C("000001011010"), C("000001100110"), C("000001100111"),
};
constexpr std::array<Code, 27> kBlackMakeUp = {
    // 64 to 1728
    C("0000001111"),    C("000011001000"),  C("000011001001"),  C("000001011011"),  C("000000110011"),
    C("000000110100"),  C("000000110101"),  C("0000001101100"), C("0000001101101"), C("0000001001010"),
    C("0000001001011"), C("0000001001100"), C("0000001001101"), C("0000001110010"), C("0000001110011"),
    C("0000001110100"), C("0000001110101"), C("0000001110110"), C("0000001110111"), C("0000001010010"),
    C("0000001010011"), C("0000001010100"), C("0000001010101"), C("0000001011010"), C("0000001011011"),
    C("0000001100100"), C("0000001100101"),
};
constexpr std::array<Code, 13> kSharedMakeUp = {
    // 1792 to 2560, both colours
    C("00000001000"),  C("00000001100"),  C("00000001101"),  C("000000010010"), C("000000010011"),
    C("000000010100"), C("000000010101"), C("000000010110"), C("000000010111"), C("000000011100"),
    C("000000011101"), C("000000011110"), C("000000011111"),
};

constexpr Code kPass = C("0001");
constexpr Code kHorizontal = C("001");
constexpr std::array<Code, 7> kVertical = {
    // a1 - b1 from -3 to 3
    C("0000010"), C("000010"), C("010"), C("1"), C("011"), C("000011"), C("0000011"),
};
constexpr Code kEndOfLine = C("000000000001");

// Codes are put into a buffer made large enough for a whole row before the row is coded. The
// unfinished byte's bits wait at the top of a word; each code stores the word's eight bytes
// and moves on by the whole bytes, without a branch. A row is coded on a
// copy held in registers (`Coder`): stores through the buffer could otherwise be any member.
class BitWriter {
public:
    explicit BitWriter(std::string& out) : out_(out) {}

    struct Coder {
        char* data;
        std::size_t pos;     // whole bytes stored
        std::uint64_t bits;  // the unfinished byte's bits at the top, the rest 0
        unsigned pending;    // below 8 between codes

        // At most 24 bits.
        void Put(Code c) {
            bits |= std::uint64_t{c.value} << (64 - pending - static_cast<unsigned>(c.length));
            pending += static_cast<unsigned>(c.length);
            std::uint64_t bytes = bits;
            if constexpr (std::endian::native == std::endian::little) bytes = __builtin_bswap64(bytes);
            std::memcpy(data + pos, &bytes, sizeof bytes);
            const unsigned whole = pending / 8;
            pos += whole;
            bits <<= whole * 8;
            pending %= 8;
        }

        // `count` vertical-0 codes, each a single 1 bit.
        void PutOnes(std::size_t count) {
            for (; count > 0;) {
                const int n = static_cast<int>(std::min<std::size_t>(count, 24));
                Put(Code{(std::uint32_t{1} << n) - 1, n});
                count -= static_cast<std::size_t>(n);
            }
        }
    };

    // Room for a row of `width` pixels: each coding step takes at least one pixel and at most
    // 3 + 2 * (13 + 12) bits, a run past 2560 pixels 12 bits more for each 2560 of them; and
    // the eight bytes each store writes. The coder is good until the next call.
    Coder& Reserve(int width) {
        const std::size_t need = static_cast<std::size_t>(width) * 7 + 16 + 8;
        if (out_.size() - c_.pos < need) out_.resize(std::max(out_.size() * 2, c_.pos + need));
        c_.data = out_.data();
        return c_;
    }

    // The bits put so far, the last byte padded with 0 bits.
    std::uint64_t Finish() {
        const std::uint64_t bits = c_.pos * 8 + c_.pending;
        out_.resize(c_.pos + (c_.pending > 0 ? 1 : 0));
        return bits;
    }

private:
    std::string& out_;
    Coder c_{nullptr, 0, 0, 0};
};

// Inline: a coder whose address went to a call could not stay in registers.
[[gnu::always_inline]] inline void PutRun(BitWriter::Coder& w, int run, bool black) {
    const auto& terminating = black ? kBlackTerminating : kWhiteTerminating;
    const auto& makeUp = black ? kBlackMakeUp : kWhiteMakeUp;
    while (run >= 2560 + 64) {
        w.Put(kSharedMakeUp.back());
        run -= 2560;
    }
    if (run >= 1792) {
        w.Put(kSharedMakeUp[static_cast<std::size_t>(run / 64 - 28)]);
        run %= 64;
    } else if (run >= 64) {
        w.Put(makeUp[static_cast<std::size_t>(run / 64 - 1)]);
        run %= 64;
    }
    w.Put(terminating[static_cast<std::size_t>(run)]);
}

// The row's 64 pixels from pixel `x` as ink bits (1 is black), the first pixel the most
// significant; pixels past the row are paper.
std::uint64_t InkWord(const unsigned char* row, int width, int x) {
    const int byte = x / 8, rowBytes = (width + 7) / 8;
    std::uint64_t word = 0;
    if (rowBytes - byte >= 8) {
        std::memcpy(&word, row + byte, sizeof word);
        if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
        word = ~word;
    } else {
        for (int i = 0; byte + i < rowBytes; ++i)
            word |= std::uint64_t{static_cast<unsigned char>(~row[byte + i])} << (56 - 8 * i);
    }
    if (width - x < 64) word &= ~(~std::uint64_t{0} >> (width - x));
    return word;
}

// Each byte of a word's changes as the offsets of its set bits, first pixel first, and their count.
struct ByteChanges {
    alignas(16) std::int32_t at[256][8];
    unsigned char count[256];
    constexpr ByteChanges() : at{}, count{} {
        for (int b = 0; b < 256; ++b)
            for (int i = 0; i < 8; ++i)
                if (b >> (7 - i) & 1) at[b][count[b]++] = i;
    }
};
constexpr ByteChanges kByteChanges;

// Extra room `Changes` needs past its count: each byte's eight offsets are stored whole.
constexpr std::size_t kChangesSlack = kGroup4ChangesSlack;

// The changes within the word of 64 pixels from x, the first pixel in the top bit; `before` is
// the ink bit of the pixel before the word, and becomes the word's last.
[[gnu::always_inline]] inline std::uint64_t WordChanges(std::uint64_t word, std::uint64_t& before, int width, int x) {
    std::uint64_t changes = word ^ (word >> 1 | before << 63);
    if (width - x < 64) changes &= ~(~std::uint64_t{0} >> (width - x));  // none at the row's end
    before = word & 1;
    return changes;
}

// The row's changing elements, the first a change to black, then alternating, followed by three
// times `width` so that every look-ahead of the coder stays inside; written to `out`, which has
// room for width + 3 + kChangesSlack, and counted with the three. `ink(x)` gives the 64 pixels
// from x as ink bits, paper past the row. Each word is compared with itself shifted by one
// pixel; its changes are taken a byte at a time from a table without a branch, as a loop over
// the changes mispredicts its end on nearly every word.
template <class InkAt>
[[gnu::always_inline]] inline std::size_t ChangesOf(int width, int* out, InkAt ink) {
    int* end = out;
    std::uint64_t before = 0;
    for (int x = 0; x < width; x += 64) {
        const std::uint64_t changes = WordChanges(ink(x), before, width, x);
        if (changes == 0) continue;
#if defined(__SSE2__)
        __m128i base = _mm_set1_epi32(x);
#endif
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k) {
            const auto byte = static_cast<unsigned char>(changes >> (56 - 8 * k));
            const std::int32_t* at = kByteChanges.at[byte];
#if defined(__SSE2__)
            const __m128i* offsets = reinterpret_cast<const __m128i*>(at);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(end), _mm_add_epi32(_mm_load_si128(offsets), base));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(end + 4), _mm_add_epi32(_mm_load_si128(offsets + 1), base));
            base = _mm_add_epi32(base, _mm_set1_epi32(8));
#else
            for (int i = 0; i < 8; ++i) end[i] = x + 8 * k + at[i];
#endif
            end += kByteChanges.count[byte];
        }
    }
    for (int i = 0; i < 3; ++i) *end++ = width;
    return static_cast<std::size_t>(end - out);
}

// How many changes ChangesOf lists, without listing them.
template <class InkAt>
int CountChangesOf(int width, InkAt ink) {
    int n = 0;
    std::uint64_t before = 0;
    for (int x = 0; x < width; x += 64) n += std::popcount(WordChanges(ink(x), before, width, x));
    return n;
}

std::size_t Changes(const unsigned char* row, int width, int* out) {
    if (!row) {
        for (int i = 0; i < 3; ++i) out[i] = width;
        return 3;
    }
    return ChangesOf(width, out, [&](int x) { return InkWord(row, width, x); });
}

// The steps' branches are left as they are: the processor foresees them well, where a step
// made free of them waits on the one before it.
void EncodeRow(BitWriter::Coder& out, const int* ref, const int* cur, int width) {
    BitWriter::Coder w = out;
    int a0 = -1;
    bool black = false;  // the colour of a0
    // The changes rise: a1 is the change after those a code took, and after a pass the search
    // for b1 starts past b2.
    std::size_t ic = 0, ir = 0;
    while (a0 < width) {
        while (ref[ir] <= a0) ++ir;
        // b1 changes to the colour opposite a0's: even changes turn black, odd ones white.
        std::size_t jb = ir;
        if ((jb & 1) != static_cast<std::size_t>(black) && ref[jb] < width) ++jb;
        const int a1 = cur[ic], b1 = ref[jb], b2 = ref[jb + 1];
        if (b2 < a1) {
            w.Put(kPass);
            a0 = b2;
            ir = jb + 2;
        } else if (const int d = a1 - b1; d >= -3 && d <= 3) {
            w.Put(kVertical[static_cast<std::size_t>(d + 3)]);
            a0 = a1;
            black = !black;
            ++ic;
        } else {
            const int a2 = cur[ic + 1];
            w.Put(kHorizontal);
            PutRun(w, a1 - std::max(a0, 0), black);
            PutRun(w, a2 - a1, !black);
            a0 = a2;
            ic += 2;
        }
    }
    out = w;
}

// The last piece of a picture ends with the end-of-block code, two end-of-lines.
void Finish(BitWriter& w, Group4Piece& piece, bool last) {
    if (last) {
        BitWriter::Coder& coder = w.Reserve(0);
        coder.Put(kEndOfLine);
        coder.Put(kEndOfLine);
    }
    piece.bits = w.Finish();
}

}  // namespace

Group4Piece EncodeGroup4(std::string_view rows, int width, int rowCount, std::string_view reference, bool last) {
    const auto rowBytes = static_cast<std::size_t>((width + 7) / 8);
    if (width <= 0 || rowCount < 0 || rows.size() < rowBytes * static_cast<std::size_t>(rowCount) ||
        (!reference.empty() && reference.size() < rowBytes))
        throw std::invalid_argument("Group 4: rows do not match the picture's size");
    Group4Piece piece;
    BitWriter w(piece.bytes);
    // Kept by the thread: bands are coded on several threads, and allocation takes a lock of
    // the whole process (a costly one under Wine).
    struct RowChanges {
        std::vector<int> a, b;
    };
    auto& [a, b] = ThreadScratch<RowChanges>();
    a.resize(static_cast<std::size_t>(width) + 3 + kChangesSlack);
    b.resize(a.size());
    int* ref = a.data();
    int* cur = b.data();
    const auto* data = reinterpret_cast<const unsigned char*>(rows.data());
    const auto* above = reference.empty() ? nullptr : reinterpret_cast<const unsigned char*>(reference.data());
    std::size_t refCount = Changes(above, width, ref);
    for (int y = 0; y < rowCount; ++y) {
        const unsigned char* row = data + rowBytes * static_cast<std::size_t>(y);
        BitWriter::Coder& coder = w.Reserve(width);
        if (above && std::memcmp(row, above, rowBytes) == 0) {
            // A row like the one above: every change, and the row's end, right below its own.
            coder.PutOnes(refCount - 2);
        } else {
            refCount = Changes(row, width, cur);
            EncodeRow(coder, ref, cur, width);
            std::swap(ref, cur);
        }
        above = row;
    }
    Finish(w, piece, last);
    return piece;
}

namespace {

constexpr std::size_t kRowEnds = 3 + kChangesSlack;

// Row r's changes from its ink words, given more room first when it has too little.
template <class InkAt>
void RowFromWords(Group4Rows& rows, int r, InkAt word) {
    const int n = CountChangesOf(rows.width, word);
    if (n > rows.room[static_cast<std::size_t>(r)]) rows.MakeRoom(r, n);
    rows.count[static_cast<std::size_t>(r)] = static_cast<int>(ChangesOf(rows.width, rows.Row(r), word)) - 3;
}

}  // namespace

void Group4Rows::Reset(int w, int r) {
    width = w;
    rows = std::max(r, 0);
    const auto n = static_cast<std::size_t>(rows);
    start.resize(n);
    room.assign(n, 0);
    count.assign(n, 0);
    used = kRowEnds * n;
    if (at.size() < used) at.resize(used);
    for (std::size_t i = 0; i < n; ++i) {
        start[i] = kRowEnds * i;
        End(static_cast<int>(i));
    }
}

void Group4Rows::FromBits(int r, const unsigned char* bits) {
    const int w = width;
    RowFromWords(*this, r, [&](int x) { return InkWord(bits, w, x); });
}

void Group4Rows::FromInk(int r, const std::uint64_t* ink, std::size_t step) {
    const int w = width;
    RowFromWords(*this, r, [&](int x) {
        std::uint64_t v = ink[static_cast<std::size_t>(x / 64) * step];
        if (w - x < 64) v &= ~(~std::uint64_t{0} >> (w - x));
        return v;
    });
}

Group4Piece EncodeGroup4(const Group4Rows& rows, bool firstIsReference, bool last) {
    if (rows.width <= 0 || rows.rows < 0 || (firstIsReference && rows.rows < 1) ||
        rows.count.size() < static_cast<std::size_t>(rows.rows) || rows.room.size() < rows.count.size() ||
        rows.start.size() < rows.count.size())
        throw std::invalid_argument("Group 4: rows do not match the picture's size");
    for (std::size_t r = 0; r < static_cast<std::size_t>(rows.rows); ++r)
        if (rows.count[r] < 0 || rows.count[r] > rows.room[r] || rows.count[r] > rows.width ||
            rows.start[r] + static_cast<std::size_t>(rows.count[r]) + 3 > rows.at.size())
            throw std::invalid_argument("Group 4: rows do not match the picture's size");
    Group4Piece piece;
    BitWriter w(piece.bytes);
    const int white[3] = {rows.width, rows.width, rows.width};
    const int* ref = firstIsReference ? rows.Row(0) : white;
    int refCount = firstIsReference ? rows.count[0] : 0;
    for (int y = firstIsReference ? 1 : 0; y < rows.rows; ++y) {
        const int* cur = rows.Row(y);
        const int curCount = rows.count[static_cast<std::size_t>(y)];
        BitWriter::Coder& coder = w.Reserve(rows.width);
        if (curCount == refCount && std::memcmp(cur, ref, static_cast<std::size_t>(curCount) * sizeof(int)) == 0)
            coder.PutOnes(static_cast<std::size_t>(curCount) + 1);  // every change, and the row's end, below its own
        else
            EncodeRow(coder, ref, cur, rows.width);
        ref = cur;
        refCount = curCount;
    }
    Finish(w, piece, last);
    return piece;
}

std::string JoinGroup4Pieces(const std::vector<Group4Piece>& pieces) {
    std::string out;
    std::size_t total = 0;
    for (const Group4Piece& p : pieces) total += p.bytes.size();
    out.reserve(total + 1);
    unsigned carry = 0;  // the bits of an unfinished last byte, at its top
    int carried = 0;
    for (const Group4Piece& p : pieces) {
        const std::size_t whole = static_cast<std::size_t>(p.bits / 8);
        const int rest = static_cast<int>(p.bits % 8);
        if (carried == 0) {
            out.append(p.bytes, 0, whole);
        } else {
            // Each byte moves right by `carried` bits, taking the low bits of the one before;
            // eight bytes at a time as one big-endian word.
            const std::size_t start = out.size();
            out.resize(start + whole);
            char* to = out.data() + start;
            std::size_t i = 0;
            for (; i + 8 <= whole; i += 8) {
                std::uint64_t word;
                std::memcpy(&word, p.bytes.data() + i, 8);
                if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
                std::uint64_t moved = std::uint64_t{carry} << 56 | word >> carried;
                if constexpr (std::endian::native == std::endian::little) moved = __builtin_bswap64(moved);
                std::memcpy(to + i, &moved, 8);
                carry = static_cast<unsigned>(word << (8 - carried)) & 0xFF;
            }
            for (; i < whole; ++i) {
                const auto b = static_cast<unsigned char>(p.bytes[i]);
                to[i] = static_cast<char>((carry | b >> carried) & 0xFF);
                carry = (b << (8 - carried)) & 0xFF;
            }
        }
        if (rest > 0) {
            const unsigned b = static_cast<unsigned char>(p.bytes[whole]) & (0xFFu << (8 - rest)) & 0xFF;
            carry |= b >> carried;
            carried += rest;
            if (carried >= 8) {
                out += static_cast<char>(carry & 0xFF);
                carried -= 8;
                carry = (b << (rest - carried)) & 0xFF;
            }
        }
    }
    if (carried > 0) out += static_cast<char>(carry & 0xFF);
    return out;
}

std::string EncodeGroup4(std::string_view rows, int width, int rowCount) {
    return JoinGroup4Pieces({EncodeGroup4(rows, width, rowCount, {}, true)});
}

}  // namespace tavelo::report::pdf
