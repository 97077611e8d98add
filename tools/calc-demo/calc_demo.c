/*
 * qn-calc-demo: loads Quennex.xll the way another program uses the
 * library (dlopen, functions found by name), runs the one-time set-up and
 * prints a short table of annuity and insurance values.
 *
 *   qn-calc-demo PATH/Quennex.xll [TABLE NAME] [INTEREST]
 *
 * --help prints the usage.
 * The data service is found through QUENNEX_DATA_SERVICE and
 * QUENNEX_DATA_SERVICE_CA, the per-user files under LOCALAPPDATA.
 */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "include/quennex.h"

typedef int16_t (*setup_fn)(const qn_char16**);
typedef double (*ax_fn)(double, int16_t, double, qn_name, double, double, bool, qnDetailRecord*);
typedef double (*axn_fn)(double, double, int16_t, double, qn_name, double, double, bool, qnDetailRecord*);
typedef double (*nex_fn)(double, double, double, qn_name, int32_t, double, double, qnDetailRecord*);
typedef double (*aax_fn)(double, int16_t, double, qn_name, double, double, qnDetailRecord*);
typedef double (*aaxn_fn)(double, double, int16_t, double, qn_name, double, double, qnDetailRecord*);
typedef double (*axy_fn)(double, double, int16_t, double, qn_name, qn_name, double, double, double, bool,
                         qnDetailRecord*);
typedef double (*lifeexp_fn)(double, qn_name, double);
typedef double (*tpxy_fn)(double, double, double, qn_name, qn_name, double, double);
typedef int32_t (*limit_fn)(int32_t, int32_t, int32_t, double, int16_t, void*, int32_t);
typedef int32_t (*wagebase_fn)(int32_t, int32_t, double, double*);
typedef qnDetailRecord* (*acquire_fn)(int32_t);
typedef void (*release_fn)(qnDetailRecord*);
typedef double* (*reversion_fn)(double, double, double, double, double, double, double, double, double, double,
                                int16_t, qn_rates, double, qn_name, qn_name, double, uint8_t, qnDetailRecord*);
typedef double (*lsa_fn)(double, double, int16_t, double, double, double, qn_name, qn_name, double, double, double,
                         bool, qnDetailRecord*);

static void* find(void* library, const char* name) {
    void* f = dlsym(library, name);
    if (f == NULL) {
        fprintf(stderr, "qn-calc-demo: %s is not exported\n", name);
        exit(1);
    }
    return f;
}

/* Table names are ASCII here; anything else is refused rather than guessed. */
static int widen(const char* text, qn_char16* out, size_t room) {
    size_t n = strlen(text);
    if (n + 1 > room) return 0;
    for (size_t k = 0; k <= n; ++k) {
        unsigned char c = (unsigned char)text[k];
        if (c > 127) return 0;
        out[k] = c;
    }
    return 1;
}

static int failures = 0;

static void print_value(double value) {
    if (value == QN_FAILURE_VALUE) {
        ++failures;
        printf(" %10s", "failed");
    } else {
        printf(" %10.5f", value);
    }
}

/* Life expectancy, two-life survival, this year's plan limits and a
   spouse's reversionary annuity. */
static void print_life_tables(void* library, const qn_char16* table, double i) {
    lifeexp_fn lifeExp = (lifeexp_fn)find(library, "qn_LifeExp");
    tpxy_fn tpxy = (tpxy_fn)find(library, "qn_tpxy");
    limit_fn limit = (limit_fn)find(library, "qn_USPensionLimit");
    wagebase_fn wageBase = (wagebase_fn)find(library, "qn_SSTaxableWageBase");
    acquire_fn acquire = (acquire_fn)find(library, "AcquireDetailMemory");
    release_fn release = (release_fn)find(library, "ReleaseDetailMemory");
    reversion_fn reversion = (reversion_fn)find(library, "qnxsprev2");

    printf("\n%4s %10s %10s %10s\n", "age", "e(x)", "10p(x,x-3)", "rev(x,x-3)");
    static const double ages[] = {55, 65, 75, 85};
    const qnRateSchedule flat[1] = {{0.0, 0.0, 1.0, 0.0}};
    for (size_t k = 0; k < sizeof ages / sizeof ages[0]; ++k) {
        const double x = ages[k], y = x - 3;
        printf("%4.0f", x);
        print_value(lifeExp(x, table, -1));
        print_value(tpxy(x, y, 10, table, table, -1, -1));
        /* 1 a year, monthly, to the spouse for life after the member's death. */
        qnDetailRecord* detail = acquire(12);
        const double* pairs = detail ? reversion(x, x, x, y, y, y, 0, 0, 150, 200, 12, flat, i, table, table, 200, 0,
                                                 detail)
                                     : NULL;
        print_value(pairs ? pairs[1] : QN_FAILURE_VALUE);
        if (detail) release(detail);
        printf("\n");
    }

    const time_t now = time(NULL);
    const int year = localtime(&now)->tm_year + 1900;
    static const char* const names[] = {"401(a)(17) compensation", "415(b) defined benefit",
                                        "415(c) defined contribution", "402(g) elective deferral"};
    printf("\nPlan limits for %d (published, or the last published carried forward)\n", year);
    for (int type = 0; type < 4; ++type) {
        double value = 0;
        if (limit(type, year, year, 0.0, 0, &value, 4) == QN_STATUS_OK) {
            printf("  %-28s %10.0f\n", names[type], value);
        } else {
            ++failures;
            printf("  %-28s %10s\n", names[type], "failed");
        }
    }
    double base = 0;
    if (wageBase(year, year, 0.0, &base) == QN_STATUS_OK) {
        printf("  %-28s %10.0f\n", "Social Security wage base", base);
    } else {
        ++failures;
        printf("  %-28s %10s\n", "Social Security wage base", "failed");
    }
}

