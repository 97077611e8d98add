/*
 * Quennex calculation library: the whole C interface exported by
 * Quennex.xll (calculations, dates, life tables, limits, the data layer,
 * series, pooled memory and the valuation engine's JSON pair).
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
 *    The segment in force at time t is the first, from the latest, whose
 *    from-time is at or before t; a from-time less than 1.58e-9 years after
 *    t counts as at t (a time computed an ulp short of a date still reads
 *    the segment written on it). A cost-of-living segment in force gives
 *    its factor times (1 + rate) to the whole years from its origin to t
 *    plus 3.16e-9, truncated toward zero, so its steps fall on the
 *    anniversaries of its origin: a time less than a year before the origin
 *    reads the factor itself, one further back a year's increase less for
 *    each whole year beyond the first. A from-time before or after the
 *    origin only says from when the segment takes over; an interest
 *    segment discounts by (1 + rate) to the time from its origin. A due
 *    payment reads the schedule at its own date, k / m years after the
 *    start of the payments, an immediate one just before its date; a
 *    contract begun in the past reads it at the same dates.
 *  - Times that are not finite: a NaN answers QN_FAILURE_VALUE; an infinite
 *    or huge time answers what its finite neighbours answer (payments an
 *    infinite time away are worth 0; a segment in force from an infinite
 *    time before 0 is in force throughout) or, where the neighbours' value
 *    is not a finite number, QN_FAILURE_VALUE. Payments or covers begun
 *    more than 1e6 years ago, or an infinite time ago, answer
 *    QN_FAILURE_VALUE.
 *  - The longest schedules taken, the terminal segment counted: 513
 *    segments of interest (a rate record) and 2414 of cost of living (the
 *    room qn_PrepareCOLASeries is given for 2412 values). A schedule with
 *    no terminal segment within them (2415 cost-of-living segments or 514
 *    of interest), or with a NaN in one, makes the call answer
 *    QN_FAILURE_VALUE (qnxsprev2: null).
 *  - qn_ functions take flat rates: interest i from time 0; cost of living r
 *    with -1 < r < 1 and r != 0 is a yearly increase from the first
 *    anniversary, 0 none, any other r multiplies every payment by r.
 *  - Table names are NUL-terminated UTF-16 texts: a stored table's name or a
 *    table expression.
 *  - PPY / PayMode: payments (periods) per year, 1 to 366.
 *  - SelectAge -1 stands for the age itself, and so does a select age within
 *    3.1623e-9 years (a tenth of a second) of the age, either side: a
 *    whole-month age such as 626/12 passed as 52.166666666666664 with the
 *    select age 52.16666666666667 is selected at that age, as the worksheet
 *    functions take it (every export that takes a select age, the life
 *    tables' too).
 *  - An age or a select age within 3.1623e-9 years of a whole age is that
 *    whole age wherever a table is read at it (every export that takes an
 *    age and a table): qn_ax(19.999999999999996, ...) on the sample tables
 *    values the age 20 where an age below the table answers
 *    QN_FAILURE_VALUE, qn_tpx(120.99999999999999, 0, ...) answers 0 as at
 *    121, the end of the last year, where nobody is left, and
 *    qn_lx(81.99999999999999, select table, -1) is 1,000,000 as at 82. A
 *    start of the payments or of a cover (the age plus its deferral) less
 *    than 1.58e-8 years before the end of a table is at the end: no life
 *    is left to pay there, whatever DeferredMortalityAssumption says (the
 *    certain payments of a certain period are paid all the same).
 *  - DeferredMortalityAssumption (deferred forms): 0 mortality during the
 *    deferral (forms with a certain period: on the contingent payments
 *    only), 1 none during the deferral. Two-life forms also take -1 (-2):
 *    only life 1's (life 2's) survival through the deferral, applied to the
 *    certain payments too; naxc and mnaxc also take -1: mortality on all
 *    payments, the certain ones too. Codes outside -2..1 fail; -1 or -2 on a
 *    form that does not define it is not refused but its result has no
 *    meaning (the worksheet functions refuse it).
 *  - A negative YearsDeferred means payments that began that many years ago.
 *    The payments left are the contract's own from its next payment on: a
 *    payment date less than 3.16e-9 periods (3.16e-9 / PPY years) behind
 *    now is now, valued at time 0 with the later ones a period apart after
 *    it; otherwise the next one is the first date ahead. The term and the
 *    certain period left run from that payment's date, so a term that is
 *    not a whole number of periods ends with the part payment the contract
 *    valued from its start ends with.
 *  - Certain payments (qnx_ac, qnx_nac, qn_ac, qn_nac): YearsPaid of at
 *    most 200 years, else QN_FAILURE_VALUE. For payments that began in the
 *    past the limit holds for the term left from the next payment on
 *    (YearsPaid less the time already past and the time to that payment):
 *    a yearly 202-year term begun 5.3 years ago has 196 years left from its
 *    next payment, 0.7 years away, and is valued; the same term with
 *    YearsDeferred 0 or above answers QN_FAILURE_VALUE.
 *  - detail: null for the value only, or a record from AcquireDetailMemory
 *    with its request set; the calculation fills its rows. Return it with
 *    ReleaseDetailMemory. A record belongs to the load of the library that
 *    handed it out: one kept over an unload (dlclose) and handed to a
 *    calculation of a later load, or one the caller made itself, is
 *    refused: the calculation answers its failure (QN_FAILURE_VALUE;
 *    qnxsprev2 null, qnImportNamedItem 0) and writes nothing into it, and
 *    ReleaseDetailMemory leaves it alone.
 *    The rows: rowCount rows of valuesPerRow values, one a payment (a
 *    period of cover) in time order; the life forms add a row after them,
 *    0 but for its discount. Requests 2 and -2 (3 and -3) add a last column:
 *    the discount factor at each whole year (quarter) from time 0 to one
 *    whole year beyond the year of the last payment. A payment row beyond
 *    its reach holds 0 in it, and the rows beyond the payment rows hold only
 *    this column, their other cells 0; a column that would not fit the
 *    record makes the call answer its failure. Every other request lays out
 *    the columns alone. No cell of the rows so described keeps what the
 *    record's memory held before the call, and no call changes the request.
 *  - No C++ exception leaves these functions.
 *  - Memory running out. No function ends the calling process because
 *    memory runs out, in the call or on the way into it: it answers its
 *    failure instead (QN_FAILURE_VALUE; null; 0 or false; the limit
 *    lookups QN_STATUS_NO_MEMORY; qn_ExhibitSizeStr an empty text;
 *    qnUniformRand QN_FAILURE_VALUE). A thread's first call takes a small
 *    block for the thread's own storage (given back when the thread exits)
 *    and fails when it cannot have it. The releases (qn_FreeArray,
 *    qn_offline_free, ReleaseDetailMemory, qn_ReleasePooledMemoryPtr)
 *    release all the same.
 *    Condition: the C++ runtime library (libstdc++.so.6) was loaded when the
 *    program started: every C++ program, and a C program linked with this
 *    library or with libstdc++ (-lstdc++), whether it then loads the library
 *    with dlopen or not. The library's own per-thread state is one
 *    initial-exec pointer that the C library places with each thread, so
 *    nothing of the library is made lazily. A C program that loads the
 *    library with dlopen and does not link libstdc++ brings the runtime with
 *    it: the C library then makes the runtime's per-thread exception state
 *    on a thread's first call, and ends the process ("cannot allocate memory
 *    for thread-local data") when that allocation fails. The library makes
 *    that state first, after checking that there is room for it, so such a
 *    thread short of memory mostly answers its failure; an allocation
 *    refused right after the check still ends the process. A thread made
 *    before the library was loaded is covered too; only when the program has
 *    loaded many other libraries with thread-local storage since making it
 *    may the C library need to grow its own records of the thread on that
 *    first call, and end the process when it cannot.
 *  - Loading: when memory runs out while the library loads, dlopen answers
 *    null or the library refuses to attach (QnHostAttach and xlAutoOpen
 *    answer 0) rather than ending the process. The library's one
 *    thread-local pointer is in the static (initial-exec) model, so a
 *    dlopen takes room for it from the C library's small reserve of static
 *    thread-local storage for libraries loaded after the program started
 *    (glibc: a few kilobytes, of which the tunable
 *    glibc.rtld.optional_static_tls, 512 bytes by default, is the part set
 *    aside for such libraries). When libraries loaded before it with
 *    static thread-local data of their own have used that reserve up,
 *    dlopen answers null and dlerror() says "cannot allocate memory in
 *    static TLS block"; nothing else happens. Two copies of the library
 *    under two file names, each loaded while the other is still loaded and
 *    then the older one unloaded, use the reserve up too: glibc takes back
 *    an unloaded copy's room only when it was the last placed, so each such
 *    cycle keeps 8 bytes, and in a small C program the 215th dlopen of the
 *    kind answered null (the 211th when the program links libstdc++). One
 *    copy unloaded and loaded again gets its room back each time, however
 *    often. The remedy is a larger reserve, set in the environment the
 *    program starts with, for instance
 *    GLIBC_TUNABLES=glibc.rtld.optional_static_tls=4096, or linking the
 *    program with the library, which then needs no reserve; against copies
 *    loaded in turn the larger reserve only puts the failure off (the
 *    663rd dlopen with 4096 bytes): unload the old copy before loading the
 *    new one.
 *    Loading runs nothing of the TLS library (OpenSSL): the library starts
 *    it on its first digest or request to the data service, where a start
 *    that fails for want of memory answers that call's failure.
 *    A process may exit (exit(), or a return from main) while other threads
 *    are inside calls, requests to the data service among them: what those
 *    calls use (the table pools and their locks, the name tables, the
 *    caches, the log, the open connections, OpenSSL's state) is not
 *    destroyed by the exit but left to the system with the process, so the
 *    calls run on until the process ends and the exit ends it cleanly, with
 *    the exit's status. The library starts OpenSSL without its clean-up at
 *    exit (OPENSSL_INIT_NO_ATEXIT); but OpenSSL's first start in a process
 *    decides that for the whole process, so a program that starts OpenSSL
 *    itself before the library's first request (directly, or through
 *    curl_global_init or another library that uses it) keeps what it chose:
 *    without that flag, OpenSSL's clean-up runs at the exit under the
 *    requests still in flight and may end the process by a signal. Such a
 *    program starts OpenSSL with OPENSSL_INIT_NO_ATEXIT too, or waits for
 *    its requests before it exits, or ends with quick_exit() or _exit().
 *    An unload (dlclose), which must wait until every call has returned
 *    (threads that made calls may still be ending, joined or detached:
 *    each thread's storage is given back once, by the thread or by the
 *    unload, and no ending thread runs the library's code once it is gone;
 *    what gives it back lives in libQuennexThreadEnds.so, which the library
 *    needs beside it and which stays loaded once loaded), releases all of
 *    it: it closes every connection to the data service
 *    that any thread keeps, gives back every thread's storage and the memory
 *    of every pooled block (detail records, series information) that was
 *    given back, so the library is unmapped and loading it again starts
 *    afresh: a new set-up, new connections, tables read anew; the process's
 *    descriptors and memory stay as they were. A detail record or a series'
 *    information not given back before the unload stays the caller's, and
 *    its memory is never freed. The transfer library (libcurl) and the
 *    libraries it brings (OpenSSL, GnuTLS and its name and authentication
 *    libraries) stay loaded once a request has used them, and their own
 *    clean-up at the process's exit (GnuTLS's finaliser) needs the C
 *    library's per-thread data, which glibc makes then and, when no memory
 *    is left for it, ends the process with status 127.
 *  - fork(): a process made by fork() after a call that used the data
 *    service inherits the calling thread's kept connection to it (the
 *    parent's socket and TLS session). The child never sends on it nor
 *    closes it, so the parent's session goes on undisturbed; the child's
 *    first request makes a connection of its own, and the inherited socket
 *    stays open in the child until it exits. As with any library
 *    that takes locks, a child of a program whose other threads were inside
 *    the library at the fork may find a table or lock still held by a
 *    thread that does not exist in the child: fork before calling from
 *    several threads, or exec in the child.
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
#define QN_STATUS_NO_MEMORY (-3)
#define QN_STATUS_ARRAY_EMPTY (-4)
#define QN_STATUS_BEFORE_FIRST_YEAR (-5)

/* DeferredMortalityAssumption codes. */
#define QN_DEFERRAL_MORTALITY 0
#define QN_DEFERRAL_NO_MORTALITY 1
#define QN_DEFERRAL_LIFE1_ONLY (-1)
#define QN_DEFERRAL_LIFE2_ONLY (-2)

