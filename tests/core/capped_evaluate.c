/*
 * qn_capped_evaluate: calls the valuation entry of a library loaded with
 * dlopen, as a C program does, each call on a thread of its own and with
 * the process's address space capped a given number of MiB above what it
 * holds when the call starts. Being C, the program brings no C++ runtime:
 * the library's arrives with it, and with it the per-thread state of its
 * exceptions, which the C library makes on a thread's first use.
 *
 *   qn_capped_evaluate LIBRARY REQUEST-FILE MIB...
 *
 * Prints one line a cap, "<MiB> value", "<MiB> failure" (the failure
 * envelope), "<MiB> null" (the entry answered null, which it may only when
 * memory runs out) or "<MiB> other <the answer's start>", and exits 0 after
 * the last. A process that ends any other way was ended inside the call.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include "c_program_support.h"

typedef char* (*evaluate_fn)(const char*);
typedef void (*free_fn)(char*);

static evaluate_fn evaluate;
static free_fn release;
static struct rlimit uncapped;

struct call {
    const char* request;
    unsigned long long cap_bytes;
    char outcome[64];
};

static void classify(const char* answer, char* outcome, size_t room) {
    if (answer == NULL) snprintf(outcome, room, "null");
    else if (strncmp(answer, "{\"success\":true", 15) == 0) snprintf(outcome, room, "value");
    else if (strncmp(answer, "{\"success\":false", 16) == 0) snprintf(outcome, room, "failure");
    else snprintf(outcome, room, "other %.40s", answer);
}

static void* run(void* argument) {
    struct call* c = argument;
    struct rlimit capped = uncapped;
    char* answer;
    capped.rlim_cur = address_space_bytes() + c->cap_bytes;
    if (capped.rlim_cur > uncapped.rlim_max) capped.rlim_cur = uncapped.rlim_max;
    if (setrlimit(RLIMIT_AS, &capped) != 0) {
        snprintf(c->outcome, sizeof c->outcome, "cap refused");
        return NULL;
    }
    answer = evaluate(c->request);
    classify(answer, c->outcome, sizeof c->outcome);
    release(answer);
    setrlimit(RLIMIT_AS, &uncapped);
    return NULL;
}

int main(int argc, char** argv) {
    void* library;
    char* request;
    int k;
    if (argc < 4) {
        fprintf(stderr, "usage: qn_capped_evaluate LIBRARY REQUEST-FILE MIB...\n");
        return 2;
    }
    if ((request = read_file(argv[2])) == NULL) {
        fprintf(stderr, "qn_capped_evaluate: cannot read %s\n", argv[2]);
        return 2;
    }
    if ((library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL)) == NULL) {
        fprintf(stderr, "qn_capped_evaluate: %s\n", dlerror());
        return 2;
    }
    evaluate = (evaluate_fn)dlsym(library, "qn_offline_evaluate_json");
    release = (free_fn)dlsym(library, "qn_offline_free");
    if (evaluate == NULL || release == NULL || getrlimit(RLIMIT_AS, &uncapped) != 0) {
        fprintf(stderr, "qn_capped_evaluate: the JSON pair cannot be called\n");
        return 2;
    }
    for (k = 3; k < argc; ++k) {
        struct call c;
        pthread_t thread;
        c.request = request;
        c.cap_bytes = strtoull(argv[k], NULL, 10) << 20;
        c.outcome[0] = 0;
        /* A fresh thread a call: its first exception is thrown inside the
           call, under the cap. */
        if (pthread_create(&thread, NULL, run, &c) != 0 || pthread_join(thread, NULL) != 0) {
            fprintf(stderr, "qn_capped_evaluate: no thread for the call\n");
            return 2;
        }
        printf("%s %s\n", argv[k], c.outcome);
        fflush(stdout);
    }
    free(request);
    return 0;
}
