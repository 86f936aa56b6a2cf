#pragma once
// The object stage of the PDF pipeline: numbered objects written in any order, their offsets
// counted as the bytes pass, and the cross-reference table and trailer at the end.
#include "ByteSink.h"
#include "PdfSyntax.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavelo::report::pdf {

class ObjectWriter {
public:
    explicit ObjectWriter(ByteSink& sink) : sink_(sink) {}

    // "%PDF-1.3" and a comment of high bytes that marks the file as binary.
    void WriteHeader();
    // Reserves the next object number; the object may be written later.
    int NewObject();
    void WriteObject(int number, std::string_view body);
    // A stream whose data is already encoded; `dict` holds the entries besides /Length.
    void WriteStream(int number, Dictionary dict, std::string_view data);
    // Every reserved object must have been written.
    void WriteTrailer(int root, int info);

    std::uint64_t Offset() const { return offset_; }

private:
    void Emit(std::string_view bytes);
    void BeginObject(int number);

    ByteSink& sink_;
    std::uint64_t offset_ = 0;
    static constexpr std::uint64_t kUnwritten = ~std::uint64_t{0};
    std::vector<std::uint64_t> offsets_;  // by object number - 1
};

}  // namespace tavelo::report::pdf
