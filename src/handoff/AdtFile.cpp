/*
 * Reads a table file and its memo file through a ByteSource, and checks the sizes and offsets it
 * finds before relying on them. Constructing an AdtFile runs ReadHeader and then ReadDescriptors,
 * so an object that exists has a proven record count and fields inside the record. NextVisible and
 * ReadRecord then turn record numbers, counted from 1, into file offsets. MemoFile works apart
 * from the table: it takes a block and a length from a memo field, and Start checks that place
 * before a byte is read. FindMemoFile only finds the path. Failed checks throw Error with the
 * file's path in the message.
 */
#include "AdtFile.h"

#include "AdtError.h"
#include "LittleEndian.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>

namespace tavelo::adt {

namespace {

constexpr std::size_t kFirstScanChunk = 4 * 1024;
constexpr std::size_t kScanChunk = 256 * 1024;

std::string TableNamed(const std::string& path) { return " Table name: " + path; }

}  // namespace

// Codes 9 to 18 have no case of their own and become Value through the range test in the default
// branch. Codes such as 19, 25 and 29 match neither and become Unknown.
FieldKind KindOf(std::uint16_t type) {
    switch (type) {
    case kCharacter:
    case kCiCharacter:
    case kVarchar: return FieldKind::Character;
    case kMemo:
    case kOldVarchar: return FieldKind::Memo;
    case kBinary:
    case kImage:
    case kBlob51:
    case kBlob52: return FieldKind::Blob;
    case kLogical:
    case kNumeric:
    case kDate:
    case kRowVersion:
    case kModTime:
    case kVarBinary: return FieldKind::Value;
    case kUnicodeCharacter:
    case kUnicodeVarchar:
    case kUnicodeMemo: return FieldKind::Unicode;
    default: return type >= kCode9 && type <= kMoney ? FieldKind::Value : FieldKind::Unknown;
    }
}

// ReadDescriptors holds a field to this length, and the code that decodes values reads 2, 4 or 8
// bytes on the strength of it. A 0 means that no length is enforced, which includes the memo and
// binary kinds.
std::uint32_t FixedLength(std::uint16_t type) {
    switch (type) {
    case kLogical: return 1;
    case kShortInteger: return 2;
    case kDate:
    case kInteger:
    case kTime:
    case kAutoIncrement: return 4;
    case kDouble:
    case kTimestamp:
    case kCurrencyDouble:
    case kMoney:
    case kRowVersion:
    case kModTime: return 8;
    default: return 0;
    }
}

// The sizes are compared first because std::equal takes only the start of `b` and would otherwise
// run past a shorter one. Bytes outside A to Z must match exactly.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return lower(static_cast<unsigned char>(x)) == lower(static_cast<unsigned char>(y));
           });
}

// The source and the path must be set before ReadHeader runs, since it reads from the one and
// names the other in its errors.
AdtFile::AdtFile(std::unique_ptr<ByteSource> source, std::string path)
    : source_(std::move(source)), path_(std::move(path)) {
    ReadHeader();
}

void AdtFile::Damaged(const std::string& what) const {
    throw Error(kTableDamaged, "The table is damaged: " + what + "." + TableNamed(path_));
}

// The order of the checks matters: each one makes the next read or calculation valid, and
// ReadDescriptors comes last because it needs recordLength_ and a descriptor block known to lie in
// the file.
void AdtFile::ReadHeader() {
    const std::uint64_t size = source_->Size();
    std::array<std::uint8_t, kHeaderSize> h{};
    if (size < sizeof kSignature) {
        throw Error(kNotATable, "The file is not a table of this type." + TableNamed(path_));
    }
    // A file shorter than the header is still read as far as it goes, so that its signature
    // decides the error: 100 bytes with the right signature are a damaged table, without it no
    // table at all.
    source_->Read(0, std::span(h.data(), std::min<std::uint64_t>(size, h.size())));
    if (std::memcmp(h.data(), kSignature, sizeof kSignature) != 0)
        throw Error(kNotATable, "The file is not a table of this type." + TableNamed(path_));
    if (size < kHeaderSize) Damaged("the header is cut short");

    headerCount_ = GetU32(&h[header::kRecordCount]);
    dataOffset_ = GetU32(&h[header::kDataOffset]);
    recordLength_ = GetU32(&h[header::kRecordLength]);
    const std::uint16_t columns = GetU16(&h[header::kColumnCount]);

    // With 3 columns the records must start at 400 + 3 * 200 = 1000.
    if (dataOffset_ != kHeaderSize + std::uint64_t{kDescriptorSize} * columns)
        Damaged("the data offset does not match the column count");
    if (dataOffset_ > size) Damaged("the field descriptors are cut short");
    // This also rules out a record length of 0, by which the code below divides.
    if (recordLength_ < kRecordPrefix) Damaged("the record length is too small");
    // Real tables end exactly after their last record: any other size is damage, never fewer
    // records read in silence.
    const std::uint64_t recordBytes = size - dataOffset_;
    // With 25-byte records and a count of 10, 240 bytes hold 9 whole records, so the message names
    // record 10 as the one cut short.
    const std::uint64_t held = recordBytes / recordLength_;
    if (held < headerCount_)
        Damaged("the file is cut short in record " + std::to_string(held + 1) + " of its " +
                std::to_string(headerCount_));
    // The product cannot overflow, as at least headerCount_ whole records are known to fit. In the
    // same example, 260 bytes pass the check above and fail here, because 10 * 25 is 250.
    if (recordBytes != headerCount_ * recordLength_)
        Damaged("the file holds more than the " + std::to_string(headerCount_) + " records that its header counts");
    count_ = headerCount_;
    ReadDescriptors(columns);
}

