/*
 * Quennex calculation library: the C interface of the annuity and insurance
 * calculations exported by Quennex.xll.
 *
 * Conventions
 *  - Call qn_SetupDLL once before any calculation; until it has succeeded
 *    every calculation that uses a mortality table answers QN_FAILURE_VALUE.
 *  - A calculation that fails answers QN_FAILURE_VALUE (-2147483587.0): the
 *    set-up has not succeeded, a table is not found, an argument is outside
 *    its range or a schedule cannot be built. Compare for equality.
 *  - qnx_ functions take interest and cost-of-living rates as schedules
 *    (qnRateSchedule arrays, latest segment first, ending with the terminal
 *    segment whose origin and from-time are 0); a null cost-of-living
 *    schedule means no increase. The caller's schedules are never changed.
 *  - qn_ functions take flat rates: interest i from time 0; cost of living r
 *    with -1 < r < 1 and r != 0 is a yearly increase from the first
 *    anniversary, 0 none, any other r multiplies every payment by r.
 *  - Table names are NUL-terminated UTF-16 texts: a stored table's name or a
 *    table expression.
 *  - PPY / PayMode: payments (periods) per year, 1 to 366.
 *  - SelectAge -1 stands for the age itself.
 *  - DeferredMortalityAssumption: 0 mortality during the deferral, 1 none,
 *    -1 only life 1's, -2 only life 2's; other codes fail.
 *  - A negative YearsDeferred means payments that began that many years ago.
 *  - detail: null for the value only, or a record from AcquireDetailMemory
 *    with its request set; the calculation fills its rows. Return it with
 *    ReleaseDetailMemory.
 *  - No C++ exception leaves these functions.
 */
#ifndef QUENNEX_H
#define QUENNEX_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
typedef char16_t qn_char16;
#else
#include <stdbool.h>
#include <uchar.h>
typedef char16_t qn_char16;
#endif

/* A calculation that could not compute a value. */
#define QN_FAILURE_VALUE (-2147483587.0)
/* qn_ScaleRate and qn_qx only: the call used retired projection parameters. */
#define QN_RETIRED_PARAMETER_VALUE (-2147483588.0)
/* Negative results of the survival probabilities. */
#define QN_SURVIVAL_AGE_BELOW_SELECT (-2000.0)
#define QN_SURVIVAL_AGE_BELOW_TABLE (-3000.0)
#define QN_SURVIVAL_SELECT_BELOW_TABLE (-4000.0)
#define QN_SURVIVAL_OTHER_ERROR (-5000.0)

/* Statuses of the Social Security and plan-limit lookups. */
#define QN_STATUS_OK 0
#define QN_STATUS_NO_ARRAY_GROUP (-1)
#define QN_STATUS_NO_SUCH_VALUE (-2)
#define QN_STATUS_ARRAY_EMPTY (-4)
#define QN_STATUS_BEFORE_FIRST_YEAR (-5)

/* DeferredMortalityAssumption codes. */
#define QN_DEFERRAL_MORTALITY 0
#define QN_DEFERRAL_NO_MORTALITY 1
#define QN_DEFERRAL_LIFE1_ONLY (-1)
#define QN_DEFERRAL_LIFE2_ONLY (-2)

/* Programs built with the library's own headers define QN_HAVE_CORE_TYPES
   to use their definitions of the two records instead. */
#ifndef QN_HAVE_CORE_TYPES
typedef struct qnRateSchedule {
    double originTime; /* time at which factor holds */
    double annualRate; /* effective yearly rate of the segment */
    double factor;     /* accumulated value of 1 at the origin */
    double fromTime;   /* the segment applies from this time on */
} qnRateSchedule;

typedef struct qnDetailRecord {
    void* block;
    double* rows;          /* rowCount rows of valuesPerRow doubles */
    int32_t request;       /* set by the caller before the call */
    int32_t rowCount;      /* set by the calculation */
    int32_t valuesPerRow;  /* set by the calculation */
    int32_t reserved0;
    uint8_t timing;        /* 1: payments at the end of each period */
    uint8_t large;
    uint8_t reserved1[6];
} qnDetailRecord;
#endif

typedef const qnRateSchedule* qn_rates;
typedef const qn_char16* qn_name;

