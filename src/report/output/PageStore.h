#pragma once
// The generated pages of one output job. Pages are appended as generation makes them, so a viewer
// can show page 1 before page 2 exists; "finished" marks the end of the generation.
#include "PageModel.h"

#include <QObject>

#include <cstddef>
#include <vector>

namespace tavelo::report {

class PageStore : public QObject {
    Q_OBJECT
public:
    PageStore() = default;
    // A finished store holding pages made elsewhere (a prepared-report file).
    explicit PageStore(std::vector<Page> pages);

    void Add(Page page);
    void Finish();

    int Count() const { return static_cast<int>(pages_.size()); }
    bool Empty() const { return pages_.empty(); }
    bool Finished() const { return finished_; }
    // index from 0
    const Page& At(int index) const { return pages_.at(static_cast<std::size_t>(index)); }
    const std::vector<Page>& Pages() const { return pages_; }

    // Heap and object bytes the pages take, for the memory budget of long reports.
    std::size_t MemoryBytes() const;

signals:
    void PageAdded(int index);
    void GenerationFinished();

private:
    std::vector<Page> pages_;
    bool finished_ = false;
};

// Bytes one page takes in memory: the page itself, its display list and the strings it owns.
std::size_t PageMemoryBytes(const Page& page);

}  // namespace tavelo::report
