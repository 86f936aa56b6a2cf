// The report's paper asked on a thread of its own gives what asking at once gives.
#include "PaperAhead.h"
#include "PrinterDevice.h"
#include "ReportPaper.h"

#include "QtApp.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tavelo::report {
namespace {

// No print server for this program, whatever runs on the machine: before Qt asks for printers.
const bool kNoPrintServer = [] {
    qputenv("CUPS_SERVER", "/nonexistent/tavelo-test/cups.sock");
    return true;
}();

class PaperAheadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kNoPrintServer);
        tavelo::testing::App();
    }
};

TEST_F(PaperAheadTest, TheAnswerIsTheOneAskedNow) {
    const PrinterSettings settings;
    PaperAhead ahead(settings);
    // Taken before asking here: nothing else may ask the printing system meanwhile.
    const QSizeF taken = ahead.Take(settings);
    EXPECT_EQ(taken, ReportPaperTenths(settings));
    // Taken once: later questions are asked anew.
    EXPECT_EQ(ahead.Take(settings), QSizeF(2100, 2970));
}

TEST_F(PaperAheadTest, OtherSettingsAreAskedAnew) {
    PrinterSettings other;
    other.PrinterName = "Another printer";
    PaperAhead ahead{PrinterSettings{}};
    const QSizeF taken = ahead.Take(other);
    EXPECT_EQ(taken, ReportPaperTenths(other));
}

TEST_F(PaperAheadTest, AnAnswerNeverTakenIsAwaited) {
    { PaperAhead ahead{PrinterSettings{}}; }
    EXPECT_EQ(ReportPaperTenths(PrinterSettings{}), QSizeF(2100, 2970));
}

}  // namespace
}  // namespace tavelo::report