/* Set-up: 1 on success (message may be null). */
int16_t qn_SetupDLL(const qn_char16** message);
qnDetailRecord* AcquireDetailMemory(int32_t frequency);
void ReleaseDetailMemory(qnDetailRecord* record);

/* ---- Annuities: schedule flavour ---- */
double qnx_vn(double TimeOfPayment, qn_rates InterestRate, qn_rates COLA, qnDetailRecord* detail);
double qnx_ac(double YearsPaid, int16_t PPY, qn_rates InterestRate, qn_rates COLA, bool IsImmediate,
              qnDetailRecord* detail);
double qnx_nac(double YearsDeferred, double YearsPaid, int16_t PPY, qn_rates InterestRate, qn_rates COLA,
               bool IsImmediate, qnDetailRecord* detail);
double qnx_nEx(double Age, double YearsToPayment, qn_rates InterestRate, qn_name TableName,
               int32_t DeferredMortalityAssumption, double SelectAge, qn_rates COLA, qnDetailRecord* detail);
double qnx_ax(double Age, int16_t PPY, qn_rates InterestRate, qn_name TableName, double SelectAge, qn_rates COLA,
              bool IsImmediate, qnDetailRecord* detail);
double qnx_axn(double Age, double YearsPaid, int16_t PPY, qn_rates InterestRate, qn_name TableName, double SelectAge,
               qn_rates COLA, bool IsImmediate, qnDetailRecord* detail);
double qnx_nax(double Age, double YearsDeferred, int16_t PPY, qn_rates InterestRate, qn_name TableName,
               int32_t DeferredMortalityAssumption, double SelectAge, qn_rates COLA, bool IsImmediate,
               qnDetailRecord* detail);
double qnx_mnax(double Age, double YearsDeferred, double YearsPaid, int16_t PPY, qn_rates InterestRate,
                qn_name TableName, int32_t DeferredMortalityAssumption, double SelectAge, qn_rates COLA,
                bool IsImmediate, qnDetailRecord* detail);
double qnx_axc(double Age, double YearsCertain, int16_t PPY, qn_rates InterestRate, qn_name TableName,
               double SelectAge, qn_rates COLA, bool IsImmediate, qnDetailRecord* detail);
double qnx_axnc(double Age, double YearsCertain, double YearsPaid, int16_t PPY, qn_rates InterestRate,
                qn_name TableName, double SelectAge, qn_rates COLA, bool IsImmediate, qnDetailRecord* detail);
double qnx_naxc(double Age, double YearsDeferred, double YearsCertain, int16_t PPY, qn_rates InterestRate,
                qn_name TableName, int32_t DeferredMortalityAssumption, double SelectAge, qn_rates COLA,
                bool IsImmediate, qnDetailRecord* detail);
double qnx_mnaxc(double Age, double YearsDeferred, double YearsCertain, double YearsPaid, int16_t PPY,
                 qn_rates InterestRate, qn_name TableName, int32_t DeferredMortalityAssumption, double SelectAge,
                 qn_rates COLA, bool IsImmediate, qnDetailRecord* detail);
double qnx_nExy(double Age1, double Age2, double YearsToPayment, qn_rates InterestRate, qn_name TableName1,
                qn_name TableName2, int32_t DeferredMortalityAssumption, double SelectAge1, double SelectAge2,
                qn_rates COLA, qnDetailRecord* detail);
double qnx_axy(double Age1, double Age2, int16_t PPY, qn_rates InterestRate, qn_name TableName1, qn_name TableName2,
               double SelectAge1, double SelectAge2, qn_rates COLA, bool IsImmediate, qnDetailRecord* detail);
double qnx_axyn(double Age1, double Age2, double YearsPaid, int16_t PPY, qn_rates InterestRate, qn_name TableName1,
                qn_name TableName2, double SelectAge1, double SelectAge2, qn_rates COLA, bool IsImmediate,
                qnDetailRecord* detail);
double qnx_naxy(double Age1, double Age2, double YearsDeferred, int16_t PPY, qn_rates InterestRate,
                qn_name TableName1, qn_name TableName2, int32_t DeferredMortalityAssumption, double SelectAge1,
                double SelectAge2, qn_rates COLA, bool IsImmediate, qnDetailRecord* detail);
