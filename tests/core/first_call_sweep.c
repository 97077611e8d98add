/*
 * qn_first_call_sweep: a thread's first call of an export with one of its
 * allocations refused, for every allocation the call makes. Each run is a
 * child process of its own (so that the call is also the process's first),
 * which makes a fresh thread, arms the refusal and calls; the parent reads
 * how the child ended. A child that the call ended (a signal, or the C
 * library's exit 127 when it cannot make thread-local data) counts as a
 * process end; an answer outside the call's answers counts as wrong.
 *
 *   qn_first_call_sweep [--library PATH [--thread-first]] [--quiet] [--later] [--every N]
 *                       [--from K] [--caps MIB,...] [--run K once|rest] CALL...
 *
 *   qn_first_call_sweep [--library PATH] --exports [--every N]
 *
 * CALL is "json:FILE" (qn_offline_evaluate_json of the file's request),
 * "exhibit" (qn_ExhibitSizeStr), "series-query" (qn_MakeSeriesQuery),
 * "uniform" (qnUniformRand), "limit" (qn_SSNAW before the set-up),
 * or "calculation" (qn_nAAx before the set-up, whose answer is the failure
 * value), or one of the calls that reach the data service
 * (sweep_service_calls.h: "setup", "table", "version", "sync", "wage",
 * "plan-limit"), which need the service's settings in the environment.
 *
 * A call that reaches the service is swept from a process of its own that
 * has run the set-up (but for the set-up itself), the runs its children, so
 * that no run pays for the set-up again. With --later the call's thread
 * first makes a call of its own (a request to the service, which leaves the
 * thread a kept connection; before the set-up a call that needs none), so
 * that the swept call is a later call of its thread. Its answer must be the
 * answer of a reference run that refuses nothing, or the call's failure;
 * and the next call, with memory to spare again, must answer as the
 * reference run (after a failed set-up it may fail too: a set-up that ran
 * and failed is not run again).
 *
 * The k-th allocation of the call is refused in two ways: alone, memory
 * coming back after it ("once"), and with every later one ("rest"). k runs
 * from 1 (--from K: from K) until a run refuses nothing (with --every N: every N-th,
 * for a call whose thread's first call makes thousands of allocations,
 * most of them the secure handshake's). Without --library the program is
 * linked with the add-in, which is then loaded when the program starts;
 * with it the add-in is loaded with dlopen. Prints one line a CALL and way:
 *
 *   <call> <way>: <runs> runs, <ends> ends, <wrong> wrong, <answers>
 *
 * and exits 0 when no run ended the process or answered wrongly, else 1.
 * With --caps nothing is refused: each CALL runs once for each cap, with
 * the address space capped that many MiB above what the process holds when
 * the call starts ("<call> capped: ...").
 * With --thread-first each child makes the call's thread before it loads
 * the library, as a program does whose threads exist before the library.
 * --run makes the one run K of the first CALL in this process (for a
 * debugger) and prints its answer.
 *
 * --exports sweeps every function of include/quennex.h that reaches the
 * service, without a list of them: after the set-up, each export's call
 * (sweep_export_calls.h, written from the header) is made once by a fresh
 * thread of a child process, which counts the allocations it makes and the
 * connections it opens. A call that opened one reached the service: it is
 * swept as a thread's first call (every N-th allocation) with the answer of
 * a run that refuses every allocation as its failure. Then the sweeping
 * process makes the call itself, so that a later call that only reads what
 * an earlier one brought (a table read already) does not count as reaching
 * the service again: each path to the service is swept once, by the first
 * export in the header that takes it. Prints one line an export:
 *
 *   <export>: <allocations> allocations, <connections> connections
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <uchar.h>
#include <unistd.h>

#include "c_program_support.h"
#include "refused_allocations.h"
#include "sweep_service_calls.h"

/* A connection a counted thread opens: its call reached the service. */
static __thread long connections;
static int (*real_connect)(int, const struct sockaddr*, socklen_t);

REPLACES int connect(int fd, const struct sockaddr* address, socklen_t length) {
    if (counting) ++connections;
    return real_connect(fd, address, length);
}

/* ------------------------------------------------------------ the calls */

typedef char* (*evaluate_fn)(const char*);
typedef void (*release_fn)(char*);
typedef void (*exhibit_fn)(int32_t, int32_t, char16_t*);
typedef int32_t (*query_fn)(const char16_t*, int32_t, int32_t, int32_t, int16_t, double, char16_t*);
typedef double (*uniform_fn)(void);
typedef int32_t (*naw_fn)(int32_t, int32_t, double, double*);

