// United States Social Security series and annual pension-plan limits: the
// published values of two array groups, projected past the last published
// year. Every lookup answers a status and writes through its pointer only on
// success.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "core/exports_conventions.h"
#include "platform/export.h"
#include "platform/entry/entry.h"
#include "tables/lookup_mortality.h"
#include "tables/pools.h"

#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

namespace {

constexpr std::int32_t kOk = 0, kNoGroup = -1, kRefused = -2, kNoMemory = -3, kEmpty = -4, kBeforeFirst = -5;

// An array group found by name, unlocked on every path.
class GroupHandle {
public:
    explicit GroupHandle(const char16_t* name) {
        if (!qn::core::detail::SetupReady()) return;
        try {
            group_ = qnFindArrayGroup(name);
        } catch (const std::bad_alloc&) {
            throw;  // the entry answers that memory ran out
        } catch (std::int32_t code) {
            if (code == qnMemoryExhaustedCode) throw std::bad_alloc();
            group_ = nullptr;
        } catch (...) {
            group_ = nullptr;
        }
    }
    ~GroupHandle() {
        if (group_ != nullptr) group_->unlock();
    }
    GroupHandle(const GroupHandle&) = delete;
    GroupHandle& operator=(const GroupHandle&) = delete;
    explicit operator bool() const { return group_ != nullptr; }
    const qnArrayHandle* Find(const char16_t* name) const { return group_->FindArray(qnNameText(name)); }

private:
    qnArrayGroup* group_ = nullptr;
};

// A yearly series read only inside its years.
struct Series {
    const double* values = nullptr;
    std::int32_t first = 0;
    std::int32_t last = -1;

    static Series Of(const qnArrayHandle* a) {
        Series s;
        if (a == nullptr || a->GetValues() == nullptr) return s;
        s.values = a->GetValues();
        s.first = a->GetFirstYear();
        s.last = a->GetLastYear();
        if (s.last < s.first) s.values = nullptr;
        return s;
    }
    bool Empty() const { return values == nullptr; }
    bool Has(std::int32_t year) const { return !Empty() && year >= first && year <= last; }
    double At(std::int32_t year) const { return values[year - first]; }
};

// The year `years` before `year`, counted past the 32-bit range, so that
// the years before the earliest law year stay before every series.
constexpr std::int64_t YearsBefore(std::int32_t year, std::int32_t years) { return std::int64_t{year} - years; }

// The national average wage of `year` under the law of `lawYear`.
bool AverageWage(const Series& s, std::int32_t lawYear, std::int32_t year, double growth, double& out) {
    if (s.Empty() || YearsBefore(lawYear, 2) < s.first || year < s.first) return false;
    const std::int32_t actual = std::min(lawYear - 2, s.last);
    const double naw = year <= actual ? s.At(year) : s.At(actual) * std::pow(1.0 + growth, year - actual);
    out = std::trunc((naw + 0.005) * 100.0) / 100.0;
    return std::isfinite(out);
}

const char16_t* const kSocialSecurity = u"US Social Security Rates";
const char16_t* const kPensionLimits = u"US Annual Pension Limits";

const char16_t* LimitArray(std::int32_t type) {
    static const char16_t* const names[] = {u"Compensation Limit",
                                            u"Defined Benefit Dollar Limit",
                                            u"Defined Contribution Dollar Limit",
                                            u"Elective Deferral Limit",
                                            u"Elective Deferral Limit SIMPLE",
                                            u"Elective Deferral Catchup Limit",
                                            u"Elective Deferral Catchup Limit SIMPLE"};
    return type >= 0 && type <= 6 ? names[type] : nullptr;
}

double CompensationUnit(std::int32_t lawYear, std::int32_t limitYear) {
    if (lawYear < 1994) return 1.0;
    if (lawYear <= 2001) return limitYear >= 1994 ? 10000.0 : 1.0;
    if (limitYear < 1994) return 1.0;
    return limitYear <= 2001 ? 10000.0 : 5000.0;
}

double LimitUnit(std::int32_t type, std::int32_t lawYear, std::int32_t limitYear) {
    static const double units[] = {0.0, 5000.0, 1000.0, 500.0, 500.0, 500.0, 500.0};
    return type == 0 ? CompensationUnit(lawYear, limitYear) : units[type];
}

// The text of a text request; false for a request that has none.
bool LimitText(const qnArrayHandle& a, std::int32_t request, std::u16string& text) {
    auto str = [](const char16_t* p) { return std::u16string(p ? p : u""); };
    if (request == 2) text = str(a.GetDescription());
    else if (request == 3) text = str(a.GetDescription()) + u"\n\n" + str(a.GetComments());
    else if (request == 4) text = str(a.GetPublishedReference());
    else return false;
    return true;
}

double ProjectedLimit(const Series& s, std::int32_t type, std::int32_t lawYear, std::int32_t limitYear, double cpi,
                      bool rounded) {
    const std::int32_t L = std::min(lawYear, s.last);
    double value;
    std::int32_t index = s.first;
    std::int32_t n = 0;
    auto recent = [&](std::int32_t year) {
        if (type != 0) return 10;
        return L <= 1993 ? year - s.first : year - 1994;
    };
    if (limitYear < s.first) {
        value = s.At(s.first);
    } else if (limitYear <= L) {
        value = s.At(limitYear);
        index = limitYear;
        n = recent(limitYear);
    } else {
        value = s.At(L) * std::pow(1.0 + cpi, limitYear - L);
        index = L;
        n = recent(L);
    }
    n = std::min(n, 10);
    if (!rounded) return value;
    for (std::int32_t k = 0; k < n && index - k >= s.first; ++k) value = std::max(value, s.At(index - k));
    // A published figure stands as published: before 1995 the limits were
    // not multiples of today's increments (415(b) was 112,221 in 1992).
    const double d = limitYear <= L ? 1.0 : LimitUnit(type, lawYear, limitYear);
    return std::trunc(value / d + 1e-12) * d;
}

}  // namespace

