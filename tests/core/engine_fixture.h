#pragma once
// Tables made from rates and the set-up that a calculation export performs
// before it calls a core, for the engine tests and benchmarks.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/annuity_cores.h"
#include "core/insurance_cores.h"
#include "core/payment_iterator.h"
#include "core/payment_schedule.h"
#include "runtime/rate_schedule.h"
#include "core/survivorship.h"
#include "tables/generational_array.h"
#include "tables/survivorship_builder.h"
#include "tables/ultimate_array.h"

namespace engine_test {

// A mortality table held by the test: rates, survivorship and the view.
struct RateTable {
    std::unique_ptr<qnArrayType> rates;
    std::unique_ptr<qnArrayType> survivorship;
    qnSurvivorshipTable view;
    std::vector<double> l;  // l at whole ages from the first age, for oracles
    int firstAge = 0;

    // Linear between whole ages, 0 past the end.
    double Lx(double age) const {
        const double y = age - firstAge;
        const int i = static_cast<int>(std::floor(y));
        const double f = y - i;
        auto at = [&](int k) { return k >= 0 && k < static_cast<int>(l.size()) ? l[k] : 0.0; };
        return (1.0 - f) * at(i) + f * at(i + 1);
    }
};

inline RateTable MakeUltimate(int firstAge, int lastAge, double (*q)(int)) {
    RateTable t;
    std::vector<double> values;
    for (int x = firstAge; x <= lastAge; ++x) values.push_back(q(x));
    auto rates = std::make_unique<qnUltimateArray>(static_cast<std::int16_t>(firstAge),
                                                   static_cast<std::int16_t>(lastAge), values.data());
    rates->SetKind(qnKindMortality);
    t.survivorship = qnBuildSurvivorshipArray(*rates);
    t.rates = std::move(rates);
    t.view = qnSurvivorshipTable::FromArrays(*t.rates, *t.survivorship);
    t.firstAge = firstAge;
    double lx = 1000000.0;
    for (int x = firstAge; x <= lastAge + 1; ++x) {
        t.l.push_back(lx);
        if (x <= lastAge) lx *= 1.0 - values[static_cast<std::size_t>(x - firstAge)];
    }
    return t;
}

// Makeham with A = 0.00022, B = 0.0000027, c = 1.124, ages 20 to 120, q = 1
// at 120.
inline double MakehamQ(int x) {
    if (x >= 120) return 1.0;
    const double A = 0.00022, B = 0.0000027, c = 1.124;
    return 1.0 - std::exp(-A - B * std::pow(c, x) * (c - 1.0) / std::log(c));
}
inline RateTable MakeMakeham() { return MakeUltimate(20, 120, MakehamQ); }

// q = 0.1 at every age from 0 to 99, 1 at 100.
inline double ConstantQ(int x) { return x >= 100 ? 1.0 : 0.1; }
inline RateTable MakeConstant() { return MakeUltimate(0, 100, ConstantQ); }

// The triangular (select) form of an ultimate table: every row the ultimate
// rates from its own age on.
inline RateTable MakeTriangularOf(const RateTable& ultimate) {
    RateTable t;
    const auto& u = static_cast<const qnUltimateArray&>(*ultimate.rates);
    auto rates = qnUltimateToGenerational(u);
    rates->SetNoProjection(true);
    t.survivorship = qnBuildSurvivorshipArray(*rates);
    t.rates = std::move(rates);
    t.view = qnSurvivorshipTable::FromArrays(*t.rates, *t.survivorship);
    t.l = ultimate.l;
    t.firstAge = ultimate.firstAge;
    return t;
}

// Rate inputs of the flat-rate form.
struct Rates {
    qnRateSchedule interest[1];
    qnRateSchedule cola[2];
    Rates(double i, double c) { qnInitRateSegments(i, c, interest, cola); }
};

// Arguments of one calculation.
struct Args {
    double age = 65.0;
    double deferral = 0.0;
    double term = 300.0;
    int m = 1;
    bool immediate = false;
    double certain = 0.0;
    int mode = 0;
    double i = 0.05;
    double cola = 0.0;
    qnDetailRecord* detail = nullptr;
};

inline double StartAge(const Args& a) { return a.age + a.deferral + (a.immediate ? 1.0 / a.m : 0.0); }

// A single-life annuity with an optional certain period, as the annuity
// export lays it out when the certain period ends before the life payments.
inline double SingleAnnuity(const RateTable& t, const Args& a) {
    Rates r(a.i, a.cola);
    const double s = StartAge(a);
    qnPaymentSchedule life = t.view.Schedule(a.age, a.age, s, a.term, a.m, a.immediate);
    if (life.error) return qnFailureValue;
    std::int32_t b = -1;
    double c = 0.0;
    if (a.certain > 0.0) {
        qnPaymentSchedule certain;
        certain.InitCertain(-1.0, a.age, s, std::min(a.certain, a.term), a.m, 0, 30000, a.immediate);
        b = certain.paymentCount - 1;
        c = certain.lastWeight;
    }
    qnPaymentIterator it(r.interest, r.cola, life, a.immediate);
    qnSurvivorship w;
    w.InitDeferred(life, t.view, a.mode);
    return qnLifeAnnuityCore(life, it, w, a.detail, b, c, a.mode);
}

// Two lives on the same arguments but their ages.
inline double JointAnnuity(const RateTable& t, const Args& a, double age2) {
    Rates r(a.i, a.cola);
    Args a2 = a;
    a2.age = age2;
    qnPaymentSchedule s1 = t.view.Schedule(a.age, a.age, StartAge(a), a.term, a.m, a.immediate);
    qnPaymentSchedule s2 = t.view.Schedule(age2, age2, StartAge(a2), a.term, a.m, a.immediate);
    qnSurvivorship w1, w2;
    w1.InitDeferred(s1, t.view, a.mode);
    w2.InitDeferred(s2, t.view, a.mode);
    const qnPaymentSchedule& first = s1.paymentCount <= s2.paymentCount ? s1 : s2;
    qnPaymentIterator it(r.interest, r.cola, first, a.immediate);
    w1.Align(w2, s1.paymentCount, s2.paymentCount);
    return qnJointAnnuityCore(s1, s2, it, w1, w2, a.detail, -1, 0.0, a.mode);
}

inline double LastSurvivorAnnuity(const RateTable& t, const Args& a, double age2, double ct1, double ct2) {
    Rates r(a.i, a.cola);
    Args a2 = a;
    a2.age = age2;
    qnPaymentSchedule s1 = t.view.Schedule(a.age, a.age, StartAge(a), a.term, a.m, a.immediate);
    qnPaymentSchedule s2 = t.view.Schedule(age2, age2, StartAge(a2), a.term, a.m, a.immediate);
    qnSurvivorship w1, w2;
    w1.InitDeferred(s1, t.view, a.mode);
    w2.InitDeferred(s2, t.view, a.mode);
    const qnPaymentSchedule& later = s1.paymentCount >= s2.paymentCount ? s1 : s2;
    qnPaymentIterator it(r.interest, r.cola, later, a.immediate);
    return qnLastSurvivorAnnuityCore(s1, s2, it, w1, w2, a.detail, -1, 0.0, a.mode, ct1, ct2);
}

inline double SingleInsurance(const RateTable& t, const Args& a) {
    Rates r(a.i, a.cola);
    qnPaymentSchedule s = t.view.Schedule(a.age, a.age, a.age + a.deferral, a.term, a.m, false);
    qnPaymentIterator it(r.interest, r.cola, s, false);
    qnSurvivorship w;
    w.InitDeferred(s, t.view, a.mode);
    return qnSingleLifeInsuranceCore(s, it, w, a.detail, a.mode);
}

inline double FirstDeathInsurance(const RateTable& t, const Args& a, double age2) {
    Rates r(a.i, a.cola);
    qnPaymentSchedule s1 = t.view.Schedule(a.age, a.age, a.age + a.deferral, a.term, a.m, false);
    qnPaymentSchedule s2 = t.view.Schedule(age2, age2, age2 + a.deferral, a.term, a.m, false);
    qnSurvivorship w1, w2;
    w1.InitDeferred(s1, t.view, a.mode);
    w2.InitDeferred(s2, t.view, a.mode);
    const qnPaymentSchedule& first = s1.paymentCount <= s2.paymentCount ? s1 : s2;
    qnPaymentIterator it(r.interest, r.cola, first, false);
    w1.Align(w2, s1.paymentCount, s2.paymentCount);
    return qnJointLifeInsuranceCore(s1, s2, it, w1, w2, a.detail, a.mode);
}

inline double SecondDeathInsurance(const RateTable& t, const Args& a, double age2) {
    Rates r(a.i, a.cola);
    qnPaymentSchedule s1 = t.view.Schedule(a.age, a.age, a.age + a.deferral, a.term, a.m, false);
    qnPaymentSchedule s2 = t.view.Schedule(age2, age2, age2 + a.deferral, a.term, a.m, false);
    qnSurvivorship w1, w2;
    w1.InitDeferred(s1, t.view, a.mode);
    w2.InitDeferred(s2, t.view, a.mode);
    const qnPaymentSchedule& later = s1.paymentCount >= s2.paymentCount ? s1 : s2;
    qnPaymentIterator it(r.interest, r.cola, later, false);
    return qnLastSurvivorInsuranceCore(s1, s2, it, w1, w2, a.detail, a.mode);
}

}  // namespace engine_test