#define FAILURE_VALUE (-2147483587.0)
#define STATUS_NO_ARRAY_GROUP (-1)
#define STATUS_NO_MEMORY (-3)

static void* library;
static const char* library_path; /* with --thread-first: loaded by each child */
static const char* request; /* the json call's request */

static void* entry(const char* name) { return export_or_exit(library, "qn_first_call_sweep", name); }

/* One call, its answer classified: "value" (what the call answers with
   memory to spare), "failure" (its documented failure), "null", or
   "other ..." (an answer it may not give). */
static void call(const char* name, char* outcome, size_t room) {
    const struct service_call* service = find_service_call(name);
    if (service != NULL) {
        service->call(outcome, room);
    } else if (strncmp(name, "json:", 5) == 0) {
        char* answer = ((evaluate_fn)entry("qn_offline_evaluate_json"))(request);
        if (answer == NULL) snprintf(outcome, room, "null");
        else if (strncmp(answer, "{\"success\":true", 15) == 0) snprintf(outcome, room, "value");
        else if (strncmp(answer, "{\"success\":false", 16) == 0) snprintf(outcome, room, "failure");
        else snprintf(outcome, room, "other %.40s", answer);
        ((release_fn)entry("qn_offline_free"))(answer);
    } else if (strcmp(name, "exhibit") == 0) {
        static const char expected[] = "qnExhibit Rows=100 Columns=20";
        char16_t text[64];
        size_t i = 0;
        text[0] = u'?';
        ((exhibit_fn)entry("qn_ExhibitSizeStr"))(100, 20, text);
        while (i < sizeof expected && text[i] == (char16_t)expected[i]) ++i;
        if (i == sizeof expected) snprintf(outcome, room, "value");
        else if (text[0] == 0) snprintf(outcome, room, "failure");
        else snprintf(outcome, room, "other");
    } else if (strcmp(name, "series-query") == 0) {
        char16_t out[128];
        const int32_t r = ((query_fn)entry("qn_MakeSeriesQuery"))(u"Sample Yield Curve", 1, 1, 2020, 0, 0.0, out);
        snprintf(outcome, room, (r & 0xFF) != 0 ? "value" : "failure");
    } else if (strcmp(name, "uniform") == 0) {
        const double u = ((uniform_fn)entry("qnUniformRand"))();
        if (u >= 0.0 && u <= 1.0) snprintf(outcome, room, "value");
        else if (u == FAILURE_VALUE) snprintf(outcome, room, "failure");
        else snprintf(outcome, room, "other %g", u);
    } else if (strcmp(name, "limit") == 0) {
        double v = 0.0;
        const int32_t status = ((naw_fn)entry("qn_SSNAW"))(2026, 2024, 0.03, &v);
        if (status == STATUS_NO_ARRAY_GROUP) snprintf(outcome, room, "value");
        else if (status == STATUS_NO_MEMORY) snprintf(outcome, room, "failure");
        else snprintf(outcome, room, "other %d", (int)status);
    } else if (strcmp(name, "calculation") == 0) {
        typedef double (*deferred_cover_fn)(double, double, int16_t, double, const char16_t*, int32_t, double, double,
                                            void*);
        const double v = ((deferred_cover_fn)entry("qn_nAAx"))(65.0, -1e308, 12, 0.05,
                                                               u"Standard Ultimate Life Table", 0, -1.0, 0.02, NULL);
        snprintf(outcome, room, v == FAILURE_VALUE ? "value" : "other %g", v);
    } else {
        fprintf(stderr, "qn_first_call_sweep: no call named %s\n", name);
        exit(2);
    }
}

/* One run: the k-th allocation refused ("once" or "rest"); with k 0, none
   refused and the address space capped cap_mib MiB above what the process
   holds when the call starts; with k below 0, the reference run. A call that
   reaches the service has its next call's answer in `next`. */
struct run {
    const char* name;
    long k;
    int rest;
    long cap_mib;
    int refused;
    char outcome[96];
    char next[96];
};

/* An export's failure: its answer when every allocation is refused. */
static char failure_answer[96];

/* The calls that reach the service are made by a thread that has called
   before (--later). */
static int later;
/* Every k (1), or every n-th (--every n), from k 1 or --from k. */
static long every = 1;
static long from = 1;

