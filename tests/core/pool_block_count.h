/* The library's pool blocks that are allocated now, counted by the program
 * through the allocator, so that a block kept over an unload is told from
 * memory that the allocator keeps for reuse once the block went back (its
 * plateau: a freed block's room may stay in the allocator's heap, and the
 * address space with it).
 *
 * A pool block is one zeroed allocation of 1024 times a power of 4 bytes
 * (1 KiB, 4 KiB, 16 KiB, ... 1 MiB, 16 MiB: every size the pools hand
 * out, detail records and series' information alike) that the library's
 * own code asks for: the caller's address lies in the library's loaded
 * segments, which the program names after each load
 * (pool_blocks_follow_library). Allocations of those sizes by anything
 * else (the C library, the loader, the program) are not pool blocks. The
 * program defines calloc and free over the C library's own; under the
 * address checks, whose runtime owns the allocator, it counts through that
 * runtime's allocation hooks, which see no caller, and only the blocks of
 * 1 MiB and more. One program file includes this header.
 */
#ifndef QN_TESTS_CORE_POOL_BLOCK_COUNT_H
#define QN_TESTS_CORE_POOL_BLOCK_COUNT_H

#include <dlfcn.h>
#include <link.h>
#include <stdatomic.h>
#include <stddef.h>
#include <stdint.h>

#if defined(__SANITIZE_ADDRESS__)
#define QN_POOL_COUNT_BY_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QN_POOL_COUNT_BY_HOOKS 1
#endif
#endif

/* More pool blocks than these at once are not followed: the count is then
   unknown (-1). */
#define QN_POOL_BLOCK_SLOTS 64

static void* _Atomic pool_block_slots[QN_POOL_BLOCK_SLOTS];
static atomic_int pool_blocks_lost_count;
/* The loaded library's segments, [first, end); empty while none is named. */
static _Atomic uintptr_t pool_library_first, pool_library_end;

static int is_pool_block_size(size_t bytes) {
    size_t size = 1024u;
    for (; size != 0 && size <= bytes; size <<= 2)
        if (size == bytes) return 1;
    return 0;
}

static void note_block(void* block) {
    int i;
    for (i = 0; i < QN_POOL_BLOCK_SLOTS; ++i) {
        void* empty = NULL;
        if (atomic_compare_exchange_strong(&pool_block_slots[i], &empty, block)) return;
    }
    atomic_store(&pool_blocks_lost_count, 1);
}

static void note_freed(void* block) {
    int i;
    if (block == NULL) return;
    for (i = 0; i < QN_POOL_BLOCK_SLOTS; ++i) {
        void* held = block;
        if (atomic_load_explicit(&pool_block_slots[i], memory_order_relaxed) == block &&
            atomic_compare_exchange_strong(&pool_block_slots[i], &held, NULL))
            return;
    }
}

/* The pool blocks allocated now, or -1 when there were too many to follow. */
static int pool_blocks_allocated(void) {
    int i, count = 0;
    if (atomic_load(&pool_blocks_lost_count)) return -1;
    for (i = 0; i < QN_POOL_BLOCK_SLOTS; ++i)
        if (atomic_load(&pool_block_slots[i]) != NULL) ++count;
    return count;
}

struct pool_library_search {
    uintptr_t bias;
    uintptr_t first, end;
};

static int pool_library_segments(struct dl_phdr_info* info, size_t size, void* data) {
    struct pool_library_search* search = data;
    int i;
    (void)size;
    if (info->dlpi_addr != search->bias) return 0;
    for (i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)* segment = &info->dlpi_phdr[i];
        uintptr_t first, end;
        if (segment->p_type != PT_LOAD) continue;
        first = info->dlpi_addr + segment->p_vaddr;
        end = first + segment->p_memsz;
        if (search->first == 0 || first < search->first) search->first = first;
        if (end > search->end) search->end = end;
    }
    return 1;
}

/* Names the library just loaded (its dlopen handle) as the one whose
   allocations are pool blocks; null names none. 0 when its segments could
   not be found. */
static int pool_blocks_follow_library(void* handle) {
    struct link_map* map = NULL;
    struct pool_library_search search = {0, 0, 0};
    atomic_store(&pool_library_end, 0);
    atomic_store(&pool_library_first, 0);
    if (handle == NULL) return 1;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == NULL) return 0;
    search.bias = map->l_addr;
    if (dl_iterate_phdr(pool_library_segments, &search) == 0 || search.end == 0) return 0;
    atomic_store(&pool_library_first, search.first);
    atomic_store(&pool_library_end, search.end);
    return 1;
}

#ifdef QN_POOL_COUNT_BY_HOOKS
/* Under the address checks, whose runtime owns the allocator and whose
   hooks see no caller, the count is that of the blocks of 1 MiB and more
   (the detail records' sizes), which nothing else in these programs asks
   for; the plain build counts every size by its caller. */
#include <sanitizer/allocator_interface.h>

static void pool_block_allocated_hook(const volatile void* block, size_t bytes) {
    if (block != NULL && bytes >= 1024u * 1024u && is_pool_block_size(bytes)) note_block((void*)block);
}
static void pool_block_freed_hook(const volatile void* block) { note_freed((void*)block); }

__attribute__((constructor)) static void follow_pool_blocks(void) {
    __sanitizer_install_malloc_and_free_hooks(pool_block_allocated_hook, pool_block_freed_hook);
}
#else
static int is_library_code(const void* caller) {
    const uintptr_t at = (uintptr_t)caller;
    return at >= atomic_load(&pool_library_first) && at < atomic_load(&pool_library_end);
}
static void note_allocated(void* block, size_t bytes, const void* caller) {
    if (block != NULL && is_pool_block_size(bytes) && is_library_code(caller)) note_block(block);
}

/* The C library's own allocator, under the names every library calls (the
   build exports them from the program). */
extern void* __libc_calloc(size_t count, size_t size);
extern void __libc_free(void* block);

__attribute__((visibility("default"), noinline)) void* calloc(size_t count, size_t size) {
    void* block = __libc_calloc(count, size);
    if (count == 1) note_allocated(block, size, __builtin_return_address(0));
    return block;
}

__attribute__((visibility("default"))) void free(void* block) {
    /* Forgotten before it goes, so that an address handed out again is
       never taken for this block. */
    note_freed(block);
    __libc_free(block);
}
#endif

#endif
