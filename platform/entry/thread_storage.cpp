#include "platform/entry/thread_storage.h"

#include <cxxabi.h>
#include <link.h>
#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <type_traits>

#include "platform/entry/kept_until_unload.h"
#include "platform/entry/thread_ends/thread_ends.h"

namespace qn::entry {

namespace detail {

__thread ThreadBlock* tBlock __attribute__((tls_model("initial-exec"))) = nullptr;

namespace {

// How each slot's object is destroyed; null for a value in place. Written
// while the library loads, before any block exists.
void (*g_destroy[kSlots])(void*) = {};
std::atomic<std::size_t> g_slotCount{0};

void ReleaseBlock(void* block) noexcept;

// Every thread's block (linked through the blocks themselves, so that
// joining the list takes no memory). Never destroyed: at exit a thread may
// still be making or giving back its block.
struct BlockList {
    std::mutex lock;
    ThreadBlock* first = nullptr;
};
static_assert(std::is_trivially_destructible_v<BlockList>);
BlockList g_blocks;

void Link(ThreadBlock* block) noexcept {
    std::lock_guard<std::mutex> guard(g_blocks.lock);
    block->previous = nullptr;
    block->next = g_blocks.first;
    if (block->next != nullptr) block->next->previous = block;
    g_blocks.first = block;
}

void Unlink(ThreadBlock* block) noexcept {
    std::lock_guard<std::mutex> guard(g_blocks.lock);
    if (block->previous != nullptr) block->previous->next = block->next;
    else g_blocks.first = block->next;
    if (block->next != nullptr) block->next->previous = block->previous;
}

// The first block of the list, or null.
ThreadBlock* FirstBlock() noexcept {
    std::lock_guard<std::mutex> guard(g_blocks.lock);
    return g_blocks.first;
}

// The key whose destructor gives a thread's block back when the thread
// exits. Both live in a library that is never unloaded (thread_ends/): a
// thread may end while this library unloads, and its destructor calls
// ThreadEnded only until the unload begins (StopThreadEnds). The unload
// then gives every block left back itself; the process's exit leaves them.
// Calling threads read `usable` while the library unloads.
void ThreadEnded(void* block);

struct ExitKey {
    pthread_key_t key{};
    std::atomic<bool> usable{false};
    ExitKey() noexcept { usable.store(qn_thread_ends_open(ThreadEnded, &key) != 0, std::memory_order_release); }
    ~ExitKey() {
        // No thread is in a call of a library being unloaded, and none
        // gives its block back any more: every thread's block, and what its
        // slots hold, goes back now. An exit only stops the threads that end
        // during it from giving theirs back.
        AtLibraryEnd(
            [] {
                StopThreadEnds();  // done already when the unload began
                while (ThreadBlock* block = FirstBlock()) ReleaseBlock(block);
            },
            [this] {
                if (usable.exchange(false, std::memory_order_acq_rel)) qn_thread_ends_close(ThreadEnded, 0);
            });
    }
};
ExitKey g_exit;

// A thread that ends: its block of this load, which only this thread can
// know (a thread that made no call since an earlier load of the library
// still holds that load's block, given back by its unload).
void ThreadEnded(void* block) {
    if (block != nullptr && block == tBlock) ReleaseBlock(block);
}

void ReleaseBlock(void* block) noexcept {
    auto* b = static_cast<ThreadBlock*>(block);
    // An object's destructor may use another slot (and make it again): the
    // slots are emptied until none holds an object.
    for (int pass = 0; pass < 4; ++pass) {
        bool any = false;
        for (std::size_t i = kSlots; i-- > 0;) {
            if (g_destroy[i] == nullptr) continue;
            void* object = nullptr;
            std::memcpy(&object, b->slots[i], sizeof object);
            if (object == nullptr) continue;
            std::memset(b->slots[i], 0, sizeof b->slots[i]);
            g_destroy[i](object);
            any = true;
        }
        if (!any) break;
    }
    Unlink(b);
    if (tBlock == b) tBlock = nullptr;
    std::free(b);
}

// The C++ runtime's exception state of the calling thread. It is placed
// with the thread when libstdc++ was loaded with the program; it exists
// already, too, once the thread has used it. Otherwise the C library makes
// it on first use, from malloc, and ends the process when it cannot: room
// for it is taken and given back first, and the thread answers its failure
// when there is none.
struct RuntimeSearch {
    std::uintptr_t code;
    bool found = false;
    bool made = false;         // the calling thread's state exists
    std::size_t bytes = 0;     // what the C library takes to make it
};

int FindRuntime(dl_phdr_info* info, std::size_t, void* data) {
    auto* search = static_cast<RuntimeSearch*>(data);
    bool holds = false;
    std::size_t bytes = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        const std::uintptr_t start = info->dlpi_addr + header.p_vaddr;
        if (header.p_type == PT_LOAD && search->code - start < header.p_memsz) holds = true;
        if (header.p_type == PT_TLS) bytes = header.p_memsz + header.p_align;
    }
    if (!holds) return 0;
    search->found = true;
    search->made = info->dlpi_tls_modid == 0 || info->dlpi_tls_data != nullptr;
    search->bytes = bytes;
    return 1;
}

bool RuntimeStateReady() noexcept {
    RuntimeSearch search{reinterpret_cast<std::uintptr_t>(&abi::__cxa_get_globals)};
    dl_iterate_phdr(FindRuntime, &search);
    if (search.found && !search.made) {
        // The C library's own words and its record of the block besides.
        constexpr std::size_t kLoaderBytes = 256;
        void* room = std::malloc(search.bytes + kLoaderBytes);
        if (room == nullptr) return false;
        // The room must really be taken: an optimiser that sees only a
        // malloc and its free may remove both.
        asm volatile("" : : "r"(room) : "memory");
        std::free(room);
    }
    void* state = abi::__cxa_get_globals();
    asm volatile("" : : "r"(state) : "memory");
    return true;
}

}  // namespace

bool MakeBlock() noexcept {
    if (!RuntimeStateReady()) return false;
    auto* block = static_cast<ThreadBlock*>(std::calloc(1, sizeof(ThreadBlock)));
    if (block == nullptr) return false;
    // Without the key (none left in the process) the block stays when the
    // thread exits; with it, a key that cannot hold the block means no
    // memory for it.
    if (g_exit.usable.load(std::memory_order_acquire) && pthread_setspecific(g_exit.key, block) != 0) {
        std::free(block);
        return false;
    }
    Link(block);
    tBlock = block;
    WatchForExit();
    return true;
}

void StopThreadEnds() noexcept {
    if (g_exit.usable.exchange(false, std::memory_order_acq_rel)) qn_thread_ends_close(ThreadEnded, 1);
}

std::size_t RegisterSlot(void (*destroy)(void*)) noexcept {
    const std::size_t index = g_slotCount.fetch_add(1, std::memory_order_relaxed);
    if (index >= kSlots) {
        std::fputs("Quennex: more per-thread slots than the thread block holds\n", stderr);
        std::abort();
    }
    g_destroy[index] = destroy;
    return index;
}

}  // namespace detail

}  // namespace qn::entry
