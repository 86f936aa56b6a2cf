#pragma once
// The PDF export filter: writes the pages of one generation as a PDF 1.3 document. Labels stay
// text in the non-embedded fonts Arial, Times New Roman and Courier New; each services-text
// block becomes one 1-bit picture. The output is deterministic: the same pages, title and date
// give the same bytes.
#include "DocumentFilter.h"
#include "PdfSyntax.h"

#include <memory>
#include <string>

class TQRPDFDocumentFilter final : public tavelo::report::TQRDocumentFilter {
public:
    // The output file's path, used as given; an empty path writes into memory only.
    explicit TQRPDFDocumentFilter(std::string path);
    ~TQRPDFDocumentFilter() override;
    TQRPDFDocumentFilter(const TQRPDFDocumentFilter&) = delete;
    TQRPDFDocumentFilter& operator=(const TQRPDFDocumentFilter&) = delete;

    void SetDocumentTitle(const std::string& title) override;
    // Opens the output: a temporary file beside the target, which replaces the target only when
    // Finish has written everything. Raises EFCreateError when the file cannot be made.
    void Start(double paperWidthTenths, double paperHeightTenths,
               const tavelo::report::ReportFont& reportFont) override;
    // Page objects are written as pages come, so memory stays flat over long reports.
    void AddPage(const tavelo::report::Page& page) override;
    void Finish() override;
    void Abort() noexcept override;

    // The creation date in the document information; the local time at Start unless set.
    void SetCreationDate(const tavelo::report::pdf::DateTime& date);
    // Threads that draw the services-text pictures beside the caller (0: as the machine suits).
    void SetWorkerThreads(int threads);

    const std::string& Path() const;
    int PageCount() const;
    // The document of a filter made on an empty path, once finished.
    const std::string& MemoryOutput() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};
