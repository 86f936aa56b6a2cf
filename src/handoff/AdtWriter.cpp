/*
 * Collects field definitions and records in memory, then lays them out as the bytes of a table and
 * its memo file. Fields have to be added first, because each record is checked and padded against
 * the fields known at that moment. Nothing is encoded until Build, which computes the layout and
 * fills both images in one pass over the records; TableBytes, MemoBytes and Write are thin callers
 * of it. The Store functions at the end turn numbers and dates into the stored bytes that
 * AddRecord expects.
 */
#include "AdtWriter.h"

#include "AdtFile.h"
#include "LittleEndian.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace tavelo::adt {

namespace {

constexpr std::uint32_t kMemoBlockSize = 8;
constexpr std::uint32_t kMemoHeaderSize = 1024;  // the first data block is 128

bool InMemoFile(std::uint16_t type) {
    const FieldKind k = KindOf(type);
    return k == FieldKind::Memo || k == FieldKind::Blob;
}

// Gives the bytes that stand for NULL in a kind that has a pattern for it; the others are filled
// with 0x00. FieldText tests for the same integer, timestamp and currency patterns, so a change
// here must be made there too.
std::string NullValue(std::uint16_t type, std::uint32_t length) {
    switch (type) {
    case kLogical:
    case kNumeric: return std::string(length, ' ');
    case kInteger: return StoreU32(0x80000000U);
    case kTimestamp:
    case kModTime: return StoreU32(0) + StoreU32(0xFFFFFFFFU);
    case kCurrencyDouble: return StoreU64(0x8000000000000020ULL);
    default: return std::string(length, '\0');
    }
}

// Brings a value to exactly the field's length. With length 4, a character value "ab" becomes "ab"
// and two blanks, and a numeric "12" becomes two blanks and "12". A kind with a fixed length is
// refused when short, since filling up a binary number would change its meaning.
std::string Padded(const std::string& name, std::uint16_t type, std::uint32_t length, std::string v) {
    if (v.size() > length)
        throw std::invalid_argument("value of " + name + " is longer than its " + std::to_string(length) + " bytes");
    const std::size_t pad = length - v.size();
    if (KindOf(type) == FieldKind::Character) return v.append(pad, ' ');
    if (type == kNumeric) return std::string(pad, ' ') + v;
    if (FixedLength(type) == 0) return v.append(pad, '\0');
    if (pad != 0)
        throw std::invalid_argument("value of " + name + " takes exactly " + std::to_string(length) + " bytes");
    return v;
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open or write leaves the stream in its error state, so this one test after the
    // flush covers all three steps.
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace

TableWriter& TableWriter::AddField(std::string name, std::uint16_t type, std::uint32_t length, std::uint16_t decimals) {
    if (name.size() > descriptor::kNameSize) throw std::invalid_argument("field name longer than 128 bytes: " + name);
    // The header stores the column count in 16 bits, so 65535 fields are the limit.
    if (fields_.size() >= 0xFFFF) throw std::invalid_argument("too many fields");
    if (length == 0) length = InMemoFile(type) ? kMemoPointerSize : FixedLength(type);
    if (length == 0) throw std::invalid_argument("field " + name + " needs a length");
    fields_.push_back({std::move(name), type, length, decimals});
    return *this;
}

// Takes values for the fields added so far. Add every field before the first record, because the
// count is compared only here and Build later indexes a record's values by field number.
TableWriter& TableWriter::AddRecord(std::vector<std::optional<std::string>> values, bool deleted) {
    if (values.size() != fields_.size())
        throw std::invalid_argument("a record takes " + std::to_string(fields_.size()) + " values");
    for (std::size_t i = 0; i < values.size(); ++i) {
        const Field& f = fields_[i];
        if (!values[i]) continue;
        if (InMemoFile(f.type)) {
            // The pointer in the record holds the value's length in 32 bits.
            if (values[i]->size() > 0xFFFFFFFFULL) throw std::invalid_argument("memo value too long");
        } else {
            values[i] = Padded(f.name, f.type, f.length, std::move(*values[i]));
        }
    }
    records_.push_back({std::move(values), deleted});
    return *this;
}

// Sums in 64 bits so that a total beyond 32 bits is seen and refused instead of wrapping round.
std::uint32_t TableWriter::RecordLength() const {
    std::uint64_t length = kRecordPrefix;
    for (const Field& f : fields_) length += f.length;
    if (length > 0xFFFFFFFFULL) throw std::invalid_argument("record too long");
    return static_cast<std::uint32_t>(length);
}

bool TableWriter::HasMemoFile() const {
    return std::any_of(fields_.begin(), fields_.end(), [](const Field& f) { return InMemoFile(f.type); });
}

// Lays out header, descriptors and records in one zero-filled buffer and the memo blocks in
// another. Either output may be null. The records go first, because the header needs the next
// auto-increment value and the memo header the next free block, and both are known only after the
// last record.
void TableWriter::Build(std::vector<std::uint8_t>* table, std::vector<std::uint8_t>* memo) const {
    const std::uint32_t recordLength = RecordLength();
    const std::uint64_t dataOffset = kHeaderSize + std::uint64_t{kDescriptorSize} * fields_.size();
    std::vector<std::uint8_t> t(dataOffset + std::uint64_t{recordLength} * records_.size(), 0);
    std::vector<std::uint8_t> m(kMemoHeaderSize, 0);
    std::uint32_t nextBlock = kMemoHeaderSize / kMemoBlockSize;

    const bool autoIncrement =
        std::any_of(fields_.begin(), fields_.end(), [](const Field& f) { return f.type == kAutoIncrement; });
    std::uint32_t nextAutoIncrement = 1;
    std::uint8_t* rec = t.data() + dataOffset;
    for (const Record& r : records_) {
        // As current engines mark a live record, and the deleted bit beside it.
        rec[0] = r.deleted ? 0x04 | kDeletedBit : 0x04;
        std::uint32_t offset = kRecordPrefix;
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            const Field& f = fields_[i];
            std::string stored = r.values[i] ? *r.values[i] : NullValue(f.type, f.length);
            if (InMemoFile(f.type)) {
                // A NULL and an empty memo value both leave the pointer all zero and take no
                // block; a reader sees length 0 and needs no memo file.
                std::string pointer(kMemoPointerSize, '\0');
                if (r.values[i] && !stored.empty()) {
                    auto* p = reinterpret_cast<std::uint8_t*>(pointer.data());
                    PutU32(p + memo::kPointerBlock, nextBlock);
                    PutU32(p + memo::kPointerLength, static_cast<std::uint32_t>(stored.size()));
                    // Values start on block boundaries, so the size is rounded up. A first value
                    // of 10 bytes takes (10 + 7) / 8 = 2 blocks, 128 and 129; the memo grows to
                    // 130 * 8 = 1040 bytes and the next value starts at block 130.
                    const std::uint64_t blocks = (stored.size() + kMemoBlockSize - 1) / kMemoBlockSize;
                    m.insert(m.end(), stored.begin(), stored.end());
                    m.resize(std::size_t{nextBlock + blocks} * kMemoBlockSize, 0);
                    nextBlock = static_cast<std::uint32_t>(nextBlock + blocks);
                }
                // A field longer than the pointer is filled up with zeros.
                stored = pointer.append(f.length - std::min(f.length, kMemoPointerSize), '\0');
            }
            // The header's next value has to lie above every stored one: records with 5 and 3 give
            // 6. NULL values do not count.
            if (f.type == kAutoIncrement && r.values[i]) {
                nextAutoIncrement =
                    std::max(nextAutoIncrement, GetU32(reinterpret_cast<const std::uint8_t*>(stored.data())) + 1);
            }
            // The smaller size wins, so a pointer or NULL pattern wider than its field cannot run
            // into the next field.
            std::memcpy(rec + offset, stored.data(), std::min<std::size_t>(stored.size(), f.length));
            offset += f.length;
        }
        rec += recordLength;
    }

    std::memcpy(t.data(), kSignature, sizeof kSignature);
    PutU32(&t[header::kAlwaysOne], 1);
    PutU32(&t[header::kRecordCount], static_cast<std::uint32_t>(records_.size()));
    PutU32(&t[header::kDataOffset], static_cast<std::uint32_t>(dataOffset));
    PutU32(&t[header::kRecordLength], recordLength);
    PutU32(&t[header::kNextAutoIncrement], autoIncrement ? nextAutoIncrement : 0);
    PutU32(&t[header::kFlags], (HasMemoFile() ? kHasMemoFile : 0U) | (autoIncrement ? kHasAutoIncrement : 0U));
    PutU16(&t[header::kAlwaysFour], 4);
    PutU16(&t[header::kColumnCount], static_cast<std::uint16_t>(fields_.size()));
    // Runs through the same sums as the record loop above; the offsets in the descriptors must
    // match where the values were put.
    std::uint32_t offset = kRecordPrefix;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const Field& f = fields_[i];
        std::uint8_t* d = t.data() + kHeaderSize + kDescriptorSize * i;
        std::memcpy(d + descriptor::kName, f.name.data(), f.name.size());
        PutU16(d + descriptor::kType, f.type);
        PutU32(d + descriptor::kOffset, offset);
        PutU32(d + descriptor::kLength, f.length);
        PutU16(d + descriptor::kDecimals, f.decimals);
        offset += f.length;
    }
    // The memo header is written big-endian, unlike the pointers in the records.
    PutU32BE(&m[memo::kNextFreeBlock], nextBlock);
    PutU32BE(&m[memo::kBlockSize], kMemoBlockSize);
    if (table) *table = std::move(t);
    if (memo) *memo = HasMemoFile() ? std::move(m) : std::vector<std::uint8_t>();
}