/* Programs built with the library's own headers define QN_HAVE_CORE_TYPES
   to use their definitions of the two records instead (the library's own
   export files do, so every prototype here is checked against its
   definition). */
typedef struct qnRateSchedule qnRateSchedule;
typedef struct qnDetailRecord qnDetailRecord;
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

/* Set-up: 1 on success. It needs the per-user data folder
   <base>/QN/QuennexDemo to exist (<base> is LOCALAPPDATA, else
   $XDG_DATA_HOME, else $HOME/.local/share) and the data service to answer
   the log-in. On failure *message (when message is not null) names the
   reason when one is known (a failed log-in: the service's certificate and
   why it was refused, the HTTP status the service answered, or that it did
   not answer in time); the text belongs to the library. A failed set-up is
   not run again in the same process. */
int16_t qn_SetupDLL(const qn_char16** message);
/* A detail record for a calculation's rows, waiting until a block is free.
   The frequency is read whole, as the 32-bit number it is: above 24 (up to
   2147483647) the large block of 16 MiB, with large set to 1; 24 and below,
   0 and negatives included, the small block of 1 MiB. There are 32 blocks
   of each size, for all threads together: while 32 records of a size are
   held, the call waits until another thread releases one, and waits for
   ever when the calling thread holds all 32 itself. Null only when the
   block's memory cannot be allocated. This is the one call of the library
   that waits for a block without bound. Every other call that takes pooled
   memory of its own (vbac and vbmnaxc, qn_SeriesInformation, and the
   worksheet functions and commands, among them the exhibits,
   ReversionAnnuity, qnInterestSeries, qnSortV and qnImportName), finding
   no block of its size free:
   - when the calling thread holds a block of that size that it took
     itself, answers its failure at once: it never waits for itself;
   - otherwise waits up to a second for another thread to release one (a
     burst of threads calculating at once takes its turn) and goes on with
     it, or answers its failure when none comes.
   The failures: vbac and vbmnaxc 0, qn_SeriesInformation false, the
   worksheet functions #VALUE! (qnSortV #NULL!, qnImportName FALSE). */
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

