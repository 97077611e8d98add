#include "platform/win/thread_storage.h"

#include <cxxabi.h>
#include <link.h>
#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace qn::win {

namespace {

// Any one thread-local of the add-in makes the add-in's whole block.
thread_local unsigned char t_ownBlock;

// Marks the threads whose blocks exist. A key's value lives in the thread's
// descriptor, so reading it makes no block. Without a key (none left in the
// process) every call takes the slow way, which is still right.
struct MadeMark {
    pthread_key_t key{};
    bool usable = pthread_key_create(&key, nullptr) == 0;
    ~MadeMark() {
        if (usable) pthread_key_delete(key);
        usable = false;
    }
};
MadeMark g_made;

// The size of the thread-local segment of the loaded module whose code
// holds `address`, with its alignment: what a thread's block of it takes.
struct SegmentSearch {
    std::uintptr_t address;
    std::size_t bytes;
};

int FindSegment(dl_phdr_info* info, std::size_t, void* data) {
    auto* search = static_cast<SegmentSearch*>(data);
    bool holds = false;
    std::size_t bytes = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        const std::uintptr_t start = info->dlpi_addr + header.p_vaddr;
        if (header.p_type == PT_LOAD && search->address - start < header.p_memsz) holds = true;
        if (header.p_type == PT_TLS) bytes = header.p_memsz + header.p_align;
    }
    if (!holds) return 0;
    search->bytes = bytes;
    return 1;
}

std::size_t SegmentBytes(const void* code) {
    SegmentSearch search{reinterpret_cast<std::uintptr_t>(code), 0};
    dl_iterate_phdr(FindSegment, &search);
    return search.bytes;
}

// The room both blocks take from malloc, with the allocator's own words and
// the loader's record of each block.
std::size_t BlocksRoom() noexcept {
    constexpr std::size_t kPerBlock = 256;
    static const std::size_t room = SegmentBytes(reinterpret_cast<const void*>(&abi::__cxa_get_globals)) +
                                    SegmentBytes(reinterpret_cast<const void*>(&PrepareThreadStorage)) +
                                    2 * kPerBlock;
    return room;
}

// The first call on a thread. The room is taken and given back just before
// the blocks are made, so that they take it rather than fail.
[[gnu::noinline, gnu::cold]] bool MakeBlocks() noexcept {
    void* room = std::malloc(BlocksRoom());
    if (room == nullptr) return false;
    std::free(room);
    void* exceptionState = abi::__cxa_get_globals();
    void* ownBlock = &t_ownBlock;
    // Both addresses must be computed, which is what makes the blocks.
    asm volatile("" : : "r"(exceptionState), "r"(ownBlock));
    // Should the mark not hold, the next call makes sure again.
    if (g_made.usable) pthread_setspecific(g_made.key, ownBlock);
    return true;
}

}  // namespace

bool PrepareThreadStorage() noexcept {
    if (g_made.usable && pthread_getspecific(g_made.key) != nullptr) return true;
    return MakeBlocks();
}

}  // namespace qn::win
