/*
 * Checks that a PageStore signals each added page and its end, that a store built from ready pages
 * counts as finished from the start, and that its memory count grows by what each stored page
 * takes.
 */
#include "PageStore.h"

#include "FakeReport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tavelo::report {
namespace {

using testing::MakeFakePage;

TEST(PageStore, TellsOfEachPageAndOfTheEnd) {
    PageStore store;
    QSignalSpy added(&store, &PageStore::PageAdded);
    QSignalSpy finished(&store, &PageStore::GenerationFinished);
    store.Add(MakeFakePage(1));
    store.Add(MakeFakePage(2));
    EXPECT_FALSE(store.Finished());
    store.Finish();
    // The second call must not signal again: the finished spy below still counts 1.
    store.Finish();
    ASSERT_EQ(added.count(), 2);
    // The signal carries the page's index from 0, so the first page added gives 0 and the second
    // 1.
    EXPECT_EQ(added.at(0).at(0).toInt(), 0);
    EXPECT_EQ(added.at(1).at(0).toInt(), 1);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(store.Finished());
    EXPECT_EQ(store.Count(), 2);
    EXPECT_EQ(store.At(1), MakeFakePage(2));
}

TEST(PageStore, OfLoadedPagesIsFinished) {
    const PageStore store({MakeFakePage(1)});
    EXPECT_TRUE(store.Finished());
    EXPECT_EQ(store.Pages(), std::vector<Page>{MakeFakePage(1)});
}

TEST(PageStore, CountsTheBytesItsPagesTake) {
    Page page = MakeFakePage(1);
    const std::size_t small = PageMemoryBytes(page);
    EXPECT_GE(small, sizeof(Page) + page.ops.size() * sizeof(PageOp));
    // std::get throws unless the fake page's fifth operation is a TextRun.
    std::get<TextRun>(page.ops[4]).text = std::string(1000, 'x');
    EXPECT_GE(PageMemoryBytes(page), small + 1000);

    PageStore store;
    const std::size_t empty = store.MemoryBytes();
    store.Add(page);
    // Measured on the stored page, not on the local one, since a copied string may reserve a
    // different capacity.
    EXPECT_EQ(store.MemoryBytes(), empty + PageMemoryBytes(store.At(0)));
}

}  // namespace
}  // namespace tavelo::report
