// The services text through layout, page generation and the PDF writer: any Windows-1252 bytes
// (control characters, words longer than a line, lone CR or LF) on the quote's own template
// must give pages and a PDF that qpdf reads without a warning, page for page.
#include "Exceptions.h"
#include "FormResource.h"
#include "FuzzQt.h"
#include "OutputDevice.h"
#include "QpdfCheck.h"
#include "ReportSource.h"
#include "TQRPDFDocumentFilter.h"
#include "TQRRichText.h"
#include "TQuickRep.h"
#include "TemplateLoader.h"

#include <QJsonArray>
#include <QWidget>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Long enough for several pages and words far wider than the area, short enough to stay fast.
constexpr std::size_t kLongestText = 24 * 1024;

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "fuzz_services: %s\n", why.c_str());
    std::abort();
}

TQuickRep& Report() {
    static QWidget owner;
    static TQuickRep* report = [] {
        const QJsonArray components =
            tavelo::ReadFormResource(QStringLiteral(TAVELO_SOURCE_DIR "/src/quote/Orcamento.form"), "TOrcamentoForm1")
                .value("components")
                .toArray();
        return tavelo::report::LoadReportTemplate(
                   components, owner,
                   [](const QJsonObject& c) { return c.value("class").toString().startsWith("TAds"); })
            .at(0);
    }();
    return *report;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tavelo::fuzz::StartQt();
    Report();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tavelo::fuzz::StartQt();
    if (size > kLongestText) return 0;
    TQuickRep& report = Report();
    TQRRichText& services = report.Component<TQRRichText>("QRRichText1");
    services.Lines.Clear();
    if (!services.Lines.AddLine(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;

    const tavelo::report::ScreenDevice screen;
    TQRPDFDocumentFilter filter("");
    filter.SetCreationDate({2024, 5, 17, 14, 30, 5});
    filter.SetWorkerThreads(1);
    const auto pages = report.Generate(screen);
    filter.SetDocumentTitle(report.ReportTitle());
    filter.Start(screen.PaperWidthTenths(), screen.PaperHeightTenths(), tavelo::report::ReportFont{});
    while (!pages->Finished()) filter.AddPage(pages->NextPage());
    filter.Finish();
    if (const std::string why = tavelo::fuzz::QpdfCheck(filter.MemoryOutput(), filter.PageCount()); !why.empty())
        Fail(why);
    return 0;
}
