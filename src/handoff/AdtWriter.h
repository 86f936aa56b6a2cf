#pragma once
// Writes tables of the engine's own type, with their memo file, for tests and the sample hand-off.
// Throws std::invalid_argument for a value that does not fit its field.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavelo::adt {

class TableWriter {
public:
    // `length` 0 takes the kind's own length (9 for memo and binary kinds); character, numeric
    // and raw kinds need one. Any type code may be written, also ones the reader refuses.
    TableWriter& AddField(std::string name, std::uint16_t type, std::uint32_t length = 0, std::uint16_t decimals = 0);
    // One value per field, as stored bytes; std::nullopt is the kind's NULL. Character kinds are
    // padded with blanks, numeric ones with blanks in front, raw ones with 0x00; memo and binary
    // values go whole to the memo file; every other kind takes exactly its length.
    TableWriter& AddRecord(std::vector<std::optional<std::string>> values, bool deleted = false);

    std::vector<std::uint8_t> TableBytes() const;
    bool HasMemoFile() const;
    std::vector<std::uint8_t> MemoBytes() const;  // empty without memo or binary fields

    // Writes the table and, when it has memo or binary fields, MemoPathFor(path) beside it.
    void Write(const std::string& path) const;
    static std::string MemoPathFor(const std::string& tablePath);

private:
    struct Field {
        std::string name;
        std::uint16_t type;
        std::uint32_t length;
        std::uint16_t decimals;
    };
    struct Record {
        std::vector<std::optional<std::string>> values;
        bool deleted;
    };
    std::uint32_t RecordLength() const;
    void Build(std::vector<std::uint8_t>* table, std::vector<std::uint8_t>* memo) const;

    std::vector<Field> fields_;
    std::vector<Record> records_;
};

// Stored forms of values, for building records.
std::string StoreU16(std::uint16_t v);
std::string StoreU32(std::uint32_t v);
std::string StoreU64(std::uint64_t v);
std::string StoreDouble(double v);
std::int32_t JulianDay(int year, int month, int day);
std::string StoreDate(int year, int month, int day);
std::string StoreTimestamp(int year, int month, int day, std::uint32_t milliseconds);

}  // namespace tavelo::adt
