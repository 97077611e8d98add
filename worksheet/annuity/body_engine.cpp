#include "worksheet/annuity/body_engine.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "addin/pooled_detail.h"
#include "worksheet/annuity/body_dates.h"
#include "worksheet/annuity/detail_exhibit.h"
#include "worksheet/annuity/rate_arguments.h"
#include "worksheet/common/operands.h"

namespace qn::worksheet::annuity {
namespace {

constexpr double kFailureValue = QN_FAILURE_VALUE;
constexpr int kLowestFrequency = 1, kHighestFrequency = 366;

// Outcome of a step that may end the call early.
enum class Step { Go, Refuse, Zero };

CXlOper* Finish(CXlOper& result, Step step) {
    if (step == Step::Zero) result.SetNum(0.0);
    else result.SetError(xlerrValue);
    return &result;
}


bool Flag(const CXlOper* op) {
    if (op == nullptr || op->IsMissing()) return false;
    bool ok = false;
    const bool v = op->ToBool(&ok);
    return ok && v;
}

bool HasTerm(const BodyDescription& d, int k) { return d.terms[k].from != TermFrom::Absent; }

// Argument kinds no conversion can use.
bool KindsUsable(const BodyDescription& d, const BodyOperands& ops) {
    for (int i = 0; i < d.lives; ++i)
        if (qnOmittedOrError(*ops.age[i])) return false;
    for (int k = 0; k < kTermCount; ++k)
        if (HasTerm(d, k) && qnOmittedOrError(*ops.term[k])) return false;
    // The shares continuing to a survivor have no default.
    for (const CXlOper* share : ops.continueTo)
        if (share != nullptr && qnOmittedOrError(*share)) return false;
    if (d.hasFrequency && ops.frequency->IsMissing()) return false;
    if (qnOmitted(*ops.interest)) return false;
    for (int i = 0; i < d.lives; ++i)
        if (!ops.table[i]->IsString()) return false;
    return true;
}

// The valuation date when one is given and valid; 0 for none, -1 for one
// that is no serial date.
std::int32_t ValuationDate(const BodyOperands& ops) {
    if (ops.valuationDate == nullptr || ops.valuationDate->IsMissing()) return 0;
    const int date = qnWholeOr(*ops.valuationDate, 0);
    if (date == 0) return 0;
    std::int32_t serial = 0;
    return WholeSerial(date, serial) ? serial : -1;
}

// Ages, select ages and their dates. An empty SelectAge cell counts as 0
// and an omitted one as the age itself (-1): workbooks rely on both. A
// select age within the reach of the age is the age.
bool ConvertAges(const BodyDescription& d, const BodyOperands& ops, std::int32_t valuationDate,
                 CoreArguments& a) {
    for (int i = 0; i < d.lives; ++i) {
        a.age[i] = qnNumberOr(*ops.age[i], 0.0);
        const CXlOper& select = *ops.selectAge[i];
        a.selectAge[i] = select.IsMissing() ? -1.0 : select.IsNil() ? 0.0 : qnNumberOr(select, 0.0);
        if (IsDate(a.age[i]) || IsDate(a.selectAge[i])) {
            if (valuationDate <= 0) return false;
            if (!AgesFromDates(valuationDate, a.age[i], a.selectAge[i])) return false;
        }
        a.selectAge[i] = SelectAgeNear(a.age[i], a.selectAge[i]);
    }
    return true;
}

// The date a term after the deferral is counted from.
bool DeferralReference(const BodyDescription& d, int k, std::int32_t valuationDate, std::int32_t deferralDate,
                       double deferredYears, std::int32_t& reference) {
    if (d.terms[k].from == TermFrom::Valuation) {
        reference = valuationDate;
        return true;
    }
    if (d.terms[k].from == TermFrom::DeferralEnd && deferralDate > 0) {
        reference = deferralDate;
        return true;
    }
    return DeferralEndDate(valuationDate, deferredYears, reference);
}

Step ConvertTerms(const BodyDescription& d, const BodyOperands& ops, std::int32_t valuationDate, CoreArguments& a) {
    for (int k = 0; k < kTermCount; ++k)
        if (HasTerm(d, k)) a.term[k] = qnNumberOr(*ops.term[k], 0.0);
    const bool canConvert = valuationDate > 0;
    if (valuationDate < 0) {
        for (int k = 0; k < kTermCount; ++k)
            if (HasTerm(d, k) && IsDate(a.term[k])) return Step::Refuse;
    }
    std::int32_t deferralDate = 0;
    if (HasTerm(d, kDeferred) && IsDate(a.term[kDeferred])) {
        if (canConvert) {
            if (!WholeSerial(a.term[kDeferred], deferralDate)) return Step::Refuse;
            if (!YearsTo(valuationDate, a.term[kDeferred], a.term[kDeferred])) return Step::Refuse;
        } else if (d.termDatesNeedValuationDate) {
            return Step::Refuse;
        }
    }
    for (int k = 0; k < kTermCount; ++k) {
        if (k == kDeferred || !HasTerm(d, k) || !IsDate(a.term[k])) continue;
        if (!canConvert) {
            if (d.termDatesNeedValuationDate) return Step::Refuse;
            continue;
        }
        std::int32_t reference = 0;
        if (!DeferralReference(d, k, valuationDate, deferralDate, a.term[kDeferred], reference)) return Step::Refuse;
        if (!YearsTo(reference, a.term[k], a.term[k])) return Step::Refuse;
        if (d.endedTermIsZero && k == kPaid && a.term[k] <= 0.0) return Step::Zero;
    }
    return Step::Go;
}

bool ApplyBounds(const BodyDescription& d, CoreArguments& a) {
    const bool hasPaid = HasTerm(d, kPaid), hasCertain = HasTerm(d, kCertain);
    if (hasPaid && d.terms[kPaid].belowZero == BelowZero::CountsAsZero) a.term[kPaid] = std::max(a.term[kPaid], 0.0);
    if (hasCertain) {
        if (hasPaid && a.term[kCertain] > a.term[kPaid]) a.term[kCertain] = a.term[kPaid];
        else if (d.terms[kCertain].belowZero == BelowZero::CountsAsZero) a.term[kCertain] = std::max(a.term[kCertain], 0.0);
    }
    for (int k = 0; k < kTermCount; ++k) {
        if (!HasTerm(d, k)) continue;
        const TermRule& rule = d.terms[k];
        const double t = a.term[k];
        if (!std::isfinite(t)) return false;
        if (rule.belowZero == BelowZero::Refused && t < 0.0) return false;
        if (rule.highest > 0.0 && t > rule.highest) return false;
    }
    if (HasTerm(d, kDeferred) && std::fabs(a.term[kDeferred]) > kLargestDeferral) return false;
    return true;
}

// The rate readers' horizon: 300 years, or the payment term (after any
// deferral) with one payment interval more for payments at period ends.
double Horizon(const BodyDescription& d, const CoreArguments& a) {
    if (d.horizonTerm == kTermCount) return kLifeRateHorizon;
    double h = a.term[d.horizonTerm] + qn::runtime::kHorizonReach;
    if (d.horizonTerm != kDeferred && HasTerm(d, kDeferred)) h += std::max(a.term[kDeferred], 0.0);
    if (a.immediate && d.hasFrequency) h += 1.0 / a.frequency;
    return h;
}

// An exhibit or single equivalent rate in the making: the record the core
// fills, held until the dispatcher takes it, and where the answer goes.
class ExhibitCall {
public:
    ExhibitCall(std::int16_t request, bool certain, std::int32_t frequency, CXlOper& result)
        : request_(request), result_(result),
          detail_(qn::addin::PooledDetail::Acquire(frequency > 0 ? frequency : 1)) {
        // The stacked certain exhibit is built from the yearly record.
        if (detail_) detail_->request = request == -4 && certain ? -2 : request;
    }