/* ---------------------------------------------------------------- set-up,
   store and service. */
int32_t GetDI6VOZStatus(void);
/* Closes the connections to the data service that the library keeps (every
   thread's, with their TLS sessions). The set-up and the tables read stay:
   a later call connects afresh. Unloading the library does the same. */
void ShutdownDI6VOZ(void);
/* Synchronises with the data service; non-zero on success. */
int32_t qnSyncWithServer(double* directoryTime);
int32_t qn_GetDataVersion(double* directoryTime, double* dataVersion);
int32_t qn_GetNamedDataInfo(const uint8_t** records, const int32_t** index);
int32_t qn_SSearch(const char* text, const char* part);
bool qn_ServerInfo(void);
void qn_PostCalc_Cleanup(void);

/* Buffer sizes of the series and exhibit exports. A prepared series is a
   16-byte head {uint32 total bytes, int32 base date, uint16 layout, uint16
   timing, uint16 segment count, uint16 0} followed by qnRateSchedule
   segments, latest first. */
#define QN_PREPARED_SERIES_BYTES 16368 /* head and 511 segments */
#define QN_RATE_RECORD_BYTES 16432     /* head and 513 segments */
#define QN_SERIES_QUERY_UNITS 128      /* a query text with its NUL */
#define QN_EXHIBIT_SIZE_UNITS 64

