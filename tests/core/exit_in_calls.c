/*
 * qn_exit_in_calls: a process that exits while other threads are inside
 * calls. Each run is a child process that runs the set-up, starts threads
 * that call in a loop and ends while they are still calling. The parent
 * counts the children that ended otherwise than with status 0 (a signal,
 * or any other status).
 *
 *   qn_exit_in_calls [--library PATH] [--runs N] [--way WAY]
 *
 * The ways (--way, "warm" by default):
 *   warm    eight threads call an annuity on the ultimate table, the select
 *           table's survivorship array and a wage-index lookup; the main
 *           thread waits until every thread has made each call once, so
 *           that no request to the data service is in flight, and calls
 *           exit(0);
 *   main    eight threads loop on requests to the data service (a
 *           synchronisation, the data version, a table read), started with
 *           no wait, and the main thread calls exit(0);
 *   thread  sixteen such threads, and a seventeenth calls exit(0);
 *   return  eight such threads, and main returns 0;
 *   sync    eight threads that only synchronise and ask for the data
 *           version, and the main thread calls exit(0).
 * Each exit comes from nothing to some 20 ms after the threads start, so
 * that it meets the calls at different points.
 *
 * Without --library the program is linked with the add-in, which is loaded
 * with the program; with it each run loads the add-in with dlopen first
 * (the C library runs the two kinds' exit-time destructors at different
 * steps of the exit).
 * Needs the data service's settings in the environment (with_service.sh).
 * Prints "<runs> runs, <signals> signals, <other> other ends" and exits 0
 * when every run ended with status 0, else 1.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <uchar.h>
#include <unistd.h>

#include "include/quennex.h"

#include "c_program_support.h"

enum Way { kWarm, kFromMain, kFromThread, kReturn, kSyncOnly };
static const char* const kWayNames[] = {"warm", "main", "thread", "return", "sync"};

static atomic_int threads_ready;
static void* library; /* RTLD_DEFAULT (null) when linked */
static unsigned exit_pause_ms;

static void* entry(const char* name) { return export_or_exit(library, "qn_exit_in_calls", name); }

static __typeof__(qn_ax)* ax;
static __typeof__(qn_lxArray)* lx_array;
static __typeof__(qn_FreeArray)* free_array;
static __typeof__(qn_SSNAW)* wage_index;
static __typeof__(qnSyncWithServer)* sync_with_server;
static __typeof__(qn_GetDataVersion)* data_version;

static void sleep_ms(unsigned ms) {
    struct timespec pause = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
    nanosleep(&pause, NULL);
}

static void* call_in_a_loop(void* unused) {
    int counted = 0;
    (void)unused;
    for (;;) {
        double wage = 0.0;
        int32_t rows = 0, columns = 0;
        double* l;
        (void)ax(65.0, 12, 0.05, u"Standard Ultimate Life Table", -1.0, 0.0, false, NULL);
        l = lx_array(u"Standard Select Life Table", &rows, &columns);
        if (l != NULL) free_array(l);
        (void)wage_index(2026, 2024, 0.03, &wage);
        if (!counted) {
            counted = 1;
            atomic_fetch_add(&threads_ready, 1);
        }
    }
    return NULL;
}

/* Requests to the data service, one after another with no pause: a
   synchronisation, the data version and (unless only those) a table read,
   the tables taken in turn. */
static void* request_in_a_loop(void* sync_only) {
    static const qn_char16* const tables[] = {u"Standard Ultimate Life Table", u"Standard Select Life Table"};
    unsigned turn = 0;
    for (;;) {
        double directory = 0.0, version = 0.0;
        (void)sync_with_server(&directory);
        (void)data_version(&directory, &version);
        if (sync_only == NULL) {
            int32_t rows = 0, columns = 0;
            double* l = lx_array(tables[turn++ % 2], &rows, &columns);
            if (l != NULL) free_array(l);
        }
    }
    return NULL;
}

static void* exit_after_a_pause(void* unused) {
    (void)unused;
    sleep_ms(exit_pause_ms);
    exit(0);
}

static void start_threads(int count, void* (*loop)(void*), void* argument) {
    pthread_t thread;
    int i;
    for (i = 0; i < count; ++i)
        if (pthread_create(&thread, NULL, loop, argument) != 0) _exit(2);
}

/* One run: the threads in their calls, then the way's end. Returns only for
   the way that returns from main. */
static int child(unsigned seed, const char* path, enum Way way) {
    alarm(30); /* a run that hangs ends here, and counts */
    if (path != NULL) library = open_or_exit(path, "qn_exit_in_calls");
    ax = (__typeof__(qn_ax)*)entry("qn_ax");
    lx_array = (__typeof__(qn_lxArray)*)entry("qn_lxArray");
    free_array = (__typeof__(qn_FreeArray)*)entry("qn_FreeArray");
    wage_index = (__typeof__(qn_SSNAW)*)entry("qn_SSNAW");
    sync_with_server = (__typeof__(qnSyncWithServer)*)entry("qnSyncWithServer");
    data_version = (__typeof__(qn_GetDataVersion)*)entry("qn_GetDataVersion");
    setup_or_exit(library, "qn_exit_in_calls", 2);
    exit_pause_ms = seed % 20;
    switch (way) {
    case kWarm:
        start_threads(8, call_in_a_loop, NULL);
        while (atomic_load(&threads_ready) < 8) sleep_ms(1);
        break;
    case kFromThread:
        start_threads(16, request_in_a_loop, NULL);
        start_threads(1, exit_after_a_pause, NULL);
        for (;;) pause();
    case kSyncOnly:
        start_threads(8, request_in_a_loop, (void*)1);
        break;
    default:
        start_threads(8, request_in_a_loop, NULL);
        break;
    }
    sleep_ms(exit_pause_ms);
    if (way == kReturn) return 0;
    exit(0);
}

int main(int argc, char** argv) {
    long runs = 200, signals = 0, others = 0, run;
    const char* path = NULL;
    enum Way way = kWarm;
    int i, known;
    for (i = 1; i < argc; i += 2) {
        if (strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = strtol(argv[i + 1], NULL, 10);
        } else if (strcmp(argv[i], "--library") == 0 && i + 1 < argc) {
            path = argv[i + 1];
        } else if (strcmp(argv[i], "--way") == 0 && i + 1 < argc) {
            for (known = 0; known <= kSyncOnly && strcmp(argv[i + 1], kWayNames[known]) != 0; ++known) {}
            if (known > kSyncOnly) {
                fprintf(stderr, "qn_exit_in_calls: no way %s\n", argv[i + 1]);
                return 2;
            }
            way = (enum Way)known;
        } else {
            fprintf(stderr, "usage: qn_exit_in_calls [--library PATH] [--runs N] [--way WAY]\n");
            return 2;
        }
    }
    for (run = 0; run < runs; ++run) {
        int status = 0;
        pid_t pid;
        fflush(NULL);
        pid = fork();
        if (pid < 0) {
            perror("fork");
            return 2;
        }
        if (pid == 0) return child((unsigned)run, path, way);
        if (waitpid(pid, &status, 0) != pid) {
            perror("waitpid");
            return 2;
        }
        if (WIFSIGNALED(status)) {
            ++signals;
            printf("  run %ld: ended by signal %d\n", run, WTERMSIG(status));
        } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ++others;
            printf("  run %ld: ended with status %d\n", run, WEXITSTATUS(status));
        }
    }
    printf("%s: %ld runs, %ld signals, %ld other ends\n", kWayNames[way], runs, signals, others);
    return signals == 0 && others == 0 ? 0 : 1;
}
