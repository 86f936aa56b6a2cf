/*
 * Turns the stored bytes of one field into text. FieldText cuts the field out of the record and
 * picks a converter by its kind: character data is trimmed, memo and binary values are fetched
 * through their pointer, and the other known types are decoded by ValueText. IncomingFieldText
 * does the same but leaves a non-empty memo value to be read in the background. NULL and empty
 * values both come out as empty text. The fixed-size decoders trust the field lengths that AdtFile
 * checked when it read the descriptors.
 */
#include "FieldText.h"

#include "AdtError.h"
#include "FormatSettings.h"
#include "LittleEndian.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace tavelo::adt {

namespace {

constexpr std::int64_t kUnixEpochJulianDay = 2440588;
constexpr std::uint32_t kMillisecondsPerDay = 86'400'000;

[[noreturn]] void BadValue(const FieldDescriptor& field, const std::string& what) {
    throw Error(kBadValue, "The stored value of field " + field.Name + " is not valid: " + what + ".");
}

std::string Bytes(std::span<const std::uint8_t> bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The engine hands values on as C strings, so a 0x00 ends the value; then trailing blanks go.
std::string CharacterText(std::span<const std::uint8_t> bytes) {
    // Whatever follows the first 0x00 is dropped, while leading blanks stay.
    auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    while (end != bytes.begin() && *(end - 1) == ' ') --end;
    return std::string(bytes.begin(), end);
}

struct MemoPointer {
    std::uint32_t block;
    std::uint32_t length;
};

// Where a memo value lies; a length of 0 is the empty value, which needs no memo file.
MemoPointer MemoAt(const FieldDescriptor& field, std::span<const std::uint8_t> bytes, const MemoFile* memo) {
    // Tested before the general length check, so that this layout gets its own error.
    if (field.Length == kCompressedMemoPointerSize)
        throw Error(kCompressedMemo, "Compressed memo values are not supported. Field: " + field.Name);
    // Descriptors are read without a length check for memo fields, so this is what guarantees the
    // 8 bytes read below.
    if (field.Length != kMemoPointerSize)
        throw Error(kTableDamaged, "The memo field " + field.Name + " has a length of " + std::to_string(field.Length) +
                                       " bytes, not 9.");
    const MemoPointer at{GetU32(bytes.data() + memo::kPointerBlock), GetU32(bytes.data() + memo::kPointerLength)};
    // Callers rely on this: when the returned length is not 0, `memo` is not null.
    if (at.length != 0 && memo == nullptr) throw Error(kMemoNotFound, "The table's memo file does not exist.");
    return at;
}

std::string MemoText(const FieldDescriptor& field, std::span<const std::uint8_t> bytes, const MemoFile* memo) {
    const MemoPointer at = MemoAt(field, bytes, memo);
    return at.length == 0 ? std::string() : memo->Read(at.block, at.length);
}

// Civil date of a day count from 1970-01-01 (proleptic Gregorian), after H. Hinnant.
void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    // Moves day 0 to 0000-03-01, so that a leap day is the last day of its counted year. Traced
    // for 1970-01-01: z becomes 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10, which gives
    // day 1, month 1 and year 369 + 1600 + 1.
    z += 719468;
    // Division truncates toward zero, so negative days are shifted first to round down: -1 belongs
    // to era -1, not 0.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // The three terms take out the leap days, so that 365 divides evenly into years 0 to 399 of
    // the era.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, and each run of five takes 153 days; 10 and 11 are January and
    // February, which belong to the next civil year.
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

std::string NumericText(const FieldDescriptor& field, std::span<const std::uint8_t> bytes) {
    std::string s = CharacterText(bytes);
    // Numbers are stored with blanks in front. A field of blanks only is already empty here, and
    // the min keeps erase in range for it.
    s.erase(0, std::min(s.find_first_not_of(' '), s.size()));
    if (s.empty()) return {};
    std::string_view digits = s;
    // std::from_chars takes a minus sign but no plus sign.
    if (digits.front() == '+') digits.remove_prefix(1);
    double value = 0;
    // Shuts out words such as "inf" and "nan", which std::from_chars would accept. Text that
    // passes but is no number, such as "1-2", fails below because the parse stops early.
    const bool plain = !digits.empty() && digits.find_first_not_of("-0123456789.") == std::string_view::npos;
    const auto [end, ec] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed);
    if (!plain || ec != std::errc() || end != digits.data() + digits.size())
        BadValue(field, "\"" + s + "\" is not a number");
    return FloatToStr(value);
}

// The day comes first and the milliseconds after it, 4 bytes each. The day is tested before the
// time, since a NULL's time would fail the range check.
std::string TimestampText(const FieldDescriptor& field, const std::uint8_t* p) {
    const auto day = static_cast<std::int32_t>(GetU32(p));
    const std::uint32_t ms = GetU32(p + 4);
    if (day == 0) return {};  // day 0 is NULL, as for a date; its time is then 0xFFFFFFFF
    if (ms >= kMillisecondsPerDay) BadValue(field, "the time of day is out of range");
    return JulianDayToStr(day) + " " + TimeToStr(ms);
}

std::string CurrencyText(double value) {
    // Rounds to four decimals, so 1.23456 becomes 12346 and then "1.2346".
    const double scaled = std::round(value * 10000.0);
    // Keeps the cast within 64 bits. Written as a negated "less than" so that NaN, which fails
    // every comparison, also goes to FloatToStr.
    if (!(std::fabs(scaled) < 9.2e18)) return FloatToStr(value);
    return MoneyToStr(static_cast<std::int64_t>(scaled));
}

std::string ValueText(const FieldDescriptor& field, std::span<const std::uint8_t> b) {
    const std::uint8_t* p = b.data();
    switch (field.Type) {
    case kLogical:
        switch (p[0]) {
        case 'T':
        case 't':
        case 'Y':
        case 'y': return "True";
        case 'F':
        case 'f':
        case 'N':
        case 'n': return "False";
        // A blank or a 0x00 is an unset value and gives empty text, not "False".
        case ' ':
        case 0: return {};
        default: BadValue(field, "a logical value is neither T nor F");
        }
    case kNumeric: return NumericText(field, b);
    case kDate: {
        const auto day = static_cast<std::int32_t>(GetU32(p));
        return day == 0 ? std::string() : JulianDayToStr(day);
    }
    case kDouble: return FloatToStr(GetF64(p));
    case kInteger: {
        const auto v = static_cast<std::int32_t>(GetU32(p));
        // The smallest 32-bit value stands for NULL and is not printed as a number.
        return v == std::numeric_limits<std::int32_t>::min() ? std::string() : std::to_string(v);
    }
    case kShortInteger: return std::to_string(static_cast<std::int16_t>(GetU16(p)));
    case kTime: {
        const std::uint32_t ms = GetU32(p);
        // TimeToStr makes the same check, but the error raised here names the field.
        if (ms >= kMillisecondsPerDay) BadValue(field, "the time of day is out of range");
        return TimeToStr(ms);
    }
    case kTimestamp:
    case kModTime: return TimestampText(field, p);
    case kAutoIncrement: return std::to_string(GetU32(p));
    case kCurrencyDouble:
        // Compared as raw bits: read as a double, this pattern is a tiny negative number that
        // would round to "0".
        if (GetU64(p) == 0x8000000000000020ULL) return {};
        return CurrencyText(GetF64(p));
    // Already a whole count of ten-thousandths, so it never passes through a double.
    case kMoney: return MoneyToStr(static_cast<std::int64_t>(GetU64(p)));
    case kRowVersion: return std::to_string(GetU64(p));
    default:  // 9, raw 16, variable binary 24: the bytes as stored
        return Bytes(b);
    }
}

}  // namespace

