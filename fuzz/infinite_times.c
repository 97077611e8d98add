/*
 * The clang build's check of times that do not fit a count of payments,
 * under the sanitizers (scripts/fuzz.sh runs it with UBSan halting on the
 * first report): certain annuities deferred an infinite or huge time either
 * way, and interest segments in force since an infinite or huge time before
 * 0, valued and written as exhibits with their yearly and quarterly
 * discount columns; and single payments and certain annuities an infinite
 * or huge time away written into records that ask for those columns, which
 * cannot fit (a column's size from such a time is refused before the time
 * becomes a count). Each answer must be a number or the failure value; a
 * conversion of a time that does not fit, or a size that overflows, stops
 * the program.
 *
 * Then lives past the end of a select table with select ages inside it and
 * past it, up to ones that do not fit a row number of 16 bits, with the
 * stand-in data service's tables (the program runs under
 * tests/core/with_service.sh): no row number from such an age is
 * converted, and every answer equals the one with the select age equal to
 * the age, as no row of the table is read either way.
 */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "include/quennex.h"

static int Check(const char* what, double value) {
    if (isnan(value)) {
        fprintf(stderr, "%s answers NaN\n", what);
        return 1;
    }
    return 0;
}

#define SELECT u"Standard Select Life Table"

/* The calls that lay a life out from a select age, each answering for an
   age and a select age. */
static double SelectCall(int which, double x, double sa) {
    switch (which) {
    case 0: return qn_ax(x, 12, 0.05, SELECT, sa, 0, false, NULL);
    case 1: return qn_ax(x, 1, 0.05, SELECT, sa, 0.02, true, NULL);
    case 2: return qn_axn(x, 10, 12, 0.05, SELECT, sa, 0, false, NULL);
    case 3: return qn_nax(x, 5, 12, 0.05, SELECT, 0, sa, 0, false, NULL);
    case 4: return qn_mnax(x, 5, 10, 4, 0.05, SELECT, -1, sa, 0, false, NULL);
    case 5: return qn_axc(x, 5, 12, 0.05, SELECT, sa, 0, false, NULL);
    case 6: return qn_axnc(x, 5, 10, 12, 0.05, SELECT, sa, 0, true, NULL);
    case 7: return qn_naxc(x, 3, 5, 12, 0.05, SELECT, 0, sa, 0, false, NULL);
    case 8: return qn_AAx(x, 1, 0.05, SELECT, sa, 0, NULL);
    case 9: return qn_nAAx(x, 2, 12, 0.05, SELECT, 0, sa, 0, NULL);
    case 10: return qn_nEx(x, 10, 0.05, SELECT, 0, sa, 0, NULL);
    case 11: return qn_lx(x, SELECT, sa);
    case 12: return qn_tpx(x, 10, SELECT, sa);
    case 13: return qn_LifeExp(x, SELECT, sa);
    case 14: return qn_tpxSolve(x, 0.5, SELECT, sa);
    case 15: return qn_axy(x, 65, 12, 0.05, SELECT, SELECT, sa, -1, 0, false, NULL);
    case 16: return qn_mnaxy(65, x, 5, 10, 12, 0.05, SELECT, SELECT, 0, -1, sa, 0, false, NULL);
    case 17: return qn_tpxy(x, 65, 10, SELECT, SELECT, sa, -1);
    default: {
        /* The rows of an exhibit too. */
        qnDetailRecord* detail = AcquireDetailMemory(12);
        double value;
        if (detail == NULL) return 0.0;
        detail->request = which == 18 ? 1 : 2;
        value = qn_ax(x, 12, 0.05, SELECT, sa, 0, false, detail);
        ReleaseDetailMemory(detail);
        return value;
    }
    }
}
enum { kSelectCalls = 20 };

