/*
 * Holds the function-wizard flag the host sets, the hook that records which function last ran on
 * the installing thread, and the registry of argument drop-down lists. A list object adds its
 * address to a mutex-guarded registry when constructed and removes it when destroyed. Find and
 * ForFunction search that registry. Register builds its lists in a toolkit-owned deque, so their
 * addresses never change. The recorded name and the registry live in KeptUntilUnload storage,
 * which keeps them through an exit.
 */
#include "platform/toolkit/wizard.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/entry/kept_until_unload.h"

namespace {
// Written through SetFunctionWizardOpen and read with relaxed ordering, since nothing else depends
// on it.
std::atomic<bool> g_wizardOpen{false};
std::atomic<bool> g_hookInstalled{false};
// The thread of the latest Install; only calls on it are recorded.
std::atomic<std::thread::id> g_hookThread{};
// What calls read and write is kept through an exit (calls on other threads
// may still be running then); an unload destroys it.
std::mutex g_lastMutex;
qn::entry::KeptUntilUnload<std::string> g_lastFunction;

struct ListRegistry {
    std::mutex mutex;
    std::vector<const CXlWizExUIArgumentListCreator*> lists;
};
ListRegistry& Registry() {
    static qn::entry::KeptUntilUnload<ListRegistry> registry;
    return *registry;
}
std::deque<CXlWizExUIArgumentListCreator>& Kept() {
    static qn::entry::KeptUntilUnload<std::deque<CXlWizExUIArgumentListCreator>> kept;
    return *kept;
}
}  // namespace

bool XlIsInFunctionWizard() noexcept { return g_wizardOpen.load(std::memory_order_relaxed); }

namespace qn::toolkit {
void SetFunctionWizardOpen(bool open) noexcept { g_wizardOpen.store(open); }
}  // namespace qn::toolkit

void CWizardHook::Install() noexcept {
    // Installing again from another thread moves recording to that thread.
    g_hookThread.store(std::this_thread::get_id());
    g_hookInstalled.store(true);
}

// The recorded name is kept, so LastFunction still answers after an uninstall.
void CWizardHook::Uninstall() noexcept { g_hookInstalled.store(false); }

void CWizardHook::OnFunctionCalled(const char* functionName) noexcept {
    // Calls before Install, or on any other thread, are ignored, so work on other threads cannot
    // overwrite the recorded name.
    if (!g_hookInstalled.load(std::memory_order_relaxed) || std::this_thread::get_id() != g_hookThread.load())
        return;
    // Any exception from locking or assigning is swallowed, because an exception leaving a
    // noexcept function would end the program.
    try {
        std::lock_guard<std::mutex> lock(g_lastMutex);
        *g_lastFunction = functionName ? functionName : "";
    } catch (...) {
    }
}

std::string CWizardHook::LastFunction() {
    std::lock_guard<std::mutex> lock(g_lastMutex);
    // Returns a copy made under the lock, so the caller never reads the string while the hook
    // writes it.
    return *g_lastFunction;
}

// A null name or text becomes empty. The object registers its own address, which is why copying is
// deleted. A list the caller constructs directly can be found only while it lives.
CXlWizExUIArgumentListCreator::CXlWizExUIArgumentListCreator(const char16_t* functionName,
                                                             int argumentPosition,
                                                             const char16_t* listText,
                                                             char16_t valueSeparator,
                                                             char16_t itemSeparator)
    : function_(functionName ? functionName : u""),
      position_(argumentPosition),
      text_(listText ? listText : u""),
      valueSep_(valueSeparator),
      itemSep_(itemSeparator) {
    ListRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.lists.push_back(this);
}

CXlWizExUIArgumentListCreator::~CXlWizExUIArgumentListCreator() {
    ListRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Removes each occurrence of this address, so Find never hands out a destroyed list.
    r.lists.erase(std::remove(r.lists.begin(), r.lists.end(), this), r.lists.end());
}

CXlWizExUIArgumentListCreator& CXlWizExUIArgumentListCreator::Register(const char16_t* functionName,
                                                                       int argumentPosition,
                                                                       const char16_t* listText,
                                                                       char16_t valueSeparator,
                                                                       char16_t itemSeparator) {
    Registry();  // built first so that it outlives the kept lists
    // Serialises appends to the deque; the registry's own mutex is taken inside the constructor.
    static std::mutex keptMutex;
    std::lock_guard<std::mutex> lock(keptMutex);
    // emplace_back on a deque keeps earlier elements at their addresses, which the registry holds.
    return Kept().emplace_back(functionName, argumentPosition, listText, valueSeparator, itemSeparator);
}

const CXlWizExUIArgumentListCreator* CXlWizExUIArgumentListCreator::Find(
    std::u16string_view functionName, int argumentPosition) {
    ListRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Returns the first match in registration order, so a later list for the same function and
    // position is never returned.
    for (const auto* list : r.lists)
        if (list->function_ == functionName && list->position_ == argumentPosition) return list;
    return nullptr;
}

std::vector<const CXlWizExUIArgumentListCreator*> CXlWizExUIArgumentListCreator::ForFunction(
    std::u16string_view functionName) {
    ListRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::vector<const CXlWizExUIArgumentListCreator*> out;
    for (const auto* list : r.lists)
        if (list->function_ == functionName) out.push_back(list);
    // Ordered by argument position. std::sort is not stable, so lists with the same position come
    // in no fixed order.
    std::sort(out.begin(), out.end(),
              [](auto* a, auto* b) { return a->ArgumentPosition() < b->ArgumentPosition(); });
    return out;
}