/* With --thread-first the call's thread is made before the library is
   loaded, and waits for it here. */
static pthread_mutex_t loaded_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t loaded_signal = PTHREAD_COND_INITIALIZER;
static int loaded = 1;

static void* run_call(void* argument) {
    struct run* r = argument;
    pthread_mutex_lock(&loaded_lock);
    while (!loaded) pthread_cond_wait(&loaded_signal, &loaded_lock);
    pthread_mutex_unlock(&loaded_lock);
    if (find_service_call(r->name) != NULL && later) service_call_before(r->name);
    if (r->k < 0) {
        call(r->name, r->outcome, sizeof r->outcome);
        call(r->name, r->next, sizeof r->next);
        r->refused = 1;
        return NULL;
    }
    if (r->k == 0) {
        struct rlimit capped;
        getrlimit(RLIMIT_AS, &capped);
        capped.rlim_cur = address_space_bytes() + ((unsigned long long)r->cap_mib << 20);
        if (capped.rlim_cur > capped.rlim_max) capped.rlim_cur = capped.rlim_max;
        if (setrlimit(RLIMIT_AS, &capped) != 0) {
            snprintf(r->outcome, sizeof r->outcome, "cap refused");
            return NULL;
        }
        call(r->name, r->outcome, sizeof r->outcome);
        r->refused = 1;
        return NULL;
    }
    refusal_arm(r->k, r->rest);
    call(r->name, r->outcome, sizeof r->outcome);
    r->refused = refusal_disarm();
    if (find_service_call(r->name) != NULL) call(r->name, r->next, sizeof r->next);
    return NULL;
}

enum { kAnswered = 0, kNothingRefused = 3, kNoThread = 4 };

/* The TLS library reseeds its shared random generator on its first use in a
   forked child, a step a process that never forked does not take (and one
   that, refused memory, leaves the generator failing). A run of a call that
   reaches the service is a fork of the process that ran the set-up: the step
   is taken here, before the refusal is armed, so that the call meets what a
   thread of an unforked process meets. */
static void reseed_after_fork(void) {
    void* crypto = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_NOLOAD);
    int (*rand_bytes)(unsigned char*, int);
    unsigned char bytes[16];
    if (crypto == NULL) return;
    *(void**)&rand_bytes = dlsym(crypto, "RAND_bytes");
    if (rand_bytes != NULL) (void)rand_bytes(bytes, (int)sizeof bytes);
    dlclose(crypto);
}

/* The child: a fresh thread's first call, its outcome written to `out`. */
static void child(const struct run* setting, int out) {
    struct run r = *setting;
    pthread_t thread;
    char text[2 * sizeof r.outcome + 2];
    size_t length;
    alarm(60); /* a call that hangs ends here, and counts as an end */
    if (library_path != NULL) loaded = 0;
    if (find_service_call(r.name) != NULL) reseed_after_fork();
    if (pthread_create(&thread, NULL, run_call, &r) != 0) _exit(kNoThread);
    if (library_path != NULL) {
        library = dlopen(library_path, RTLD_NOW | RTLD_LOCAL);
        if (library == NULL) _exit(2);
        pthread_mutex_lock(&loaded_lock);
        loaded = 1;
        pthread_cond_signal(&loaded_signal);
        pthread_mutex_unlock(&loaded_lock);
    }
    if (pthread_join(thread, NULL) != 0) _exit(kNoThread);
    snprintf(text, sizeof text, "%s\n%s", r.outcome, r.next);
    length = strlen(text);
    if (write(out, text, length) != (ssize_t)length) _exit(2);
    _exit(r.refused ? kAnswered : kNothingRefused);
}

struct tally {
    long runs, ends, wrong, values, failures, nulls;
};

/* The reference run's answer of the call being swept. */
static char reference[2 * sizeof((struct run*)0)->outcome + 2];

static void describe(const struct run* r, char* text, size_t room) {
    if (r->k == 0) snprintf(text, room, "%s cap %ld MiB", r->name, r->cap_mib);
    else snprintf(text, room, "%s %s k=%ld", r->name, r->rest ? "rest" : "once", r->k);
}

/* A child process, its output flushed first; a failed fork ends the sweep. */
static pid_t fork_or_exit(void) {
    pid_t pid;
    fflush(NULL);
    pid = fork();
    if (pid < 0) {
        perror("fork");
        exit(2);
    }
    return pid;
}

