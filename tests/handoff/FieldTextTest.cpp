/*
 * Checks the conversion of stored field bytes to text without a table on disk. The number
 * formatters are called directly, FieldText gets hand-made descriptors and records, and the search
 * for the first live record runs on a table image held in memory.
 */
#include "AdtError.h"
#include "AdtFile.h"
#include "AdtWriter.h"
#include "FieldText.h"
#include "LittleEndian.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavelo::adt;

namespace {

TEST(FieldTextTest, FloatToStrIsShortestAndLaidOutLikeTheFramework) {
    // Up to 15 whole digits are written out, and from 1E15 on the exponent form is used. At the
    // small end 0.0001 is still plain and 0.00001 becomes 1E-5. Negative zero loses its sign.
    const std::pair<double, const char*> cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.0, "1"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {1.0 / 3, "0.3333333333333333"},
        {100.0, "100"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1.5e20, "1.5E20"},
        {0.0001, "0.0001"},
        {0.00012, "0.00012"},
        {0.00001, "1E-5"},
        {-1.25e-7, "-1.25E-7"},
        {5e-324, "5E-324"},
        {1.7976931348623157e308, "1.7976931348623157E308"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
        {std::nan(""), "NAN"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(FloatToStr(value), text) << value;
}

TEST(FieldTextTest, MoneyHasUpToFourDecimals) {
    // The value counts ten-thousandths. The smallest 64-bit integer has no positive counterpart,
    // so its sign cannot be removed by plain negation.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"},
        {10000, "1"},
        {12345, "1.2345"},
        {-5000, "-0.5"},
        {1, "0.0001"},
        {std::numeric_limits<std::int64_t>::min(), "-922337203685477.5808"},
        {std::numeric_limits<std::int64_t>::max(), "922337203685477.5807"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(MoneyToStr(value), text);
}

TEST(FieldTextTest, ValuesOutsideTheirRangeAreErrors) {
    const struct {
        const char* label;
        std::uint16_t type;
        std::string stored;
    } cases[] = {
        {"date before year 1", kDate, StoreU32(1)},
        {"date after 9999", kDate, StoreU32(0x7FFFFFFF)},
        {"negative date", kDate, StoreU32(0x80000000U)},
        {"time past midnight", kTime, StoreU32(86400000)},
        {"timestamp time past midnight", kTimestamp, StoreDate(2020, 1, 1) + StoreU32(86400000)},
        {"logical neither T nor F", kLogical, "?"},
        {"numeric not a number", kNumeric, "1x2 "},
        {"numeric sign only", kNumeric, "  - "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The field starts at byte 5, right after the record prefix, and is as long as the stored
        // bytes. The time 86400000 is 24 hours in milliseconds, the first value out of range.
        FieldDescriptor f{"F", c.type, 5, static_cast<std::uint32_t>(c.stored.size()), 0};
        std::vector<std::uint8_t> record(5 + c.stored.size(), 0);
        std::copy(c.stored.begin(), c.stored.end(), record.begin() + 5);
        try {
            FieldText(f, record, nullptr);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.Code(), kBadValue);
        }
    }
}

TEST(FieldTextTest, AMemoWithoutAMemoFileIsAnErrorNotACrash) {
    FieldDescriptor f{"M", kMemo, 5, 9, 0};
    // 14 bytes are the 5-byte prefix and a 9-byte memo pointer. An all-zero pointer is an empty
    // memo and needs no memo file; block 128 with length 3 does need one.
    std::vector<std::uint8_t> record(14, 0);
    EXPECT_EQ(FieldText(f, record, nullptr), "");
    PutU32(&record[5], 128);
    PutU32(&record[9], 3);
    EXPECT_THROW(FieldText(f, record, nullptr), Error);
}

// The prefix scan reads in chunks; records far larger than a chunk are read one prefix at a time.
TEST(FieldTextTest, TheScanFindsTheFirstLiveRecordAcrossChunks) {
    for (const std::uint32_t length : {1u, 100u, 300000u}) {
        SCOPED_TRACE(length);
        TableWriter w;
        w.AddField("C", kCharacter, length);
        const int records = length > 1000 ? 5 : 60000;
        // All records but the last are deleted, so the scan has to go through the whole table.
        for (int i = 0; i < records; ++i) w.AddRecord({"d"}, i + 1 < records);
        const std::vector<std::uint8_t> bytes = w.TableBytes();
        AdtFile table(std::make_unique<MemorySource>(bytes), "memory");
        EXPECT_EQ(table.NextVisible(1), static_cast<std::uint64_t>(records));
        // Starting past the last record gives 0, the answer for no live record.
        EXPECT_EQ(table.NextVisible(records + 1), 0u);
        EXPECT_EQ(FieldText(table.Fields()[0], table.ReadRecord(records), nullptr), "d");
    }
}

}  // namespace