/* "qnExhibit Rows=<rows> Columns=<columns>" with its NUL into buffer, which
   holds QN_EXHIBIT_SIZE_UNITS units. */
void qn_ExhibitSizeStr(int32_t rows, int32_t columns, qn_char16* buffer);
/* The stored rates a query names ("<series> <op> <date> [@ <years>]") into
   record, which holds QN_RATE_RECORD_BYTES bytes; its int32 at byte 4 is the
   date of the rates found, shift receives the years after '@'. A stored
   record larger than the buffer fails instead of being copied. */
bool qn_GetRateFromInterestSeries(const qn_char16* query, double* shift, void* record);
/* *out receives a copy of the series' information block, owned by the
   caller: release it with qn_ReleasePooledMemoryPtr. The copy takes one of
   32 pooled blocks of its size, shared by all threads: while all 32 are
   held (copies not yet released), false and *out null, at once when the
   calling thread holds one of them, else after waiting up to a second for
   a release (see AcquireDetailMemory). */
bool qn_SeriesInformation(const qn_char16* query, void** out);
/* Interest rates into a prepared series: out holds QN_PREPARED_SERIES_BYTES
   bytes (at most 511 values). type 1: yearly rates from year 0; type 2:
   (time, rate) pairs whose first time is the timing code and reads as time
   0: 0 spot rates, -1 late spot rates (a payment exactly at a step keeps
   the earlier rate), -2 forward rates (each rate compounds on from the one
   before). 65535 and 65534 are accepted for -1 and -2; the prepared head
   holds those 16-bit forms. A shift N above 0 re-bases the series (as the
   years after '@' of a query do): read at t it discounts by P(0, N + t) /
   P(0, N) of the series without the shift, with the segment in force at N
   the one the lookup finds there, so it reads 1 at its new time 0. */
bool qn_PrepareRateSeries(const double* values, uint16_t count, uint16_t type, void* out, double shift);
/* A cost-of-living schedule from 1 to 2412 values (count): out must hold
   count + 2 segments, the room to give, of which the schedule written takes
   at most count + 1, its terminal segment last (3 yearly rates write 4). A
   shift of 0 or more years moves the whole schedule's time origin forward
   by that many (a negative one fails): read at t, the schedule gives what
   it gives at shift + t without the shift. */
bool qn_PrepareCOLASeries(const double* values, uint16_t count, uint16_t type, qnRateSchedule* out,
                          double shift);
/* The query text into out, which holds QN_SERIES_QUERY_UNITS units; a text
   that would not fit fails (low byte 0). */
int32_t qn_MakeSeriesQuery(const qn_char16* text, int32_t day, int32_t month, int32_t year, int16_t rule,
                           double number, qn_char16* out);
void qn_ReleasePooledMemoryPtr(void* pointer);
/* Creates every missing level of a folder named in the ANSI code page
   (Windows-1252); true when the folder exists afterwards. */
bool MakeFullPath(const char* path);

/* ---------------------------------------------------------------- the
   valuation engine's JSON pair: no set-up, no state between calls. */
/* A new NUL-terminated UTF-8 answer to a UTF-8 JSON request, owned by the
   caller: release it with qn_offline_free. Null only when memory runs out;
   a failed request answers a JSON error. */
char* qn_offline_evaluate_json(const char* request);
void qn_offline_free(char* response);

/* ---------------------------------------------------------------- dates.
   Serial dates of the 1900 system; every date export forwards to the
   current date table, which is the library's own until a caller installs
   another with qnGetQNTable (the library keeps the pointer: the caller keeps
   the table alive and unchanged while it is installed).
   In the library's own table (and the add-in's) a date is a serial from 1
   (1 January 1900) to 2958465 (31 December 9999), as on the worksheet: the
   calendar exports (qn_AdvanceDate, qn_CWON, qn_DaysInMonth,
   qn_FirstOfMonth, qn_FirstOfNextMonth, qn_NearestMonth, qn_DaysInYear,
   qn_FirstOfYear, qn_FirstOfNextYear, qn_NearestYear) and the searches
   answer -1 for a date argument that is no date and for a date they would
   answer outside that range: qn_CWON(2958465), qn_FirstOfMonth(0) and
   qn_AdvanceDate(1, 0, 0, -1) are -1. qn_DaysInYear, qn_FirstOfYear and
   qn_FirstOfNextYear read 1900..2557 as a year. qn_Age and qn_Service
   answer the measures for any serials. */