double qnx_mnaxy(double Age1, double Age2, double YearsDeferred, double YearsPaid, int16_t PPY,
                 qn_rates InterestRate, qn_name TableName1, qn_name TableName2, int32_t DeferredMortalityAssumption,
                 double SelectAge1, double SelectAge2, qn_rates COLA, bool IsImmediate, qnDetailRecord* detail);
double qnx_axyc(double Age1, double Age2, double YearsCertain, int16_t PPY, qn_rates InterestRate,
                qn_name TableName1, qn_name TableName2, double SelectAge1, double SelectAge2, qn_rates COLA,
                bool IsImmediate, qnDetailRecord* detail);
double qnx_axync(double Age1, double Age2, double YearsCertain, double YearsPaid, int16_t PPY, qn_rates InterestRate,
                 qn_name TableName1, qn_name TableName2, double SelectAge1, double SelectAge2, qn_rates COLA,
                 bool IsImmediate, qnDetailRecord* detail);
double qnx_naxyc(double Age1, double Age2, double YearsDeferred, double YearsCertain, int16_t PPY,
                 qn_rates InterestRate, qn_name TableName1, qn_name TableName2, int32_t DeferredMortalityAssumption,
                 double SelectAge1, double SelectAge2, qn_rates COLA, bool IsImmediate, qnDetailRecord* detail);
double qnx_mnaxyc(double Age1, double Age2, double YearsDeferred, double YearsCertain, double YearsPaid, int16_t PPY,
                  qn_rates InterestRate, qn_name TableName1, qn_name TableName2, int32_t DeferredMortalityAssumption,
                  double SelectAge1, double SelectAge2, qn_rates COLA, bool IsImmediate, qnDetailRecord* detail);
double qnx_LSA(double Age1, double Age2, int16_t PPY, double ContinueTo1, double ContinueTo2, qn_rates InterestRate,
               qn_name TableName1, qn_name TableName2, double SelectAge1, double SelectAge2, qn_rates COLA,
               bool IsImmediate, qnDetailRecord* detail);
double qnx_LSAn(double Age1, double Age2, double YearsPaid, int16_t PPY, double ContinueTo1, double ContinueTo2,
                qn_rates InterestRate, qn_name TableName1, qn_name TableName2, double SelectAge1, double SelectAge2,
                qn_rates COLA, bool IsImmediate, qnDetailRecord* detail);
double qnx_nLSA(double Age1, double Age2, double YearsDeferred, int16_t PPY, double ContinueTo1, double ContinueTo2,
                qn_rates InterestRate, qn_name TableName1, qn_name TableName2, int32_t DeferredMortalityAssumption,
                double SelectAge1, double SelectAge2, qn_rates COLA, bool IsImmediate, qnDetailRecord* detail);
double qnx_mnLSA(double Age1, double Age2, double YearsDeferred, double YearsPaid, int16_t PPY, double ContinueTo1,
                 double ContinueTo2, qn_rates InterestRate, qn_name TableName1, qn_name TableName2,
                 int32_t DeferredMortalityAssumption, double SelectAge1, double SelectAge2, qn_rates COLA,
                 bool IsImmediate, qnDetailRecord* detail);
double qnx_LSAc(double Age1, double Age2, double YearsCertain, int16_t PPY, double ContinueTo1, double ContinueTo2,
                qn_rates InterestRate, qn_name TableName1, qn_name TableName2, double SelectAge1, double SelectAge2,
                qn_rates COLA, bool IsImmediate, qnDetailRecord* detail);
double qnx_LSAnc(double Age1, double Age2, double YearsCertain, double YearsPaid, int16_t PPY, double ContinueTo1,
                 double ContinueTo2, qn_rates InterestRate, qn_name TableName1, qn_name TableName2,
                 double SelectAge1, double SelectAge2, qn_rates COLA, bool IsImmediate, qnDetailRecord* detail);
double qnx_nLSAc(double Age1, double Age2, double YearsDeferred, double YearsCertain, int16_t PPY,
                 double ContinueTo1, double ContinueTo2, qn_rates InterestRate, qn_name TableName1,
                 qn_name TableName2, int32_t DeferredMortalityAssumption, double SelectAge1, double SelectAge2,
                 qn_rates COLA, bool IsImmediate, qnDetailRecord* detail);
