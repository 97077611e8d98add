// Message-only windows, timers and the per-thread pump on the replaceable
// clock.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/win/clock.h"
#include "platform/win/message_window.h"

namespace {
using namespace qn::win;

std::vector<UINT> g_messages;

LRESULT Record(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    g_messages.push_back(m);
    return DefWindowProcW(w, m, wp, lp);
}

class MessageWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_messages.clear();
        WNDCLASSW wc{};
        wc.lpfnWndProc = &Record;
        wc.lpszClassName = u"TestClass";
        ASSERT_NE(RegisterClassW(&wc), 0);
        EXPECT_EQ(RegisterClassW(&wc), 0);  // a class name is registered once
        window_ = CreateWindowExW(0, u"TestClass", u"t", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        g_messages.clear();
    }
    void TearDown() override {
        DestroyWindow(window_);
        UnregisterClassW(u"TestClass", nullptr);
    }
    ManualClock clock_;
    ScopedClock scoped_{clock_};
    HWND window_ = nullptr;
};

TEST_F(MessageWindowTest, OnlyMessageOnlyWindowsOfKnownClasses) {
    EXPECT_EQ(CreateWindowExW(0, u"Unknown", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(CreateWindowExW(0, u"TestClass", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(MessageWindowTest, TimersFireWhenDueOncePerPump) {
    ASSERT_EQ(SetTimer(window_, 1, 500, nullptr), 1u);
    clock_.Advance(499);
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_EQ(NextTimerDueIn(), 1u);
    clock_.Advance(1);
    EXPECT_EQ(PumpMessages(), 1);
    EXPECT_EQ(g_messages, std::vector<UINT>{WM_TIMER});
    clock_.Advance(5000);  // ticks missed while nobody pumped do not pile up
    EXPECT_EQ(PumpMessages(), 1);
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_TRUE(KillTimer(window_, 1));
    EXPECT_FALSE(KillTimer(window_, 1));
    clock_.Advance(1000);
    EXPECT_EQ(PumpMessages(), 0);
}

TEST_F(MessageWindowTest, PostedMessagesComeFirstAndOnlyOnTheOwningThread) {
    SetTimer(window_, 7, 100, nullptr);
    clock_.Advance(100);
    std::thread([&] {
        EXPECT_TRUE(PostMessageW(window_, WM_USER + 1, 0, 0));
        EXPECT_EQ(PumpMessages(), 0);  // this thread owns no window
    }).join();
    EXPECT_EQ(PumpMessages(), 2);
    EXPECT_EQ(g_messages, (std::vector<UINT>{WM_USER + 1, WM_TIMER}));
}

TEST_F(MessageWindowTest, DestroyedWindowsStopEverything) {
    SetTimer(window_, 1, 100, nullptr);
    PostMessageW(window_, WM_USER, 0, 0);
    ASSERT_TRUE(DestroyWindow(window_));
    EXPECT_EQ(g_messages.back(), WM_DESTROY);
    clock_.Advance(1000);
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_FALSE(IsWindow(window_));
    EXPECT_FALSE(PostMessageW(window_, WM_USER, 0, 0));
    EXPECT_EQ(SetTimer(window_, 1, 100, nullptr), 0u);
    EXPECT_FALSE(DestroyWindow(window_));
}

}  // namespace
