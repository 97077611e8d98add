// The calling thread's storage: each thread gets its own slots, values in
// place start at zero, and a thread's objects go back when it exits (a
// program that makes many short-lived threads would otherwise grow without
// end).
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/entry/thread_storage.h"

namespace {

std::atomic<int> g_alive{0};

struct Counted {
    Counted() { g_alive.fetch_add(1); }
    ~Counted() { g_alive.fetch_sub(1); }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    int uses = 0;
};

qn::entry::PerThread<Counted> g_object;
qn::entry::PerThread<std::uint64_t> g_word;

TEST(ThreadStorage, EachThreadHasItsOwnSlotsAndGivesThemBackWhenItExits) {
    ASSERT_TRUE(qn::entry::EnterThread());
    g_word.Get() = 7;
    ++g_object.Get().uses;
    const int aliveHere = g_alive.load();
    constexpr int kThreads = 2000;
    std::vector<int> seenWord(kThreads, -1), seenUses(kThreads, -1);
    for (int start = 0; start < kThreads; start += 50) {
        std::vector<std::thread> batch;
        for (int t = start; t < start + 50; ++t) {
            batch.emplace_back([t, &seenWord, &seenUses] {
                if (!qn::entry::EnterThread()) return;
                seenWord[t] = static_cast<int>(g_word.Get());  // zero on a new thread
                g_word.Get() = static_cast<std::uint64_t>(t);
                Counted& mine = g_object.Get();
                ++mine.uses;
                seenUses[t] = g_object.Find() == &mine ? mine.uses : -2;  // the same object on the next use
            });
        }
        for (std::thread& thread : batch) thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(seenWord[t], 0) << t;
        EXPECT_EQ(seenUses[t], 1) << t;
    }
    // Every exited thread's object is gone; this thread's are untouched.
    EXPECT_EQ(g_alive.load(), aliveHere);
    EXPECT_EQ(g_word.Get(), 7u);
    EXPECT_EQ(g_object.Get().uses, 1);
}

}  // namespace
