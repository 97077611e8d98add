// The service table's decrement model: which ret/term decrement is in force
// when, the period timeline, the rates and the survivors.
#include "worksheet/life/service_table_model.h"

#include <algorithm>
#include <cmath>

#include "runtime/age_service.h"
#include "runtime/calc_constants.h"
#include "runtime/date_search.h"

namespace qn::worksheet::life {
namespace {

using qn::runtime::kDelayEndReach;
using qn::runtime::kServiceAgeReach;

constexpr int kCalendarMonths = 3;  // the age and service method used throughout
// A rule of the table, not a rounding: a retirement whose age lies within
// this of a later one's (or of the final age) is switched off, and so is a
// switch age within it of the one before.
constexpr double kLeastSwitchGap = 0.001;

// Highest present decrement with an index below `index`; Final is always present.
int PresentBelow(const DecrementSpecs& specs, int index) {
    for (int i = index - 1; i > 0; --i)
        if (specs[i].present) return i;
    return kFinal;
}

// Drops ret/term decrements that come too close to a later one, and those
// below a retirement already reached on the valuation date.
void OrderRetTerm(const ServiceInputs& in, DecrementSpecs& specs) {
    double cap = in.finalAge;
    for (int i = kRet3; i <= kTermination; ++i) {
        DecrementSpec& spec = specs[i];
        if (!spec.present) continue;
        if (cap > spec.switchAge + kLeastSwitchGap) cap = spec.switchAge;
        else spec.present = false;
        if (spec.present && in.valuationAge >= spec.switchAge) {
            for (int j = i + 1; j <= kTermination; ++j) specs[j].present = false;
            return;
        }
    }
}

void Normalise(const ServiceInputs& in, DecrementSpecs& specs) {
    for (int i = kRet3; i <= kDeath; ++i) {
        DecrementSpec& spec = specs[i];
        if (!spec.present) {
            spec.table.clear();
            spec.switchAge = 999.0;
            spec.switchDate = 219147;
        } else if (spec.switchDate < in.valuationDate) {
            spec.switchAge = in.valuationAge;
            spec.switchDate = in.valuationDate;
        }
    }
}

// Ascending ages at which a period must start: the retirement ages, the end
// of the delay (when it falls before one of them) and the final age.
int SwitchAges(const ServiceInputs& in, const DecrementSpecs& specs, std::array<double, kMaxSwitchAges>& ages) {
    bool inserted = in.delayYears == 0;
    double last = -999.0;
    int count = 0;
    for (int i = kRet1; i >= kFinal; --i) {
        const double s = specs[i].switchAge;
        if (!specs[i].present || !(s > last + kLeastSwitchGap)) continue;
        if (!inserted && s > in.delayAge) {
            ages[count++] = in.delayAge;
            inserted = true;
        } else if (!inserted && s == in.delayAge) {
            inserted = true;
        }
        ages[count++] = s;
        last = s;
    }
    return count;
}

// The ret/term decrement in force (c) and the next one to come in (x).
struct InForce {
    const DecrementSpecs& specs;
    int c = -1, x = 0;
    void Advance() {
        c = x;
        if (x > 0) x = PresentBelow(specs, x);
    }
    double NextAge() const { return specs[x].switchAge; }
};

InForce StartingDecrement(const ServiceInputs& in, const DecrementSpecs& specs) {
    InForce state{specs};
    int c = kFinal;
    for (int i = kTermination; i > kFinal; --i)
        if (specs[i].present) { c = i; break; }
    if (specs[c].switchAge > in.valuationAge) {
        state.x = c;
        state.c = -1;
    } else {
        state.c = c;
        state.x = c == kFinal ? kFinal : PresentBelow(specs, c);
    }
    return state;
}

// Yearly periods from the valuation age, each split at the switch ages that
// fall inside it. False when the table has too few rows.
bool SplitYearTimeline(const ServiceInputs& in, InForce& force, const std::array<double, kMaxSwitchAges>& ages,
                       int ageCount, ServiceTable& table) {
    double t = in.valuationAge;
    for (int k = 0;; ++k) {
        if (k >= kMaxServicePeriods) return false;
        ServicePeriod& row = table.rows[k];
        row.startAge = t;
        if (t > in.finalAge) {
            table.written = k + 1;
            return true;
        }
        if (t + kServiceAgeReach >= force.NextAge()) force.Advance();
        row.inForce = static_cast<std::int16_t>(force.c);
        const double yearStart = t;
        t += 1;
        for (int i = 0; i < ageCount; ++i) {
            const double s = ages[i];
            // A switch within the tolerance of a year's start or end is at it.
            if (!(yearStart + kServiceAgeReach < s && s + kServiceAgeReach < t)) continue;
            if (++k >= kMaxServicePeriods) return false;
            table.rows[k].startAge = s;
            if (s + kServiceAgeReach >= force.NextAge()) force.Advance();
            table.rows[k].inForce = static_cast<std::int16_t>(force.c);
        }
    }
}

// The birthday on which a member valued at `age` first meets decrements:
// the valuation date itself when it is a birthday (to the age's reach),
// else the next one.
double FirstBirthday(double age) {
    const double whole = std::trunc(age);
    return whole + (age - whole > kServiceAgeReach ? 1 : 0);
}

// Years of age from birthday to birthday, each with its decrements on the
// birthday that starts it, at that age's rates for the whole year. The first
// period runs from the valuation date and holds the first birthday; the last
// runs to the final age, however short. A birthday on or after the final
// date has none: Final takes every survivor. On each birthday the table in
// force is that of the highest retirement age it has reached.
bool BirthdayTimeline(const ServiceInputs& in, InForce& force, ServiceTable& table) {
    const double first = FirstBirthday(in.valuationAge);
    for (int k = 0;; ++k) {
        if (k >= kMaxServicePeriods) return false;
        ServicePeriod& row = table.rows[k];
        const double birthday = first + k;
        const std::int32_t date = qnDateOfAge(in.birth, kCalendarMonths, birthday);
        if (date >= in.finalDate) {
            row.startAge = in.finalAge;
            table.written = k + 1;
            return true;
        }
        row.startAge = k == 0 ? in.valuationAge : birthday;
        while (force.x != force.c && birthday + kServiceAgeReach >= force.NextAge()) force.Advance();
        row.inForce = static_cast<std::int16_t>(force.c);
        row.decrementAge = birthday;
        row.decrementDate = date;
    }
}

// The final row: the last whose start is the final age, else the last that
// does not pass it.
int PeriodCount(const ServiceInputs& in, const ServiceTable& table) {
    int exact = -1, notPast = 0;
    for (int k = 0; k < table.written; ++k) {
        const double start = table.rows[k].startAge;
        if (std::fabs(start - in.finalAge) < kServiceAgeReach) exact = k;
        if (start <= in.finalAge) notPast = k;
    }
    return exact >= 0 ? exact : notPast;
}

bool LookUp(const ServiceInputs& in, RateLookup lookup, double age, double years, const std::u16string& name,
            double& rate) {
    rate = lookup(age, years, name.c_str(), in.valuationAge, in.hireAge);
    // Every negative answer is a code of the core, never a probability.
    return !(rate < 0) && !std::isnan(rate);
}

bool ReadRates(const ServiceInputs& in, const DecrementSpecs& specs, RateLookup lookup, ServiceTable& table) {
    for (int k = 0; k < table.n; ++k) {
        ServicePeriod& row = table.rows[k];
        if (!(row.startAge < in.finalAge)) break;
        // On birthdays a year's rates are whole, at the birthday's age.
        const bool birthday = in.timing == 2;
        const double length = birthday ? 1.0 : table.rows[k + 1].startAge - row.startAge;
        const double a = birthday ? row.decrementAge : row.startAge;
        if (a < in.delayAge - kDelayEndReach || a >= in.finalAge) continue;
        if (row.inForce > 0 && !LookUp(in, lookup, a, length, specs[row.inForce].table, row.rawRetTerm))
            return false;
        if (specs[kDisability].present &&
            !LookUp(in, lookup, a, length, specs[kDisability].table, row.rawDisability))
            return false;
        if (specs[kDeath].present && !LookUp(in, lookup, a, length, specs[kDeath].table, row.rawMortality))
            return false;
    }
    return true;
}

// Probabilities that add up to more than 1 (a table's rate 1 past its last
// age beside another decrement, or tables that are not one model's) share
// everyone still in service in proportion; no line is ever negative.
AdjustedRates WithinTheSurvivors(AdjustedRates d) {
    const double sum = d.d1 + d.d2 + d.d3;
    if (sum > 1.0) {
        d.d1 /= sum;
        d.d2 /= sum;
        d.d3 /= sum;
    }
    return d;
}

void Survivors(const ServiceInputs& in, ServiceTable& table) {
    table.rows[0].employed = 1.0;
    for (int k = 0; k < table.n; ++k) {
        ServicePeriod& row = table.rows[k];
        const AdjustedRates d = WithinTheSurvivors(
            qnAdjustRates(in.typeOfTables, row.rawRetTerm, row.rawDisability, row.rawMortality));
        row.retTerm = d.d1;
        row.disability = d.d2;
        row.mortality = d.d3;
        const double l = row.employed;
        row.retTermProb = d.d1 * l;
        row.disabilityProb = d.d2 * l;
        row.deathProb = d.d3 * l;
        // What rounding leaves below 0 when everyone goes is nobody.
        table.rows[k + 1].employed = std::max(0.0, l - d.d1 * l - d.d2 * l - d.d3 * l);
    }
}

void DecrementDates(const ServiceInputs& in, const DecrementSpecs& specs, ServiceTable& table) {
    for (int k = 0; k < table.n; ++k) {
        ServicePeriod& row = table.rows[k];
        const double next = table.rows[k + 1].startAge;
        switch (in.timing) {
        case -1:
            row.decrementDate = qnDateOfAge(in.birth, kCalendarMonths, row.startAge);
            row.decrementAge = row.startAge;
            break;
        case 0:
            row.decrementDate = qnDateOfAge(in.birth, kCalendarMonths, (next + row.startAge) * 0.5);
            row.decrementAge = qnAgeByMethod(in.birth, row.decrementDate, kCalendarMonths);
            break;
        case 1:
            row.decrementDate = qnDateOfAge(in.birth, kCalendarMonths, next) - 1;
            row.decrementAge = qnAgeByMethod(in.birth, row.decrementDate, kCalendarMonths);
            break;
        default:
            break;  // the birthday timeline placed them
        }
    }
    ServicePeriod& last = table.rows[table.n];
    last.decrementDate = specs[kFinal].switchDate;
    last.decrementAge = in.finalAge;
    last.retTermProb = last.employed;
    last.inForce = kFinal;
}

}  // namespace

AdjustedRates qnAdjustRates(unsigned typeOfTables, double q1, double q2, double q3) {
    switch (typeOfTables) {
    case 0:
        return {(1 - q2 * 0.5) * q1 * (1 - q3 * 0.5), (1 - q1 * 0.5) * q2 * (1 - q3 * 0.5),
                (1 - q1 * 0.5) * q3 * (1 - q2 * 0.5)};
    case 1:
        return {q1, q2, q3};
    case 2: {
        const double h = 1 - q3 * 0.5;
        const double p = q1 / h, q = q2 / h;
        const double c = q + 2 - p;
        const double r = std::sqrt(c * c - q * 8);
        const double y = (c - r) * 0.5 * 0.5;
        const double e = 1 - y;
        return {q1, q2, (1 - p / e * 0.5) * q3 * e};
    }
    default:
        return {};
    }
}

ModelStatus qnBuildServiceTable(const ServiceInputs& in, DecrementSpecs& specs, RateLookup lookup,
                                ServiceTable& table) {
    table = ServiceTable{};
    OrderRetTerm(in, specs);
    Normalise(in, specs);
    std::array<double, kMaxSwitchAges> ages{};
    const int ageCount = SwitchAges(in, specs, ages);
    InForce force = StartingDecrement(in, specs);
    const bool fits = in.timing == 2 ? BirthdayTimeline(in, force, table)
                                     : SplitYearTimeline(in, force, ages, ageCount, table);
    if (!fits) return ModelStatus::kTooManyPeriods;
    table.n = PeriodCount(in, table);
    if (!ReadRates(in, specs, lookup, table)) return ModelStatus::kTableError;
    Survivors(in, table);
    DecrementDates(in, specs, table);
    return ModelStatus::kOk;
}

MonteCarloPick qnPickOutcome(const ServiceInputs& in, const DecrementSpecs& specs, const ServiceTable& table,
                             double u) {
    MonteCarloPick pick;
    int picked = kFinal;
    pick.date = specs[kFinal].switchDate;
    pick.age = in.finalAge;
    for (int k = 0; k < table.n; ++k) {
        if (!(table.rows[k + 1].employed < u)) continue;
        const ServicePeriod& row = table.rows[k];
        const double l = row.employed;
        if (u > l - row.retTermProb && row.inForce >= 0) picked = row.inForce;
        else if (u > l - row.retTermProb - row.disabilityProb) picked = kDisability;
        else picked = kDeath;
        pick.date = row.decrementDate;
        pick.age = qnAgeByMethod(in.birth, pick.date, kCalendarMonths);
        break;
    }
    pick.text = u"MC " + specs[picked].label;
    pick.service = qnServiceByMethod(in.hire, pick.date, kCalendarMonths);
    pick.years = qnServiceByMethod(in.valuationDate, pick.date, kCalendarMonths);
    return pick;
}

}  // namespace qn::worksheet::life
