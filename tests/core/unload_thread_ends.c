/*
 * qn_unload_thread_ends: threads that end while the program unloads the
 * library, or after it loaded the library again. A thread's first call
 * takes storage that the thread gives back when it ends, and an unload
 * gives back the storage of every thread: a thread that ends while the
 * library unloads must neither run any of the library's code once it is
 * gone nor give back what the unload gives back, and one that ends under
 * the next load must not give back what the last load gave back already.
 *
 *   qn_unload_thread_ends --library PATH [--runs N] [--cycles C]
 *
 * Each run is a child process of C cycles (25 by default) of one shape; N
 * runs (2 by default) of each shape. A cycle loads the library with dlopen,
 * runs the set-up, starts the shape's threads, each of which makes its call
 * and ends, waits until every call has returned and unloads the library at
 * once, and only then joins the threads (a detached thread is never
 * joined). Across a reload, the threads stay alive over the unload until
 * the library is loaded and set up again, and then end (half of the eight,
 * and never the one, after a call into the new load) and are joined: a
 * host's calculation threads across a reload of the add-in. That load is
 * the next cycle's. The shapes: one thread or eight, joined, detached or
 * across a reload, calling
 *   annuity  qn_ax on the ultimate table;
 *   detail   qn_nax with a detail record of its own (request 2), taken
 *            before and given back after the call;
 *   service  the data service's version (qn_GetDataVersion), which keeps
 *            a connection for the thread.
 * The parent counts the children that ended otherwise than with status 0:
 * a signal, or a call that did not answer (status 1). A child that hangs
 * ends after 120 s by its alarm, and counts.
 * Needs the data service's settings in the environment (with_service.sh).
 * Prints one line a shape and exits 0 when every run ended with status 0.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <uchar.h>
#include <unistd.h>

#include "include/quennex.h"

#include "c_program_support.h"

enum Call { kAnnuity, kDetail, kService };
static const char* const kCallNames[] = {"annuity", "detail", "service"};

/* How the threads end: after the unload (joined then), at any time
   (detached), or under the next load (across a reload). */
enum End { kJoined, kDetached, kAcrossReload };
static const char* const kEndNames[] = {"joined", "detached", "across a reload"};

struct Shape {
    int threads;
    enum End end;
    enum Call call;
};

static const char* library_path;
static void* library;
static struct Shape shape;

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t returned_wake = PTHREAD_COND_INITIALIZER;
static int returned;
/* Across a reload: set once the library is loaded and set up again. */
static pthread_cond_t reloaded_wake = PTHREAD_COND_INITIALIZER;
static int reloaded;
static atomic_int wrong_answers;

static void* entry(const char* name) { return export_or_exit(library, "qn_unload_thread_ends", name); }

/* The entries of the current load, found before the threads start (and,
   across a reload, before they go on under the new load). */
static __typeof__(qn_ax)* ax;
static __typeof__(qn_nax)* nax;
static __typeof__(AcquireDetailMemory)* acquire_detail;
static __typeof__(ReleaseDetailMemory)* release_detail;
static __typeof__(qn_GetDataVersion)* data_version;

/* The shape's call into the current load: 0 when it did not answer. */
static int make_call(void) {
    int answered = 0;
    switch (shape.call) {
    case kAnnuity:
        answered = ax(65.0, 12, 0.05, u"Standard Ultimate Life Table", -1.0, 0.0, false, NULL) > 0.0;
        break;
    case kDetail: {
        qnDetailRecord* record = acquire_detail(12);
        if (record != NULL) {
            record->request = 2;
            answered = nax(65.0, 0.0, 12, 0.05, u"Standard Ultimate Life Table", 0, -1.0, 0.02, false, record) >
                           0.0 &&
                       record->rowCount > 0;
            release_detail(record);
        }
        break;
    }
    case kService: {
        double directory = 0.0, version = 0.0;
        answered = data_version(&directory, &version) == 1 && version != 0.0;
        break;
    }
    }
    return answered;
}

static void* call_and_end(void* index) {
    if (!make_call()) atomic_fetch_add(&wrong_answers, 1);
    pthread_mutex_lock(&lock);
    ++returned;
    pthread_cond_signal(&returned_wake);
    if (shape.end == kAcrossReload) {
        while (!reloaded) pthread_cond_wait(&reloaded_wake, &lock);
        pthread_mutex_unlock(&lock);
        /* Odd threads call into the new load before they end, the others
           end holding only what the last load gave them. */
        if ((intptr_t)index % 2 == 1 && !make_call()) atomic_fetch_add(&wrong_answers, 1);
        return NULL;
    }
    pthread_mutex_unlock(&lock);
    return NULL;
}

