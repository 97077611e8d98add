/*
 * qn_exit_in_calls: a process that exits while other threads are inside
 * calls. Each run is a child process that runs the set-up, starts eight
 * threads that call in a loop (an annuity on the ultimate table, the select
 * table's survivorship array, a wage-index lookup), waits until every
 * thread has made each call once, lets them run on for a moment and calls
 * exit(0) from the main thread while they are still calling. The parent
 * counts the children that ended otherwise than with status 0 (a signal,
 * or any other status).
 *
 *   qn_exit_in_calls [--library PATH] [--runs N]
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

#include "c_program_support.h"

#include "include/quennex.h"

enum { kThreads = 8 };

static atomic_int threads_ready;
static void* library; /* RTLD_DEFAULT (null) when linked */

static void* entry(const char* name) { return export_or_exit(library, "qn_exit_in_calls", name); }

static __typeof__(qn_ax)* ax;
static __typeof__(qn_lxArray)* lx_array;
static __typeof__(qn_FreeArray)* free_array;
static __typeof__(qn_SSNAW)* wage_index;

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

/* One run: the threads in their calls, then exit(0) from this thread. */
static void child(unsigned seed, const char* path) {
    const qn_char16* message = NULL;
    pthread_t thread;
    struct timespec pause = {0, 0};
    int i;
    alarm(30); /* a run that hangs ends here, and counts */
    if (path != NULL && (library = dlopen(path, RTLD_NOW | RTLD_LOCAL)) == NULL) {
        fprintf(stderr, "qn_exit_in_calls: %s\n", dlerror());
        _exit(2);
    }
    ax = (__typeof__(qn_ax)*)entry("qn_ax");
    lx_array = (__typeof__(qn_lxArray)*)entry("qn_lxArray");
    free_array = (__typeof__(qn_FreeArray)*)entry("qn_FreeArray");
    wage_index = (__typeof__(qn_SSNAW)*)entry("qn_SSNAW");
    if (((__typeof__(qn_SetupDLL)*)entry("qn_SetupDLL"))(&message) != 1) {
        fprintf(stderr, "qn_exit_in_calls: the set-up failed\n");
        _exit(2);
    }
    for (i = 0; i < kThreads; ++i)
        if (pthread_create(&thread, NULL, call_in_a_loop, NULL) != 0) _exit(2);
    while (atomic_load(&threads_ready) < kThreads) {
        struct timespec a_moment = {0, 1000000};
        nanosleep(&a_moment, NULL);
    }
    /* From nothing to some 20 ms more, so that the exit meets the calls at
       different points. */
    pause.tv_nsec = (long)(seed % 20) * 1000000L;
    nanosleep(&pause, NULL);
    exit(0);
}

int main(int argc, char** argv) {
    long runs = 200, signals = 0, others = 0, run;
    const char* path = NULL;
    int i;
    for (i = 1; i < argc; i += 2) {
        if (strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = strtol(argv[i + 1], NULL, 10);
        } else if (strcmp(argv[i], "--library") == 0 && i + 1 < argc) {
            path = argv[i + 1];
        } else {
            fprintf(stderr, "usage: qn_exit_in_calls [--library PATH] [--runs N]\n");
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
        if (pid == 0) child((unsigned)run, path);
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
    printf("%ld runs, %ld signals, %ld other ends\n", runs, signals, others);
    return signals == 0 && others == 0 ? 0 : 1;
}
