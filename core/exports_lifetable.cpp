// Life-table exports: l, q, survival and death probabilities, life
// expectancies and the inverse survival of one table or two, read from the
// table's survivorship array (radix 1,000,000) over a survival range.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "core/exports_conventions.h"
#include "core/exports_lifetable_impl.h"
#include "core/survivorship.h"
#include "core/table_ages.h"
#include "platform/export.h"
#include "platform/entry/entry.h"
#include "runtime/calc_constants.h"
#include "runtime/text.h"
#include "tables/expression/expression_parser.h"
#include "tables/generational_array.h"
#include "tables/mortality_table.h"
#include "tables/ultimate_array.h"

#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

namespace qn::core::detail {

namespace {

constexpr double F = qnFailureValue;
// Returned by qn_qx in place of F when the store reports look-up error 11.
constexpr double kRetired = QN_RETIRED_PARAMETER_VALUE;

// Packs the start and end ages with the table's age and select-age bounds; every caller checks
// error before reading the indices and fractions.
qnSurvivalRange RangeOf(const qnSurvivorshipTable& v, double selectAge, double start, double end) {
    return qnSurvivalRange(selectAge, start, end, v.dimension, v.firstAge, v.lastAge, v.firstSelectAge,
                           v.lastSelectAge);
}

// l at an age as the single-life export gives it.
double LxOn(const qnSurvivorshipTable& view, double age, double selectAge) {
    // Works on copies, so the adjustment PlaceOnTable makes does not reach the caller.
    PlaceOnTable(age, selectAge);
    return qnTableLx(age, view, selectAge);
}

}  // namespace

namespace {

// Survival over t years on a table held.
double SurvivalOn(const qnSurvivorshipTable& view, double age, double t, double selectAge) {
    PlaceOnTable(age, selectAge);
    // A select table needs a select age; a negative one after placement gives F before the core
    // runs.
    if (!view.IsUltimate() && selectAge < 0.0) return F;
    return qnSurvivalCore(age, t, view, selectAge);
}

// Both lives' survival over t years on their tables as one call holds them.
double JointSurvivalOn(const TableHandle& t1, const TableHandle& t2, double age1, double age2, double t,
                       double selectAge1, double selectAge2) {
    // Both survivals are worked out before PassCodes chooses between their codes.
    return PassCodes(SurvivalOn(t1.View(), age1, t, selectAge1), SurvivalOn(t2.View(), age2, t, selectAge2));
}

// Runs `use` on the two lives' tables, found as one reading of the store.
template <class Use> double WithTwoTables(const char16_t* name1, const char16_t* name2, Use use) {
    // The handles live inside the guarded body, so they are released even when use throws.
    return Guarded([&] {
        if (!SetupReady()) return F;
        TableHandle t1, t2;
        if (!FindTwo(name1, name2, t1, t2)) return F;
        return use(t1, t2);
    });
}

}  // namespace

// Shared by qn_tpx, qn_tqx and vbtpx, so the three read survival the same way.
double SurvivalOf(double age, double t, const char16_t* name, double selectAge) {
    return Guarded([&] {
        if (!SetupReady()) return F;
        TableHandle table;
        if (!table.Find(name)) return F;
        return SurvivalOn(table.View(), age, t, selectAge);
    });
}

// F wins over everything, then a negative code from life 1 over one from life 2; otherwise the
// lives multiply, 0.9 × 0.8 giving 0.72.
double PassCodes(double p1, double p2) {
    if (p1 == F || p2 == F) return F;
    if (p1 < 0.0) return p1;
    if (p2 < 0.0) return p2;
    return p1 * p2;
}

// A null name gives an empty string; the length is counted up to limit, and a name of limit − 1
// characters or more throws, which the callers turn into F. With limit 512, 510 characters pass
// and 511 throw.
std::u16string NarrowName(const char* name, std::size_t limit) {
    if (name == nullptr) return {};
    const std::size_t length = ::strnlen(name, limit);
    if (length >= limit - 1) throw std::length_error("table name too long");
    return qnToWide(std::string_view(name, length), qnCodePageAnsi);
}

}  // namespace qn::core::detail

using namespace qn::core::detail;

// Ages are whole numbers here; a select age of −1 means the age itself, and a select table needs a
// select age from 0 up to the age.
QN_C_EXPORT(qn_qx, qnFailureValue)(std::int16_t Age, const char16_t* TableName, std::int16_t SelectAge) {
    return Guarded([&] {
        if (!SetupReady()) return F;
        TableHandle table;
        if (!table.Find(TableName)) return qnGetTableLookupError() == 11 ? kRetired : F;
        const qnSurvivorshipTable& view = table.View();
        const std::int16_t select = SelectAge == -1 ? Age : SelectAge;
        if (Age < view.firstAge) return F;
        if (!view.IsUltimate() && (select < 0 || select > Age)) return F;
        return table.Table()->GetSelectRate(Age, select);
    });
}