#ifndef QN_HAVE_CALENDAR_TABLE
#define QN_HAVE_CALENDAR_TABLE
typedef struct qnCalendarCallbackTable {
    int32_t (*AdvanceDate)(int32_t date, int32_t years, int32_t months, int32_t days);
    double (*Age)(int32_t birth, int32_t asOf, int32_t ageMethod);
    double (*Service)(int32_t hire, int32_t asOf, int32_t serviceMethod);
    int32_t (*CWON)(int32_t date);
    int32_t (*DateOfAge)(int32_t birth, int32_t ageMethod, double targetAge);
    int32_t (*DateOfService)(int32_t hire, int32_t serviceMethod, double targetService);
    int32_t (*DateOfAgeService)(int32_t birth, int32_t hire, int32_t ageMethod, int32_t serviceMethod,
                                double targetAge, double targetService);
    int32_t (*DateOfAgeServicePoints)(int32_t birth, int32_t hire, int32_t ageMethod, int32_t serviceMethod,
                                      double targetAge, double targetService, double targetPoints);
    int32_t (*DateOfPoints)(int32_t birth, int32_t hire, int32_t ageMethod, int32_t serviceMethod,
                            double targetPoints);
    int32_t (*DaysInMonth)(int32_t date);
    int32_t (*FirstOfMonth)(int32_t date);
    int32_t (*FirstOfNextMonth)(int32_t date);
    int32_t (*NearestMonth)(int32_t date);
    int32_t (*DaysInYear)(int32_t yearOrDate);
    int32_t (*FirstOfYear)(int32_t yearOrDate);
    int32_t (*FirstOfNextYear)(int32_t yearOrDate);
    int32_t (*NearestYear)(int32_t date);
} qnCalendarCallbackTable;
#endif
/* Installs the table (null: the library's own) and returns the one now installed. */
const qnCalendarCallbackTable* qnGetQNTable(const qnCalendarCallbackTable* table);
int32_t qn_AdvanceDate(int32_t date, int32_t years, int32_t months, int32_t days);
double qn_Age(int32_t birth, int32_t asOf, int32_t ageMethod);
double qn_Service(int32_t hire, int32_t asOf, int32_t serviceMethod);
int32_t qn_CWON(int32_t date);
/* qn_DateOfAge (qn_DateOfService) answers the first date, on or after the
   birth (hire) date, at which the age (service) by the method reaches the
   target: that date itself for a target of 0 or below. -1 when no date up to
   1 January 2500 (219148) reaches it: a target first reached after that date
   (a placeholder such as 9999 points, "not this way") counts as never
   reached, on every side of every search; -1 too when a method code is not
   one of its kind. The
   searches of both and of points answer no date before the hire date, and
   the same -1; qn_DateOfPoints answers the hire date when the age at hire
   reaches the points (to within 1e-12). qn_DateOfAgeServicePoints answers
   the earlier of qn_DateOfAgeService and qn_DateOfPoints, the one that
   answers a date when the other answers -1, and -1 when neither does (or a
   target is NaN). */
int32_t qn_DateOfAge(int32_t birth, int32_t ageMethod, double targetAge);
int32_t qn_DateOfService(int32_t hire, int32_t serviceMethod, double targetService);
int32_t qn_DateOfAgeService(int32_t birth, int32_t hire, int32_t ageMethod, int32_t serviceMethod,
                            double targetAge, double targetService);
int32_t qn_DateOfAgeServicePoints(int32_t birth, int32_t hire, int32_t ageMethod, int32_t serviceMethod,
                                  double targetAge, double targetService, double targetPoints);
int32_t qn_DateOfPoints(int32_t birth, int32_t hire, int32_t ageMethod, int32_t serviceMethod,
                        double targetPoints);
int32_t qn_DaysInMonth(int32_t date);
int32_t qn_FirstOfMonth(int32_t date);
int32_t qn_FirstOfNextMonth(int32_t date);
int32_t qn_NearestMonth(int32_t date);
/* The library's own qn_DaysInYear, qn_FirstOfYear and qn_FirstOfNextYear
   read a yearOrDate from 1900 to 2557 as that calendar year and any other
   number as a serial date: qn_FirstOfYear(2557) is 1 January 2557 (239967),
   qn_FirstOfYear(2558) serial 2558 itself (1 January 1907), and
   qn_FirstOfNextYear(9999), a date in 1927, 1 January 1928 (10228). */
int32_t qn_DaysInYear(int32_t yearOrDate);
int32_t qn_FirstOfYear(int32_t yearOrDate);
int32_t qn_FirstOfNextYear(int32_t yearOrDate);
int32_t qn_NearestYear(int32_t date);

/* ---- Life tables ----
   Each answers QN_FAILURE_VALUE when the set-up has not succeeded or the
   table is missing. A table's last year: the lives at its last age L are
   decremented by its rate there, q_L, over the year from L to L + 1,
   uniformly within it, and the rate 1 applies from L + 1. So a mortality
   table (q_L = 1) leaves nobody at L + 1, and a retirement, termination or
   disability table whose q_L is below 1 leaves l(L) x (1 - q_L) at L + 1
   and nobody at L + 2. Where nobody is left, qn_tqx, qn_etqx and qn_tqxy
   answer 1, and qn_lx, qn_lxy, qn_tpx, qn_tpqx, qn_tpxy, qn_tpqxy and
   qn_LifeExp 0. qn_qx at L is the table's rate there (1 for a mortality
   table, the stored rate for a retirement, termination or disability
   table) and 1 past L; qn_lx at L is the survivors who reach it (3.9e-7 at
   120 on the sample "Standard Ultimate Life Table", of 1,000,000 at its
   first age, 20). An age
   below the table gives QN_FAILURE_VALUE too, but from the survival
   probabilities, where the survival codes rule: qn_tpx, vbtpx, qn_tqx and
   qn_etqx answer the negative survival code (QN_SURVIVAL_AGE_BELOW_TABLE,
   -3000, for an age below the table), and the two-life forms pass the first
   life's negative code (else the second's) through instead of multiplying
   two codes. */
double qn_qx(int16_t Age, qn_name TableName, int16_t SelectAge);
double qn_lx(double Age, qn_name TableName, double SelectAge);
double qn_tpx(double Age, double t, qn_name TableName, double SelectAge);
double qn_tqx(double Age, double t, qn_name TableName, double SelectAge);
/* SelectAge for a table that is not select, SelectAgeSelect for one that is;
   an empty name gives 0. */