    qnDetailRecord* Detail() const { return detail_.get(); }
    bool Shown() const { return shown_; }
    // Hands the record to the dispatcher while the schedules still live.
    void Show(ExhibitKind kind, double value, const qnRateSchedule* interest, std::int32_t frequency) {
        qnDetailRecord* handed = detail_.Release();
        shown_ = true;
        if (std::isnan(value)) value = kFailureValue;
        if (qnShowDetailExhibit(KindCode(kind), request_, handed, value, result_, interest, frequency) != nullptr)
            result_.SetError(xlerrValue);
    }

private:
    std::int16_t request_;
    CXlOper& result_;
    qn::addin::PooledDetail detail_;
    bool shown_ = false;
};

double CallCore(const BodyDescription& d, const CoreArguments& a, ExhibitCall* exhibit) {
    const double value = d.core(a);
    if (exhibit != nullptr) exhibit->Show(d.kind, value, a.interest, a.frequency);
    return value;
}

double CallWithFlatRates(const BodyDescription& d, CoreArguments& a, double rate, double cola,
                         ExhibitCall* exhibit) {
    qnRateSchedule interest[1];
    qnRateSchedule colaSchedule[2];
    qnSetScalarRate(rate, interest);
    qnSetScalarCola(cola, colaSchedule);
    a.interest = interest;
    a.cola = colaSchedule;
    return CallCore(d, a, exhibit);
}

// Series and arrays: the storage lives only in this frame, so a call with
// plain numbers never touches it.
[[gnu::noinline]] double CallWithSchedules(const BodyDescription& d, const BodyOperands& ops, CoreArguments& a,
                                           RateCase rateCase, double rate, double cola, std::int32_t valuationDate,
                                           ExhibitCall* exhibit) {
    qnRateSchedule flatInterest[1];
    qnRateSchedule flatCola[2];
    PreparedInterest series;
    qnRateSchedule colaSeries[kColaSegments];
    const double horizon = Horizon(d, a);
    const bool seriesRate = rateCase == kSeriesRateFlatCola || rateCase == kSeriesRateColaArray;
    const bool colaArray = rateCase == kFlatRateColaArray || rateCase == kSeriesRateColaArray;
    if (colaArray) {
        if (seriesRate && qnReadRateArg(*ops.interest, series, horizon) != kRateOk) return kFailureValue;
        if (qnReadColaArg(*ops.cola, colaSeries, horizon, valuationDate > 0 ? valuationDate : 0.0) != kRateOk)
            return kFailureValue;
        a.cola = colaSeries;
    } else {
        qnSetScalarCola(cola, flatCola);
        a.cola = flatCola;
        if (qnReadRateArg(*ops.interest, series, horizon) != kRateOk) return kFailureValue;
    }
    if (seriesRate) {
        a.interest = series.Schedule();
    } else {
        qnSetScalarRate(rate, flatInterest);
        a.interest = flatInterest;
    }
    return CallCore(d, a, exhibit);
}

// What the request asks for: the value, the single equivalent rate, or an
// exhibit. Any other request is the dispatcher's to answer, as an exhibit
// is, once the calculation has run: #VALUE! when it failed, else #N/A.
enum class Asked { Value, SingleRate, Exhibit };

Asked WhatIsAsked(std::int16_t request) {
    switch (request) {
        case kRequestValue: return Asked::Value;
        case kRequestSingleEquivalentRate: return Asked::SingleRate;
        default: return Asked::Exhibit;
    }
}

}  // namespace

CXlOper* RunBody(const BodyDescription& d, const BodyOperands& ops, std::int16_t request,
                 std::int16_t deferralCode, CXlOper& result) {
    if (!KindsUsable(d, ops)) return Finish(result, Step::Refuse);
    if (d.hasDeferralCode && (deferralCode < d.lowestCode || deferralCode > d.highestCode))
        return Finish(result, Step::Refuse);
    CoreArguments a;
    a.deferralCode = deferralCode;
    a.immediate = Flag(ops.immediate);
    for (int i = 0; i < 2; ++i)
        if (ops.continueTo[i] != nullptr) a.continueTo[i] = qnNumberOr(*ops.continueTo[i], 0.0);
    const std::int32_t valuationDate = ValuationDate(ops);
    if (!ConvertAges(d, ops, valuationDate, a)) return Finish(result, Step::Refuse);
    if (Step s = ConvertTerms(d, ops, valuationDate, a); s != Step::Go) return Finish(result, s);
    if (d.hasFrequency) {
        const int frequency = qnWholeOr(*ops.frequency, 0);
        if (frequency < kLowestFrequency || frequency > kHighestFrequency) return Finish(result, Step::Refuse);
        a.frequency = static_cast<std::uint16_t>(frequency);
    }
    if (!ApplyBounds(d, a)) return Finish(result, Step::Refuse);

    const Asked asked = WhatIsAsked(request);

    double rate = 0.0, cola = 0.0;
    const RateCase rateCase = qnClassifyRateArgs(*ops.interest, *ops.cola, rate, cola);
    if (rateCase < kFlatRateFlatCola) return Finish(result, Step::Refuse);
    const bool flatRate = rateCase == kFlatRateFlatCola || rateCase == kFlatRateColaArray;
    if (asked == Asked::SingleRate && flatRate && d.flatRateIsSingleEquivalentRate) return &result.SetNum(rate);

    std::array<std::u16string, 2> names;
    for (int i = 0; i < d.lives; ++i) {
        names[i] = ops.table[i]->GetStringW();
        a.table[i] = names[i].c_str();
    }
    if (asked != Asked::Value) {
        // The solver and the exhibits read the record the core fills.
        ExhibitCall exhibit(request, d.lives == 0, a.frequency, result);
        if (exhibit.Detail() == nullptr) return Finish(result, Step::Refuse);
        a.detail = exhibit.Detail();
        if (rateCase == kFlatRateFlatCola) CallWithFlatRates(d, a, rate, cola, &exhibit);
        else CallWithSchedules(d, ops, a, rateCase, rate, cola, valuationDate, &exhibit);
        return exhibit.Shown() ? &result : Finish(result, Step::Refuse);
    }
    const double value = rateCase == kFlatRateFlatCola
                             ? CallWithFlatRates(d, a, rate, cola, nullptr)
                             : CallWithSchedules(d, ops, a, rateCase, rate, cola, valuationDate, nullptr);
    if (value == kFailureValue || (d.negativeValueRefused && value < 0.0) || std::isnan(value))
        return Finish(result, Step::Refuse);
    return &result.SetNum(value);
}

}  // namespace qn::worksheet::annuity