QN_C_EXPORT(qn_lx, qnFailureValue)(double Age, const char16_t* TableName, double SelectAge) {
    return Guarded([&] {
        if (!SetupReady()) return F;
        TableHandle table;
        if (!table.Find(TableName)) return F;
        return LxOn(table.View(), Age, SelectAge);
    });
}

QN_C_EXPORT(qn_tpx, qnFailureValue)(double Age, double t, const char16_t* TableName, double SelectAge) {
    return SurvivalOf(Age, t, TableName, SelectAge);
}

QN_C_EXPORT(qn_tqx, qnFailureValue)(double Age, double t, const char16_t* TableName, double SelectAge) {
    const double p = SurvivalOf(Age, t, TableName, SelectAge);
    // A negative answer passes through unchanged; any other becomes its complement, 0.95 giving
    // 0.05.
    return p < 0.0 ? p : 1.0 - p;
}

QN_C_EXPORT(qn_etqx, qnFailureValue)
(double Age, double t, const char16_t* TableName, double SelectAge, double SelectAgeSelect) {
    // A non-null empty name answers 0 before set-up is checked; a null name goes on to the
    // look-up.
    if (TableName != nullptr && TableName[0] == u'\0') return 0.0;
    return Guarded([&] {
        if (!SetupReady()) return F;
        TableHandle table;
        if (!table.Find(TableName)) return F;
        // A select table reads SelectAgeSelect and any other table SelectAge.
        double select = table.Table()->IsSelect() ? SelectAgeSelect : SelectAge;
        PlaceOnTable(Age, select);
        const double p = qnSurvivalCore(Age, t, table.View(), select);
        return p < 0.0 ? p : 1.0 - p;
    });
}

QN_C_EXPORT(qn_tpqx, qnFailureValue)(double Age, double t, const char16_t* TableName, double SelectAge) {
    return Guarded([&] {
        if (!SetupReady()) return F;
        TableHandle table;
        if (!table.Find(TableName)) return F;
        const qnSurvivorshipTable& v = table.View();
        double select = SelectAge;
        PlaceOnTable(Age, select);
        const qnSurvivalRange r = RangeOf(v, select, Age, Age + t);
        if (r.error) return F;
        // An age range that starts or ends past the table gives 0 rather than a table read.
        if (r.startBeyondEnd || r.endBeyondEnd) return 0.0;
        if (v.IsUltimate())
            return v.ultimate->DeferredDeathProbability(r.startIndex, r.startFraction, r.endIndex, r.endFraction);
        return v.triangular->DeferredDeathProbability(r.selectOffset, r.selectFraction, r.startIndex, r.startFraction,
                                                      r.endIndex, r.endFraction);
    });
}

QN_C_EXPORT(qn_lxy, qnFailureValue)
(double Age1, double Age2, const char16_t* TableName1, const char16_t* TableName2, double SelectAge1,
 double SelectAge2) {
    return Guarded([&] {
        if (!SetupReady()) return F;
        TableHandle t1, t2;
        if (!FindTwo(TableName1, TableName2, t1, t2)) return F;
        const double l1 = LxOn(t1.View(), Age1, SelectAge1);
        const double l2 = LxOn(t2.View(), Age2, SelectAge2);
        if (l1 == F || l2 == F) return F;
        // Both l values are on radix 1,000,000, so the product is scaled back: 900,000 and 800,000
        // give 720,000.
        return l1 * l2 / 1000000.0;
    });
}

QN_C_EXPORT(qn_tpxy, qnFailureValue)
(double Age1, double Age2, double t, const char16_t* TableName1, const char16_t* TableName2, double SelectAge1,
 double SelectAge2) {
    return WithTwoTables(TableName1, TableName2, [&](const TableHandle& t1, const TableHandle& t2) {
        return JointSurvivalOn(t1, t2, Age1, Age2, t, SelectAge1, SelectAge2);
    });
}

QN_C_EXPORT(qn_tqxy, qnFailureValue)
(double Age1, double Age2, double t, const char16_t* TableName1, const char16_t* TableName2, double SelectAge1,
 double SelectAge2) {
    const double p = qn_tpxy(Age1, Age2, t, TableName1, TableName2, SelectAge1, SelectAge2);
    return p < 0.0 ? p : 1.0 - p;
}