/* A child process with a pipe from it: the child writes ends[1], the
   parent reads ends[0], and each closes the other's end. */
static pid_t fork_with_pipe(int ends[2]) {
    if (pipe(ends) != 0) {
        perror("pipe");
        exit(2);
    }
    return fork_or_exit();
}

/* One run in a child process: 1 when the call made fewer than k
   allocations (the sweep is over), else 0. */
static int sweep_one(const struct run* setting, struct tally* t, int quiet) {
    int ends[2];
    char outcome[2 * sizeof setting->outcome + 2];
    char* next;
    char what[160];
    ssize_t n;
    int status = 0;
    pid_t pid;
    pid = fork_with_pipe(ends);
    if (pid == 0) {
        close(ends[0]);
        child(setting, ends[1]);
    }
    close(ends[1]);
    n = read(ends[0], outcome, sizeof outcome - 1);
    close(ends[0]);
    outcome[n > 0 ? n : 0] = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNothingRefused) return 1;
    ++t->runs;
    describe(setting, what, sizeof what);
    if (setting->k < 0 && (!WIFEXITED(status) || WEXITSTATUS(status) != kAnswered)) {
        fprintf(stderr, "qn_first_call_sweep: the reference run of %s ended\n", setting->name);
        exit(2);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != kAnswered) {
        ++t->ends;
        if (!quiet) {
            if (WIFSIGNALED(status)) printf("  %s: ended by signal %d\n", what, WTERMSIG(status));
            else printf("  %s: ended with status %d\n", what, WEXITSTATUS(status));
        }
        return 0;
    }
    if ((next = strchr(outcome, '\n')) != NULL) *next++ = 0;
    if (setting->k < 0) {
        snprintf(reference, sizeof reference, "%s", outcome);
        return 0;
    }
    if (find_service_call(setting->name) != NULL) {
        const int failed = strcmp(outcome, "failure") == 0 ||
                           (find_export_call(setting->name) != NULL && strcmp(outcome, failure_answer) == 0);
        /* A set-up that ran and failed is not run again, so its next call
           fails too; one that could not start (no storage for the thread)
           runs on the next call. */
        const int next_failure_allowed = failed && strcmp(setting->name, "setup") == 0;
        if ((failed || strcmp(outcome, reference) == 0) && next != NULL &&
            (strcmp(next, reference) == 0 || (next_failure_allowed && strcmp(next, "failure") == 0))) {
            if (failed) ++t->failures;
            else ++t->values;
        } else {
            ++t->wrong;
            if (!quiet) printf("  %s: answered %s, then %s\n", what, outcome, next != NULL ? next : "nothing");
        }
    } else if (strcmp(outcome, "value") == 0) ++t->values;
    else if (strcmp(outcome, "failure") == 0) ++t->failures;
    else if (strcmp(outcome, "null") == 0 && strncmp(setting->name, "json:", 5) == 0) ++t->nulls;
    else {
        ++t->wrong;
        if (!quiet) printf("  %s: answered %s\n", what, outcome);
    }
    return 0;
}

static void print_tally(const char* name, const char* way, const struct tally* t) {
    printf("%s %s: %ld runs, %ld ends, %ld wrong, %ld values, %ld failures, %ld nulls\n", name, way, t->runs,
           t->ends, t->wrong, t->values, t->failures, t->nulls);
    fflush(stdout);
}

/* Both ways of one call, k from 1 until a run refuses nothing; a call that
   reaches the service after its reference run. 1 when a run ended its
   process or answered wrongly. */
static int sweep_call(struct run* r, int quiet) {
    struct tally t;
    int failed = 0;
    if (find_service_call(r->name) != NULL) {
        r->k = -1;
        sweep_one(r, &t, quiet);
        if (strcmp(reference, "failure") == 0 ||
            (find_export_call(r->name) != NULL && strcmp(reference, failure_answer) == 0)) {
            fprintf(stderr, "qn_first_call_sweep: %s fails with memory to spare\n", r->name);
            return 1;
        }
    }
    for (r->rest = 0; r->rest <= 1; ++r->rest) {
        memset(&t, 0, sizeof t);
        for (r->k = from; r->k <= 1000000 && !sweep_one(r, &t, quiet); r->k += every) {
        }
        print_tally(r->name, r->rest ? (later ? "rest, later call" : "rest") : (later ? "once, later call" : "once"),
                    &t);
        if (t.ends != 0 || t.wrong != 0 || t.runs == 0) failed = 1;
    }
    return failed;
}

