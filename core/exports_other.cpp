// The remaining exports: the user names and default methods of the log-in,
// the uniform random numbers of the worksheet's random function, and the
// year-by-year tables of a certain annuity and of a deferred temporary life
// annuity for VBA callers.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "core/exports_lifetable_impl.h"
#include "core/exports_other.h"
#include "core/exports_conventions.h"
#include "core/year_table.h"
#include "dataservice/client_access.h"
#include "dataservice/setup.h"
#include "platform/export.h"
#include "platform/win/clock.h"
#include "platform/entry/entry.h"
#include "runtime/calc_constants.h"
#include "runtime/date_text.h"
#include "runtime/memory_pool.h"
#include "runtime/text.h"
#include "tables/series_prepare.h"

#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

namespace {

using qn::core::detail::kTableYears;

// ------------------------------------------------------------- generator

struct Generator {
    std::recursive_timed_mutex lock;
    std::uint64_t z[5] = {};
    bool seeded = false;
};

Generator& TheGenerator() {
    static Generator g;
    return g;
}

// One step of the SplitMix64 sequence: every bit of the state reaches
// every bit of the word.
std::uint64_t Mixed(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Seeds from the time and the tick count, spread over the five words. It
// takes no memory, so a thread's first number needs none either.
void SeedFromClock() {
    std::uint64_t ticks = qn::win::GetTickCount64();
    std::uint64_t state = static_cast<std::uint64_t>(qnCurrentMsecs()) ^ Mixed(ticks);
    std::uint64_t seeds[5];
    for (std::uint64_t& seed : seeds) seed = Mixed(state);
    qnUniformRandSeed(seeds);
}

std::uint64_t Step(std::uint64_t z, int q, int s, int k, int r) {
    const std::uint64_t b = ((z << q) ^ z) >> s;
    return ((z & ~((std::uint64_t{1} << k) - 1)) << r) ^ b;
}

// ------------------------------------------------------------- year tables

qn::core::detail::YearColumns TableColumns(double* out) { return {out, out + kTableYears, 1}; }

}  // namespace

void qnUniformRandSeed(const std::uint64_t seeds[5]) {
    static constexpr std::uint64_t minimum[5] = {2, 512, 4096, 131072, 8388608};
    static constexpr std::uint64_t fallback[5] = {(1ULL << 53) - 307, (1ULL << 55) - 411, (1ULL << 57) - 263,
                                                  (1ULL << 59) - 347, (1ULL << 61) - 279};
    Generator& g = TheGenerator();
    std::lock_guard<std::recursive_timed_mutex> guard(g.lock);
    for (int i = 0; i < 5; ++i) g.z[i] = seeds[i] < minimum[i] ? fallback[i] : seeds[i];
    g.seeded = true;
}

QN_C_EXPORT(qnUniformRand, qnFailureValue)() {
    Generator& g = TheGenerator();
    std::lock_guard<std::recursive_timed_mutex> guard(g.lock);
    if (!g.seeded) SeedFromClock();
    g.z[0] = Step(g.z[0], 1, 53, 1, 10);
    g.z[1] = Step(g.z[1], 24, 50, 9, 5);
    g.z[2] = Step(g.z[2], 3, 23, 12, 29);
    g.z[3] = Step(g.z[3], 5, 24, 17, 23);
    g.z[4] = Step(g.z[4], 3, 33, 23, 8);
    return static_cast<double>(g.z[0] ^ g.z[1] ^ g.z[2] ^ g.z[3] ^ g.z[4]) * 5.421010862427522e-20;
}

QN_C_EXPORT(qnUserName, 0)(void* Buffer, std::int16_t Which, bool Narrow) {
    if (!qnEnsureSetup()) return 0;
    qnClientAccess* access = qnClientAccessInstance();
    if (access == nullptr) return 0;
    if (Which == -1) return access->defaultAgeMethod;
    if (Which == -2) return access->defaultServiceMethod;
    if (Buffer == nullptr) return 0;
    try {
        std::u16string name = access->GetUserName(Which);
        if (name.size() > 127) name.resize(127);
        // A surrogate pair cut in two would convert to a replacement.
        if (!name.empty() && name.back() >= 0xD800 && name.back() <= 0xDBFF) name.pop_back();
        if (!Narrow) {
            std::memcpy(Buffer, name.c_str(), (name.size() + 1) * sizeof(char16_t));
            return 1;
        }
        const std::string narrow = qnToNarrow(name, qnCodePageAnsi);
        if (narrow.size() + 1 > QN_USER_NAME_NARROW_BYTES) return 0;
        std::memcpy(Buffer, narrow.c_str(), narrow.size() + 1);
        return 1;
    } catch (...) {
        return 0;
    }
}

QN_C_EXPORT(vbac, 0)
(double YearsPaid, std::int16_t PPY, double InterestRate, std::int16_t IsImmediate, std::int16_t PointCount,
 const double* Points, double* Out) {
    if (Out == nullptr || Points == nullptr || PointCount < 1 || !qn::core::detail::ValidFrequency(PPY)) return 0;
    try {
        qnRateSchedule interest[2] = {{0.0, InterestRate, 1.0, 0.0}, {}};
        std::vector<qnRateSchedule> cola(static_cast<std::size_t>(PointCount) + 2);
        if (!qn_PrepareCOLASeries(Points, static_cast<std::uint16_t>(PointCount), 2, cola.data(), 0.0)) return 0;
        qnDetailMemory lease(qnAcquireDetailMemoryBriefly(PPY));  // never waits for a block its caller holds
        if (!lease) return 0;
        lease->request = -2;
        const double V = qnx_ac(YearsPaid, PPY, interest, cola.data(), IsImmediate != 0, lease.get());
        if (V == qnFailureValue) return 0;
        double table[2 * kTableYears] = {};
        if (!qn::core::detail::FoldDetailIntoYears(*lease.get(), V, 1.0, IsImmediate != 0, TableColumns(table)))
            return 0;
        std::memcpy(Out, table, sizeof table);
        return 1;
    } catch (...) {
        return 0;
    }
}

std::int32_t qnVbDeferredAnnuityTable(double age, double deferral, double certain, double paid, std::int16_t m,
                                      double rate, bool immediate, std::int32_t mode, double selectAge,
                                      const char* tableName, std::int32_t pointCount, const double* points,
                                      double* out) {
    if (out == nullptr || points == nullptr || pointCount < 1 || pointCount > kTableYears ||
        !qn::core::detail::ValidFrequency(m))
        return 0;
    try {
        const std::u16string name = qn::core::detail::NarrowName(tableName, 512);
        selectAge = qn::runtime::SelectAgeFor(age, selectAge);
        qnRateSchedule interest[2] = {{0.0, rate, 1.0, 0.0}, {}};
        std::vector<qnRateSchedule> cola(static_cast<std::size_t>(pointCount) + 2);
        if (!qn_PrepareCOLASeries(points, static_cast<std::uint16_t>(pointCount), 2, cola.data(), 0.0)) return 0;
        qnDetailMemory lease(qnAcquireDetailMemoryBriefly(m));  // never waits for a block its caller holds
        if (!lease) return 0;
        lease->request = -2;
        const double V = qnx_mnaxc(age, deferral, certain, paid, m, interest, name.c_str(), mode, selectAge,
                                   cola.data(), immediate, lease.get());
        if (V == qnFailureValue) return 0;
        double table[2 * kTableYears] = {};
        if (!qn::core::detail::FoldDetailIntoYears(*lease.get(), V, 1.0, immediate, TableColumns(table))) return 0;
        std::memcpy(out, table, sizeof table);
        return 1;
    } catch (...) {
        return 0;
    }
}

QN_C_EXPORT(vbmnaxc, 0)
(std::int32_t DateOfBirth, std::int32_t PaymentStartDate, std::int32_t CertainEndDate, std::int32_t PaymentEndDate,
 std::int16_t PPY, double InterestRate, std::int16_t IsImmediate, std::int32_t DeferredMortalityAssumption,
 std::int32_t ValuationDate, const char* TableName, std::int32_t PointCount, const double* Points, double* Out) {
    if (Points == nullptr || PointCount < 1 || PointCount > kTableYears) return 0;
    // Through the current date table, as the date exports read them.
    const double age = qn_Age(DateOfBirth, ValuationDate, 3);
    const double deferral = qn_Service(ValuationDate, PaymentStartDate, 3);
    const double certain = qn_Service(PaymentStartDate, CertainEndDate, 3);
    const double paid = qn_Service(PaymentStartDate, PaymentEndDate, 3);
    double pairs[2 * kTableYears];
    for (int i = 0; i < kTableYears; ++i) {
        pairs[2 * i] = Points[i];
        pairs[2 * i + 1] = Points[kTableYears + i];
    }
    return qnVbDeferredAnnuityTable(age, deferral, certain, paid, PPY, InterestRate, IsImmediate != 0,
                                    DeferredMortalityAssumption, age, TableName, PointCount, pairs, Out);
}
