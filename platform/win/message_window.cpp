/*
 * Emulates message-only windows, window classes and timers on process-wide maps guarded by one
 * mutex, with one message queue per thread. A window's record points at the queue of the thread
 * that created it. PostMessageW and SetTimer add to that queue from any thread, while
 * PeekMessageW, DispatchMessageW and PumpMessages drain only the calling thread's own queue.
 * Window and timer procedures are called with the lock released, so a handler can call these
 * functions again without deadlocking.
 */
#include "platform/win/message_window.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/entry/thread_storage.h"
#include "platform/win/clock.h"

namespace qn::win {

struct ThreadQueue;

// A handle is a number that is never reused, not an address: a stale handle
// finds nothing, and destroyed windows are freed.
struct WindowRecord {
    WNDPROC proc = nullptr;
    // Shared with the owning thread's slot, so the queue stays alive as long as either the thread
    // or one of its windows holds it.
    std::shared_ptr<ThreadQueue> queue;
};

namespace {

struct Timer {
    HWND window;
    UINT_PTR id;
    UINT period;
    // Absolute due time on the GetTickCount64 clock, in milliseconds.
    std::uint64_t due;
    // May be null, and then the tick goes to the window procedure instead.
    TIMERPROC proc;
};

struct ClassKey {
    std::u16string name;
    void* instance;
};
// A class looked up by its name as given, without copying it: finding and
// removing a class takes no memory.
struct ClassKeyView {
    std::u16string_view name;
    void* instance;
};
struct ClassOrder {
    using is_transparent = void;
    static ClassKeyView View(const ClassKey& k) { return {k.name, k.instance}; }
    static ClassKeyView View(const ClassKeyView& k) { return k; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        const ClassKeyView x = View(a), y = View(b);
        // Orders by name first, then by instance. is_transparent lets find take a ClassKeyView, so
        // a lookup builds no u16string.
        return x.name != y.name ? x.name < y.name : x.instance < y.instance;
    }
};

// One lock for the window system: windows, classes, every thread's queue.
std::mutex& SystemLock() {
    static std::mutex lock;
    return lock;
}
std::map<ClassKey, WNDPROC, ClassOrder>& Classes() {
    static std::map<ClassKey, WNDPROC, ClassOrder> classes;
    return classes;
}
std::map<HWND, std::unique_ptr<WindowRecord>>& Windows() {
    static std::map<HWND, std::unique_ptr<WindowRecord>> windows;
    return windows;
}
// Stepping by 16 from 0x10000 keeps handles apart from null and from HWND_MESSAGE.
std::uintptr_t g_nextHandle = 0x10000;

// The record of a live window, or null (call under the system lock).
WindowRecord* Find(HWND window) {
    auto it = Windows().find(window);
    return it == Windows().end() ? nullptr : it->second.get();
}

}  // namespace

struct ThreadQueue {
    std::deque<MSG> posted;
    std::vector<Timer> timers;
};

namespace {
// Each thread's queue, made on its first message or window; std::bad_alloc
// when there is no memory for it.
qn::entry::PerThread<std::shared_ptr<ThreadQueue>> g_queue;

std::shared_ptr<ThreadQueue>& CurrentQueue() {
    std::shared_ptr<ThreadQueue>& queue = g_queue.Get();
    if (queue == nullptr) queue = std::make_shared<ThreadQueue>();
    return queue;
}

// Message times keep only the low 32 bits, so they wrap after about 49.7 days.
std::uint32_t Now32() { return static_cast<std::uint32_t>(GetTickCount64()); }
}  // namespace

void* LoadCursorW(void*, const char16_t* name) {
    static char token;
    // Every named cursor, IDC_ARROW included, gets the same static token; a null name gives null.
    return name ? &token : nullptr;
}

ATOM RegisterClassW(const WNDCLASSW* windowClass) {
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc) return 0;
    std::lock_guard<std::mutex> lock(SystemLock());
    ClassKey key{windowClass->lpszClassName, windowClass->hInstance};
    if (Classes().count(key)) return 0;
    Classes()[key] = windowClass->lpfnWndProc;
    // The atom is 0xC000 plus the class count after insertion, so the first class gets 0xC001.
    return static_cast<ATOM>(0xC000 + Classes().size());
}

bool UnregisterClassW(const char16_t* className, void* instance) {
    if (!className) return false;
    std::lock_guard<std::mutex> lock(SystemLock());
    auto found = Classes().find(ClassKeyView{className, instance});
    if (found == Classes().end()) return false;
    Classes().erase(found);
    return true;
}

HWND CreateWindowExW(std::uint32_t, const char16_t* className, const char16_t*, std::uint32_t, int,
                     int, int, int, HWND parent, void*, void* instance, void*) {
    if (!className || parent != HWND_MESSAGE) return nullptr;
    HWND window = nullptr;
    {
        std::lock_guard<std::mutex> lock(SystemLock());
        auto it = Classes().find(ClassKeyView{className, instance});
        if (it == Classes().end()) return nullptr;
        auto record = std::make_unique<WindowRecord>();
        record->proc = it->second;
        // The window joins the creating thread's queue, which is made now if the thread has none.
        record->queue = CurrentQueue();
        window = reinterpret_cast<HWND>(g_nextHandle);
        g_nextHandle += 16;
        Windows()[window] = std::move(record);
    }
    // Sent with the lock released and the handle already registered, so the procedure may post,
    // send or set timers for it. Its result is not looked at.
    SendMessageW(window, WM_CREATE, 0, 0);
    return window;
}