QN_C_EXPORT(qn_tpqxy, qnFailureValue)
(double Age1, double Age2, double t, const char16_t* TableName1, const char16_t* TableName2, double SelectAge1,
 double SelectAge2) {
    return WithTwoTables(TableName1, TableName2, [&](const TableHandle& t1, const TableHandle& t2) {
        // Both lives alive after t years but not after t + 1; 0.72 now and 0.65 a year later give
        // 0.07. A negative code from either step is passed through.
        const double now = JointSurvivalOn(t1, t2, Age1, Age2, t, SelectAge1, SelectAge2);
        if (now < 0.0) return now;
        const double later = JointSurvivalOn(t1, t2, Age1, Age2, t + 1.0, SelectAge1, SelectAge2);
        if (later < 0.0) return later;
        return now - later;
    });
}

QN_C_EXPORT(qn_LifeExp, qnFailureValue)(double Age, const char16_t* TableName, double SelectAge) {
    return Guarded([&] {
        if (!SetupReady()) return F;
        TableHandle table;
        if (!table.Find(TableName)) return F;
        const qnSurvivorshipTable& v = table.View();
        double select = SelectAge;
        PlaceOnTable(Age, select);
        const qnSurvivalRange r = RangeOf(v, select, Age, Age);
        if (r.error) return F;
        if (v.IsUltimate()) {
            // An age a year or more past the last age of the table has no expectancy left; select
            // tables measure this from their last select age.
            if (Age >= v.lastAge + 1.0) return 0.0;
            return v.ultimate->LifeExpectancy(r.startIndex, r.startFraction);
        }
        if (Age >= v.lastSelectAge + 1.0) return 0.0;
        return v.triangular->LifeExpectancy(r.selectOffset, r.selectFraction, r.startIndex, r.startFraction);
    });
}

QN_C_EXPORT(qn_JointLifeExp, qnFailureValue)
(double Age1, double Age2, const char16_t* TableName1, const char16_t* TableName2, double SelectAge1,
 double SelectAge2) {
    // Checked here as well, so no annuity call starts before set-up.
    if (!SetupReady()) return F;
    // Daily payments at 0% from the next day, plus half a day: the
    // trapezoid rule over the joint survival curve.
    const double a = qn_axy(Age1, Age2, 365, 0.0, TableName1, TableName2, SelectAge1, SelectAge2, 0.0, true, nullptr);
    if (a == F) return F;
    // Half a day is 1/730 of a year.
    return a + 0.0013698630136986301;
}

QN_C_EXPORT(qn_tpxSolve, qnFailureValue)(double Age, double p, const char16_t* TableName, double SelectAge) {
    return Guarded([&] {
        if (!SetupReady()) return F;
        TableHandle table;
        if (!table.Find(TableName)) return F;
        const qnSurvivorshipTable& v = table.View();
        double select = SelectAge;
        PlaceOnTable(Age, select);
        const qnSurvivalRange r = RangeOf(v, select, Age, Age);
        if (r.error) return F;
        // A range ending past the table, or a target fraction of 1, needs no time and gives 0.
        if (r.endBeyondEnd || p == 1.0) return 0.0;
        if (v.IsUltimate()) return v.ultimate->TimeToSurvivalFraction(r.startIndex, r.startFraction, p);
        return v.triangular->TimeToSurvivalFraction(r.selectOffset, r.selectFraction, r.startIndex, r.startFraction, p);
    });
}

QN_C_EXPORT(vbtpx, qnFailureValue)(double Age, double t, const char* TableName, double SelectAge) {
    try {
        // The 8-bit name is converted in the ANSI code page; a name too long for the limit or a
        // failed conversion gives F.
        const std::u16string name = NarrowName(TableName, 512);
        return SurvivalOf(Age, t, name.c_str(), SelectAge);
    } catch (...) {
        return F;
    }
}

QN_C_EXPORT(vbtpxy, qnFailureValue)
(double Age1, double Age2, double t, const char* TableName1, const char* TableName2, double SelectAge1,
 double SelectAge2) {
    try {
        // Both names are converted before either table is looked up; qn_tpxy then finds the two
        // tables together.
        const std::u16string name1 = NarrowName(TableName1, 1001);
        const std::u16string name2 = NarrowName(TableName2, 1001);
        return qn_tpxy(Age1, Age2, t, name1.c_str(), name2.c_str(), SelectAge1, SelectAge2);
    } catch (...) {
        return F;
    }
}
