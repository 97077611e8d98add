// Every block an array holds is given back with it, wherever in the array
// the memory sits and however it got there: freeing looks only as far into
// an array as an element may hold memory, and this keeps that bound honest.
// The program counts the blocks alive through its own operator new/delete.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>

#include "platform/toolkit/entries.h"
#include "platform/toolkit/xloper.h"

namespace {
std::atomic<long> g_liveBlocks{0};

void* Allocate(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    g_liveBlocks.fetch_add(1, std::memory_order_relaxed);
    return p;
}

void Deallocate(void* p) noexcept {
    if (p == nullptr) return;
    g_liveBlocks.fetch_sub(1, std::memory_order_relaxed);
    std::free(p);
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Deallocate(p); }
void operator delete[](void* p) noexcept { Deallocate(p); }
void operator delete(void* p, std::size_t) noexcept { Deallocate(p); }
void operator delete[](void* p, std::size_t) noexcept { Deallocate(p); }

namespace {
const double kValues[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// Builds a value, hands it back as Excel does, and answers the blocks left.
long BlocksLeftAfterHandBack(const std::function<void(CXlOper&)>& build, bool olderInterface) {
    {
        // The thread's return buffers are made with its first result and live
        // as long as the thread: made before counting.
        CXlOper first;
        first.SetNum(0);
        xlAutoFree(first.Ret4());
        xlAutoFree12(first.Ret12());
    }
    const long before = g_liveBlocks.load();
    {
        CXlOper value;
        build(value);
        if (olderInterface) {
            xlAutoFree(value.Ret4());
        } else {
            xlAutoFree12(value.Ret12());
        }
    }
    return g_liveBlocks.load() - before;
}

TEST(ArrayRelease, EveryBlockGoesBackWithTheArray) {
    struct Case {
        const char* name;
        std::function<void(CXlOper&)> build;
    };
    const Case cases[] = {
        {"text through a view in the last element of numbers",
         [](CXlOper& a) {
             a.AllocArray(4, 3, CXlOper(u""), {0, 4, kValues, 3});
             a.Cell(3, 2).SetString(u"last");
         }},
        {"owning fill around a block of numbers",
         [](CXlOper& a) { a.AllocArray(5, 2, CXlOper(u"fill"), {1, 2, kValues, 2}); }},
        {"copy of an array whose last element is a text",
         [](CXlOper& a) {
             CXlOper source;
             source.AllocArray(3, 3, CXlOper(0.0));
             source.Cell(2, 2).SetString(u"end");
             a = source;
         }},
        {"array inside the last element, its own text last",
         [](CXlOper& a) {
             CXlOper inner;
             inner.AllocArray(2, 2, CXlOper(u""));
             inner.Cell(1, 1).SetString(u"deep");
             a.AllocArray(2, 2, CXlOper(1.0));
             a.Cell(1, 1) = inner;
         }},
        {"text written through a view of a view",
         [](CXlOper& a) {
             a.AllocArray(3, 1, CXlOper(u""));
             CXlOper view = a.Cell(2, 0);
             view.Cell(0, 0).SetString(u"twice removed");
         }},
        {"numbers over texts",
         [](CXlOper& a) {
             a.AllocArray(2, 2, CXlOper(u"text"));
             for (int r = 0; r < 2; ++r)
                 for (int c = 0; c < 2; ++c) a.SetCellNum(r, c, r + c);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BlocksLeftAfterHandBack(c.build, false), 0);
        EXPECT_EQ(BlocksLeftAfterHandBack(c.build, true), 0);
    }
}
}  // namespace