double qnx_mnLSAc(double Age1, double Age2, double YearsDeferred, double YearsCertain, double YearsPaid, int16_t PPY,
                  double ContinueTo1, double ContinueTo2, qn_rates InterestRate, qn_name TableName1,
                  qn_name TableName2, int32_t DeferredMortalityAssumption, double SelectAge1, double SelectAge2,
                  qn_rates COLA, bool IsImmediate, qnDetailRecord* detail);

/* ---- Annuities: flat-rate flavour (same arguments, rates as numbers) ---- */
double qn_vn(double TimeOfPayment, double InterestRate, double COLA, qnDetailRecord* detail);
double qn_ac(double YearsPaid, int16_t PPY, double InterestRate, double COLA, bool IsImmediate,
             qnDetailRecord* detail);
double qn_nac(double YearsDeferred, double YearsPaid, int16_t PPY, double InterestRate, double COLA, bool IsImmediate,
              qnDetailRecord* detail);
double qn_nEx(double Age, double YearsToPayment, double InterestRate, qn_name TableName,
              int32_t DeferredMortalityAssumption, double SelectAge, double COLA, qnDetailRecord* detail);
double qn_ax(double Age, int16_t PPY, double InterestRate, qn_name TableName, double SelectAge, double COLA,
             bool IsImmediate, qnDetailRecord* detail);
double qn_axn(double Age, double YearsPaid, int16_t PPY, double InterestRate, qn_name TableName, double SelectAge,
              double COLA, bool IsImmediate, qnDetailRecord* detail);
double qn_nax(double Age, double YearsDeferred, int16_t PPY, double InterestRate, qn_name TableName,
              int32_t DeferredMortalityAssumption, double SelectAge, double COLA, bool IsImmediate,
              qnDetailRecord* detail);
double qn_mnax(double Age, double YearsDeferred, double YearsPaid, int16_t PPY, double InterestRate,
               qn_name TableName, int32_t DeferredMortalityAssumption, double SelectAge, double COLA,
               bool IsImmediate, qnDetailRecord* detail);
double qn_axc(double Age, double YearsCertain, int16_t PPY, double InterestRate, qn_name TableName, double SelectAge,
              double COLA, bool IsImmediate, qnDetailRecord* detail);
double qn_axnc(double Age, double YearsCertain, double YearsPaid, int16_t PPY, double InterestRate, qn_name TableName,
               double SelectAge, double COLA, bool IsImmediate, qnDetailRecord* detail);
double qn_naxc(double Age, double YearsDeferred, double YearsCertain, int16_t PPY, double InterestRate,
               qn_name TableName, int32_t DeferredMortalityAssumption, double SelectAge, double COLA,
               bool IsImmediate, qnDetailRecord* detail);
double qn_mnaxc(double Age, double YearsDeferred, double YearsCertain, double YearsPaid, int16_t PPY,
                double InterestRate, qn_name TableName, int32_t DeferredMortalityAssumption, double SelectAge,
                double COLA, bool IsImmediate, qnDetailRecord* detail);
double qn_nExy(double Age1, double Age2, double YearsToPayment, double InterestRate, qn_name TableName1,
               qn_name TableName2, int32_t DeferredMortalityAssumption, double SelectAge1, double SelectAge2,
               double COLA, qnDetailRecord* detail);
double qn_axy(double Age1, double Age2, int16_t PPY, double InterestRate, qn_name TableName1, qn_name TableName2,
              double SelectAge1, double SelectAge2, double COLA, bool IsImmediate, qnDetailRecord* detail);
double qn_axyn(double Age1, double Age2, double YearsPaid, int16_t PPY, double InterestRate, qn_name TableName1,
               qn_name TableName2, double SelectAge1, double SelectAge2, double COLA, bool IsImmediate,
               qnDetailRecord* detail);
double qn_naxy(double Age1, double Age2, double YearsDeferred, int16_t PPY, double InterestRate, qn_name TableName1,
               qn_name TableName2, int32_t DeferredMortalityAssumption, double SelectAge1, double SelectAge2,
               double COLA, bool IsImmediate, qnDetailRecord* detail);
double qn_mnaxy(double Age1, double Age2, double YearsDeferred, double YearsPaid, int16_t PPY, double InterestRate,
                qn_name TableName1, qn_name TableName2, int32_t DeferredMortalityAssumption, double SelectAge1,
                double SelectAge2, double COLA, bool IsImmediate, qnDetailRecord* detail);
