/*
 * Turns numbers, strings, dictionaries and dates into PDF source text by appending to strings. The
 * dictionary setters all pass through Key, which writes the key and hands back the entry buffer
 * for the value to follow. Text only wraps that buffer in brackets, so a dictionary can be nested
 * in another or read at any stage of its building. LocalNow and DateString share the DateTime
 * form.
 */
#include "PdfSyntax.h"

#include <charconv>
#include <cmath>
#include <ctime>

namespace tavelo::report::pdf {

void AppendInt(std::string& out, long long value) {
    // The longest value, the smallest 64-bit one, takes 20 characters, so the conversion fits and
    // its error code needs no check.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

void AppendNumber(std::string& out, double value, int decimals) {
    // PDF has no way to write infinity or NaN.
    if (!std::isfinite(value)) value = 0;
    char buf[64];
    // to_chars is locale-independent, unlike printf and streams.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    char* end = r.ptr;
    // Fixed notation spells out every digit: 1e100 needs 101 of them, overruns the buffer and is
    // written as 0.
    if (r.ec != std::errc{}) {
        out += '0';
        return;
    }
    // The point stops the loop, so this runs only where there is one; without the test, 100 at no
    // decimals would shrink to 1.
    if (decimals > 0) {
        while (end[-1] == '0') --end;
        if (end[-1] == '.') --end;
    }
    std::string_view s(buf, static_cast<std::size_t>(end - buf));
    // A tiny negative value gets here: -0.0001 at three decimals is "-0.000", stripped to "-0".
    if (s == "-0") s = "0";
    out += s;
}

std::string Number(double value, int decimals) {
    std::string s;
    AppendNumber(s, value, decimals);
    return s;
}

void AppendLiteralBody(std::string& out, std::string_view bytes) {
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20 || b == 0x7F) {
            // Always three octal digits, so a digit that follows in the text is not read as part
            // of the escape: a line feed is \012.
            out += '\\';
            out += static_cast<char>('0' + (b >> 6));
            out += static_cast<char>('0' + ((b >> 3) & 7));
            out += static_cast<char>('0' + (b & 7));
        } else {
            out += c;
        }
    }
}

std::string Literal(std::string_view bytes) {
    std::string s = "(";
    AppendLiteralBody(s, bytes);
    s += ')';
    return s;
}

std::string& Dictionary::Key(std::string_view key) {
    entries_ += " /";
    entries_ += key;
    entries_ += ' ';
    return entries_;
}

Dictionary& Dictionary::Name(std::string_view key, std::string_view name) {
    Key(key) += '/';
    entries_ += name;
    return *this;
}

Dictionary& Dictionary::Int(std::string_view key, long long value) {
    AppendInt(Key(key), value);
    return *this;
}

Dictionary& Dictionary::Real(std::string_view key, double value, int decimals) {
    AppendNumber(Key(key), value, decimals);
    return *this;
}

Dictionary& Dictionary::Bool(std::string_view key, bool value) { return Value(key, value ? "true" : "false"); }

Dictionary& Dictionary::Ref(std::string_view key, int object) {
    AppendInt(Key(key), object);
    entries_ += " 0 R";
    return *this;
}

Dictionary& Dictionary::Value(std::string_view key, const Dictionary& value) { return Value(key, value.Text()); }

Dictionary& Dictionary::Value(std::string_view key, std::string_view pdf) {
    Key(key) += pdf;
    return *this;
}

std::string Dictionary::Text() const { return "<<" + entries_ + " >>"; }

DateTime LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{}, utc{};
#ifdef _WIN32
    _tzset();
    localtime_s(&tm, &now);
    gmtime_s(&utc, &now);
#else
    tzset();
    localtime_r(&now, &tm);
    gmtime_r(&now, &utc);
#endif
    // The two readings of one moment lie at most a day apart.
    const int days = tm.tm_year != utc.tm_year ? (tm.tm_year > utc.tm_year ? 1 : -1) : tm.tm_yday - utc.tm_yday;
    // At 01:30 UTC in Brazil it is 22:30 the day before: days is -1, and (-24 + 22 - 1) * 60 gives
    // -180.
    const int offset = (days * 24 + tm.tm_hour - utc.tm_hour) * 60 + tm.tm_min - utc.tm_min;
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, offset};
}

namespace {
void AppendPadded(std::string& out, int value, int width) {
    std::string digits;
    AppendInt(digits, value < 0 ? 0 : value);
    if (static_cast<int>(digits.size()) < width) out.append(static_cast<std::size_t>(width) - digits.size(), '0');
    out += digits;
}
}  // namespace

std::string DateString(const DateTime& d) {
    std::string s = "D:";
    AppendPadded(s, d.year, 4);
    AppendPadded(s, d.month, 2);
    AppendPadded(s, d.day, 2);
    AppendPadded(s, d.hour, 2);
    AppendPadded(s, d.minute, 2);
    AppendPadded(s, d.second, 2);
    // The sign is written apart, so hours and minutes are split from the magnitude: -210 gives 3
    // and 30, written -03'30'.
    const int offset = d.utcOffsetMinutes < 0 ? -d.utcOffsetMinutes : d.utcOffsetMinutes;
    s += d.utcOffsetMinutes < 0 ? '-' : d.utcOffsetMinutes > 0 ? '+' : 'Z';
    AppendPadded(s, offset / 60, 2);
    s += '\'';
    AppendPadded(s, offset % 60, 2);
    s += '\'';
    return s;
}

}  // namespace tavelo::report::pdf