QN_C_EXPORT(qn_SSAnnualCOLA, kNoMemory)
(std::int32_t LawYear, std::int32_t Year, double AssumedCOLA, double* out) {
    if (out == nullptr) return kRefused;
    GroupHandle group(kSocialSecurity);
    if (!group) return kNoGroup;
    const Series s = Series::Of(group.Find(u"Social Security COLA"));
    if (s.Empty() || YearsBefore(LawYear, 1) < s.first || Year < s.first) return kRefused;
    const std::int32_t actual = std::min(LawYear - 1, s.last);
    *out = Year <= actual ? s.At(Year) : AssumedCOLA;
    return kOk;
}

QN_C_EXPORT(qn_SSNAW, kNoMemory)
(std::int32_t LawYear, std::int32_t ProjectToYear, double NationalAvgWageIncreases, double* out) {
    if (out == nullptr) return kRefused;
    GroupHandle group(kSocialSecurity);
    if (!group) return kNoGroup;
    double naw = 0.0;
    const Series s = Series::Of(group.Find(u"National Average Wage Index"));
    if (!AverageWage(s, LawYear, ProjectToYear, NationalAvgWageIncreases, naw)) return kRefused;
    *out = naw;
    return kOk;
}

QN_C_EXPORT(qn_SSTaxableWageBase, kNoMemory)
(std::int32_t LawYear, std::int32_t ProjectToYear, double NationalAvgWageIncreases, double* out) {
    if (out == nullptr) return kRefused;
    GroupHandle group(kSocialSecurity);
    if (!group) return kNoGroup;
    const Series base = Series::Of(group.Find(u"Maximum Taxable Wage Base"));
    // The projection starts from the 1994 base over the 1992 wage index, so
    // the series must hold 1992 to 1994.
    if (!base.Has(1992) || !base.Has(1994) || LawYear < 1994 || ProjectToYear < base.first) return kRefused;
    const std::int32_t L = std::min(LawYear, base.last);
    if (ProjectToYear <= 1994 || ProjectToYear <= L) {
        *out = base.At(ProjectToYear);
        return kOk;
    }
    const Series wages = Series::Of(group.Find(u"National Average Wage Index"));
    double n1 = 0.0, n0 = 0.0;
    if (!AverageWage(wages, L, ProjectToYear - 2, NationalAvgWageIncreases, n1) ||
        !AverageWage(wages, L, 1992, NationalAvgWageIncreases, n0) || n0 == 0.0)
        return kRefused;
    *out = std::trunc((n1 / n0 * base.At(1994) + 150.0 + 1e-12) / 300.0) * 300.0;
    return kOk;
}

QN_C_EXPORT(qn_USPensionLimit, kNoMemory)
(std::int32_t LimitType, std::int32_t LawYear, std::int32_t LimitYear, double CPI, std::int16_t Request, void* out,
 std::int32_t outUnits) {
    if (out == nullptr || Request > 4) return kRefused;
    GroupHandle group(kPensionLimits);
    if (!group) return kNoGroup;
    const char16_t* name = LimitArray(LimitType);
    if (name == nullptr) return kRefused;
    const bool textRequest = Request >= 2;
    if (LimitType == 0 && !textRequest && (LawYear < 1989 || LimitYear < 1989)) {
        const double fixed = LawYear < 1989 ? 9999999.0 : 200000.0;
        std::memcpy(out, &fixed, sizeof fixed);
        return kOk;
    }
    const qnArrayHandle* a = group.Find(name);
    if (a == nullptr) return kRefused;
    if (textRequest) {
        std::u16string text;
        if (!LimitText(*a, Request, text) || outUnits < 0 || text.size() + 1 > static_cast<std::size_t>(outUnits))
            return kRefused;
        std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(char16_t));
        return kOk;
    }
    const Series s = Series::Of(a);
    if (s.Empty()) return kEmpty;
    if (LawYear < s.first) return kBeforeFirst;
    const double value = ProjectedLimit(s, LimitType, LawYear, LimitYear, CPI, Request == 0);
    if (!std::isfinite(value)) return kRefused;
    std::memcpy(out, &value, sizeof value);
    return kOk;
}
