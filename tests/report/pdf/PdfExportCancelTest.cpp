// The PDF export cancelled from its progress window.
#include "ExportReport.h"
#include "TQRPDFDocumentFilter.h"

#include "CancelClicker.h"
#include "PdfTestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

using namespace tavelo::report;
using namespace tavelo::report::testing;

namespace {

// A cancelled PDF export leaves the folder as it was: no new file, an old one unchanged.
TEST(PdfExport, CancelledLeavesTheTargetAsItWas) {
    for (const bool existing : {false, true}) {
        ScratchDir dir;
        const std::string path = dir / "quote.pdf";
        if (existing) WriteFile(path, "the old copy");
        FakeReport report;
        report.pages = std::vector<Page>(300, QuotePage(false));
        TQRPDFDocumentFilter filter(path);
        const CancelClicker clicker;
        EXPECT_FALSE(ExportReport(report, filter));
        EXPECT_TRUE(clicker.clicked);
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, existing ? std::vector<std::string>{"quote.pdf"} : std::vector<std::string>{});
        if (existing) {
            EXPECT_EQ(ReadFile(path), "the old copy");
        }
    }
}

}  // namespace
