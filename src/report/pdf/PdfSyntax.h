#pragma once
// The bits of PDF syntax the writer needs. Numbers never depend on the C or C++ locale.
#include <string>
#include <string_view>

namespace tavelo::report::pdf {

// A real number with at most `decimals` decimals, trailing zeros dropped: 12.5, 0.75, 3, -1.25.
std::string Number(double value, int decimals = 3);
void AppendNumber(std::string& out, double value, int decimals = 3);
void AppendInt(std::string& out, long long value);

// A literal string: the bytes as they are, with "(", ")" and "\" escaped and control bytes as
// octal, so the text survives any line-end conversion.
std::string Literal(std::string_view bytes);
void AppendLiteralBody(std::string& out, std::string_view bytes);

// A civil date and time as the document information holds it, with the zone's offset from UTC.
struct DateTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int utcOffsetMinutes = 0;  // east of Greenwich positive: -180 in Brazil
    bool operator==(const DateTime&) const = default;
};
// The local time and its offset, by the process's time zone (TZ where it is set).
DateTime LocalNow();
// "D:YYYYMMDDHHmmSS" and the offset: "-03'00'", "+05'30'", or "Z00'00'" for UTC itself, so that
// readers show the moment in their own zone.
std::string DateString(const DateTime& date);

}  // namespace tavelo::report::pdf
