/*
 * qn_kept_record_reload: a detail record taken from one load of the library
 * and kept over its unload, handed to the calculations of a later load.
 *
 *   qn_kept_record_reload --library PATH [--cycles N]
 *
 * Each cycle loads the library with dlopen and runs the set-up, then hands
 * the record kept from the cycle before (its request 2, its rows written
 * with a pattern) to a calculation of every kind that takes a record: each
 * must answer its failure and leave every byte of the record as it was;
 * ReleaseDetailMemory must leave it alone too. A record of the load itself
 * must still be filled and give the value the call gives without one. The
 * cycle then takes a new record to keep and unloads the library. Every
 * other cycle the page of the pool that the kept record names is taken by
 * a mapping that cannot be read before the next load, so that the library
 * loads elsewhere and the old place faults when read; the cycles between
 * let the library load where it was.
 * Needs the service's settings in the environment (with_service.sh).
 * Exits 0 when every check holds, 1 at the first that fails.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <math.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <uchar.h>
#include <unistd.h>

#include "c_program_support.h"
#include "include/quennex.h"

#define SMALL_BLOCK (1024u * 1024u)

static const char* library_path;
static void* library;

static void* entry(const char* name) { return export_or_exit(library, "qn_kept_record_reload", name); }
#define EXPORT(name) ((__typeof__(&name))entry(#name))

static int failures;

static void fail(int cycle, const char* what) {
    fprintf(stderr, "qn_kept_record_reload: cycle %d: %s\n", cycle, what);
    ++failures;
}

static const char16_t* const ultimate = u"Standard Ultimate Life Table";

/* A kept record and a copy of its whole block as it was kept. */
static qnDetailRecord* kept;
static unsigned char kept_copy[SMALL_BLOCK];

static void keep_record(int cycle) {
    kept = EXPORT(AcquireDetailMemory)(12);
    if (kept == NULL) {
        fail(cycle, "no detail record to keep");
        return;
    }
    kept->request = 2;
    memset(kept->rows, 0x3C, SMALL_BLOCK - sizeof *kept);
    memcpy(kept_copy, kept, SMALL_BLOCK);
}

static bool kept_untouched(void) { return memcmp(kept_copy, kept, SMALL_BLOCK) == 0; }

/* Every calculation that takes a record, handed the kept one. */
static void refuse_kept(int cycle) {
    const qnRateSchedule interest[1] = {{0.0, 0.05, 1.0, 0.0}};
    const qnRateSchedule cola[1] = {{0.0, 0.02, 1.0, 0.0}};
    struct {
        const char* name;
        double value;
    } calls[] = {
        {"qn_nax", EXPORT(qn_nax)(65, 0, 12, 0.05, ultimate, 0, -1, 0.02, false, kept)},
        {"qnx_nac", EXPORT(qnx_nac)(0, 3, 2, interest, cola, true, kept)},
        {"qn_ac", EXPORT(qn_ac)(10, 12, 0.05, 0, false, kept)},
        {"qn_vn", EXPORT(qn_vn)(5, 0.05, 0, kept)},
        {"qnx_ax", EXPORT(qnx_ax)(65, 12, interest, ultimate, -1, NULL, false, kept)},
        {"qn_axc", EXPORT(qn_axc)(120, 10, 12, 0.05, ultimate, -1, 0, false, kept)},
        {"qn_ax beyond the table", EXPORT(qn_ax)(130, 12, 0.05, ultimate, -1, 0, false, kept)},
        {"qn_axy", EXPORT(qn_axy)(65, 62, 12, 0.05, ultimate, ultimate, -1, -1, 0, false, kept)},
        {"qn_LSA", EXPORT(qn_LSA)(65, 62, 12, 0.5, 0.5, 0.05, ultimate, ultimate, -1, -1, 0, false, kept)},
        {"qn_AAx", EXPORT(qn_AAx)(65, 12, 0.05, ultimate, -1, 0, kept)},
        {"qn_nAAx begun in the past", EXPORT(qn_nAAx)(65, -1.3, 12, 0.05, ultimate, 0, -1, 0, kept)},
        {"qn_AAxy", EXPORT(qn_AAxy)(65, 62, 12, 0.05, ultimate, ultimate, -1, -1, 0, kept)},
        {"qn_LSI", EXPORT(qn_LSI)(65, 62, 12, 0.05, ultimate, ultimate, -1, -1, 0, kept)},
    };
    size_t i;
    char text[160];
    for (i = 0; i < sizeof calls / sizeof calls[0]; ++i) {
        if (calls[i].value != QN_FAILURE_VALUE) {
            snprintf(text, sizeof text, "%s with the kept record answered %.17g", calls[i].name, calls[i].value);
            fail(cycle, text);
        }
        if (!kept_untouched()) {
            snprintf(text, sizeof text, "%s wrote into the kept record", calls[i].name);
            fail(cycle, text);
            memcpy(kept, kept_copy, SMALL_BLOCK);
        }
    }
    if (EXPORT(qnxsprev2)(65, 70, 65, 62, 67, 62, 0, 0, 100, 121, 12, cola, 0.05, ultimate, ultimate, 121, 1,
                          kept) != NULL)
        fail(cycle, "qnxsprev2 with the kept record answered its pairs");
    if (EXPORT(qnImportNamedItem)(ultimate, kept) != 0) fail(cycle, "qnImportNamedItem took the kept record");
    EXPORT(ReleaseDetailMemory)(kept);
    if (!kept_untouched()) fail(cycle, "the kept record changed under qnxsprev2, the import or its release");
}