double qn_etqx(double Age, double t, qn_name TableName, double SelectAge, double SelectAgeSelect);
double qn_tpqx(double Age, double t, qn_name TableName, double SelectAge);
double qn_lxy(double Age1, double Age2, qn_name TableName1, qn_name TableName2, double SelectAge1,
              double SelectAge2);
double qn_tpxy(double Age1, double Age2, double t, qn_name TableName1, qn_name TableName2, double SelectAge1,
               double SelectAge2);
double qn_tqxy(double Age1, double Age2, double t, qn_name TableName1, qn_name TableName2, double SelectAge1,
               double SelectAge2);
double qn_tpqxy(double Age1, double Age2, double t, qn_name TableName1, qn_name TableName2, double SelectAge1,
                double SelectAge2);
double qn_LifeExp(double Age, qn_name TableName, double SelectAge);
double qn_JointLifeExp(double Age1, double Age2, qn_name TableName1, qn_name TableName2, double SelectAge1,
                       double SelectAge2);
double qn_tpxSolve(double Age, double p, qn_name TableName, double SelectAge);
/* The table's l values, rows after rows: one column of l from the first to
   the last age for an ultimate table, else a square matrix by select age
   (zero where a select age has no value). Null on failure. Release it with
   qn_FreeArray. */
double* qn_lxArray(qn_name TableName, int32_t* rows, int32_t* columns);
/* Releases an array from qn_lxArray or qn_PeriodPaymentVars (null is
   allowed). */
void qn_FreeArray(double* array);
/* One-year death probabilities from x on: out[i] = q at x + i (1 at and past
   the end of the table). Writes count = max(int(y - x), int(n)) + 2 values
   (none when that is below 1); out must hold them. False (nothing written)
   when the set-up has not succeeded, the name is empty, the table is
   missing, x lies outside it, n or y - x is NaN, or count would pass
   INT32_MAX. */
bool qn_PopulateST(double n, double x, double y, qn_name TableName, double* out);
/* The 21 fields of the certain-period schedule on an ultimate table, or null
   (any other table, bad arguments). Release it with qn_FreeArray. */
double* qn_PeriodPaymentVars(double Age, double StartAge, double Term, int16_t PPY, qn_name TableName,
                             double SelectAge);
/* Improvement rate of a scale at Age in Year. ProjectionYear and
   ProjectionRate are retired: pass ProjectionYear = Year (or 0) and
   ProjectionRate -2 (any value below -1); anything else gives
   QN_RETIRED_PARAMETER_VALUE. */
double qn_ScaleRate(int16_t Age, qn_name ScaleName, int16_t Year, int16_t ProjectionYear, double ProjectionRate);
/* One attribute of a table. Items 0-7 copy a NUL-terminated UTF-16 text into
   out (0 Title, 1 Description, 2 Comments, 3 Published reference, 4 Created
   by, 5 creation date "M/d/yyyy", 6 creation time "hh:mm:ss am local", 7 type
   "Mortality", "Retirement", "Termination", "Disability Incidence" or
   "Unknown"); items 8-14 write one int16_t (8 year, 9 gender, 10 is select,
   11 first age, 12 last age, 13 first select age, 14 last select age, -1 for
   both when the table has no select ages). outUnits is the size of out in
   UTF-16 units (at least 1 for items 8-14). False, nothing written, when the
   set-up has not succeeded, the table is missing, the item is unknown or the
   text does not fit. */
bool qn_TableInfo(qn_name TableName, int16_t Item, void* out, int32_t outUnits);
/* Narrow table names (the system's ANSI code page); a name of 512 bytes or
   more gives QN_FAILURE_VALUE. */
double vbtpx(double Age, double t, const char* TableName, double SelectAge);
double vbtpxy(double Age1, double Age2, double t, const char* TableName1, const char* TableName2, double SelectAge1,
              double SelectAge2);

/* ---- Social Security and plan limits ----
   Status QN_STATUS_OK, or a negative status with nothing written. Before the
   set-up has succeeded every lookup answers QN_STATUS_NO_ARRAY_GROUP; when
   memory runs out, QN_STATUS_NO_MEMORY. Under LawYear L the published
   figures count up to L - 1 (cost-of-living increases; AssumedCOLA after),
   L - 2 (average wages; a later year grows the last one counted by
   NationalAvgWageIncreases a year and is rounded to the cent) and L (wage
   bases; a later year is the 1994 base times the average wage of two years
   before over that of 1992, both under the law year min(L, last published
   base), to the nearest 300). */