static int SelectAgesPastTheTable(void) {
    const double ages[] = {200, 32767, 32787, 32788, 40000, 65555, 1e6, 5e8, 2.5e9, 1e15, 1e300};
    int failed = 0;
    const qn_char16* message = NULL;
    if (qn_SetupDLL(&message) != 1) {
        fprintf(stderr, "the set-up failed: no tables to read\n");
        return 1;
    }
    for (unsigned i = 0; i < sizeof ages / sizeof ages[0]; ++i) {
        for (unsigned j = 0; j <= i + 2; ++j) {
            const double x = ages[i], sa = j < 2 ? 50.0 + 60.0 * j : ages[j - 2];
            for (int which = 0; which < kSelectCalls; ++which) {
                const double past = SelectCall(which, x, sa), at = SelectCall(which, x, x);
                failed |= Check("a select age past the table", past);
                if (memcmp(&past, &at, sizeof past) != 0) {
                    fprintf(stderr, "call %d at age %.17g: select age %.17g answers %.17g, the age as select age %.17g\n",
                            which, x, sa, past, at);
                    failed = 1;
                }
            }
        }
    }
    /* Ages about the table's end, with select ages about its last. */
    for (double x = 119; x <= 123; x += 0.25) {
        for (double sa = 100; sa <= x; sa += 0.5) {
            for (int which = 0; which < kSelectCalls; ++which)
                failed |= Check("a select age near the end", SelectCall(which, x, sa));
        }
    }
    return failed;
}

int main(void) {
    const double times[] = {INFINITY, -INFINITY, 1e308, -1e308, 1e300, -1e300, 1.9e18, 2e18, 6e18, 7e18};
    const int ppy[] = {1, 12, 366};
    int failed = 0;
    for (unsigned i = 0; i < sizeof times / sizeof times[0]; ++i) {
        const double t = times[i];
        for (unsigned j = 0; j < sizeof ppy / sizeof ppy[0]; ++j) {
            const int16_t m = (int16_t)ppy[j];
            failed |= Check("qn_nac deferred", qn_nac(t, 10, m, 0.05, 0.02, false, NULL));
            failed |= Check("qn_nac immediate", qn_nac(t, 10, m, 0.05, 0.02, true, NULL));
            const qnRateSchedule interest[2] = {{10.0, 0.06, 1.0, t}, {0.0, 0.05, 1.0, 0.0}};
            const qnRateSchedule cola[2] = {{1.0, 0.02, 1.02, 0.9999999968376847}, {0.0, 0.0, 1.0, 0.0}};
            const qnRateSchedule colaFrom[2] = {{1.0, 0.02, 1.02, t}, {0.0, 0.0, 1.0, 0.0}};
            failed |= Check("qnx_nac, interest from the time", qnx_nac(1, 10, m, interest, cola, false, NULL));
            failed |= Check("qnx_nac, cost of living from the time", qnx_nac(1, 10, m, interest, colaFrom, true, NULL));
            failed |= Check("qnx_nac deferred, interest from the time", qnx_nac(t, 10, m, interest, cola, false, NULL));
            failed |= Check("qnx_vn", qnx_vn(fabs(t), interest, cola, NULL));
            for (int request = 1; request <= 3; ++request) {
                qnDetailRecord* detail = AcquireDetailMemory(m);
                if (detail == NULL) continue;
                detail->request = request;
                failed |= Check("qnx_nac exhibit", qnx_nac(1, 10, m, interest, colaFrom, false, detail));
                ReleaseDetailMemory(detail);
            }
            for (int request = -3; request <= 3; ++request) {
                qnDetailRecord* detail = AcquireDetailMemory(m);
                if (detail == NULL) continue;
                detail->request = request;
                failed |= Check("qn_vn exhibit", qn_vn(fabs(t), 0.05, 0.02, detail));
                failed |= Check("qnx_vn exhibit", qnx_vn(fabs(t), interest, cola, detail));
                failed |= Check("qn_nac exhibit deferred", qn_nac(t, 1, m, 0.05, 0.02, false, detail));
                failed |= Check("qnx_nac exhibit deferred", qnx_nac(t, 1, m, interest, cola, true, detail));
                ReleaseDetailMemory(detail);
            }
        }
    }
    if (!failed) printf("infinite times: every answer a number or the failure value\n");
    if (SelectAgesPastTheTable()) return 1;
    printf("select ages past the table: every answer the one at the age\n");
    return failed;
}
