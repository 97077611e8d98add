// Life-table exports for outside callers: whole survivorship arrays, one-year
// death probabilities over a range, the fields of a payment schedule, the
// rates of an improvement scale and the attributes of a table.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "core/exports_conventions.h"
#include "core/survivorship.h"
#include "core/table_ages.h"
#include "platform/export.h"
#include "platform/entry/entry.h"
#include "runtime/date_text.h"
#include "tables/expression/expression_evaluator.h"
#include "tables/expression/expression_parser.h"
#include "tables/generational_array.h"
#include "tables/lookup_mortality.h"
#include "tables/mortality_table.h"
#include "tables/ultimate_array.h"

#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

using namespace qn::core::detail;

namespace {

constexpr double F = qnFailureValue;
constexpr double kRetired = -2147483588.0;
constexpr int kScheduleFields = 21;

// Arrays handed to C callers come from malloc so that qn_FreeArray (free)
// releases them whatever runtime the caller uses.
double* NewArray(std::size_t count) {
    return static_cast<double*>(std::calloc(count, sizeof(double)));
}

// The table's stored ages, as its rates hold them: the view's last ages
// are those at which anybody can be left, which may lie one past them.
qnSelectTableAges StoredAges(const qnSurvivorshipTable& v, const qnMortalityTable& table) {
    if (v.IsUltimate()) return {table.GetMinAge(), table.GetMaxAge(), 0, 0};
    return {table.GetMinAge(), table.GetMaxAge(), table.GetMinSelectAge(), table.GetMaxSelectAge()};
}

double* UltimateColumn(const qnMortalityTable& table, const qnSurvivorshipTable& v, std::int32_t& rows) {
    const qnSelectTableAges ages = StoredAges(v, table);
    rows = ages.lastAge - ages.firstAge + 1;
    double* out = NewArray(static_cast<std::size_t>(rows));
    if (out == nullptr) return nullptr;
    for (int age = ages.firstAge; age <= ages.lastAge; ++age)
        out[age - ages.firstAge] = table.GetSurvivorshipAt(static_cast<std::int16_t>(age));
    return out;
}

double* SelectSquare(const qnMortalityTable& table, const qnSurvivorshipTable& v, std::int32_t& d) {
    const qnSelectTableAges ages = StoredAges(v, table);
    d = ages.lastSelectAge - ages.firstSelectAge + 1;
    if (d <= 0) return nullptr;
    double* out = NewArray(static_cast<std::size_t>(d) * static_cast<std::size_t>(d));
    if (out == nullptr) return nullptr;
    for (int r = 0; r < d; ++r) {
        const int select = ages.firstSelectAge + r;
        for (int j = 0; j <= ages.lastSelectAge - select; ++j)
            out[static_cast<std::size_t>(r) * d + j] =
                v.triangular->ValueAt(static_cast<std::int16_t>(select), static_cast<std::int16_t>(j));
    }
    return out;
}

void StoreSchedule(const qnPaymentSchedule& s, double* out) {
    const double fields[kScheduleFields] = {
        double(s.error),           double(s.beyondEnd),        double(s.startBeyondEnd),   double(s.m),
        s.period,                  double(s.selectOffset),     s.selectFraction,           double(s.ageIndex),
        s.ageFraction,             double(s.startIndex),       s.startFraction,            double(s.lastPaymentIndex),
        s.lastPaymentFraction,     double(s.paymentCount),     s.lastWeight,               0.0,
        double(s.lastPaymentInCycle), double(s.lastPaymentInYear), s.lastTimeBeforeEnd,     double(s.countBeforeEnd),
        s.lastPaymentTime};
    std::memcpy(out, fields, sizeof fields);
}

const char16_t* TypeText(std::int16_t type) {
    switch (type) {
        case 2644: return u"Mortality";
        case 2645: return u"Retirement";
        case 2646: return u"Termination";
        case 2647: return u"Disability Incidence";
        default: return u"Unknown";
    }
}

// The text of items 0 to 7, copied while the table is held.
std::u16string ItemText(const qnMortalityTable& table, int item) {
    const qnItemHeader& h = *table.GetHeader();
    const qnDateTime created{h.GetTimeStamp(), false};
    switch (item) {
        case 0: return h.GetTitle() ? h.GetTitle() : u"";
        case 1: return h.GetDescription() ? h.GetDescription() : u"";
        case 2: return h.GetComments() ? h.GetComments() : u"";
        case 3: return h.GetPublishedReference() ? h.GetPublishedReference() : u"";
        case 4: return h.GetCreatedBy() ? h.GetCreatedBy() : u"";
        case 5: return qnDateTimeToString(created, u"M/d/yyyy");
        case 6: return qnDateTimeToString(created, u"hh:mm:ss ap") + u" local";
        default: return TypeText(h.GetTableType());
    }
}

// A select-and-ultimate table answers the ages it was given; any other
// table the rows of its rates.
qnSelectTableAges AgesOf(const qnSurvivorshipTable& v, const qnMortalityTable& table) {
    if (table.GetSelectAges()) return *table.GetSelectAges();
    return StoredAges(v, table);
}

std::int16_t ItemNumber(const qnSurvivorshipTable& v, const qnMortalityTable& table, int item) {
    const qnSelectTableAges ages = AgesOf(v, table);
    const bool select = !v.IsUltimate() && ages.firstSelectAge <= ages.lastSelectAge;
    switch (item) {
        case 8: return table.GetHeader()->GetTableYear();
        case 9: return table.GetHeader()->GetGender();
        case 10: return select ? 1 : 0;
        case 11: return ages.firstAge;
        case 12: return ages.lastAge;
        case 13: return select ? ages.firstSelectAge : -1;
        default: return select ? ages.lastSelectAge : -1;
    }
}

// The number of values qn_PopulateST writes: the larger of y - x and n,
// each truncated, plus two; none when that is below one. False for a NaN
// and for a count past the int range, which no caller's buffer holds.
bool PopulateCount(double n, double x, double y, int& count) {
    const double span = y - x;
    if (std::isnan(span) || std::isnan(n)) return false;
    const double most = std::max(std::trunc(span), std::trunc(n));
    if (most > std::numeric_limits<int>::max() - 2) return false;
    count = most < -2.0 ? 0 : static_cast<int>(most) + 2;
    return true;
}

}  // namespace