double qn_axyc(double Age1, double Age2, double YearsCertain, int16_t PPY, double InterestRate, qn_name TableName1,
               qn_name TableName2, double SelectAge1, double SelectAge2, double COLA, bool IsImmediate,
               qnDetailRecord* detail);
double qn_axync(double Age1, double Age2, double YearsCertain, double YearsPaid, int16_t PPY, double InterestRate,
                qn_name TableName1, qn_name TableName2, double SelectAge1, double SelectAge2, double COLA,
                bool IsImmediate, qnDetailRecord* detail);
double qn_naxyc(double Age1, double Age2, double YearsDeferred, double YearsCertain, int16_t PPY,
                double InterestRate, qn_name TableName1, qn_name TableName2, int32_t DeferredMortalityAssumption,
                double SelectAge1, double SelectAge2, double COLA, bool IsImmediate, qnDetailRecord* detail);
double qn_mnaxyc(double Age1, double Age2, double YearsDeferred, double YearsCertain, double YearsPaid, int16_t PPY,
                 double InterestRate, qn_name TableName1, qn_name TableName2, int32_t DeferredMortalityAssumption,
                 double SelectAge1, double SelectAge2, double COLA, bool IsImmediate, qnDetailRecord* detail);
double qn_LSA(double Age1, double Age2, int16_t PPY, double ContinueTo1, double ContinueTo2, double InterestRate,
              qn_name TableName1, qn_name TableName2, double SelectAge1, double SelectAge2, double COLA,
              bool IsImmediate, qnDetailRecord* detail);
double qn_LSAn(double Age1, double Age2, double YearsPaid, int16_t PPY, double ContinueTo1, double ContinueTo2,
               double InterestRate, qn_name TableName1, qn_name TableName2, double SelectAge1, double SelectAge2,
               double COLA, bool IsImmediate, qnDetailRecord* detail);
double qn_nLSA(double Age1, double Age2, double YearsDeferred, int16_t PPY, double ContinueTo1, double ContinueTo2,
               double InterestRate, qn_name TableName1, qn_name TableName2, int32_t DeferredMortalityAssumption,
               double SelectAge1, double SelectAge2, double COLA, bool IsImmediate, qnDetailRecord* detail);
double qn_mnLSA(double Age1, double Age2, double YearsDeferred, double YearsPaid, int16_t PPY, double ContinueTo1,
                double ContinueTo2, double InterestRate, qn_name TableName1, qn_name TableName2,
                int32_t DeferredMortalityAssumption, double SelectAge1, double SelectAge2, double COLA,
                bool IsImmediate, qnDetailRecord* detail);
double qn_LSAc(double Age1, double Age2, double YearsCertain, int16_t PPY, double ContinueTo1, double ContinueTo2,
               double InterestRate, qn_name TableName1, qn_name TableName2, double SelectAge1, double SelectAge2,
               double COLA, bool IsImmediate, qnDetailRecord* detail);
double qn_LSAnc(double Age1, double Age2, double YearsCertain, double YearsPaid, int16_t PPY, double ContinueTo1,
                double ContinueTo2, double InterestRate, qn_name TableName1, qn_name TableName2, double SelectAge1,
                double SelectAge2, double COLA, bool IsImmediate, qnDetailRecord* detail);
double qn_nLSAc(double Age1, double Age2, double YearsDeferred, double YearsCertain, int16_t PPY, double ContinueTo1,
                double ContinueTo2, double InterestRate, qn_name TableName1, qn_name TableName2,
                int32_t DeferredMortalityAssumption, double SelectAge1, double SelectAge2, double COLA,
                bool IsImmediate, qnDetailRecord* detail);
double qn_mnLSAc(double Age1, double Age2, double YearsDeferred, double YearsCertain, double YearsPaid, int16_t PPY,
                 double ContinueTo1, double ContinueTo2, double InterestRate, qn_name TableName1, qn_name TableName2,
                 int32_t DeferredMortalityAssumption, double SelectAge1, double SelectAge2, double COLA,
                 bool IsImmediate, qnDetailRecord* detail);

/* ---- Insurance: schedule flavour ---- */
double qnx_AAx(double Age, int16_t PayMode, qn_rates InterestRate, qn_name TableName, double SelectAge, qn_rates COLA,
               qnDetailRecord* detail);
