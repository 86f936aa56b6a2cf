/*
 * Checks a PDF held in memory by making qpdf rewrite it and parse each page's content, then
 * returns the first reason to reject it, or an empty string. Exceptions from qpdf become such a
 * reason too.
 */
#include "QpdfCheck.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace tavelo::fuzz {
namespace {

class ContentCheck final : public QPDFObjectHandle::ParserCallbacks {
public:
    void handleObject(QPDFObjectHandle) override {}
    void handleEOF() override {}
};

}  // namespace

std::string QpdfCheck(const std::string& document, int pages) {
    try {
        QPDF pdf;
        // Keeps warnings off the error stream only; they are still collected for anyWarnings,
        // which is asked last, after the steps that can raise them.
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("document.pdf", document.data(), document.size());
        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        // Uncompressing makes the writer decode the streams; its output is dropped.
        writer.setStreamDataMode(qpdf_s_uncompress);
        writer.write();
        const auto all = QPDFPageDocumentHelper(pdf).getAllPages();
        if (static_cast<int>(all.size()) != pages) return "qpdf sees " + std::to_string(all.size()) + " pages";
        ContentCheck check;
        for (QPDFPageObjectHelper page : all) page.parseContents(&check);
        if (pdf.anyWarnings()) return "qpdf warns about the document";
    } catch (const std::exception& e) {
        return std::string("qpdf refuses the document: ") + e.what();
    }
    return "";
}

}  // namespace tavelo::fuzz
