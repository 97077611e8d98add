/* The calls of qn_first_call_sweep that reach the data service (the
 * stand-in service that tests/core/with_service.sh starts): the set-up, a
 * table's first read, the data version, the synchronisation, the first
 * lookup in each of the two limit groups, and a reversionary annuity. Each writes its answer as a text
 * that two runs with memory to spare give alike ("failure" for the call's
 * documented failure), so that a run's answer and the next call's can be
 * compared with the reference run's.
 *
 * Beside them, one call of every function of include/quennex.h
 * (sweep_export_calls.h, written by make_export_calls.py at build time),
 * which --exports makes to find the calls that reach the service without a
 * list of them. Those write their return value as the answer; their
 * failure is what they answer with every allocation refused.
 *
 * Included by first_call_sweep.c, which defines entry(). */
#ifndef QN_TESTS_CORE_SWEEP_SERVICE_CALLS_H
#define QN_TESTS_CORE_SWEEP_SERVICE_CALLS_H

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <uchar.h>

#include "include/quennex.h"

static void* entry(const char* name);

typedef int16_t (*setup_fn)(const char16_t**);
typedef int32_t (*status_fn)(void);
typedef double* (*lx_fn)(const char16_t*, int32_t*, int32_t*);
typedef void (*free_array_fn)(double*);
typedef int32_t (*version_fn)(double*, double*);
typedef int32_t (*sync_fn)(double*);
typedef int32_t (*naw_lookup_fn)(int32_t, int32_t, double, double*);
typedef int32_t (*plan_limit_fn)(int32_t, int32_t, int32_t, double, int16_t, void*, int32_t);

#define SERVICE_STATUS_NO_MEMORY (-3)

static void service_setup(char* outcome, size_t room) {
    const char16_t* message = NULL;
    snprintf(outcome, room, ((setup_fn)entry("qn_SetupDLL"))(&message) == 1 ? "value" : "failure");
}

static void service_table(char* outcome, size_t room) {
    int32_t rows = -1, columns = -1;
    double* l = ((lx_fn)entry("qn_lxArray"))(u"Standard Ultimate Life Table", &rows, &columns);
    double sum = 0.0;
    int32_t i;
    if (l == NULL) {
        snprintf(outcome, room, "failure");
        return;
    }
    for (i = 0; i < rows * columns; ++i) sum += l[i];
    snprintf(outcome, room, "%d x %d, sum %.17g", (int)rows, (int)columns, sum);
    ((free_array_fn)entry("qn_FreeArray"))(l);
}

/* The version read failing answers 1 with the version 0 (the directory time
   is the one held): that is the call's failure too. */
static void service_version(char* outcome, size_t room) {
    double directory = -1.0, version = -1.0;
    const int32_t r = ((version_fn)entry("qn_GetDataVersion"))(&directory, &version);
    if (r == 0 || (r == 1 && version == 0.0)) snprintf(outcome, room, "failure");
    else snprintf(outcome, room, "%d: %.17g, %.17g", (int)r, directory, version);
}

static void service_sync(char* outcome, size_t room) {
    double directory = -1.0;
    const int32_t r = ((sync_fn)entry("qnSyncWithServer"))(&directory);
    if (r == 0) snprintf(outcome, room, "failure");
    else snprintf(outcome, room, "%d: %.17g", (int)r, directory);
}

static void lookup_outcome(int32_t status, double value, char* outcome, size_t room) {
    if (status == SERVICE_STATUS_NO_MEMORY) snprintf(outcome, room, "failure");
    else if (status == 0) snprintf(outcome, room, "%.17g", value);
    else snprintf(outcome, room, "status %d", (int)status);
}

static void service_wage(char* outcome, size_t room) {
    double v = 0.0;
    const int32_t status = ((naw_lookup_fn)entry("qn_SSNAW"))(2026, 2024, 0.03, &v);
    lookup_outcome(status, v, outcome, room);
}

