// The application's date format, whatever the system locale.
#include "FormatSettings.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatDate, DayMonthFourDigitYear) {
    tavelo::FormatSettings s;
    EXPECT_EQ(tavelo::FormatDate(s, 2026, 3, 7), "07/03/2026");
    s.ShortDateFormat = "d/M/yy";
    s.DateSeparator = '-';
    EXPECT_EQ(tavelo::FormatDate(s, 1999, 12, 31), "31-12-99");
}

}  // namespace
