/*
 * qn_reload_cycles: the library loaded and unloaded again and again by a
 * program that uses the data service and the library's pooled memory, which
 * must leave the process's open descriptors, its address space and its
 * resident memory as they were.
 *
 *   qn_reload_cycles --library PATH [--cycles N] [--warm-up W] [--slack-kib K]
 *
 * Each cycle loads the library with dlopen, runs the set-up, reads a table
 * on the main thread and the data version on a second thread (a thread
 * that lives through every cycle, as a program's worker threads do, so that
 * its kept connection belongs to a thread that does not unload), takes a
 * detail record of each size (a frequency of 12 and one of 366), writes
 * every row of both and gives them back, takes a series' information block
 * and gives it back, calls ShutdownDI6VOZ, asks both threads again for the
 * data version (each must connect afresh and answer as before), and unloads
 * the library with dlclose: every connection is then closed, and every
 * pooled block given back freed, by the unload itself. The first cycle also
 * keeps a detail record over its unload, which stays the program's: its
 * rows are written and read again after the dlclose. After every unload the
 * program counts the library's pool blocks still allocated, of every size
 * (under the address checks those of 1 MiB and more; pool_block_count.h):
 * the kept record's must be the only one.
 * After the first W cycles (10 by default) the descriptors, the address
 * space (VmSize), the resident memory and what the allocator holds (handed
 * out, and in all) are taken as the base; after the last cycle the
 * descriptors must be the base's, the allocator's memory handed out at
 * most K KiB (1024 by default) above its base, and the address space and
 * the resident memory each at most K KiB above theirs besides what the
 * allocator holds more than at its base. That is room that freed blocks
 * left in the allocator's heap, kept there for reuse (a large block's
 * worth, now and then, as the allocations of a cycle happen to fall): the
 * count of blocks, not the address space, tells a block kept from it.
 * Needs the service's settings in the environment (with_service.sh).
 * Prints the figures and exits 0 when they hold, else 1.
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <uchar.h>
#include <unistd.h>

#include "c_program_support.h"
#include "pool_block_count.h"

#include <malloc.h>

typedef int16_t (*setup_fn)(const char16_t**);
typedef double* (*lx_fn)(const char16_t*, int32_t*, int32_t*);
typedef void (*free_array_fn)(double*);
typedef int32_t (*version_fn)(double*, double*);
typedef void (*shutdown_fn)(void);
typedef void* (*acquire_detail_fn)(int32_t);
typedef void (*release_detail_fn)(void*);
typedef bool (*series_information_fn)(const char16_t*, void**);
typedef void (*release_pooled_fn)(void*);

static const char* library_path;
static void* library;

static void* entry(const char* name) { return export_or_exit(library, "qn_reload_cycles", name); }

static void fail(const char* what, int cycle) {
    fprintf(stderr, "qn_reload_cycles: cycle %d: %s\n", cycle, what);
    exit(1);
}

/* The descriptors the process has open (the directory's own one aside). */
static int open_descriptors(void) {
    DIR* folder = opendir("/proc/self/fd");
    struct dirent* item;
    int count = 0;
    if (folder == NULL) return -1;
    while ((item = readdir(folder)) != NULL)
        if (item->d_name[0] != '.') ++count;
    closedir(folder);
    return count - 1;
}

static long long resident_kib(void) {
    char text[128];
    unsigned long long size = 0, resident = 0;
    int fd = open("/proc/self/statm", O_RDONLY);
    ssize_t n;
    if (fd < 0) return -1;
    n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return -1;
    text[n] = 0;
    if (sscanf(text, "%llu %llu", &size, &resident) != 2) return -1;
    return (long long)(resident * (unsigned long long)sysconf(_SC_PAGESIZE) / 1024);
}

/* The sum of the table's lx, or -1 when the read failed. */
static double table_sum(void) {
    int32_t rows = -1, columns = -1, i;
    double sum = 0.0;
    double* l = ((lx_fn)entry("qn_lxArray"))(u"Standard Ultimate Life Table", &rows, &columns);
    if (l == NULL) return -1.0;
    for (i = 0; i < rows * columns; ++i) sum += l[i];
    ((free_array_fn)entry("qn_FreeArray"))(l);
    return sum;
}

/* The service's data version, or 0 when the request failed. */
static double data_version(void) {
    double directory = 0.0, version = 0.0;
    if (((version_fn)entry("qn_GetDataVersion"))(&directory, &version) != 1) return 0.0;
    return version;
}

/* A detail record of the size a frequency takes, every row written (the
   record's block from its header's rows pointer to the block's end), given
   back; 0 when the record could not be had. */
