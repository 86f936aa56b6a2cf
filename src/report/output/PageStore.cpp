/*
 * Keeps the pages of a job, signals their arrival and the end of generation, and estimates the
 * memory they hold by adding object sizes, reserved vector slots and the heap buffers of long
 * strings.
 */
#include "PageStore.h"

#include <string>
#include <utility>

namespace tavelo::report {
namespace {

// Short strings live inside the object; only longer ones own a heap buffer.
std::size_t HeapBytes(const std::string& s) { return s.capacity() > std::string().capacity() ? s.capacity() + 1 : 0; }

std::size_t HeapBytes(const ReportFont& font) { return HeapBytes(font.family); }

struct OpHeapBytes {
    std::size_t operator()(const FillRect&) const { return 0; }
    std::size_t operator()(const FrameBar&) const { return 0; }
    std::size_t operator()(const HLine&) const { return 0; }
    std::size_t operator()(const TextRun& op) const { return HeapBytes(op.font) + HeapBytes(op.text); }
    std::size_t operator()(const TextBlock& op) const {
        std::size_t bytes = HeapBytes(op.font) + op.lines.capacity() * sizeof(TextBlockLine);
        for (const TextBlockLine& line : op.lines) bytes += HeapBytes(line.text);
        return bytes;
    }
};

}  // namespace

std::size_t PageMemoryBytes(const Page& page) {
    // Capacity, not size, because reserved slots take memory too; the strings and lines that
    // operations own are added by the visitor.
    std::size_t bytes = sizeof(Page) + page.ops.capacity() * sizeof(PageOp);
    for (const PageOp& op : page.ops) bytes += std::visit(OpHeapBytes{}, op);
    return bytes;
}

PageStore::PageStore(std::vector<Page> pages) : pages_(std::move(pages)), finished_(true) {}

void PageStore::Add(Page page) {
    pages_.push_back(std::move(page));
    // Emitted after the append, so a directly connected slot can already read the page at this
    // index.
    emit PageAdded(Count() - 1);
}

void PageStore::Finish() {
    // A repeated call, or one on a store built from ready pages, emits nothing.
    if (finished_) return;
    finished_ = true;
    emit GenerationFinished();
}

std::size_t PageStore::MemoryBytes() const {
    // Each page counts its own object; unused slots of the vector count too.
    std::size_t bytes = sizeof(*this) + (pages_.capacity() - pages_.size()) * sizeof(Page);
    for (const Page& page : pages_) bytes += PageMemoryBytes(page);
    return bytes;
}

}  // namespace tavelo::report
