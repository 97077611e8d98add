#pragma once
// Message-only windows, timers and the per-thread message pump. A window
// belongs to the thread that created it; its messages (posted ones and
// WM_TIMER) are delivered only when that thread pumps (PumpMessages, which
// the host runs on its main thread). Timers follow the replaceable clock.
#include <cstdint>

namespace qn::win {

struct WindowRecord;
using HWND = WindowRecord*;
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using ATOM = std::uint16_t;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, std::uint32_t);

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_USER = 0x0400;
constexpr int COLOR_WINDOW = 5;
constexpr UINT PM_NOREMOVE = 0;
constexpr UINT PM_REMOVE = 1;

// The standard arrow cursor, for window classes that name one.
inline const char16_t* const IDC_ARROW = reinterpret_cast<const char16_t*>(static_cast<std::uintptr_t>(32512));
// Cursors do not exist here: a non-null token stands for any named cursor.
void* LoadCursorW(void* instance, const char16_t* name);

// The parent that makes a window message-only.
inline HWND const HWND_MESSAGE = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-3));

struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    void* hInstance;
    void* hIcon;
    void* hCursor;
    void* hbrBackground;
    const char16_t* lpszMenuName;
    const char16_t* lpszClassName;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::uint32_t time;
};

// A class is keyed by name and instance; registering it twice fails (0).
ATOM RegisterClassW(const WNDCLASSW* windowClass);
bool UnregisterClassW(const char16_t* className, void* instance);
// Only message-only windows (parent HWND_MESSAGE) exist here; null when the
// class is unknown or the parent is anything else.
HWND CreateWindowExW(std::uint32_t exStyle, const char16_t* className, const char16_t* windowName,
                     std::uint32_t style, int x, int y, int width, int height, HWND parent,
                     void* menu, void* instance, void* param);
bool DestroyWindow(HWND window);
bool IsWindow(HWND window);
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Sets or replaces timer `id` of the window: WM_TIMER every `elapse` ms (at
// least 10), delivered by the owning thread's pump. Returns id, or 0.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
bool KillTimer(HWND window, UINT_PTR id);

// Queues a message for the window's thread (any thread may post).
bool PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window procedure at once, on the calling thread.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Takes the next message of the calling thread (posted first, then due
// timers); false when there is none.
bool PeekMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT remove);
LRESULT DispatchMessageW(const MSG* message);

// Delivers everything the calling thread has due now: posted messages, then
// one WM_TIMER per due timer. Returns the number of messages delivered.
int PumpMessages();
// Milliseconds until the calling thread's next timer is due (UINT32_MAX when
// it has none, 0 when one is due or a message waits).
std::uint32_t NextTimerDueIn();

}  // namespace qn::win