double qnx_AAxn(double Age, double YearsInsured, int16_t PayMode, qn_rates InterestRate, qn_name TableName,
                double SelectAge, qn_rates COLA, qnDetailRecord* detail);
double qnx_nAAx(double Age, double YearsDeferred, int16_t PayMode, qn_rates InterestRate, qn_name TableName,
                int32_t DeferredMortalityAssumption, double SelectAge, qn_rates COLA, qnDetailRecord* detail);
double qnx_mnAAx(double Age, double YearsDeferred, double YearsInsured, int16_t PayMode, qn_rates InterestRate,
                 qn_name TableName, int32_t DeferredMortalityAssumption, double SelectAge, qn_rates COLA,
                 qnDetailRecord* detail);
double qnx_AAxy(double Age1, double Age2, int16_t PayMode, qn_rates InterestRate, qn_name TableName1,
                qn_name TableName2, double SelectAge1, double SelectAge2, qn_rates COLA, qnDetailRecord* detail);
double qnx_AAxyn(double Age1, double Age2, double YearsInsured, int16_t PayMode, qn_rates InterestRate,
                 qn_name TableName1, qn_name TableName2, double SelectAge1, double SelectAge2, qn_rates COLA,
                 qnDetailRecord* detail);
double qnx_nAAxy(double Age1, double Age2, double YearsDeferred, int16_t PayMode, qn_rates InterestRate,
                 qn_name TableName1, qn_name TableName2, int32_t DeferredMortalityAssumption, double SelectAge1,
                 double SelectAge2, qn_rates COLA, qnDetailRecord* detail);
double qnx_mnAAxy(double Age1, double Age2, double YearsDeferred, double YearsInsured, int16_t PayMode,
                  qn_rates InterestRate, qn_name TableName1, qn_name TableName2, int32_t DeferredMortalityAssumption,
                  double SelectAge1, double SelectAge2, qn_rates COLA, qnDetailRecord* detail);
double qnx_LSI(double Age1, double Age2, int16_t PayMode, qn_rates InterestRate, qn_name TableName1,
               qn_name TableName2, double SelectAge1, double SelectAge2, qn_rates COLA, qnDetailRecord* detail);
double qnx_LSIn(double Age1, double Age2, double YearsInsured, int16_t PayMode, qn_rates InterestRate,
                qn_name TableName1, qn_name TableName2, double SelectAge1, double SelectAge2, qn_rates COLA,
                qnDetailRecord* detail);
double qnx_nLSI(double Age1, double Age2, double YearsDeferred, int16_t PayMode, qn_rates InterestRate,
                qn_name TableName1, qn_name TableName2, int32_t DeferredMortalityAssumption, double SelectAge1,
                double SelectAge2, qn_rates COLA, qnDetailRecord* detail);
double qnx_mnLSI(double Age1, double Age2, double YearsDeferred, double YearsInsured, int16_t PayMode,
                 qn_rates InterestRate, qn_name TableName1, qn_name TableName2, int32_t DeferredMortalityAssumption,
                 double SelectAge1, double SelectAge2, qn_rates COLA, qnDetailRecord* detail);

/* ---- Insurance: flat-rate flavour (none for AAxyn, nAAxy, mnAAxy) ---- */
double qn_AAx(double Age, int16_t PayMode, double InterestRate, qn_name TableName, double SelectAge, double COLA,
              qnDetailRecord* detail);
double qn_AAxn(double Age, double YearsInsured, int16_t PayMode, double InterestRate, qn_name TableName,
               double SelectAge, double COLA, qnDetailRecord* detail);
double qn_nAAx(double Age, double YearsDeferred, int16_t PayMode, double InterestRate, qn_name TableName,
               int32_t DeferredMortalityAssumption, double SelectAge, double COLA, qnDetailRecord* detail);
double qn_mnAAx(double Age, double YearsDeferred, double YearsInsured, int16_t PayMode, double InterestRate,
                qn_name TableName, int32_t DeferredMortalityAssumption, double SelectAge, double COLA,
                qnDetailRecord* detail);
double qn_AAxy(double Age1, double Age2, int16_t PayMode, double InterestRate, qn_name TableName1,
               qn_name TableName2, double SelectAge1, double SelectAge2, double COLA, qnDetailRecord* detail);
