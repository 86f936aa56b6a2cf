#pragma once
// An export filter: receives the pages of one generation and writes its output.
#include "PageModel.h"

#include <string>

namespace tavelo::report {

class TQRDocumentFilter {
public:
    virtual ~TQRDocumentFilter() = default;
    // Before Start: the report's title (Windows-1252), for filters that record it.
    virtual void SetDocumentTitle(const std::string& /*title*/) {}
    // At the start of generation, with the paper's size and the report's font. Opens the output
    // (may raise, e.g. EFCreateError).
    virtual void Start(double paperWidthTenths, double paperHeightTenths, const ReportFont& reportFont) = 0;
    virtual void AddPage(const Page& page) = 0;
    // Writes the whole document and closes the output (may raise).
    virtual void Finish() = 0;
    // Generation failed after Start: drop the output, leaving nothing that looks complete.
    virtual void Abort() noexcept = 0;
};

}  // namespace tavelo::report
