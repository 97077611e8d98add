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
 */
#include <math.h>
#include <stdio.h>

#include "include/quennex.h"

static int Check(const char* what, double value) {
    if (isnan(value)) {
        fprintf(stderr, "%s answers NaN\n", what);
        return 1;
    }
    return 0;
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
    return failed;
}