bool DestroyWindow(HWND window) {
    {
        std::lock_guard<std::mutex> lock(SystemLock());
        // An unknown handle gets no WM_DESTROY.
        if (!Find(window)) return false;
    }
    SendMessageW(window, WM_DESTROY, 0, 0);
    std::lock_guard<std::mutex> lock(SystemLock());
    WindowRecord* record = Find(window);
    if (!record) return false;  // destroyed while handling WM_DESTROY
    auto& q = *record->queue;
    // The window's timers and unread posts go with it, so no later pump hands them to a handle
    // that finds nothing.
    q.timers.erase(std::remove_if(q.timers.begin(), q.timers.end(),
                                  [window](const Timer& t) { return t.window == window; }),
                   q.timers.end());
    q.posted.erase(std::remove_if(q.posted.begin(), q.posted.end(),
                                  [window](const MSG& m) { return m.hwnd == window; }),
                   q.posted.end());
    Windows().erase(window);
    return true;
}

bool IsWindow(HWND window) {
    std::lock_guard<std::mutex> lock(SystemLock());
    return Find(window) != nullptr;
}

LRESULT DefWindowProcW(HWND, UINT, WPARAM, LPARAM) { return 0; }

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    // For example, 0 or 5 ms becomes 10 ms.
    if (elapse < 10) elapse = 10;
    std::uint64_t now = GetTickCount64();
    std::lock_guard<std::mutex> lock(SystemLock());
    WindowRecord* record = Find(window);
    if (!record) return 0;
    auto& timers = record->queue->timers;
    for (Timer& t : timers) {
        // An existing timer keeps its slot but takes the new period, the new proc and a fresh due
        // time.
        if (t.window == window && t.id == id) {
            t.period = elapse;
            t.due = now + elapse;
            t.proc = proc;
            return id;
        }
    }
    timers.push_back(Timer{window, id, elapse, now + elapse, proc});
    return id;
}

bool KillTimer(HWND window, UINT_PTR id) {
    std::lock_guard<std::mutex> lock(SystemLock());
    WindowRecord* record = Find(window);
    if (!record) return false;
    auto& timers = record->queue->timers;
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const Timer& t) { return t.window == window && t.id == id; });
    if (it == timers.end()) return false;
    timers.erase(it);
    return true;
}

bool PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard<std::mutex> lock(SystemLock());
    WindowRecord* record = Find(window);
    if (!record) return false;
    record->queue->posted.push_back(MSG{window, message, wParam, lParam, Now32()});
    return true;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = nullptr;
    {
        std::lock_guard<std::mutex> lock(SystemLock());
        WindowRecord* record = Find(window);
        if (!record) return 0;
        proc = record->proc;
    }
    // Runs on the calling thread, even when the window belongs to another thread's queue.
    return proc(window, message, wParam, lParam);
}

bool PeekMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
    if (!message) return false;
    auto matches = [&](HWND w, UINT m) {
        if (window && w != window) return false;
        // A null window matches every window. Filters of 0 and 0 take any message; otherwise the
        // range is inclusive, so WM_USER to WM_USER takes only WM_USER.
        if (filterMin == 0 && filterMax == 0) return true;
        return m >= filterMin && m <= filterMax;
    };
    std::uint64_t now = GetTickCount64();
    std::lock_guard<std::mutex> lock(SystemLock());
    ThreadQueue& q = *CurrentQueue();
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (!matches(it->hwnd, it->message)) continue;
        *message = *it;
        if (remove & PM_REMOVE) q.posted.erase(it);
        return true;
    }
    // A timer due exactly now counts as due. Without PM_REMOVE its due time stays, so the next
    // peek finds it again.
    for (Timer& t : q.timers) {
        if (t.due > now || !matches(t.window, WM_TIMER)) continue;
        *message = MSG{t.window, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc),
                       static_cast<std::uint32_t>(now)};
        // Ticks missed while nobody pumped are not queued up: one per pump.
        if (remove & PM_REMOVE) t.due = now + t.period;
        return true;
    }
    return false;
}

LRESULT DispatchMessageW(const MSG* message) {
    if (!message) return 0;
    // A timer with its own procedure bypasses the window procedure; every other message goes
    // through SendMessageW.
    if (message->message == WM_TIMER && message->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(message->lParam);
        proc(message->hwnd, WM_TIMER, message->wParam, message->time);
        return 0;
    }
    return SendMessageW(message->hwnd, message->message, message->wParam, message->lParam);
}

int PumpMessages() {
    int delivered = 0;
    // Deliver what is due now; a handler that posts again is served at the
    // next pump, so one pump always ends.
    std::size_t budget;
    {
        std::lock_guard<std::mutex> lock(SystemLock());
        ThreadQueue& q = *CurrentQueue();
        // The budget also counts timers not yet due, so it only caps the loop. With 2 posts and 3
        // timers of which 1 is due, the budget is 5, but the fourth peek finds nothing and the
        // pump ends after 3 deliveries.
        budget = q.posted.size() + q.timers.size();
    }
    MSG message;
    while (budget-- > 0 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&message);
        ++delivered;
    }
    return delivered;
}

std::uint32_t NextTimerDueIn() {
    std::uint64_t now = GetTickCount64();
    std::lock_guard<std::mutex> lock(SystemLock());
    ThreadQueue& q = *CurrentQueue();
    // A waiting posted message leaves no time to sleep.
    if (!q.posted.empty()) return 0;
    std::uint64_t best = UINT32_MAX;
    // Overdue timers count as 0. A timer due at now + 250 gives 250, and with no timers the result
    // stays UINT32_MAX.
    for (const Timer& t : q.timers) best = std::min<std::uint64_t>(best, t.due > now ? t.due - now : 0);
    return static_cast<std::uint32_t>(best);
}

}  // namespace qn::win