std::string FieldText(const FieldDescriptor& field, std::span<const std::uint8_t> record, const MemoFile* memo) {
    // subspan does not check its range, so this must come first. The sum is made in 64 bits, as
    // offset and length could wrap in 32.
    if (std::uint64_t{field.Offset} + field.Length > record.size())
        throw Error(kTableDamaged, "The field " + field.Name + " lies outside the record.");
    const auto bytes = record.subspan(field.Offset, field.Length);
    switch (KindOf(field.Type)) {
    case FieldKind::Character: return CharacterText(bytes);
    case FieldKind::Memo:
    case FieldKind::Blob: return MemoText(field, bytes, memo);
    case FieldKind::Value: return ValueText(field, bytes);
    default: return Bytes(bytes);
    }
}

// Only a memo or binary value with a length goes to the background reader. A field outside the
// record skips that branch, and FieldText then throws for it.
std::shared_ptr<IncomingText> IncomingFieldText(const FieldDescriptor& field, std::span<const std::uint8_t> record,
                                                const MemoFile* memo, std::size_t room, MemoFile::Fails fails) {
    const FieldKind kind = KindOf(field.Type);
    if ((kind == FieldKind::Memo || kind == FieldKind::Blob) &&
        std::uint64_t{field.Offset} + field.Length <= record.size()) {
        const MemoPointer at = MemoAt(field, record.subspan(field.Offset, field.Length), memo);
        if (at.length != 0) return memo->ReadIncoming(at.block, at.length, room, fails);
    }
    std::string text = FieldText(field, record, memo);
    // `room` is reserved after the value, matching what is asked of ReadIncoming above.
    text.reserve(text.size() + room);
    return std::make_shared<IncomingText>(std::move(text));
}