static int write_detail(int32_t frequency, size_t block_bytes) {
    /* The header: block reference, rows pointer, then the fields. */
    unsigned char* record = ((acquire_detail_fn)entry("AcquireDetailMemory"))(frequency);
    unsigned char* rows;
    if (record == NULL) return 0;
    memcpy(&rows, record + 8, sizeof rows);
    memset(rows, 0x5A, block_bytes - (size_t)(rows - record));
    ((release_detail_fn)entry("ReleaseDetailMemory"))(record);
    return 1;
}

/* The pooled memory of a cycle: a detail record of each size and a series'
   information block, each taken and given back. */
static int use_pooled_memory(void) {
    void* information = NULL;
    if (!write_detail(12, 1024u * 1024u) || !write_detail(366, 16u * 1024u * 1024u)) return 0;
    if (!((series_information_fn)entry("qn_SeriesInformation"))(u"Sample Yield Curve", &information) ||
        information == NULL)
        return 0;
    ((release_pooled_fn)entry("qn_ReleasePooledMemoryPtr"))(information);
    return 1;
}

/* A detail record taken and not given back, with its rows pointer and the
   bytes its rows hold. */
static unsigned char* kept_rows;
static size_t kept_bytes;

static void keep_detail(void) {
    unsigned char* record = ((acquire_detail_fn)entry("AcquireDetailMemory"))(12);
    if (record == NULL) fail("a detail record to keep could not be had", 1);
    memcpy(&kept_rows, record + 8, sizeof kept_rows);
    kept_bytes = 1024u * 1024u - (size_t)(kept_rows - record);
    memset(kept_rows, 0x3C, kept_bytes);
}

/* The kept record's rows, after the unload: still the program's. */
static void check_kept_detail(void) {
    size_t i;
    for (i = 0; i < kept_bytes; ++i)
        if (kept_rows[i] != 0x3C) fail("a detail record kept over the unload lost its rows", 1);
    memset(kept_rows, 0xC3, kept_bytes);
}

/* The pool blocks left after an unload: only the kept record's. */
static void check_pool_blocks(int cycle) {
    const int left = pool_blocks_allocated();
    char text[128];
    if (left == 1) return;
    if (left < 0) fail("more pool blocks at once than the count follows", cycle);
    snprintf(text, sizeof text, "%d pool blocks allocated after the unload (only the kept record's expected)", left);
    fail(text, cycle);
}

/* What the allocator holds, in KiB: handed out, and in all (handed out or
   kept for reuse). */
struct AllocatorFigures {
    long long handed_out_kib, held_kib;
};

static struct AllocatorFigures allocator_figures(void) {
    const struct mallinfo2 figures = mallinfo2();
    struct AllocatorFigures kib;
    kib.handed_out_kib = (long long)((figures.uordblks + figures.hblkhd) / 1024);
    kib.held_kib = (long long)((figures.arena + figures.hblkhd) / 1024);
    return kib;
}

/* ------------------------------------------------- the long-lived thread */

static pthread_mutex_t worker_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t worker_wake = PTHREAD_COND_INITIALIZER;
static int worker_asked, worker_done, worker_quit;
static double worker_answer;

static void* worker(void* unused) {
    (void)unused;
    pthread_mutex_lock(&worker_lock);
    for (;;) {
        while (!worker_asked && !worker_quit) pthread_cond_wait(&worker_wake, &worker_lock);
        if (worker_quit) break;
        worker_asked = 0;
        pthread_mutex_unlock(&worker_lock);
        worker_answer = data_version();
        pthread_mutex_lock(&worker_lock);
        worker_done = 1;
        pthread_cond_broadcast(&worker_wake);
    }
    pthread_mutex_unlock(&worker_lock);
    return NULL;
}

static double worker_data_version(void) {
    pthread_mutex_lock(&worker_lock);
    worker_asked = 1;
    worker_done = 0;
    pthread_cond_broadcast(&worker_wake);
    while (!worker_done) pthread_cond_wait(&worker_wake, &worker_lock);
    pthread_mutex_unlock(&worker_lock);
    return worker_answer;
}

/* ------------------------------------------------------------- one cycle */

static double first_sum = -1.0, first_version = 0.0;
static int unloads_kept_mapped;

