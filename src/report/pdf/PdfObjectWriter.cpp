/*
 * Streams a PDF file to a sink, noting where each object starts so that the closing table can
 * point to it. Callers write the header first, reserve numbers with NewObject, write the objects
 * in whatever order suits, and finish with the trailer. Going through Emit is what keeps the
 * running offset equal to the bytes written.
 */
#include "PdfObjectWriter.h"

#include "PdfSyntax.h"

#include <stdexcept>

namespace tavelo::report::pdf {

void ObjectWriter::Emit(std::string_view bytes) {
    sink_.Write(bytes);
    offset_ += bytes.size();
}

void ObjectWriter::WriteHeader() { Emit("%PDF-1.3\n%\xE2\xE3\xCF\xD3\n"); }

int ObjectWriter::NewObject() {
    offsets_.push_back(kUnwritten);
    return static_cast<int>(offsets_.size());
}

void ObjectWriter::BeginObject(int number) {
    // Numbers start at 1, and the slot still holding kUnwritten is what proves the object was not
    // begun before.
    if (number < 1 || number > static_cast<int>(offsets_.size()) ||
        offsets_[static_cast<std::size_t>(number) - 1] != kUnwritten)
        throw std::logic_error("PDF object number not reserved or written twice");
    // Taken before the "obj" line goes out, as the table must point at the object's number.
    offsets_[static_cast<std::size_t>(number) - 1] = offset_;
    std::string head;
    AppendInt(head, number);
    head += " 0 obj\n";
    Emit(head);
}

void ObjectWriter::WriteObject(int number, std::string_view body) {
    BeginObject(number);
    Emit(body);
    Emit("\nendobj\n");
}

void ObjectWriter::WriteStream(int number, Dictionary dict, std::string_view data) {
    BeginObject(number);
    // The length counts the data alone, without the line break before "endstream".
    Emit(dict.Int("Length", static_cast<long long>(data.size())).Text() + "\nstream\n");
    Emit(data);
    Emit("\nendstream\nendobj\n");
}

void ObjectWriter::WriteTrailer(int root, int info) {
    for (const std::uint64_t o : offsets_)
        if (o == kUnwritten) throw std::logic_error("PDF object reserved but never written");
    const std::uint64_t xref = offset_;
    std::string s = "xref\n0 ";
    // One more than the objects, for the free entry 0 written next.
    AppendInt(s, static_cast<long long>(offsets_.size()) + 1);
    s += "\n0000000000 65535 f \n";
    s.reserve(s.size() + offsets_.size() * 20 + 128);
    for (const std::uint64_t o : offsets_) {
        std::string digits;
        AppendInt(digits, static_cast<long long>(o));
        // Entries are exactly 20 bytes, so offsets are padded to ten digits: 1234 becomes
        // 0000001234.
        s.append(10 - std::min<std::size_t>(10, digits.size()), '0');
        s += digits;
        s += " 00000 n \n";
    }
    s += "trailer\n";
    s += Dictionary()
             .Int("Size", static_cast<long long>(offsets_.size()) + 1)
             .Ref("Root", root)
             .Ref("Info", info)
             .Text();
    s += "\nstartxref\n";
    AppendInt(s, static_cast<long long>(xref));
    s += "\n%%EOF\n";
    Emit(s);
}

}  // namespace tavelo::report::pdf
