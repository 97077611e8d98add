// Ages a rounding away in the reversion, on both of its paths and both
// faces: each age argument moved by one to four roundings either way
// answers the pairs of the call itself, to 1e-12 of their columns' scale.
#include <string>
#include <vector>

#include "tests/worksheet/ages/age_families.h"

namespace agestest {
namespace {

// The reversion on both paths (CertainTo 0: the direct one; a certain
// period in years or to a spouse age: the general one), AnySpouse both, on
// both faces: the valuation, decrement and benefit-start ages of both lives,
// the spouse's stop age, and a start, certain end or insurance stop given
// as an age. The spouse's ages at the decrement and the benefit start are
// computed as a sheet would (=SpouseValAge+MemberDecAge-MemberValAge).
TEST_F(AgesARoundingAway, Reversion) {
    Random r(131900);
    Tally tally("ReversionAnnuity");
    qnDetailRecord* detail = Export<decltype(&::AcquireDetailMemory)>("AcquireDetailMemory")(12);
    ASSERT_NE(detail, nullptr);
    const auto sheet = [&](const Args& a) {
        std::vector<Value> values;
        for (std::size_t i = 0; i < 14; ++i) values.push_back(Value::Number(a[i]));
        values.push_back(Value::Text(std::u16string(Table(a[14]))));
        values.push_back(Value::Text(std::u16string(Table(a[15]))));
        values.push_back(Value::Boolean(B(a[16])));
        return Answer::FromSheet(h.Call("ReversionAnnuity", values));
    };
    const auto c = [&](const Args& a) {
        static const auto f = Export<decltype(&::qnxsprev2)>("qnxsprev2");
        const qnRateSchedule level[1] = {{0.0, 0.0, 1.0, 0.0}};
        const double* pairs = f(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], I16(a[11]), level, a[13],
                                Table(a[14]), Table(a[15]), a[10], B(a[16]), detail);
        if (pairs == nullptr) return Answer::Refused();
        Answer answer;
        answer.kind = Answer::Kind::Array;
        answer.rows = 151;
        answer.cols = 2;
        answer.numbers.assign(pairs, pairs + 302);
        answer.texts.assign(302, "");
        return answer;
    };
    for (int n = 0; n < 200; ++n) {
        const bool general = n % 2 == 1;
        const double memberVal = r.Grid(40.0, 85.0), spouseVal = r.Grid(35.0, 85.0);
        const double memberDec = r.Chance(0.4) ? memberVal : memberVal + r.Grid(0.0, 15.0);
        const int startKind = r.Whole(0, 3);
        const double memberStart = startKind <= 1   ? memberDec
                                   : startKind == 2 ? memberDec + r.Grid(0.0, 5.0)
                                                    : memberDec - r.Grid(0.5, 3.0);
        const double spouseDec = spouseVal + memberDec - memberVal;
        const double spouseStart = spouseVal + memberStart - memberVal;
        const int startsAt = r.Whole(0, 3);
        const double paymentsStart = startsAt <= 1 ? 0.0 : startsAt == 2 ? r.Grid(0.0, 10.0)
                                                                         : spouseDec + r.Grid(1.0, 8.0);
        const double certain = !general ? 0.0 : r.Chance(0.5) ? r.Grid(1.0 / 12, 10.0) : spouseDec + r.Grid(1.0, 10.0);
        const int stopKind = r.Whole(0, 2);
        const double insuranceStop = stopKind == 0   ? 121.0
                                     : stopKind == 1 ? memberDec + r.Grid(0.5, 10.0)
                                                     : r.Grid(0.5, 10.0);
        const int ppy[] = {1, 4, 12};
        const Args a = {memberVal, memberDec, memberStart, spouseVal, spouseDec, spouseStart, paymentsStart, certain,
                        r.Chance(0.5) ? 100.0 : r.Grid(1.0, 30.0), r.Chance(0.5) ? 121.0 : spouseDec + r.Grid(5.0, 30.0),
                        insuranceStop, static_cast<double>(r.Pick(ppy)), 1.0, r.Chance(0.5) ? 0.05 : 0.03,
                        static_cast<double>(r.Whole(0, 1)), static_cast<double>(r.Whole(0, 1)),
                        static_cast<double>(r.Whole(0, 1))};
        std::vector<std::size_t> ages = {0, 1, 2, 3, 4, 5, 9};
        for (std::size_t i : {6, 7, 10})
            if (a[i] >= 20.0) ages.push_back(i);  // an age: below 20 it is years
        MoveEachAge(r, tally, "sheet", a, ages, sheet);
        MoveEachAge(r, tally, "C", a, ages, c);
    }
    Export<decltype(&::ReleaseDetailMemory)>("ReleaseDetailMemory")(detail);
}

}  // namespace
}  // namespace agestest
