// The table and memo readers over untrusted bytes. Input: a 4-byte little-endian length, that many
// bytes of table file (fewer if the input ends), then the memo file.
#include "AdtError.h"
#include "AdtFile.h"
#include "FieldText.h"
#include "LittleEndian.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

using namespace tavelo::adt;

namespace {

constexpr std::uint64_t kRecordsVisited = 16;

void ReadValues(const AdtFile& table, const MemoFile* memo, std::uint64_t number) {
    // A throw here is not caught per field: it leaves through the caller's outer handler and ends
    // the whole input.
    const std::vector<std::uint8_t> record = table.ReadRecord(number);
    for (const FieldDescriptor& field : table.Fields()) {
        // Caught field by field, so one refused value does not keep the record's other fields from
        // being read.
        try {
            (void)FieldText(field, record, memo);
        } catch (const Error&) {}
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    // Capping at size - 4 keeps both subspans in range: 10 bytes that claim a length of 100 give a
    // 6-byte table and an empty memo. Under 4 bytes, everything is table.
    const std::size_t tableSize =
        size < 4 ? size : static_cast<std::size_t>(std::min<std::uint64_t>(GetU32(data), size - 4));
    const auto tableBytes = size < 4 ? input : input.subspan(4, tableSize);
    const auto memoBytes = size < 4 ? input.subspan(size) : input.subspan(4 + tableSize);
    try {
        std::unique_ptr<MemoFile> memo;
        // A refused memo leaves the pointer null, and the table is still read without it.
        try {
            memo = std::make_unique<MemoFile>(std::make_unique<MemorySource>(memoBytes), "memo");
        } catch (const Error&) {}
        const AdtFile table(std::make_unique<MemorySource>(tableBytes), "table");
        // The first visible record may lie past the 16 visited below, so it is read on its own; 0
        // means there is none.
        if (const std::uint64_t first = table.NextVisible(1); first != 0) ReadValues(table, memo.get(), first);
        const std::uint64_t last = std::min(table.RecordCount(), kRecordsVisited);
        for (std::uint64_t n = 1; n <= last; ++n) ReadValues(table, memo.get(), n);
    } catch (const Error&) {}
    return 0;
}