// A release needs no storage of the thread: without it, it releases all the
// same.
QN_C_EXPORT(qn_FreeArray, [](double* array) noexcept { std::free(array); })
(double* array) { std::free(array); }

QN_C_EXPORT(qn_lxArray, nullptr)(const char16_t* TableName, std::int32_t* rows, std::int32_t* columns) {
    if (rows == nullptr || columns == nullptr || !SetupReady()) return nullptr;
    try {
        TableHandle table;
        if (!table.Find(TableName)) return nullptr;
        const qnSurvivorshipTable& v = table.View();
        std::int32_t n = 0;
        double* out = v.IsUltimate() ? UltimateColumn(*table.Table(), v, n) : SelectSquare(*table.Table(), v, n);
        if (out == nullptr) return nullptr;
        *rows = n;
        *columns = v.IsUltimate() ? 1 : n;
        return out;
    } catch (...) {
        return nullptr;
    }
}

QN_C_EXPORT(qn_PopulateST, false)(double n, double x, double y, const char16_t* TableName, double* out) {
    if (out == nullptr || TableName == nullptr || TableName[0] == u'\0' || !SetupReady()) return false;
    try {
        TableHandle table;
        if (!table.Find(TableName)) return false;
        const qnSurvivorshipTable& v = table.View();
        double select = x;  // selected at x
        PlaceOnTable(x, select);
        const qnSurvivalRange r(select, x, x + 1.0, v.dimension, v.firstAge, v.lastAge, v.firstSelectAge,
                                v.lastSelectAge);
        if (r.error) return false;
        int count = 0;
        if (!PopulateCount(n, x, y, count)) return false;
        // qnSurvivalCore stops at the end of the table (survival 0), so no
        // age past the survivorship array is read.
        for (int i = 0; i < count; ++i) {
            const double p = qnSurvivalCore(x + i, 1.0, v, select);
            out[i] = p < 0.0 ? 1.0 : 1.0 - p;
        }
        return true;
    } catch (...) {
        return false;
    }
}

QN_C_EXPORT(qn_PeriodPaymentVars, nullptr)
(double Age, double StartAge, double Term, std::int16_t PPY, const char16_t* TableName, double SelectAge) {
    (void)SelectAge;  // select tables have no certain-period schedule of this form
    if (!SetupReady()) return nullptr;
    try {
        TableHandle table;
        if (!table.Find(TableName) || !table.View().IsUltimate()) return nullptr;
        // The certain schedule ends where the table's survival does, one
        // past the last age at which anybody can be left; it takes that age
        // + 5 (a mortality table's survivorship array's last age).
        const qnSurvivorshipTable& v = table.View();
        qnPaymentSchedule s;
        s.InitCertain(-1.0, Age, StartAge, Term, PPY, v.firstAge, static_cast<std::int16_t>(v.lastAge + 5), false);
        double* out = NewArray(kScheduleFields);
        if (out != nullptr) StoreSchedule(s, out);
        return out;
    } catch (...) {
        return nullptr;
    }
}

QN_C_EXPORT(qn_ScaleRate, qnFailureValue)
(std::int16_t Age, const char16_t* ScaleName, std::int16_t Year, std::int16_t ProjectionYear, double ProjectionRate) {
    if (!((ProjectionYear == 0 || ProjectionYear == Year) && ProjectionRate < -1.0)) return kRetired;
    if (!SetupReady() || ScaleName == nullptr) return F;
    return Guarded([&] {
        // The scale is read through the store, as a table is, whether or not
        // anything in this process has looked a table up before.
        qnUseServerTableSource();
        std::u16string name;
        if (!qnNormaliseTableName(ScaleName, name, false)) return F;
        int depth = 0;
        std::unique_ptr<qnArrayType> scale;
        if (!qnResolveTable(name, depth, scale) || !scale || scale->GetKind() != 19186) return F;
        return scale->RateAt(Age, Year);
    });
}

QN_C_EXPORT(qn_TableInfo, false)(const char16_t* TableName, std::int16_t Item, void* out, std::int32_t outUnits) {
    if (out == nullptr || Item < 0 || Item > 14 || outUnits < 1 || !SetupReady()) return false;
    try {
        TableHandle table;
        if (!table.Find(TableName)) return false;
        if (Item >= 8) {
            const std::int16_t value = ItemNumber(table.View(), *table.Table(), Item);
            std::memcpy(out, &value, sizeof value);
            return true;
        }
        const std::u16string text = ItemText(*table.Table(), Item);
        if (text.size() + 1 > static_cast<std::size_t>(outUnits)) return false;
        std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(char16_t));
        return true;
    } catch (...) {
        return false;
    }
}
