#pragma once
// Our reader of the table engine's own table type (".adt" layout) and of its memo file. Qt-free.
// Every offset, length and count from the files is checked against their sizes before use, so a
// damaged file gives an Error, never a crash or a huge allocation.
#include "AdtError.h"
#include "ByteSource.h"
#include "IncomingText.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tavelo::adt {

// The engine's field type codes that the table component knows.
enum FieldType : std::uint16_t {
    kLogical = 1,
    kNumeric = 2,
    kDate = 3,
    kCharacter = 4,
    kMemo = 5,
    kBinary = 6,
    kImage = 7,
    kOldVarchar = 8,
    kCode9 = 9,
    kDouble = 10,
    kInteger = 11,
    kShortInteger = 12,
    kTime = 13,
    kTimestamp = 14,
    kAutoIncrement = 15,
    kRaw = 16,
    kCurrencyDouble = 17,
    kMoney = 18,
    kLongInteger = 19,
    kCiCharacter = 20,
    kRowVersion = 21,
    kModTime = 22,
    kVarchar = 23,
    kVarBinary = 24,
    kUnicodeCharacter = 26,
    kUnicodeVarchar = 27,
    kUnicodeMemo = 28,
    kGuid = 29,
    kBlob51 = 51,
    kBlob52 = 52,
};

enum class FieldKind {
    Character,  // 4, 20, 23
    Memo,       // 5, 8
    Blob,       // 6, 7, 51, 52
    Value,      // 1, 2, 3, 9-18, 21, 22, 24
    Unicode,    // 26-28: refused
    Unknown,    // everything else: refused
};
FieldKind KindOf(std::uint16_t type);

// The byte count a fixed-size kind takes in the record, or 0 for kinds of any length.
std::uint32_t FixedLength(std::uint16_t type);

// The files' layout, named once for the reader and the writer. Integers are little-endian in the
// table and big-endian in the memo file's header.
//
//   table header, kHeaderSize bytes
//     0x000  16 bytes   kSignature: "Advantage Table" and a 0x00
//     0x014  u32        always 1
//     0x018  u32        record count, deleted records included
//     0x020  u32        data offset: where record 1 starts, kHeaderSize + kDescriptorSize * columns
//     0x024  u32        record length, the record prefix included
//     0x050  u32        next auto-increment value (0 without such a field)
//     0x058  u32        flags: kHasMemoFile, kHasAutoIncrement
//     0x164  u16        always 4
//     0x166  u16        column count
//   field descriptors, kDescriptorSize bytes each, one per column after the header
//     0      128 bytes  name, padded with 0x00 (a 128-byte name has no terminator)
//     129    u16        type code (FieldType)
//     131    u32        offset in the record, counting the record prefix
//     135    u32        length in the record
//     139    u16        decimals
//   records, record length bytes each from the data offset: a kRecordPrefix-byte prefix whose
//     first byte has kDeletedBit set for a deleted record, then the fields at their offsets
//   memo file header: u32 next free block at 0, u32 block size at 4; a memo field holds u32 block
//     and u32 length, and the value is the length bytes from block * block size
constexpr char kSignature[16] = "Advantage Table";
constexpr std::uint32_t kHeaderSize = 400;
constexpr std::uint32_t kDescriptorSize = 200;
constexpr std::uint32_t kRecordPrefix = 5;
constexpr std::uint32_t kMemoPointerSize = 9;
constexpr std::uint32_t kCompressedMemoPointerSize = 16;
namespace header {
constexpr std::size_t kAlwaysOne = 0x014, kRecordCount = 0x018, kDataOffset = 0x020, kRecordLength = 0x024,
                      kNextAutoIncrement = 0x050, kFlags = 0x058, kAlwaysFour = 0x164, kColumnCount = 0x166;
}
namespace descriptor {
constexpr std::size_t kName = 0, kNameSize = 128, kType = 129, kOffset = 131, kLength = 135, kDecimals = 139;
}
namespace memo {
constexpr std::size_t kNextFreeBlock = 0, kBlockSize = 4, kHeaderRead = 8;
constexpr std::size_t kPointerBlock = 0, kPointerLength = 4;  // in the memo field
}  // namespace memo
constexpr std::uint32_t kHasMemoFile = 1, kHasAutoIncrement = 2;
constexpr std::uint8_t kDeletedBit = 1;

struct FieldDescriptor {
    std::string Name;  // Windows-1252 bytes up to the first 0x00, at most 128
    std::uint16_t Type = 0;
    std::uint32_t Offset = 0;  // in the record, counting the 5-byte prefix
    std::uint32_t Length = 0;
    std::uint16_t Decimals = 0;
};

class AdtFile {
public:
    // Reads and checks the header and the field descriptors; throws Error. `path` names the
    // table in messages.
    AdtFile(std::unique_ptr<ByteSource> source, std::string path);

    const std::string& Path() const { return path_; }
    const std::vector<FieldDescriptor>& Fields() const { return fields_; }
    std::uint64_t HeaderRecordCount() const { return headerCount_; }
    // Records that the file holds, deleted ones included: the header's count, which the file's
    // size must match exactly.
    std::uint64_t RecordCount() const { return count_; }
    std::uint32_t RecordLength() const { return recordLength_; }
    bool HasMemoFields() const;

    // The first record numbered `from` or later (from 1) that is not deleted, or 0 when none.
    // A linear scan reading the prefixes in large chunks.
    std::uint64_t NextVisible(std::uint64_t from) const;
    // Record `number` (from 1 to RecordCount()) whole, prefix included.
    std::vector<std::uint8_t> ReadRecord(std::uint64_t number) const;
    static bool IsDeleted(std::span<const std::uint8_t> record) {
        return !record.empty() && (record[0] & kDeletedBit) != 0;
    }

private:
    [[noreturn]] void Damaged(const std::string& what) const;
    void ReadHeader();
    void ReadDescriptors(std::uint16_t columns);

    std::unique_ptr<ByteSource> source_;
    std::string path_;
    std::vector<FieldDescriptor> fields_;
    std::uint64_t headerCount_ = 0;
    std::uint64_t count_ = 0;
    std::uint32_t recordLength_ = 0;
    std::uint64_t dataOffset_ = 0;
};

class MemoFile {
public:
    // Reads and checks the memo file's header; throws Error(kMemoDamaged).
    MemoFile(std::unique_ptr<ByteSource> source, std::string path);

    const std::string& Path() const { return path_; }
    // The `length` bytes that start at block `block`, unchanged.
    std::string Read(std::uint32_t block, std::uint32_t length) const;
    // The same bytes brought in on a thread of their own, with room for `room` more after them;
    // their place is checked here. A read that fails later throws, where the bytes are waited
    // for, what `fails` throws for its Error (the Error itself when `fails` returns). The reader
    // holds the file, so the text may outlive the memo file object.
    using Fails = void (*)(const Error&);
    std::shared_ptr<IncomingText> ReadIncoming(std::uint32_t block, std::uint32_t length, std::size_t room,
                                               Fails fails) const;

private:
    std::uint64_t Start(std::uint32_t block, std::uint32_t length) const;

    std::shared_ptr<ByteSource> source_;
    std::string path_;
    std::uint32_t blockSize_ = 0;
};

// The memo file that belongs to a table: the table's name with the extension ".adm", matched in
// the table's folder without regard to ASCII case (an exact match wins). Empty when there is none.
std::string FindMemoFile(const std::string& tablePath);

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace tavelo::adt
