#pragma once
// The text that a stored value gives, as the table component's field classes show it: character
// kinds without trailing blanks, memo and binary kinds whole, the other kinds in their usual text
// form, NULL as the empty text. Throws Error for a value that the file cannot hold.
#include "AdtFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tavelo::adt {

// `record` is the whole record, prefix included; `memo` may be null when the table has no memo
// file (a memo value then fails).
std::string FieldText(const FieldDescriptor& field, std::span<const std::uint8_t> record, const MemoFile* memo);
// The same text, a memo or blob value brought in on a thread of its own (MemoFile::ReadIncoming),
// with room for `room` more bytes after it.
std::shared_ptr<IncomingText> IncomingFieldText(const FieldDescriptor& field, std::span<const std::uint8_t> record,
                                                const MemoFile* memo, std::size_t room, MemoFile::Fails fails);

// Shortest text that reads back as the same double, laid out as the framework's FloatToStr does:
// plain digits from 1E-4 up to 15 integer digits, else mantissa, "E" and the exponent.
std::string FloatToStr(double value);

// A fixed-point amount held as value x 10 000, with up to four decimals and no trailing zeros.
std::string MoneyToStr(std::int64_t tenThousandths);

// The date of a Julian day number (2440588 is 1970-01-01) in the application's short date
// format. Throws Error(kBadValue) outside the years 1 to 9999.
std::string JulianDayToStr(std::int64_t julianDay);

// Milliseconds since midnight as "hh:mm:ss"; throws Error(kBadValue) from 24:00:00 on.
std::string TimeToStr(std::uint32_t milliseconds);

}  // namespace tavelo::adt