// All descriptors come in with one read; ReadHeader has already checked that they end within the
// file.
void AdtFile::ReadDescriptors(std::uint16_t columns) {
    const std::vector<std::uint8_t> all = source_->ReadBytes(kHeaderSize, std::size_t{kDescriptorSize} * columns);
    fields_.reserve(columns);
    for (std::uint16_t i = 0; i < columns; ++i) {
        const std::uint8_t* d = all.data() + std::size_t{kDescriptorSize} * i;
        FieldDescriptor f;
        const auto* name = reinterpret_cast<const char*>(d + descriptor::kName);
        // A name that fills all 128 bytes has no 0x00, and std::find then returns the end of the
        // name's space, not a place in the type code.
        f.Name.assign(name, std::find(name, name + descriptor::kNameSize, '\0'));
        f.Type = GetU16(d + descriptor::kType);
        f.Offset = GetU32(d + descriptor::kOffset);
        f.Length = GetU32(d + descriptor::kLength);
        f.Decimals = GetU16(d + descriptor::kDecimals);
        const std::string which = "field " + std::to_string(i + 1);
        // The sum is made in 64 bits. In 32 bits an offset of 4294967290 and a length of 10 would
        // wrap to 4 and pass.
        if (f.Offset < kRecordPrefix || std::uint64_t{f.Offset} + f.Length > recordLength_)
            Damaged(which + " lies outside the record");
        const std::uint32_t fixed = FixedLength(f.Type);
        if (fixed != 0 && f.Length != fixed)
            Damaged(which + " has length " + std::to_string(f.Length) + " where its type takes " +
                    std::to_string(fixed));
        fields_.push_back(std::move(f));
    }
}

bool AdtFile::HasMemoFields() const {
    return std::any_of(fields_.begin(), fields_.end(), [](const FieldDescriptor& f) {
        const FieldKind k = KindOf(f.Type);
        return k == FieldKind::Memo || k == FieldKind::Blob;
    });
}

// A `from` past the last record gives 0, because neither loop is entered.
std::uint64_t AdtFile::NextVisible(std::uint64_t from) const {
    if (from == 0) from = 1;
    // Records longer than a whole chunk are tested by their first byte alone. This branch also
    // keeps kScanChunk / recordLength_ at 1 or more below; at 0 the scan would stop advancing.
    if (recordLength_ > kScanChunk) {
        std::uint8_t prefix = 0;
        for (std::uint64_t n = from; n <= count_; ++n) {
            source_->Read(dataOffset_ + (n - 1) * recordLength_, std::span(&prefix, 1));
            if ((prefix & kDeletedBit) == 0) return n;
        }
        return 0;
    }
    // Chunks start small, so that a table whose first record is live costs one small read.
    std::uint64_t perChunk = std::max<std::uint64_t>(1, kFirstScanChunk / recordLength_);
    // For 100-byte records the chunks hold 40 records, then 80, 160 and so on up to 2621. A
    // 5000-byte record gives 4096 / 5000 = 0, which is raised to 1.
    std::vector<std::uint8_t> chunk;
    for (std::uint64_t n = from; n <= count_; perChunk = std::min(perChunk * 2, kScanChunk / recordLength_)) {
        // The last chunk is cut to the records left: from record 95 of 100 that is 6.
        const std::uint64_t records = std::min(perChunk, count_ - n + 1);
        chunk.resize(static_cast<std::size_t>(records * recordLength_));
        source_->Read(dataOffset_ + (n - 1) * recordLength_, chunk);
        for (std::uint64_t i = 0; i < records; ++i)
            if ((chunk[static_cast<std::size_t>(i * recordLength_)] & kDeletedBit) == 0) return n + i;
        n += records;
    }
    return 0;
}