static void service_plan_limit(char* outcome, size_t room) {
    double v = 0.0;
    const int32_t status = ((plan_limit_fn)entry("qn_USPensionLimit"))(1, 2026, 2024, 0.02, 0, &v, 4);
    lookup_outcome(status, v, outcome, room);
}

/* A spouse's reversionary annuity on its general path (a certain period of
   a moment), whose year fold takes memory of its own as the walks grow: the
   sum of its 302 numbers, or its failure (no record, or no pairs). */
static void service_reversion(char* outcome, size_t room) {
    static const qnRateSchedule level[1] = {{0.0, 0.0, 1.0, 0.0}};
    const char16_t* table = u"Standard Ultimate Life Table";
    qnDetailRecord* detail = ((__typeof__(AcquireDetailMemory)*)entry("AcquireDetailMemory"))(12);
    const double* pairs;
    double sum = 0.0;
    int i;
    if (detail == NULL) {
        snprintf(outcome, room, "failure");
        return;
    }
    pairs = ((__typeof__(qnxsprev2)*)entry("qnxsprev2"))(65, 65, 65, 62, 62, 62, 0, 1e-6, 100, 121, 12, level, 0.05,
                                                          table, table, 121, 0, detail);
    if (pairs == NULL) {
        snprintf(outcome, room, "failure");
    } else {
        for (i = 0; i < 302; ++i) sum += pairs[i];
        snprintf(outcome, room, "%.17g", sum);
    }
    ((__typeof__(ReleaseDetailMemory)*)entry("ReleaseDetailMemory"))(detail);
}

struct service_call {
    const char* name;
    void (*call)(char* outcome, size_t room);
};

static const struct service_call service_calls[] = {
    {"setup", service_setup},          {"table", service_table}, {"version", service_version},
    {"sync", service_sync},            {"wage", service_wage},   {"plan-limit", service_plan_limit},
    {"reversion", service_reversion},
};

/* ---- every export: the calls written from include/quennex.h
   (make_export_calls.py), for --exports. Rooms for what a call writes out
   or reads, and the JSON call's request. */

static unsigned char sweep_room_bytes[1 << 16];

static void* sweep_room(void) {
    memset(sweep_room_bytes, 0, sizeof sweep_room_bytes);
    return sweep_room_bytes;
}

static const char* sweep_request(void) { return "{\"operation\":\"lookup\"}"; }

#include "sweep_export_calls.h"

#define COUNT_OF(array) (sizeof(array) / sizeof((array)[0]))

static const struct service_call* find_export_call(const char* name) {
    size_t i;
    for (i = 0; i < COUNT_OF(export_calls); ++i)
        if (strcmp(export_calls[i].name, name) == 0) return &export_calls[i];
    return NULL;
}

/* A call that reaches the service: one of the seven above, or an export's
   call (which --exports sweeps when it reaches the service). */
static const struct service_call* find_service_call(const char* name) {
    size_t i;
    for (i = 0; i < COUNT_OF(service_calls); ++i)
        if (strcmp(service_calls[i].name, name) == 0) return &service_calls[i];
    return find_export_call(name);
}

/* The process's part before the swept call: the set-up, unless the call is
   the set-up itself. */
static void service_set_up_first(const char* name) {
    const char16_t* message = NULL;
    if (strcmp(name, "setup") == 0) return;
    if (((setup_fn)entry("qn_SetupDLL"))(&message) != 1) {
        fprintf(stderr, "qn_first_call_sweep: the set-up failed before the call\n");
        _exit(2);
    }
}

/* What the call's thread does first when the swept call is a later call of
   its thread: a call that gives the thread its own storage (before the
   set-up) or a request to the service, which leaves the thread a kept
   connection (after it). */
static void service_call_before(const char* name) {
    double directory, version;
    if (strcmp(name, "setup") == 0) (void)((status_fn)entry("GetDI6VOZStatus"))();
    else (void)((version_fn)entry("qn_GetDataVersion"))(&directory, &version);
}

#endif
