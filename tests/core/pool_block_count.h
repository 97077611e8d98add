/* The library's pool blocks that are allocated now, counted by the program
 * through the allocator, so that a block kept over an unload is told from
 * memory that the allocator keeps for reuse once the block went back (its
 * plateau: a freed block's room may stay in the allocator's heap, and the
 * address space with it).
 *
 * A pool block is an allocation of 1024 times a power of 4 bytes, 1 MiB or
 * more (1 MiB, 4 MiB, 16 MiB, ...), which nothing else in these programs
 * asks for. The program defines calloc and free over the C library's own;
 * under the address checks, whose runtime owns the allocator, it counts
 * through that runtime's allocation hooks instead. One program file
 * includes this header.
 */
#ifndef QN_TESTS_CORE_POOL_BLOCK_COUNT_H
#define QN_TESTS_CORE_POOL_BLOCK_COUNT_H

#include <stdatomic.h>
#include <stddef.h>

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

static int is_pool_block_size(size_t bytes) {
    size_t size = 1024u * 1024u;
    for (; size != 0 && size <= bytes; size <<= 2)
        if (size == bytes) return 1;
    return 0;
}

static void note_allocated(void* block, size_t bytes) {
    int i;
    if (block == NULL || !is_pool_block_size(bytes)) return;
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

#ifdef QN_POOL_COUNT_BY_HOOKS
#include <sanitizer/allocator_interface.h>

static void pool_block_allocated_hook(const volatile void* block, size_t bytes) {
    note_allocated((void*)block, bytes);
}
static void pool_block_freed_hook(const volatile void* block) { note_freed((void*)block); }

__attribute__((constructor)) static void follow_pool_blocks(void) {
    __sanitizer_install_malloc_and_free_hooks(pool_block_allocated_hook, pool_block_freed_hook);
}
#else
/* The C library's own allocator, under the names every library calls (the
   build exports them from the program). */
extern void* __libc_calloc(size_t count, size_t size);
extern void __libc_free(void* block);

__attribute__((visibility("default"))) void* calloc(size_t count, size_t size) {
    void* block = __libc_calloc(count, size);
    if (count == 1) note_allocated(block, size);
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