int32_t qn_SSAnnualCOLA(int32_t LawYear, int32_t Year, double AssumedCOLA, double* out);
int32_t qn_SSNAW(int32_t LawYear, int32_t ProjectToYear, double NationalAvgWageIncreases, double* out);
int32_t qn_SSTaxableWageBase(int32_t LawYear, int32_t ProjectToYear, double NationalAvgWageIncreases, double* out);
/* LimitType 0 compensation (401(a)(17)), 1 defined benefit (415(b)), 2
   defined contribution (415(c)), 3 elective deferral (402(g)), 4 SIMPLE
   deferral, 5 catch-up, 6 SIMPLE catch-up. Requests 0 and 1 write a double
   to out. With L = min(LawYear, last published year), a LimitYear up to L
   is its published limit (before the first published year, the first
   one), a later LimitYear the limit of L grown by CPI a year. Request 0
   raises that to the highest published limit of the ten years ending with
   LimitYear, or with L for a later one (LimitType 0: only of those after
   1994, after 1989 when L is before 1994), and rounds a projected limit
   down to its increment, that highest limit too: where it is no multiple
   of the increment the answer lies below it (type 3 under LawYear 1989 for
   1990 at CPI 0: 7500, below 1989's 7627). Increments: 5000 (type 1), 1000
   (type 2), 500 (types 3 to 6); type 0 the whole dollar under a LawYear
   of 1989 to 1993 (a projection is cut to the dollar below it: under 1993
   the limit of 1995 at CPI 0.05 is 260013, unrounded 260013.6), 10000
   under 1994 to 2001, 5000 from 2002. Request 1 (or negative):
   unrounded. Type 0 writes 9999999 under a LawYear before 1989 (no limit
   yet) and 200000 for a LimitYear before 1989; another type under a
   LawYear before its first published year answers
   QN_STATUS_BEFORE_FIRST_YEAR. Request 2: the description, 3 the
   description, two line feeds and the comments, 4 the published reference,
   each a NUL-terminated UTF-16 text in out, whose size in UTF-16 units is
   outUnits (a text that does not fit, or a Request above 4, gives
   QN_STATUS_NO_SUCH_VALUE). */
int32_t qn_USPensionLimit(int32_t LimitType, int32_t LawYear, int32_t LimitYear, double CPI, int16_t Request,
                          void* out, int32_t outUnits);

/* ---- Other exports ---- */
/* Which -1: the default age method, -2: the default service method (Buffer
   untouched). Any other Which: user name Which of the log-in (entry 0 for an
   empty entry or one outside the list), cut to 127 UTF-16 units, copied with
   its terminator into Buffer, which holds QN_USER_NAME_UNITS UTF-16 units
   (Narrow false) or QN_USER_NAME_NARROW_BYTES bytes (Narrow true: the ANSI
   code page). 1, or 0 when the set-up fails. */
#define QN_USER_NAME_UNITS 128
#define QN_USER_NAME_NARROW_BYTES 384
int16_t qnUserName(void* Buffer, int16_t Which, bool Narrow);
/* Uniform random number in [0, 1] (L'Ecuyer's LFSR258, seeded once from the
   clock). */
double qnUniformRand(void);
/* Year tables of 151 rows: Out holds 302 doubles, the payments of years 0 to
   150 from the valuation, then the value at the start of each year of the
   payments from then on. 1, or 0 with Out untouched: bad arguments, COLA
   points that do not form a series, no detail memory (no block of the
   size free: the call takes one and does not wait), a failed annuity, or
   payments past year 150. Points: PointCount (1 to 2412) (time, index)
   pairs for vbac, at least one: with none it answers 0 and writes nothing,
   and a level annuity is the one point {0, 1}; 151 times then 151 index
   values for vbmnaxc, of which the first PointCount (1 to 151) are used. */
int32_t vbac(double YearsPaid, int16_t PPY, double InterestRate, int16_t IsImmediate, int16_t PointCount,
             const double* Points, double* Out);
int32_t vbmnaxc(int32_t DateOfBirth, int32_t PaymentStartDate, int32_t CertainEndDate, int32_t PaymentEndDate,
                int16_t PPY, double InterestRate, int16_t IsImmediate, int32_t DeferredMortalityAssumption,
                int32_t ValuationDate, const char* TableName, int32_t PointCount, const double* Points, double* Out);