/* A call that reaches the service is swept from a process of its own that
   has run the set-up first (but for the set-up itself), each run a child of
   it, so that no run pays for the set-up again. */
static int sweep_service_call(struct run* r, int quiet) {
    int status = 0;
    const pid_t pid = fork_or_exit();
    if (pid == 0) {
        int failed;
        service_set_up_first(r->name);
        failed = sweep_call(r, quiet);
        fflush(NULL);
        _exit(failed);
    }
    waitpid(pid, &status, 0);
    return !WIFEXITED(status) || WEXITSTATUS(status) != 0;
}

/* ------------------------------------------------------------ --exports */

struct probe {
    long allocations, connections;
    char outcome[96];
};

struct probe_run {
    const char* name;
    struct probe found;
};

static void* probe_call(void* argument) {
    struct probe_run* r = argument;
    counting = 1;
    call(r->name, r->found.outcome, sizeof r->found.outcome);
    counting = 0;
    r->found.allocations = allocations;
    r->found.connections = connections;
    return NULL;
}

/* One call of an export by a fresh thread of a child process: with memory
   to spare, its allocations and connections counted; or (refuse_all) with
   every allocation refused, its answer. */
static int probe_export(const char* name, int refuse_all, struct probe* p) {
    int ends[2];
    int status = 0;
    ssize_t n;
    pid_t pid;
    pid = fork_with_pipe(ends);
    if (pid == 0) {
        struct run r;
        struct probe_run counted;
        pthread_t thread;
        close(ends[0]);
        alarm(60);
        reseed_after_fork();
        memset(&r, 0, sizeof r);
        memset(&counted, 0, sizeof counted);
        r.name = counted.name = name;
        if (refuse_all) {
            r.k = 1;
            r.rest = 1;
            if (pthread_create(&thread, NULL, run_call, &r) != 0 || pthread_join(thread, NULL) != 0) _exit(kNoThread);
            snprintf(counted.found.outcome, sizeof counted.found.outcome, "%s", r.outcome);
        } else if (pthread_create(&thread, NULL, probe_call, &counted) != 0 || pthread_join(thread, NULL) != 0) {
            _exit(kNoThread);
        }
        if (write(ends[1], &counted.found, sizeof counted.found) != (ssize_t)sizeof counted.found) _exit(2);
        _exit(kAnswered);
    }
    close(ends[1]);
    n = read(ends[0], p, sizeof *p);
    close(ends[0]);
    waitpid(pid, &status, 0);
    return n == (ssize_t)sizeof *p && WIFEXITED(status) && WEXITSTATUS(status) == kAnswered;
}

/* Every export in the header's order, from a process that ran the set-up;
   1 when a probe or a sweep failed. */
static int sweep_exports(int quiet) {
    int status = 0;
    const pid_t pid = fork_or_exit();
    if (pid == 0) {
        int failed = 0;
        size_t i;
        service_set_up_first("exports");
        for (i = 0; i < COUNT_OF(export_calls); ++i) {
            const char* name = export_calls[i].name;
            struct probe p;
            char done[96];
            if (!probe_export(name, 0, &p)) {
                printf("%s: the call ended its process\n", name);
                failed = 1;
                continue;
            }
            printf("%s: %ld allocations, %ld connections\n", name, p.allocations, p.connections);
            fflush(stdout);
            if (p.connections > 0) {
                struct run r;
                struct probe all_refused;
                if (!probe_export(name, 1, &all_refused)) {
                    printf("%s: the call ended its process with every allocation refused\n", name);
                    failed = 1;
                } else {
                    snprintf(failure_answer, sizeof failure_answer, "%s", all_refused.outcome);
                    memset(&r, 0, sizeof r);
                    r.name = name;
                    failed |= sweep_call(&r, quiet);
                }
            }
            /* Made here too, so that what it brought is held for the next. */
            call(name, done, sizeof done);
        }
        fflush(NULL);
        _exit(failed);
    }
    waitpid(pid, &status, 0);
    return !WIFEXITED(status) || WEXITSTATUS(status) != 0;
}