/* A record of this load: filled, and the value of the call without one. */
static void use_own_record(int cycle) {
    qnDetailRecord* own = EXPORT(AcquireDetailMemory)(12);
    double with, without;
    if (own == NULL) {
        fail(cycle, "no detail record of the load");
        return;
    }
    own->request = 2;
    with = EXPORT(qn_nax)(65, 0, 12, 0.05, ultimate, 0, -1, 0.02, false, own);
    without = EXPORT(qn_nax)(65, 0, 12, 0.05, ultimate, 0, -1, 0.02, false, NULL);
    if (with == QN_FAILURE_VALUE || !(fabs(with - without) <= 1e-12 * fabs(without)) || own->rowCount < 12 ||
        own->valuesPerRow != 7)
        fail(cycle, "a record of the load was not filled as the value says");
    EXPORT(ReleaseDetailMemory)(own);
}

/* Takes the page of the unloaded library that the kept record names, so
   that the next load goes elsewhere and a read there faults. */
static void block_old_place(int cycle) {
    const long page = sysconf(_SC_PAGESIZE);
    const uintptr_t at = (uintptr_t)kept->block & ~(uintptr_t)(page - 1);
    void* guard = mmap((void*)at, (size_t)page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (guard == MAP_FAILED && errno != EEXIST) fail(cycle, "the old place could not be taken");
}

int main(int argc, char** argv) {
    int cycles = 6, cycle;
    for (cycle = 1; cycle < argc; ++cycle) {
        if (strcmp(argv[cycle], "--library") == 0 && cycle + 1 < argc) library_path = argv[++cycle];
        else if (strcmp(argv[cycle], "--cycles") == 0 && cycle + 1 < argc) cycles = atoi(argv[++cycle]);
        else {
            fprintf(stderr, "usage: qn_kept_record_reload --library PATH [--cycles N]\n");
            return 2;
        }
    }
    if (library_path == NULL || cycles < 2) {
        fprintf(stderr, "qn_kept_record_reload: a library and two cycles at least are needed\n");
        return 2;
    }
    for (cycle = 1; cycle <= cycles && failures == 0; ++cycle) {
        const char16_t* message = NULL;
        library = dlopen(library_path, RTLD_NOW | RTLD_LOCAL);
        if (library == NULL) {
            fail(cycle, dlerror());
            break;
        }
        if (EXPORT(qn_SetupDLL)(&message) != 1) {
            fail(cycle, "the set-up failed");
            break;
        }
        if (kept != NULL) refuse_kept(cycle);
        use_own_record(cycle);
        keep_record(cycle);
        if (dlclose(library) != 0) fail(cycle, dlerror());
        library = NULL;
        if (cycle % 2 == 0 && kept != NULL) block_old_place(cycle);
    }
    if (failures == 0) printf("%d cycles: every kept record refused and left as it was\n", cycles);
    return failures == 0 ? 0 : 1;
}
