#pragma once
// The application's short date format: day, month and four-digit year once the table engine's
// settings component has applied "dd/MM/ccyy". Only date values shown as text use it.
#include <string>

namespace tavelo {

struct FormatSettings {
    std::string ShortDateFormat = "dd/MM/yyyy";
    char DateSeparator = '/';
};

FormatSettings& ApplicationFormatSettings();

// Formats a civil date by a pattern of d, dd, M, MM, yy, yyyy and literal characters, where "/"
// stands for the date separator.
std::string FormatDate(const FormatSettings& settings, int year, int month, int day);

}  // namespace tavelo
