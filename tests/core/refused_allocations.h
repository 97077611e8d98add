/* The refused allocation of the sweeps: the calling thread's k-th
 * allocation fails, alone or with every later one. Every allocation function
 * of the C library is replaced here; the program comes first in the symbol
 * search, so the add-in, the C++ runtime and the C library's own loader
 * (which makes a thread's data of a library loaded with dlopen) allocate
 * through these. Only allocations of the calling thread while it is armed
 * count.
 *
 * Included by exactly one file of each sweep program. */
#ifndef QN_TESTS_CORE_REFUSED_ALLOCATIONS_H
#define QN_TESTS_CORE_REFUSED_ALLOCATIONS_H

#include <errno.h>
#include <stddef.h>

#ifdef QN_SWEEP_SANITIZED
/* Under the address sanitizer's shared runtime its allocator is reached
   through its interceptors. */
void* __interceptor_malloc(size_t);
void* __interceptor_calloc(size_t, size_t);
void* __interceptor_realloc(void*, size_t);
void __interceptor_free(void*);
void* __interceptor_memalign(size_t, size_t);
#define REAL_MALLOC __interceptor_malloc
#define REAL_CALLOC __interceptor_calloc
#define REAL_REALLOC __interceptor_realloc
#define REAL_FREE __interceptor_free
#define REAL_MEMALIGN __interceptor_memalign
#else
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
#define REAL_MALLOC __libc_malloc
#define REAL_CALLOC __libc_calloc
#define REAL_REALLOC __libc_realloc
#define REAL_FREE __libc_free
#define REAL_MEMALIGN __libc_memalign
#endif

static __thread int armed;           /* this thread's allocations count */
static __thread long before_refusal; /* allocations left before the refused one */
static __thread int refuse_rest;     /* refuse every one after it too */
static __thread int refused;         /* set by the first refusal */
static __thread int counting;        /* this thread's allocations are counted */
static __thread long allocations;

/* The replacements must be seen by the libraries: exported whatever the
   build's default visibility. */
#define REPLACES __attribute__((visibility("default")))

/* True when this allocation is to fail. */
static int refuse(void) {
    if (counting) ++allocations;
    if (!armed) return 0;
    if (refused && refuse_rest) return 1;
    if (refused) return 0;
    if (before_refusal-- > 0) return 0;
    refused = 1;
    return 1;
}

REPLACES void* malloc(size_t size) {
    if (refuse()) {
        errno = ENOMEM;
        return NULL;
    }
    return REAL_MALLOC(size);
}

REPLACES void* calloc(size_t count, size_t size) {
    if (refuse()) {
        errno = ENOMEM;
        return NULL;
    }
    return REAL_CALLOC(count, size);
}

REPLACES void* realloc(void* block, size_t size) {
    if ((block == NULL || size != 0) && refuse()) {
        errno = ENOMEM;
        return NULL;
    }
    return REAL_REALLOC(block, size);
}

REPLACES void free(void* block) { REAL_FREE(block); }

REPLACES void* memalign(size_t alignment, size_t size) {
    if (refuse()) {
        errno = ENOMEM;
        return NULL;
    }
    return REAL_MEMALIGN(alignment, size);
}

REPLACES void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

REPLACES int posix_memalign(void** out, size_t alignment, size_t size) {
    void* block = memalign(alignment, size);
    if (block == NULL) return ENOMEM;
    *out = block;
    return 0;
}

/* Arms the calling thread: its k-th allocation from now (k from 1) fails,
   and with rest every later one too. */
static void refusal_arm(long k, int rest) {
    before_refusal = k - 1;
    refuse_rest = rest;
    refused = 0;
    armed = 1;
}

/* Disarms the calling thread; 1 when an allocation was refused. */
static int refusal_disarm(void) {
    armed = 0;
    return refused;
}

#endif