/* The library loaded and set up, its entries found. */
static void load(void) {
    library = open_or_exit(library_path, "qn_unload_thread_ends");
    ax = (__typeof__(qn_ax)*)entry("qn_ax");
    nax = (__typeof__(qn_nax)*)entry("qn_nax");
    acquire_detail = (__typeof__(AcquireDetailMemory)*)entry("AcquireDetailMemory");
    release_detail = (__typeof__(ReleaseDetailMemory)*)entry("ReleaseDetailMemory");
    data_version = (__typeof__(qn_GetDataVersion)*)entry("qn_GetDataVersion");
    setup_or_exit(library, "qn_unload_thread_ends", 1);
}

static void unload(void) {
    if (dlclose(library) != 0) {
        fprintf(stderr, "qn_unload_thread_ends: %s\n", dlerror());
        _exit(2);
    }
    library = NULL;
}

static void one_cycle(void) {
    pthread_t threads[8];
    pthread_attr_t attributes;
    int i;
    if (library == NULL) load();
    returned = 0;
    reloaded = 0;
    pthread_attr_init(&attributes);
    if (shape.end == kDetached) pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    for (i = 0; i < shape.threads; ++i)
        if (pthread_create(&threads[i], &attributes, call_and_end, (void*)(intptr_t)i) != 0) _exit(2);
    pthread_attr_destroy(&attributes);
    /* Every call has returned: the threads are ending (or waiting for the
       next load), and the library goes at once. */
    pthread_mutex_lock(&lock);
    while (returned < shape.threads) pthread_cond_wait(&returned_wake, &lock);
    pthread_mutex_unlock(&lock);
    unload();
    if (shape.end == kAcrossReload) {
        load();
        pthread_mutex_lock(&lock);
        reloaded = 1;
        pthread_cond_broadcast(&reloaded_wake);
        pthread_mutex_unlock(&lock);
        for (i = 0; i < shape.threads; ++i) pthread_join(threads[i], NULL);
    } else if (shape.end == kJoined) {
        for (i = 0; i < shape.threads; ++i) pthread_join(threads[i], NULL);
    }
}

static int child(int cycles) {
    int cycle;
    alarm(120);
    for (cycle = 0; cycle < cycles; ++cycle) one_cycle();
    if (library != NULL) unload();
    fflush(NULL);
    _exit(atomic_load(&wrong_answers) == 0 ? 0 : 1);
}

int main(int argc, char** argv) {
    static const int kThreadCounts[] = {1, 8};
    long runs = 2, failed_shapes = 0;
    int cycles = 25, i, t, e, c;
    for (i = 1; i < argc; i += 2) {
        if (strcmp(argv[i], "--library") == 0 && i + 1 < argc) library_path = argv[i + 1];
        else if (strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = strtol(argv[i + 1], NULL, 10);
        else if (strcmp(argv[i], "--cycles") == 0 && i + 1 < argc) cycles = atoi(argv[i + 1]);
        else {
            fprintf(stderr, "usage: qn_unload_thread_ends --library PATH [--runs N] [--cycles C]\n");
            return 2;
        }
    }
    if (library_path == NULL || runs < 1 || cycles < 1) {
        fprintf(stderr, "qn_unload_thread_ends: a library, and runs and cycles, are needed\n");
        return 2;
    }
    for (t = 0; t < 2; ++t)
        for (e = kJoined; e <= kAcrossReload; ++e)
            for (c = kAnnuity; c <= kService; ++c) {
                long run, signals = 0, others = 0;
                shape.threads = kThreadCounts[t];
                shape.end = (enum End)e;
                shape.call = (enum Call)c;
                for (run = 0; run < runs; ++run) {
                    int status = 0;
                    pid_t pid;
                    fflush(NULL);
                    pid = fork();
                    if (pid < 0) {
                        perror("fork");
                        return 2;
                    }
                    if (pid == 0) return child(cycles);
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
                printf("%d thread%s, %s, %s: %ld runs of %d cycles, %ld signals, %ld other ends\n", shape.threads,
                       shape.threads == 1 ? "" : "s", kEndNames[e], kCallNames[c], runs,
                       cycles, signals, others);
                if (signals != 0 || others != 0) ++failed_shapes;
            }
    return failed_shapes == 0 ? 0 : 1;
}
