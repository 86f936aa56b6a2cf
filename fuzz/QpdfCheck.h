#pragma once
// qpdf's reading of a PDF, as `qpdf --check` reads it: every object and content stream parsed,
// every stream qpdf can decode decoded. Kept apart because qpdf's headers need C++17.
#include <string>

namespace tavelo::fuzz {

// Empty when qpdf reads the document without a warning and finds `pages` pages; else why not.
std::string QpdfCheck(const std::string& document, int pages);

}  // namespace tavelo::fuzz