static void one_cycle(int cycle) {
    const char16_t* message = NULL;
    double sum, version;
    library = dlopen(library_path, RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) fail(dlerror(), cycle);
    if (!pool_blocks_follow_library(library)) fail("the library's segments could not be found", cycle);
    if (((setup_fn)entry("qn_SetupDLL"))(&message) != 1) fail("the set-up failed", cycle);
    sum = table_sum();
    version = worker_data_version();
    if (sum <= 0.0 || version == 0.0) fail("the table or the data version could not be read", cycle);
    if (first_sum < 0.0) {
        first_sum = sum;
        first_version = version;
    }
    if (sum != first_sum || version != first_version) fail("an answer differs from the first cycle's", cycle);
    if (!use_pooled_memory()) fail("a detail record or a series' information could not be had", cycle);
    if (cycle == 1) keep_detail();
    ((shutdown_fn)entry("ShutdownDI6VOZ"))();
    /* Both threads connect afresh after the shut-down. */
    if (data_version() != first_version || worker_data_version() != first_version)
        fail("a call after ShutdownDI6VOZ did not answer as before", cycle);
    pool_blocks_follow_library(NULL);  /* its place may hold other code after the unload */
    if (dlclose(library) != 0) fail(dlerror(), cycle);
    check_pool_blocks(cycle);
    if (cycle == 1) check_kept_detail();
    library = dlopen(library_path, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (library != NULL) {
        ++unloads_kept_mapped;
        dlclose(library);
    }
    library = NULL;
}

/* A growth beyond its bound: prints it and answers 1. */
static int grew(const char* what, long long kib, long long slack_kib) {
    if (kib <= slack_kib) return 0;
    fprintf(stderr, "qn_reload_cycles: %s grew %lld KiB (allowed: %lld)\n", what, kib, slack_kib);
    return 1;
}

int main(int argc, char** argv) {
    int cycles = 200, warm_up = 10, i, base_descriptors = -1, descriptors = -1;
    long long slack_kib = 1024, base_kib = -1, kib = -1, peak_kib = 0, base_vm_kib = -1, vm_kib = -1;
    long long allocator_growth_kib;
    struct AllocatorFigures base_allocator = {0, 0}, allocator = {0, 0};
    pthread_t thread;
    for (i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--library") == 0 && i + 1 < argc) library_path = argv[++i];
        else if (strcmp(argv[i], "--cycles") == 0 && i + 1 < argc) cycles = atoi(argv[++i]);
        else if (strcmp(argv[i], "--warm-up") == 0 && i + 1 < argc) warm_up = atoi(argv[++i]);
        else if (strcmp(argv[i], "--slack-kib") == 0 && i + 1 < argc) slack_kib = atoll(argv[++i]);
        else {
            fprintf(stderr, "usage: qn_reload_cycles --library PATH [--cycles N] [--warm-up W] [--slack-kib K]\n");
            return 2;
        }
    }
    if (library_path == NULL || warm_up < 1 || cycles <= warm_up) {
        fprintf(stderr, "qn_reload_cycles: a library and more cycles than warm-up cycles are needed\n");
        return 2;
    }
    if (pthread_create(&thread, NULL, worker, NULL) != 0) return 2;
    for (i = 1; i <= cycles; ++i) {
        one_cycle(i);
        descriptors = open_descriptors();
        kib = resident_kib();
        vm_kib = (long long)(address_space_bytes() / 1024);
        allocator = allocator_figures();
        if (i == warm_up) {
            base_descriptors = descriptors;
            base_kib = kib;
            base_vm_kib = vm_kib;
            base_allocator = allocator;
        }
        if (kib > peak_kib) peak_kib = kib;
    }
    pthread_mutex_lock(&worker_lock);
    worker_quit = 1;
    pthread_cond_broadcast(&worker_wake);
    pthread_mutex_unlock(&worker_lock);
    pthread_join(thread, NULL);
    /* Room the allocator holds more than at the base, handed out or not. */
    allocator_growth_kib = allocator.held_kib - base_allocator.held_kib;
    if (allocator_growth_kib < 0) allocator_growth_kib = 0;
    printf("%d cycles: descriptors %d after cycle %d, %d after the last; address space %lld KiB after cycle "
           "%d, %lld KiB after the last; resident %lld KiB after cycle %d, %lld KiB after the last (peak %lld "
           "KiB); the allocator handed out %lld KiB after cycle %d, %lld KiB after the last, and holds %lld KiB "
           "more in all; the library stayed mapped after %d of the unloads\n",
           cycles, base_descriptors, warm_up, descriptors, base_vm_kib, warm_up, vm_kib, base_kib, warm_up, kib,
           peak_kib, base_allocator.handed_out_kib, warm_up, allocator.handed_out_kib, allocator_growth_kib,
           unloads_kept_mapped);
    if (descriptors != base_descriptors) {
        fprintf(stderr, "qn_reload_cycles: %d descriptors more than after the warm-up\n",
                descriptors - base_descriptors);
        return 1;
    }
    if (grew("the memory the allocator handed out", allocator.handed_out_kib - base_allocator.handed_out_kib,
             slack_kib) ||
        grew("the address space, besides the allocator's,", vm_kib - base_vm_kib - allocator_growth_kib,
             slack_kib) ||
        grew("resident memory, besides the allocator's,", kib - base_kib - allocator_growth_kib, slack_kib))
        return 1;
    return 0;
}