double qn_LSI(double Age1, double Age2, int16_t PayMode, double InterestRate, qn_name TableName1, qn_name TableName2,
              double SelectAge1, double SelectAge2, double COLA, qnDetailRecord* detail);
double qn_LSIn(double Age1, double Age2, double YearsInsured, int16_t PayMode, double InterestRate,
               qn_name TableName1, qn_name TableName2, double SelectAge1, double SelectAge2, double COLA,
               qnDetailRecord* detail);
double qn_nLSI(double Age1, double Age2, double YearsDeferred, int16_t PayMode, double InterestRate,
               qn_name TableName1, qn_name TableName2, int32_t DeferredMortalityAssumption, double SelectAge1,
               double SelectAge2, double COLA, qnDetailRecord* detail);
double qn_mnLSI(double Age1, double Age2, double YearsDeferred, double YearsInsured, int16_t PayMode,
                double InterestRate, qn_name TableName1, qn_name TableName2, int32_t DeferredMortalityAssumption,
                double SelectAge1, double SelectAge2, double COLA, qnDetailRecord* detail);

/* ---- Table administration ----
 * Each answers 1 when the data service accepted the request, else 0. All but
 * qnImportNamedItem run the set-up and answer 0 at once unless the signed-in
 * user is an administrator. Creators are the signed-in user. New tables and
 * scales are found by name after qnSyncWithServer; a written or deleted item
 * stops being used from this process's pools at once. */
/* Reads the item directory again and empties the pools; 1 on success. */
int32_t qnSyncWithServer(double* directoryTime);
int16_t qnHasAdminRights(void);
/* Ultimate when both select ages are negative and both select arrays null;
   else select and ultimate (SelectLengths: one count per select age,
   SelectRates: issue age by issue age). Kind has every bit of 0x0A54; ages
   0..150 with at least four ages (select ages alike). */
int16_t qnCreateTable(qn_name Name, qn_name Description, qn_name Comments, qn_name PublishedReference, int16_t Kind,
                      int16_t Year, int16_t Gender, int16_t FirstAge, int16_t LastAge, const double* Rates,
                      int16_t FirstSelectAge, int16_t LastSelectAge, const double* SelectRates,
                      const int16_t* SelectLengths);
/* Type 1: one rate per age (the optional block and years are ignored); type 2:
   (ages) x (years) rates, age by age. Any other type: 0. */
int16_t qnCreateProjectionScale(qn_name Name, qn_name Description, qn_name Comments, qn_name PublishedReference,
                                int16_t Type, int16_t Gender, uint8_t OptionalFlag, int16_t OptionalFirst,
                                int16_t OptionalSecond, double OptionalThird, int16_t FirstAge, int16_t LastAge,
                                int16_t FirstYear, int16_t LastYear, const double* Rates);
int16_t qnCreateSeries(qn_name Name, qn_name Description, qn_name Comments, qn_name PublishedReference,
                       int32_t EarliestDate, int32_t LatestDate, int16_t AverageRatesPerEntry,
                       int16_t DaysBetweenEntries);
/* Date not 0: Count (1..511) (time, rate) pairs, one term structure at the
   serial date (1..131072); the first time carries the timing convention.
   Date 0: Count (1..8192) (serial date, rate) pairs, one yearly rate each.
   The caller's array is never changed. */
int16_t qnAddRatesToSeries(qn_name Name, double Date, int32_t Count, const double* Rates);
int16_t qnDeleteRatesFromSeries(qn_name Name, uint32_t Count, const int32_t* Keys);
/* Names: Count NUL-terminated names one after another. */
int16_t qnDeleteNames(const qn_char16* Names, int32_t Count);
/* Record: a complete array-group record of Length bytes. */
int16_t qnSaveArrayGroup(qn_name Name, const uint8_t* Record, int32_t Length);
/* Writes the item at detail->rows of a record from AcquireDetailMemory (ask
   for the large block with a frequency above 24): tables and scales in the
   import layout, array groups as stored followed by their date text. An item
   that does not fit is refused (0) and nothing is written. */
int16_t qnImportNamedItem(qn_name Name, qnDetailRecord* detail);

#ifdef __cplusplus
}
#endif

#endif /* QUENNEX_H */