std::vector<std::uint8_t> TableWriter::TableBytes() const {
    std::vector<std::uint8_t> t;
    Build(&t, nullptr);
    return t;
}

std::vector<std::uint8_t> TableWriter::MemoBytes() const {
    std::vector<std::uint8_t> m;
    Build(nullptr, &m);
    return m;
}

void TableWriter::Write(const std::string& path) const {
    std::vector<std::uint8_t> t, m;
    // Both images are complete before a file is opened, so a record length that is refused leaves
    // existing files untouched.
    Build(&t, &m);
    WriteFile(path, t);
    if (HasMemoFile()) WriteFile(MemoPathFor(path), m);
}

std::string TableWriter::MemoPathFor(const std::string& tablePath) {
    // Only the last extension is replaced: "a.b.adt" gives "a.b.adm", and a path without one gets
    // ".adm" added.
    return std::filesystem::path(tablePath).replace_extension(".adm").string();
}

std::string StoreU16(std::uint16_t v) {
    std::string s(2, '\0');
    PutU16(reinterpret_cast<std::uint8_t*>(s.data()), v);
    return s;
}

std::string StoreU32(std::uint32_t v) {
    std::string s(4, '\0');
    PutU32(reinterpret_cast<std::uint8_t*>(s.data()), v);
    return s;
}

std::string StoreU64(std::uint64_t v) {
    std::string s(8, '\0');
    PutU64(reinterpret_cast<std::uint8_t*>(s.data()), v);
    return s;
}

std::string StoreDouble(double v) {
    std::string s(8, '\0');
    PutF64(reinterpret_cast<std::uint8_t*>(s.data()), v);
    return s;
}

// Counts years from March, so that a leap day falls at the end of its year. For 1970-01-01, y is
// 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0, which leaves
// 2440588.
std::int32_t JulianDay(int year, int month, int day) {
    // Days from 1970-01-01 of a proleptic Gregorian date, after H. Hinnant, plus the epoch's day.
    const int y = year - (month <= 2 ? 1 : 0);
    // Division truncates towards zero, so negative years are shifted by 399 first to round down to
    // their era.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + 2440588;
}

std::string StoreDate(int year, int month, int day) {
    return StoreU32(static_cast<std::uint32_t>(JulianDay(year, month, day)));
}

std::string StoreTimestamp(int year, int month, int day, std::uint32_t milliseconds) {
    // The day comes first and the time after it, the order in which TimestampText reads them.
    return StoreDate(year, month, day) + StoreU32(milliseconds);
}

}  // namespace tavelo::adt
