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

// A dictionary built entry by entry: Dictionary().Name("Type", "Page").Ref("Parent", 2) is
// "<< /Type /Page /Parent 2 0 R >>". Keys and names are written as given: plain letters and
// digits, which need no escapes.
class Dictionary {
public:
    Dictionary& Name(std::string_view key, std::string_view name);
    Dictionary& Int(std::string_view key, long long value);
    Dictionary& Real(std::string_view key, double value, int decimals = 3);
    Dictionary& Bool(std::string_view key, bool value);
    Dictionary& Ref(std::string_view key, int object);  // n 0 R
    Dictionary& Value(std::string_view key, const Dictionary& value);
    // Any other value as PDF writes it: an array, a string, a number of its own form.
    Dictionary& Value(std::string_view key, std::string_view pdf);

    // " /Key value /Key value": the entries alone, as a stream's dictionary takes them.
    const std::string& Entries() const { return entries_; }
    // "<< /Key value /Key value >>"
    std::string Text() const;

private:
    std::string& Key(std::string_view key);
    std::string entries_;
};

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
