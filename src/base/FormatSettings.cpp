/*
 * Writes a date by walking the pattern in runs of one repeated character, each run giving one
 * piece of the output. The shared settings are made at the first call and handed out by reference,
 * so a change reaches later callers.
 */
#include "FormatSettings.h"

#include <cstdio>

namespace tavelo {

FormatSettings& ApplicationFormatSettings() {
    static FormatSettings settings;
    return settings;
}

std::string FormatDate(const FormatSettings& settings, int year, int month, int day) {
    const std::string& f = settings.ShortDateFormat;
    std::string out;
    char buf[16];
    for (std::size_t i = 0; i < f.size();) {
        const char c = f[i];
        // The run's length picks the form: for 5 March 2024, "dd/MM/yyyy" gives 05/03/2024 and
        // "d/M/yy" gives 5/3/24. Three or more y give four digits.
        std::size_t n = 1;
        while (i + n < f.size() && f[i + n] == c) ++n;
        if (c == 'd' || c == 'D') {
            std::snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", day);
            out += buf;
        } else if (c == 'm' || c == 'M') {
            std::snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", month);
            out += buf;
        } else if (c == 'y' || c == 'Y') {
            if (n <= 2)
                std::snprintf(buf, sizeof buf, "%02d", year % 100);
            else
                std::snprintf(buf, sizeof buf, "%04d", year);
            out += buf;
        } else if (c == '/') {
            out.append(n, settings.DateSeparator);
        } else {
            out.append(n, c);
        }
        i += n;
    }
    return out;
}

}  // namespace tavelo