std::string FloatToStr(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    // Also drops the sign of a negative zero.
    if (value == 0) return "0";
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string sci(buf, result.ptr);  // "-d.ddde+XX", shortest round trip
    const std::size_t ePos = sci.find('e');
    const bool negative = sci[0] == '-';
    // From here the number is its digits and a power of ten: 123.45 is "12345" with exponent 2.
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < ePos; ++i)
        if (sci[i] != '.') digits += sci[i];
    const int exponent = std::stoi(sci.substr(ePos + 1));
    std::string out = negative ? "-" : "";
    // Exponents from -4 to 14 are written out in full, others with an E: 1e15 gives "1E15" and
    // 0.000015 gives "1.5E-5".
    if (exponent >= -4 && exponent < 15) {
        if (exponent < 0) {
            // 0.00012 has the digits "12" and exponent -4, so three zeros go between the point and
            // the digits.
            out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        } else {
            const auto intDigits = static_cast<std::size_t>(exponent) + 1;
            // 1500 has the digits "15" and exponent 3, so it needs 4 places and gets two zeros.
            // 123.45 needs 3 of its 5 digits before the point.
            if (digits.size() <= intDigits) {
                out += digits + std::string(intDigits - digits.size(), '0');
            } else {
                out += digits.substr(0, intDigits) + "." + digits.substr(intDigits);
            }
        }
    } else {
        out += digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += "E" + std::to_string(exponent);
    }
    return out;
}

std::string MoneyToStr(std::int64_t tenThousandths) {
    const bool negative = tenThousandths < 0;
    // Negated as an unsigned number, because the smallest 64-bit value has no positive
    // counterpart.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(tenThousandths) : static_cast<std::uint64_t>(tenThousandths);
    std::string out = (negative ? "-" : "") + std::to_string(magnitude / 10000);
    if (const std::uint64_t frac = magnitude % 10000; frac != 0) {
        char buf[8];
        // The leading zeros carry the place value: 10500 leaves 500, written "0500" and trimmed to
        // "05", which gives "1.05".
        std::snprintf(buf, sizeof buf, "%04u", static_cast<unsigned>(frac));
        std::string decimals(buf);
        decimals.erase(decimals.find_last_not_of('0') + 1);
        out += "." + decimals;
    }
    return out;
}

std::string JulianDayToStr(std::int64_t julianDay) {
    int year = 0, month = 0, day = 0;
    // Julian day 2440588 becomes day 0, which is 1970-01-01.
    CivilFromDays(julianDay - kUnixEpochJulianDay, year, month, day);
    if (year < 1 || year > 9999)
        throw Error(kBadValue,
                    "The stored date (Julian day " + std::to_string(julianDay) + ") lies outside the years 1 to 9999.");
    return FormatDate(ApplicationFormatSettings(), year, month, day);
}

// Milliseconds are cut off, not rounded: 3661999 gives "01:01:01". The range check keeps the hours
// at 23 or less.
std::string TimeToStr(std::uint32_t milliseconds) {
    if (milliseconds >= kMillisecondsPerDay) throw Error(kBadValue, "The stored time of day is out of range.");
    const std::uint32_t seconds = milliseconds / 1000;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return buf;
}

}  // namespace tavelo::adt