static const char kUsage[] =
    "usage: qn-calc-demo <Quennex.xll> [table name] [interest]\n"
    "\n"
    "Loads the library as any C program would (dlopen, functions found by\n"
    "name), runs its one-time set-up and prints annuity, insurance and\n"
    "life-table values on the table (default \"Standard Ultimate Life Table\")\n"
    "at the interest rate (default 0.05), then the year's plan limits.\n"
    "\n"
    "The data service is found through QUENNEX_DATA_SERVICE and\n"
    "QUENNEX_DATA_SERVICE_CA (tools/dataservice/launch.sh prints both), the\n"
    "per-user files under LOCALAPPDATA.\n"
    "Exit status: 0 on success, 1 when the library cannot be loaded or set up\n"
    "or a calculation fails,\n"
    "2 for a usage error.\n";

static int is_help(const char* arg) { return strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0; }

int main(int argc, char** argv) {
    if (argc >= 2 && is_help(argv[1])) {
        fputs(kUsage, stdout);
        return 0;
    }
    if (argc < 2) {
        fputs(kUsage, stderr);
        return 2;
    }
    const char* tableText = argc > 2 ? argv[2] : "Standard Ultimate Life Table";
    const double i = argc > 3 ? atof(argv[3]) : 0.05;
    qn_char16 table[128];
    if (!widen(tableText, table, sizeof table / sizeof table[0])) {
        fprintf(stderr, "qn-calc-demo: the table name must be ASCII and under 128 characters\n");
        return 2;
    }

    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "qn-calc-demo: %s\n", dlerror());
        return 1;
    }
    setup_fn setup = (setup_fn)find(library, "qn_SetupDLL");
    ax_fn ax = (ax_fn)find(library, "qn_ax");
    axn_fn axn = (axn_fn)find(library, "qn_axn");
    nex_fn nEx = (nex_fn)find(library, "qn_nEx");
    aax_fn AAx = (aax_fn)find(library, "qn_AAx");
    aaxn_fn AAxn = (aaxn_fn)find(library, "qn_AAxn");
    axy_fn axy = (axy_fn)find(library, "qn_axy");
    lsa_fn LSA = (lsa_fn)find(library, "qn_LSA");

    const qn_char16* message = NULL;
    if (setup(&message) != 1) {
        fprintf(stderr, "qn-calc-demo: the set-up failed");
        if (message != NULL) {
            fputs(": ", stderr);
            for (const qn_char16* p = message; *p; ++p) fputc(*p < 128 ? (char)*p : '?', stderr);
        }
        fputc('\n', stderr);
        return 1;
    }

    printf("Table: %s, interest %.2f%%, no increases; annuities due, yearly unless noted\n", tableText, 100 * i);
    printf("%4s %10s %10s %10s %10s %10s %10s %10s %10s\n", "age", "a(x)", "a(x) 12", "a(x:10)", "10E(x)",
           "A(x)", "A1(x:10)", "a(x,x-3)", "a(xx-3)LS");
    static const double ages[] = {45, 55, 65, 75, 85, 95};
    for (size_t k = 0; k < sizeof ages / sizeof ages[0]; ++k) {
        const double x = ages[k];
        printf("%4.0f", x);
        print_value(ax(x, 1, i, table, -1, 0.0, false, NULL));
        print_value(ax(x, 12, i, table, -1, 0.0, false, NULL));
        print_value(axn(x, 10, 1, i, table, -1, 0.0, false, NULL));
        print_value(nEx(x, 10, i, table, 0, -1, 0.0, NULL));
        print_value(AAx(x, 1, i, table, -1, 0.0, NULL));
        print_value(AAxn(x, 10, 1, i, table, -1, 0.0, NULL));
        print_value(axy(x, x - 3, 1, i, table, table, -1, -1, 0.0, false, NULL));
        print_value(LSA(x, x - 3, 1, 1.0, 1.0, i, table, table, -1, -1, 0.0, false, NULL));
        printf("\n");
    }
    print_life_tables(library, table, i);

    /* The library keeps its pools for the life of the process; end here
       without unloading it, as a host program would at exit. */
    fflush(stdout);
    if (failures > 0) {
        fprintf(stderr, "qn-calc-demo: %d calculations failed\n", failures);
        return 1;
    }
    return 0;
}