/* Reversionary annuity: the spouse's benefit after the member's death, as
   151 (expected payments of the year, value at the start of the year of the
   payments from then on) pairs for years 0 to 150 from the valuation, placed
   at the start of the rows of detail (a record from AcquireDetailMemory,
   required; the answer is detail->rows), which then describes them alone:
   rowCount 151, valuesPerRow 2, on either path and whatever the request.
   A call that answers null leaves the record describing no rows (rowCount
   and valuesPerRow 0; a refused record is left alone, see above). Null
   when the set-up has not succeeded, a table is missing, the arguments are
   out of range or a payment falls past year 150; any record of the
   library holds the pairs, whatever the frequency it was asked for. PaymentsStart and CertainTo below 20 are
   years after the member's death, from 20 on spouse ages;
   MemberInsuranceStop below 20 is years after the decrement, from 20 on a
   member age. BenefitSchedule is read as a cost-of-living schedule (see
   above) on both paths: a payment read at time t is the factor of the
   segment in force at t grown by its rate over the whole years from its
   origin, divided by PaymentsPerYear. The benefit starts at
   MemberBenStartAge, or at the decrement when that is later (a start
   before MemberDecAge is taken as MemberDecAge, the spouse's as
   SpouseDecAge). Both paths read a payment at its time after the benefit
   start, whenever the member died, less PaymentsStart when that is below
   20; payments from a spouse age PaymentsStart (20 and over) read it at
   their own time after the benefit start. Every end counts from the
   member's death, on both paths: StopYears ends the payments that many
   years after the death, or after the benefit start for a death before
   it, a certain period in years ends that many years after the death,
   and a certain age and SpouseStopAge are spouse ages; a deferral in
   years only delays the first payment and moves none of these ends, nor
   does a start at a spouse age. A part period of StopYears is paid: a
   payment is paid for the deaths less than StopYears before it (the
   general path, which takes the deaths of a month at its end, pays the
   last payment in the part of its period that StopYears covers). Every
   payment at a spouse age below SpouseStopAge is paid whole, the ages on
   the month grid or off it. Monthly at 65 and 62 (the member's three ages
   65, the spouse's 62, level benefits of 1, 5%, the sample table,
   AnySpouse 0), the value (pairs[1]) with PaymentsStart, CertainTo,
   StopYears, SpouseStopAge, MemberInsuranceStop:
     2, 0, 5, 121, 121 (paid from 2 to 5 years after the death)
       0.555114482036545;
     5, 0, 100, 85, 121 (from 5 years after the death to the spouse's 85)
       0.623488866227442;
     2, 0, 5, 121, 1/12 and 64 + 1/12, 0, 5, 121, 1/12 (deaths in the
       first month only: one contract) 0.00122353324222585 both;
     2, 5, 100, 121, 1/12 and 64 + 1/12, 67 + 1/12, 100, 121, 1/12
       0.00589789212989357 both;
   and with the spouse's three ages 62.04, 0, 0, 100, 85, 121 (the direct
   path) and 0, 1E-6, 100, 85, 121 (the general path) 1.3789780560998 both.
   A spouse age within 1e-9 years of PaymentsStart or SpouseStopAge counts
   as reached. A decrement already past (MemberDecAge below MemberValAge)
   is valued with the member alive at MemberValAge and the spouse at
   SpouseValAge, the deaths counted from the valuation on, on both paths:
   as the same contract with the decrement at the valuation (a benefit
   start before it is then the valuation; MemberInsuranceStop below 20
   still counts from MemberDecAge, and one ending before the valuation
   insures nothing). At 67 who left at 65 and 64 who was 62, 0, 0 or 1E-6,
   100, 121, 121, AnySpouse 0: 2.3642156417866, the value at 67 and 64
   leaving now. An age within a rounding of the age it is compared with is
   that age: a SpouseDecAge of 61.99999999999999 (a sheet shows 62) with
   SpouseValAge 62, or a MemberDecAge of 64.99999999999999 with
   MemberValAge 65, is 62 or 65 on both paths and on select tables; at 65
   and 62 with 0, 5, 100, 121, 121: 2.36277213128792 (AnySpouse 0, the
   spouse's decrement age a rounding below) and 3.08052730700996
   (AnySpouse 1, the member's), the values of 62 and 65.
   BenefitSchedule is not changed. */
double* qnxsprev2(double MemberValAge, double MemberDecAge, double MemberBenStartAge, double SpouseValAge,
                  double SpouseDecAge, double SpouseBenStartAge, double PaymentsStart, double CertainTo,
                  double StopYears, double SpouseStopAge, int16_t PaymentsPerYear, qn_rates BenefitSchedule,
                  double InterestRate, qn_name MemMortTbl, qn_name SpouseMortTbl, double MemberInsuranceStop,
                  uint8_t AnySpouse, qnDetailRecord* detail);

/* ---- Table administration ----
 * Each answers 1 when the data service accepted the request, else 0. All but
 * qnImportNamedItem run the set-up and answer 0 at once unless the signed-in
 * user is an administrator. Creators are the signed-in user. New tables and
 * scales are found by name after qnSyncWithServer; a written or deleted item
 * stops being used from this process's pools at once: every call that begins
 * after the write returned, on any thread, reads the written rates through
 * the name and through every table expression naming it, and one call reads
 * each name once: an expression naming a table twice never mixes two
 * versions, nor does a call naming tables for two lives (qn_tpxy, qn_axy
 * and every two-life function, qnxsprev2) by the same text or by two texts
 * over one table; both lives read one version. The create, add and
 * save exports answer 0 and send nothing for a name the table commands
 * refuse. Spaces, tabs, carriage returns and line feeds at a name's ends are
 * no part of it on every call that takes a name: dropped before the name is
 * counted, checked or sent ("Zq\n" is stored, read and deleted as "Zq").
 * What is left must hold 1 to 58 units with an ASCII letter, no
 * ".", none of !"#$%&'()*+,-/:;<=>?@[\]^`{|}, no character 0, 26, 27 or
 * 241 to 255, no control character (U+0001 to U+001F, U+007F to U+009F),
 * no line or paragraph separator (U+2028, U+2029) and no half of a UTF-16
 * surrogate pair (the service could only keep U+FFFD in its place). */
int16_t qnHasAdminRights(void);
/* Ultimate when both select ages are negative and both select arrays null;
   else select and ultimate (SelectLengths: one count per select age,
   SelectRates: issue age by issue age). Kind is the decrement: 2644
   (0x0A54) mortality, 2645 retirement, 2646 termination, 2647 disability
   (every other Kind is refused). Ages 0..150 with at least four ages
   (select ages alike). The rates are those
   the sheet command takes: each from 0 to 1 (not NaN), 1 only at the last
   age, a mortality table's (2644) last rate 1; each select age has at least
   one rate, none past the last age and 1 only there, and select ages below
   the first age run into it without a gap. Else 0, with nothing sent. */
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
/* Names: Count NUL-terminated names one after another, each 1 to 58 units
   once the blanks at its ends are dropped; else 0, with nothing sent. */
int16_t qnDeleteNames(const qn_char16* Names, int32_t Count);
/* Record: a complete array-group record of Length bytes (never changed);
   its title, the record's first text, is stored without the blanks at its
   ends, as the name is sent. */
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