// Deleted records are returned like others, so callers test them with IsDeleted. Refusing number 0
// also keeps `number - 1` from wrapping round.
std::vector<std::uint8_t> AdtFile::ReadRecord(std::uint64_t number) const {
    if (number == 0 || number > count_) Damaged("record " + std::to_string(number) + " is missing");
    return source_->ReadBytes(dataOffset_ + (number - 1) * recordLength_, recordLength_);
}

MemoFile::MemoFile(std::unique_ptr<ByteSource> source, std::string path)
    : source_(std::move(source)), path_(std::move(path)) {
    std::array<std::uint8_t, memo::kHeaderRead> h{};
    if (source_->Size() < h.size())
        throw Error(kMemoDamaged, "The memo file is damaged: its header is cut short. Memo file: " + path_);
    source_->Read(0, h);
    // Big-endian, unlike the integers of the table: the bytes 00 00 00 08 mean 8.
    blockSize_ = GetU32BE(&h[memo::kBlockSize]);
    // With a block size of 0, every block number would point to the start of the file.
    if (blockSize_ == 0)
        throw Error(kMemoDamaged, "The memo file is damaged: its block size is 0. Memo file: " + path_);
}

// Gives the file offset of a value and proves that its last byte exists. Block 10 with 8-byte
// blocks starts at 80, and a length of 20 then needs a file of at least 100 bytes.
std::uint64_t MemoFile::Start(std::uint32_t block, std::uint32_t length) const {
    // (2^32 - 1)^2 + 2^32 - 1 still fits in 64 bits, so neither step can overflow.
    const std::uint64_t start = std::uint64_t{block} * blockSize_;
    if (start + length > source_->Size())
        throw Error(kMemoDamaged, "The memo file is damaged: a value lies past its end (block " +
                                      std::to_string(block) + ", " + std::to_string(length) +
                                      " bytes). Memo file: " + path_);
    return start;
}

std::shared_ptr<IncomingText> MemoFile::ReadIncoming(std::uint32_t block, std::uint32_t length, std::size_t room,
                                                     Fails fails) const {
    // Checked before the reader is made, so a bad pointer throws to the caller at once. The
    // offsets that the reader gets count from the start of the value, not of the file.
    const std::uint64_t start = Start(block, length);
    return std::make_shared<IncomingText>(
        length, room, [source = source_, start, fails](std::size_t offset, std::span<char> out) {
            try {
                source->Read(start + offset, std::span(reinterpret_cast<std::uint8_t*>(out.data()), out.size()));
            } catch (const Error& e) {
                if (fails) fails(e);
                throw;
            }
        });
}

std::string MemoFile::Read(std::uint32_t block, std::uint32_t length) const {
    // This must come before the reserve below: a damaged length can be close to 4 GB.
    const std::uint64_t start = Start(block, length);
    // Room for a line break past the value: the services text is taken as one line, and its
    // break then needs no copy of many megabytes.
    std::string text;
    text.reserve(std::size_t{length} + 2);
    text.resize(length);
    source_->Read(start, std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
    return text;
}

std::string FindMemoFile(const std::string& tablePath) {
    namespace fs = std::filesystem;
    const fs::path table(tablePath);
    const std::string wanted = table.stem().string() + ".adm";
    const fs::path folder = table.parent_path();
    std::error_code ec;
    // `ec` keeps a failed lookup from throwing; the folder scan below then decides.
    if (fs::is_regular_file(folder / wanted, ec)) return (folder / wanted).string();
    std::string found;
    // A bare file name has an empty parent path, so the current folder is scanned, yet the result
    // is still joined to the empty path and stays a bare name. An error while listing ends the
    // scan and keeps what was found so far.
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Of several matches the smallest name in byte order wins, so the result does not depend
        // on the order of the listing: "T.ADM" comes before "T.Adm".
        if (EqualsIgnoringAsciiCase(name, wanted) && it->is_regular_file(ec) && (found.empty() || name < found))
            found = name;
    }
    return found.empty() ? std::string() : (folder / found).string();
}

}  // namespace tavelo::adt
