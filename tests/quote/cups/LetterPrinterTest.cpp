// A default printer that does not list A4 (the test queue "PDF-Letter", US Letter by default):
// the preview, the printout, the prepared-report file and the PDF all hold the same pages, on
// Letter. Needs tests/support/cups-test-queue started with TAVELO_CUPS_OUT and TAVELO_CUPS_LETTER
// set; skips otherwise.
#include "AnsiText.h"
#include "ExportReport.h"
#include "HostTools.h"
#include "PreviewJob.h"
#include "PrintReport.h"
#include "PrinterDevice.h"
#include "QrpFile.h"
#include "ReportPaper.h"
#include "ReportTemplateFixture.h"
#include "TQRPDFDocumentFilter.h"

#include <QDir>
#include <QFile>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <set>

namespace tavelo::report {
namespace {

// CUPS takes the user's default printer from PRINTER; it must be set before the first question.
const QString kLetterQueue = [] {
    const QByteArray queue = qgetenv("TAVELO_CUPS_LETTER");
    if (!queue.isEmpty()) qputenv("PRINTER", queue);
    return QString::fromLocal8Bit(queue);
}();

QString RunTool(const QString& program, const QStringList& args) {
    return tavelo::testing::RunHostToolText(program, args);
}

// "612 x 792" for each page of a PDF.
std::vector<std::string> PageSizes(const QString& pdf) {
    std::vector<std::string> sizes;
    const QString info = RunTool("pdfinfo", {"-f", "1", "-l", "9999", pdf});
    auto it = QRegularExpression(R"(Page\s+\d+ size:\s+([\d.]+ x [\d.]+) pts)").globalMatch(info);
    while (it.hasNext()) sizes.push_back(it.next().captured(1).toStdString());
    return sizes;
}

class LetterPrinter : public testing::ReportTemplateTest {
protected:
    void SetUp() override {
        out_ = qEnvironmentVariable("TAVELO_CUPS_OUT");
        if (out_.isEmpty() || kLetterQueue.isEmpty())
            GTEST_SKIP() << "no test print queues: run tests/support/cups-test-queue start DIR and eval its output";
        if (QPrinterInfo::defaultPrinter().printerName() != kLetterQueue)
            GTEST_SKIP() << "the queue " << kLetterQueue.toStdString() << " is not running";
        mark_ = tavelo::testing::PrintoutMark();
        Report().SetReportTitle(texts::ReportTitle() + " " + mark_.toStdString());
        // The sample quote's text: two pages on A4, three on Letter.
        QFile sample(QStringLiteral(TAVELO_SOURCE_DIR "/examples/handoff/servicos.txt"));
        ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
        std::string text = Utf8ToAnsi(sample.readAll().toStdString());
        for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2)
            if (at == 0 || text[at - 1] != '\r') text.insert(at, 1, '\r');
        Services().Lines.AddLine(text);
    }

    std::vector<Page> PreviewPages() {
        PreviewJob job(Report());
        job.Start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !job.Generating(); }, 30000));
        return job.Pages()->Pages();
    }

    // The printout of this test: a new PDF with its mark in the queue's folder, once complete.
    QString Printout() {
        QString found;
        const bool came = QTest::qWaitFor(
            [&] {
                for (const QString& name : QDir(out_).entryList({"*.pdf"}, QDir::Files)) {
                    const QString file = QDir(out_).filePath(name);
                    if (!name.contains(mark_) || seen_.count(name)) continue;
                    if (!RunTool("pdfinfo", {file}).contains("Pages:")) return false;  // still being written
                    seen_.insert(name);
                    found = file;
                    return true;
                }
                return false;
            },
            30000);
        return came ? found : QString();
    }

    QString out_, mark_;
    std::set<QString> seen_;
};

TEST_F(LetterPrinter, EveryOutputHoldsThePreviewsPagesOnLetter) {
    const QSizeF letter = ReportPaperTenths(Report().Printer());
    EXPECT_NEAR(letter.width(), 2159, 0.01);
    EXPECT_NEAR(letter.height(), 2794, 0.01);

    const std::vector<Page> preview = PreviewPages();
    const int pages = static_cast<int>(preview.size());
    for (const Page& page : preview) {
        EXPECT_EQ(page.widthTenths, letter.width());
        EXPECT_EQ(page.heightTenths, letter.height());
    }
    std::size_t onA4 = 0;
    for (auto a4 = Report().Generate(screen_); !a4->Finished(); a4->NextPage()) ++onA4;
    EXPECT_NE(onA4, preview.size()) << "the text should need another number of pages on A4";
    const std::vector<std::string> expected(preview.size(), "612 x 792");

    const PrintOutcome printed = PrintReport(Report(), testing::App());
    EXPECT_EQ(printed.printed, pages);
    const QString printout = Printout();
    ASSERT_FALSE(printout.isEmpty()) << "no printout reached " << out_.toStdString();
    EXPECT_EQ(PageSizes(printout), expected);
    EXPECT_TRUE(RunTool("pdfinfo", {printout}).contains("(letter)"));

    QTemporaryDir dir;
    TQRPDFDocumentFilter filter(dir.filePath("quote.pdf").toStdString());
    EXPECT_TRUE(ExportReport(Report(), filter));
    EXPECT_EQ(PageSizes(dir.filePath("quote.pdf")), expected);

    SaveQrpFile(dir.filePath("saved.qrp"), preview);
    EXPECT_EQ(LoadQrpFile(dir.filePath("saved.qrp")), preview);
}

}  // namespace
}  // namespace tavelo::report