int main(int argc, char** argv) {
    const char* path = NULL;
    const char* caps = NULL;
    int quiet = 0;
    int thread_first = 0;
    int exports = 0;
    long only = 0;
    int only_rest = 0;
    int first = 1;
    int failed = 0;
    int i;
    while (first < argc && strncmp(argv[first], "--", 2) == 0) {
        if (strcmp(argv[first], "--library") == 0 && first + 1 < argc) {
            path = argv[first + 1];
            first += 2;
        } else if (strcmp(argv[first], "--caps") == 0 && first + 1 < argc) {
            caps = argv[first + 1];
            first += 2;
        } else if (strcmp(argv[first], "--run") == 0 && first + 2 < argc) {
            only = strtol(argv[first + 1], NULL, 10);
            only_rest = strcmp(argv[first + 2], "rest") == 0;
            first += 3;
        } else if (strcmp(argv[first], "--thread-first") == 0) {
            thread_first = 1;
            ++first;
        } else if (strcmp(argv[first], "--every") == 0 && first + 1 < argc) {
            every = strtol(argv[first + 1], NULL, 10);
            if (every < 1) every = 1;
            first += 2;
        } else if (strcmp(argv[first], "--from") == 0 && first + 1 < argc) {
            from = strtol(argv[first + 1], NULL, 10);
            if (from < 1) from = 1;
            first += 2;
        } else if (strcmp(argv[first], "--exports") == 0) {
            exports = 1;
            ++first;
        } else if (strcmp(argv[first], "--later") == 0) {
            later = 1;
            ++first;
        } else if (strcmp(argv[first], "--quiet") == 0) {
            quiet = 1;
            ++first;
        } else {
            break;
        }
    }
    *(void**)&real_connect = dlsym(RTLD_NEXT, "connect");
    if (first >= argc && !exports) {
        fprintf(stderr, "usage: qn_first_call_sweep [--library PATH] [--quiet] [--later] [--every N] [--from K] [--caps MIB,...] "
                        "[--run K once|rest] CALL...\n");
        return 2;
    }
    if (thread_first && path != NULL) {
        /* Each child loads the library after making the call's thread. */
        library_path = path;
    } else {
        /* RTLD_DEFAULT is null: only a failed dlopen is. */
        library = path != NULL ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : RTLD_DEFAULT;
    }
    if (path != NULL && library_path == NULL && library == NULL) {
        fprintf(stderr, "qn_first_call_sweep: %s\n", dlerror());
        return 2;
    }
    if (exports) return sweep_exports(quiet);
    if (only > 0) {
        struct run r;
        pthread_t thread;
        if (strncmp(argv[first], "json:", 5) == 0 && (request = read_file(argv[first] + 5)) == NULL) return 2;
        memset(&r, 0, sizeof r);
        r.name = argv[first];
        r.k = only;
        r.rest = only_rest;
        if (find_service_call(r.name) != NULL) service_set_up_first(r.name);
        if (pthread_create(&thread, NULL, run_call, &r) != 0 || pthread_join(thread, NULL) != 0) return 2;
        printf("%s k=%ld %s: %s%s%s%s\n", r.name, only, only_rest ? "rest" : "once", r.outcome,
               r.refused ? "" : " (nothing refused)", r.next[0] != 0 ? ", then " : "", r.next);
        return 0;
    }
    for (i = first; i < argc; ++i) {
        struct run r;
        struct tally t;
        memset(&r, 0, sizeof r);
        r.name = argv[i];
        if (strncmp(argv[i], "json:", 5) == 0) {
            free((void*)request);
            if ((request = read_file(argv[i] + 5)) == NULL) {
                fprintf(stderr, "qn_first_call_sweep: cannot read %s\n", argv[i] + 5);
                return 2;
            }
        }
        if (caps != NULL) {
            /* Each cap in a process of its own: memory a run gave back to
               the heap would be room for the next. */
            const char* at = caps;
            memset(&t, 0, sizeof t);
            while (*at != 0) {
                char* end = NULL;
                r.cap_mib = strtol(at, &end, 10);
                if (end == at) break;
                sweep_one(&r, &t, quiet);
                at = *end == ',' ? end + 1 : end;
            }
            print_tally(argv[i], "capped", &t);
            if (t.ends != 0 || t.wrong != 0 || t.runs == 0) failed = 1;
            continue;
        }
        if (find_service_call(argv[i]) == NULL) {
            failed |= sweep_call(&r, quiet);
        } else if (library_path != NULL) {
            fprintf(stderr, "qn_first_call_sweep: %s is not swept with --thread-first\n", argv[i]);
            return 2;
        } else {
            failed |= sweep_service_call(&r, quiet);
        }
    }
    free((void*)request);
    return failed;
}
