// The reversionary annuity against plain valuations written from what the
// user's reference says it values, payment by payment, on the sample table
// (l on the straight line between whole ages): the direct path for benefit
// starts at and after the decrement, and the general path for every kind
// of contract (a deferral in years, a spouse-age start, certain periods),
// each end counted from the death. And the two paths against each other
// where they weigh alike.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <ostream>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/exports_fixture.h"
#include "tests/core/reversion_benefits.h"

#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

using namespace exports_test;
using namespace reversion_test;

namespace {

constexpr double kInterest = 0.05;
constexpr int kYears = 151;

// l of the sample table from its whole ages on, on the straight line
// between them (uniform deaths within each year of age), 0 from the end of
// the table on.
class Survivorship {
public:
    Survivorship() {
        std::int32_t rows = 0, columns = 0;
        double* values = qn_lxArray(kUltimate, &rows, &columns);
        if (values != nullptr && columns == 1) l_.assign(values, values + rows);
        qn_FreeArray(values);
        l_.push_back(0.0);
    }
    bool Read() const { return l_.size() > 1 && qn_lx(kFirstAge, kUltimate, -1) == l_.front(); }
    double End() const { return kFirstAge + static_cast<double>(l_.size() - 1); }
    double operator()(double age) const {
        if (age >= End()) return 0.0;
        const double whole = std::floor(age);
        const auto k = static_cast<std::size_t>(whole - kFirstAge);
        return l_[k] - (age - whole) * (l_[k] - l_[k + 1]);
    }

private:
    static constexpr double kFirstAge = 20.0;
    std::vector<double> l_;
};

struct Contract {
    double memberVal, memberDec, memberStart, spouseVal, spouseDec, spouseStart;
    double paymentsStart = 0, certainTo = 0, stopYears = 100, spouseStop = 121, insuranceStop = 121;
    std::int16_t m = 12;
    bool anySpouse = false;
};

using Pairs = std::vector<double>;

std::vector<double> Reversion(const Contract& k, const std::vector<qnRateSchedule>& benefits,
                              const char16_t* table = kUltimate) {
    qnDetailRecord* d = AcquireDetailMemory(12);
    const double* pairs = qnxsprev2(k.memberVal, k.memberDec, k.memberStart, k.spouseVal, k.spouseDec,
                                    k.spouseStart, k.paymentsStart, k.certainTo, k.stopYears, k.spouseStop, k.m,
                                    benefits.data(), kInterest, table, table, k.insuranceStop, k.anySpouse, d);
    Pairs out;
    if (pairs != nullptr) out.assign(pairs, pairs + 2 * kYears);
    ReleaseDetailMemory(d);
    return out;
}

// A payment of `amount` made T years after the valuation: to the payments
// of its year, and discounted to the start of that year and of every year
// before it.
void Pay(Pairs& pairs, double amount, double T) {
    const int year = static_cast<int>(std::floor(T + 1e-9));
    if (year < 0 || amount == 0.0) return;
    pairs.at(2 * static_cast<std::size_t>(year)) += amount;
    for (int y = 0; y <= year; ++y) pairs[2 * static_cast<std::size_t>(y) + 1] += amount * std::pow(1 + kInterest, y - T);
}

double StopAge(const Contract& k) {
    return k.insuranceStop < 20 ? k.memberDec + k.insuranceStop : k.insuranceStop;
}

// An age as a sheet shows it, to 15 significant digits (66 + 2/12 as
// 66.1666666666667, a hair above the month).
double Typed(double age) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", age);
    return std::strtod(text, nullptr);
}

// The direct path: a payment every 1/m years from the benefit start (t = 0
// on; at a start at the decrement the first has no weight), of the
// schedule's amount at t over m, weighted by the probability that the
// member has died and that the spouse is alive at the payment. The member
// dies after the decrement and before the insurance stop, less than
// StopYears before the payment (any StopYears, a part of a period too), a
// death before the benefit start counting from the start; the spouse's
// survival counts from the valuation, or from the decrement with AnySpouse,
// and none is paid from the spouse's stop age on or before a spouse age the
// payments start at (an age within 1e-9 of it, as typed, is at it).
Pairs PlainDirect(const Contract& k, const Pieces& pieces, const Survivorship& l) {
    Pairs pairs(2 * kYears, 0.0);
    const double stop = StopAge(k);
    const double lm = l(k.memberDec), ls = l(k.anySpouse ? k.spouseDec : k.spouseVal);
    for (int n = 0; k.spouseStart + double(n) / k.m < l.End(); ++n) {
        const double t = double(n) / k.m;
        const double spouseAge = k.spouseStart + t;
        if (spouseAge + 1e-9 >= k.spouseStop || spouseAge + 1e-9 < k.paymentsStart) continue;
        const double diedBy = std::min(k.memberStart + t, stop);
        const double diedAfter = t + 1e-9 >= k.stopYears
                                     ? std::min(k.memberStart + std::max(0.0, t - k.stopYears), stop)
                                     : k.memberDec;
        const double died = (l(diedAfter) - l(diedBy)) / lm;
        Pay(pairs, AmountAt(pieces, t) / k.m * died * l(spouseAge) / ls, k.memberStart + t - k.memberVal);
    }
    return pairs;
}

// Payments gathered year by year: each year's payments, and their value
// at its start; the pairs follow from them (a payment of a year counts in
// the values at the starts of that year and of every year before it).
class Ledger {
public:
    void Pay(double amount, double T) {
        const int year = static_cast<int>(std::floor(T + 1e-9));
        if (year < 0 || amount == 0.0) return;
        paid_.at(static_cast<std::size_t>(year)) += amount;
        value_[static_cast<std::size_t>(year)] += amount * std::pow(1 + kInterest, year - T);
    }
    Pairs Finish() const {
        Pairs pairs(2 * kYears, 0.0);
        double later = 0.0;
        for (int y = kYears - 1; y >= 0; --y) {
            later = value_[static_cast<std::size_t>(y)] + later / (1 + kInterest);
            pairs[2 * static_cast<std::size_t>(y)] = paid_[static_cast<std::size_t>(y)];
            pairs[2 * static_cast<std::size_t>(y) + 1] = later;
        }
        return pairs;
    }

private:
    std::array<double, kYears> paid_{}, value_{};
};

// The general path, for every kind of contract: the member's death is taken
// month by month from the decrement (the first month runs from the
// decrement to the benefit start when that is later), up to the insurance
// stop; a death in a month starts the spouse's annuity at the month's end,
// PaymentsStart years later for a deferral in years, or at the spouse age
// PaymentsStart (on the months from the valuation, a typed month age at
// its month) when that is later, paying every 1/m years the schedule's
// amount at its time after the benefit start, less a deferral in years.
// Every end counts from the month's end (the death, as this path takes
// it), whatever the start: a payment is made while less than StopYears
// after it, the window's last payment in the part of its period that the
// window covers (the deaths before a later benefit start count from the
// start, their payments paid whole), and at a spouse age below
// SpouseStopAge, whole (a spouse age within 1e-9 of it is at it). A payment
// less than CertainTo years after the death (below 20), or at a spouse age
// below CertainTo (20 and over), is certain, the one in whose period the
// certain period ends in the part of its period within it: once the spouse
// has reached the first payment it needs no survival. Each payment is
// weighted by the probability that the member dies in that month and that
// the spouse lives from the decrement (AnySpouse false) or from the
// month's end (true) to the first payment, and from there to the payment
// unless it is certain.
Pairs PlainGeneral(const Contract& k, const Pieces& pieces, const Survivorship& l) {
    Ledger ledger;
    const double stop = StopAge(k);
    const double lm = l(k.memberDec);
    const double toStart = k.memberStart - k.memberDec, toDecrement = k.memberDec - k.memberVal;
    const bool deferral = k.paymentsStart > 0.0 && k.paymentsStart < 20.0;
    // Years after the decrement.
    const double spouseStarts =
        k.paymentsStart < 20.0 ? 0.0 : std::ceil(12.0 * (k.paymentsStart - k.spouseVal) - 1e-7) / 12 - toDecrement;
    double monthStarts = 0.0, monthEnds = toStart > 0.0 ? toStart : 1.0 / 12;
    for (; k.memberDec + monthStarts < std::min(stop, l.End()); monthStarts = monthEnds, monthEnds += 1.0 / 12) {
        const double end = std::min(monthEnds, stop - k.memberDec);
        double died = (l(k.memberDec + monthStarts) - l(k.memberDec + end)) / lm;
        if (!k.anySpouse) died *= l(k.spouseDec + end) / l(k.spouseDec);
        const double from = l(k.spouseDec + end);
        if (!(died > 0.0) || from == 0.0) continue;
        const double first = deferral ? monthEnds + k.paymentsStart : std::max(monthEnds, spouseStarts);
        const double sinceDeath = first - monthEnds;
        // In periods from the first payment.
        const double window = (k.stopYears - sinceDeath) * k.m;
        const bool beforeStart = monthStarts == 0.0 && toStart > 0.0;
        const double paid = beforeStart ? std::ceil(window - 1e-9) : window;
        const double certain =
            (k.certainTo < 20.0 ? k.certainTo - sinceDeath : k.certainTo - (k.spouseDec + first)) * k.m;
        const double reached = l(k.spouseDec + first) / from;
        for (int n = 0; n < paid; ++n) {
            const double at = first + double(n) / k.m;  // after the decrement
            const double spouseAge = k.spouseDec + at;
            if (spouseAge + 1e-9 >= k.spouseStop) break;
            const double part = std::min(1.0, paid - n);
            const double sure = std::clamp(certain - n, 0.0, part);
            if (spouseAge >= l.End() && sure == 0.0) break;
            const double weight = sure * reached + (part - sure) * l(spouseAge) / from;
            const double t = at - toStart - (deferral ? k.paymentsStart : 0.0);
            ledger.Pay(AmountAt(pieces, t) / k.m * died * weight, toDecrement + at);
        }
    }
    return ledger.Finish();
}

double Largest(const Pairs& values) {
    double largest = 0.0;
    for (double x : values) largest = std::max(largest, std::fabs(x));
    return largest;
}

// Every value of `got` within 1e-12 of the largest of `want` (or of 1).
void ExpectPairs(const Pairs& got, const Pairs& want) {
    ASSERT_EQ(got.size(), want.size());
    const double tolerance = 1e-12 * std::max(1.0, Largest(want));
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR(got[i], want[i], tolerance) << (i % 2 == 0 ? "payments of year " : "value at year ") << i / 2;
}

// A level benefit, or random pieces written as rated segments or as yearly
// steps.
struct Benefits {
    Pieces pieces;
    std::vector<qnRateSchedule> schedule;
    const char* form;
};

Benefits RandomBenefits(std::mt19937_64& rng) {
    switch (rng() % 3) {
        case 0:
            return {{{0.0, 0.0, 1.0}}, {{0.0, 0.0, 1.0, 0.0}}, "level"};
        case 1: {
            Pieces pieces = RandomPieces(rng);
            return {pieces, Rated(pieces, rng() % 2 == 0), "rated"};
        }
        default: {
            Pieces pieces = RandomPieces(rng);
            return {pieces, Stepped(pieces, rng() % 2 == 0), "stepped"};
        }
    }
}

// Member and spouse at consistent ages: the spouse up to 5 years older or
// 10 younger, the member 50 to 80 at the decrement.
Contract Lives(std::mt19937_64& rng, double yearsBefore, double startAfter) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Contract k{};
    k.memberDec = 50.0 + 30.0 * u(rng);
    const double younger = -5.0 + 15.0 * u(rng);
    k.spouseDec = k.memberDec - younger;
    k.memberVal = k.memberDec - yearsBefore;
    k.spouseVal = k.spouseDec - yearsBefore;
    k.memberStart = k.memberDec + startAfter;
    k.spouseStart = k.spouseDec + startAfter;
    return k;
}

std::ostream& operator<<(std::ostream& out, const Contract& k) {
    return out << "qnxsprev2(" << k.memberVal << "," << k.memberDec << "," << k.memberStart << "," << k.spouseVal
               << "," << k.spouseDec << "," << k.spouseStart << ", " << k.paymentsStart << "," << k.certainTo << ","
               << k.stopYears << "," << k.spouseStop << ", m " << k.m << ", stop " << k.insuranceStop
               << (k.anySpouse ? ", any spouse" : "") << ")";
}

class ReversionTwin : public ExportsTest {
protected:
    static const Survivorship& Sult() {
        static const Survivorship l;
        return l;
    }
    void SetUp() override { ASSERT_TRUE(Sult().Read()); }
};

// The direct path pays each payment at the time at which it weighs it, the
// benefit starting at the decrement or after it (one payment period after
// it, or any time up to 5 years): m = 1, 2, 4, 12 and odd frequencies, both
// settings of AnySpouse, valued at the decrement or before it, payments
// from a spouse age (on a payment date or between two, typed as a sheet
// shows it), StopYears windows of whole periods or with a part of one,
// spouse stop ages and insurance stops in years and as ages.
TEST_F(ReversionTwin, DirectPathPaysWhatThePageWeighs) {
    std::mt19937_64 rng(110201);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const std::int16_t frequencies[] = {1, 2, 4, 12, 3, 5, 7, 13, 26};
    for (int trial = 0; trial < 160; ++trial) {
        const std::int16_t m = frequencies[rng() % std::size(frequencies)];
        const double startAfter = std::array<double, 3>{0.0, 1.0 / m, 5.0 * u(rng)}[rng() % 3];
        const double yearsBefore = u(rng) < 0.5 ? 0.0 : u(rng) < 0.5 ? std::floor(6.0 * u(rng)) : 6.0 * u(rng);
        Contract k = Lives(rng, yearsBefore, startAfter);
        k.m = m;
        k.anySpouse = rng() % 2 == 0;
        if (u(rng) < 0.3)
            k.paymentsStart = Typed(k.spouseStart + (u(rng) < 0.5 ? double(rng() % 97) / m : 8.0 * u(rng)));
        if (u(rng) < 0.4) k.stopYears = u(rng) < 0.5 ? double(1 + rng() % 20) : 0.05 + 20.0 * u(rng);
        if (u(rng) < 0.2) k.spouseStop = k.spouseStart + 5.0 + 25.0 * u(rng);
        if (u(rng) < 0.3) k.insuranceStop = u(rng) < 0.5 ? 0.5 + 18.0 * u(rng) : k.memberDec + 1.0 + 30.0 * u(rng);
        const Benefits b = RandomBenefits(rng);
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", " << k << ", " << b.form);
        const Pairs pairs = Reversion(k, b.schedule);
        ASSERT_EQ(pairs.size(), 2u * kYears);
        ExpectPairs(pairs, PlainDirect(k, b.pieces, Sult()));
    }
}

// Valued at the decrement with monthly payments and AnySpouse false, the
// direct path and the general path (a certain period of a moment) weigh the
// same payments alike: a benefit start at the decrement or whole months
// after it, payments from a spouse age on the months (typed as a sheet
// shows it, or not), StopYears windows of whole months or with a part of
// one, with or without a spouse-age start, insurance stops. The deaths of
// a month spread over it as the table's do when the month lies within a
// year of age: a part month's windows take the member at whole months of
// age.
TEST_F(ReversionTwin, PathsAgreeForAStartAfterTheDecrement) {
    std::mt19937_64 rng(110202);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    int paying = 0;
    for (int trial = 0; trial < 80; ++trial) {
        Contract k = Lives(rng, 0.0, double(rng() % 37) / 12);
        if (u(rng) < 0.5) {
            k.paymentsStart = k.spouseStart + (-24.0 + double(rng() % 121)) / 12;
            if (rng() % 2 == 0) k.paymentsStart = Typed(k.paymentsStart);
        }
        bool partMonth = false;
        if (u(rng) < 0.6) {
            const double whole = double(1 + rng() % 240) / 12;
            partMonth = rng() % 2 == 0;
            k.stopYears = partMonth ? whole + u(rng) / 12 : whole;
            if (partMonth) {
                const double months = std::round(12.0 * k.memberDec) / 12 - k.memberDec;
                for (double* age : {&k.memberVal, &k.memberDec, &k.memberStart}) *age += months;
            }
        }
        if (u(rng) < 0.3) {
            double years = u(rng) < 0.5 ? 0.5 + 18.0 * u(rng) : 1.0 + 30.0 * u(rng);
            if (partMonth) years = std::round(12.0 * years) / 12;
            k.insuranceStop = years < 20.0 && rng() % 2 == 0 ? years : k.memberDec + years;
        }
        const Benefits b = RandomBenefits(rng);
        Contract general = k;
        general.certainTo = 1e-6;
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", " << k << ", " << b.form);
        const Pairs direct = Reversion(k, b.schedule);
        ASSERT_EQ(direct.size(), 2u * kYears);
        paying += direct[1] > 0.0;
        ExpectPairs(direct, Reversion(general, b.schedule));
    }
    // A window that ends before a late spouse-age start may pay nothing.
    EXPECT_GT(paying, 60);
}

// Payments from a spouse age on the general path, the decrement 1 to 8
// years after the valuation (whole months or not): the spouse-age start is
// a time after the valuation, the benefit schedule read at each payment's
// time after the benefit start. Monthly and rarer payments, both settings
// of AnySpouse, the benefit starting at the decrement or whole months after
// it, the spouse age from 3 years before the spouse's benefit start to 8
// after (typed as a sheet shows it, or not), or none; StopYears windows of
// whole months or with a part of one, at m = 1, 2, 4, 12 and odd m.
TEST_F(ReversionTwin, GeneralPathFromASpouseAgePaysWhatThePageWeighs) {
    std::mt19937_64 rng(111304);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const std::int16_t frequencies[] = {1, 2, 4, 12, 3, 5, 7};
    for (int trial = 0; trial < 80; ++trial) {
        const double yearsBefore = rng() % 2 == 0 ? double(12 + rng() % 85) / 12 : 1.0 + 7.0 * u(rng);
        Contract k = Lives(rng, yearsBefore, rng() % 2 == 0 ? 0.0 : double(1 + rng() % 24) / 12);
        k.m = frequencies[rng() % std::size(frequencies)];
        k.anySpouse = rng() % 2 == 0;
        // On the months from the valuation, where the spouse-age start lies.
        const double months = std::round(12.0 * (k.spouseStart - k.spouseVal)) + double(rng() % 133) - 36.0;
        k.paymentsStart = k.spouseVal + months / 12;
        if (rng() % 2 == 0) k.paymentsStart = Typed(k.paymentsStart);
        if (rng() % 4 == 0) k.paymentsStart = 0.0;  // from the death on
        if (u(rng) < 0.6) k.stopYears = u(rng) < 0.5 ? double(1 + rng() % 240) / 12 : 0.05 + 20.0 * u(rng);
        k.certainTo = rng() % 2 == 0 ? 1e-6 : k.spouseStart;
        const Benefits b = RandomBenefits(rng);
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", " << k << ", " << b.form);
        const Pairs pairs = Reversion(k, b.schedule);
        ASSERT_EQ(pairs.size(), 2u * kYears);
        ExpectPairs(pairs, PlainGeneral(k, b.pieces, Sult()));
    }
}

// Which path a contract takes: a certain period or a deferral in years, or
// a certain age at or above the spouse's benefit start age, take the
// general path.
bool General(const Contract& k) {
    return (k.certainTo > 0.0 && k.certainTo < 20.0) || k.spouseStart <= k.certainTo ||
           (k.paymentsStart > 0.0 && k.paymentsStart < 20.0);
}

// A time of the given kind: whole payment periods, the moment after one,
// or any.
double Years(std::mt19937_64& rng, double most, std::int16_t m) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    switch (rng() % 3) {
        case 0:
            return std::floor(most * m * u(rng)) / m;
        case 1:
            return std::floor(most * m * u(rng)) / m + 1e-6;
        default:
            return most * u(rng);
    }
}

// A contract of any kind the function takes (see below), with its draws in
// the order the tests have always made them.
Contract AnyKind(std::mt19937_64& rng) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const std::int16_t frequencies[] = {1, 4, 12, 12, 5, 7, 13};
    const std::int16_t m = frequencies[rng() % std::size(frequencies)];
    const double yearsBefore = rng() % 2 == 0 ? 0.0 : rng() % 2 == 0 ? double(rng() % 73) / 12 : 6.0 * u(rng);
    const double startAfter = std::array<double, 3>{0.0, double(1 + rng() % 36) / 12, 3.0 * u(rng)}[rng() % 3];
    Contract k = Lives(rng, yearsBefore, startAfter);
    if (rng() % 2 == 0) {  // ages on the month grid
        const double months = std::round(12.0 * k.spouseDec) / 12 - k.spouseDec;
        for (double* age : {&k.spouseVal, &k.spouseDec, &k.spouseStart}) *age += months;
    }
    k.m = m;
    k.anySpouse = rng() % 2 == 0;
    switch (rng() % 3) {
        case 0:
            break;
        case 1:
            k.paymentsStart = 1e-6 + Years(rng, 8.0, m);
            break;
        default: {
            const double months = std::round(12.0 * (k.spouseStart - k.spouseVal)) + double(rng() % 109) - 24.0;
            k.paymentsStart = rng() % 3 == 0 ? k.spouseStart - 2.0 + 10.0 * u(rng) : k.spouseVal + months / 12;
            if (rng() % 2 == 0) k.paymentsStart = Typed(k.paymentsStart);
        }
    }
    switch (rng() % 4) {
        case 0:
            break;
        case 1:
            k.certainTo = rng() % 3 == 0 ? 1e-6 : 1e-6 + Years(rng, 12.0, m);
            break;
        case 2:
            k.certainTo = Typed(k.spouseStart + 1.0 / 12 + Years(rng, 12.0, m));
            break;
        default:
            k.certainTo = k.spouseStart - 5.0 * u(rng);
    }
    if (rng() % 3 != 0) k.stopYears = 1e-6 + Years(rng, 15.0, m);
    if (rng() % 3 != 0) {
        const double at = k.spouseStart + std::floor(30.0 * m * u(rng)) / m;
        k.spouseStop = std::min(121.0, std::array<double, 3>{at, Typed(at), at + 1e-6 + 30.0 * u(rng) / m}[rng() % 3]);
    }
    if (u(rng) < 0.2) k.insuranceStop = u(rng) < 0.5 ? 0.5 + 18.0 * u(rng) : k.memberDec + 1.0 + 30.0 * u(rng);
    return k;
}

// Every kind of contract the function takes, each against the plain
// valuation of its own path on that path's payment dates: no start, a
// deferral in years (shorter or longer than StopYears) or a spouse-age
// start (on the months, typed, or anywhere); no certain period, one in
// years (of a moment, of whole periods, with a part of one) or to a spouse
// age (below the spouse's benefit start age too, which takes no path of
// its own); StopYears binding or not, of whole periods or with a part of
// one; SpouseStopAge on the payments' ages, a hair off them or anywhere,
// ages on the month grid or off it; AnySpouse both; m = 1, 4, 12 and odd
// m; valued at the decrement or before it, the benefit starting at it or
// after it. Where the two paths weigh alike (monthly from the decrement,
// valued there, AnySpouse false, whole months of StopYears), a certain
// period of a moment moves nothing.
TEST_F(ReversionTwin, EveryKindPaysWhatThePageWeighsOnItsPath) {
    std::mt19937_64 rng(124001);
    int general = 0, direct = 0, binding = 0, alike = 0;
    for (int trial = 0; trial < 240; ++trial) {
        const Contract k = AnyKind(rng);
        const Benefits b = RandomBenefits(rng);
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", " << k << ", " << b.form);
        const Pairs pairs = Reversion(k, b.schedule);
        ASSERT_EQ(pairs.size(), 2u * kYears);
        const bool onGeneral = General(k);
        (onGeneral ? general : direct) += 1;
        binding += k.stopYears < 100.0 || k.spouseStop < 121.0;
        ExpectPairs(pairs, onGeneral ? PlainGeneral(k, b.pieces, Sult()) : PlainDirect(k, b.pieces, Sult()));
        if (!onGeneral) {
            // The same ends where the paths weigh alike.
            Contract twin = k;
            twin.m = 12;
            twin.anySpouse = false;
            twin.memberVal = twin.memberStart = k.memberDec;
            twin.spouseVal = twin.spouseStart = k.spouseDec;
            twin.certainTo = 0.0;
            if (twin.stopYears < 100.0) twin.stopYears = std::ceil(12.0 * k.stopYears) / 12;
            Contract moment = twin;
            moment.certainTo = 1e-6;
            SCOPED_TRACE(testing::Message() << "where the paths weigh alike, " << twin);
            const Pairs onDirect = Reversion(twin, b.schedule);
            ASSERT_EQ(onDirect.size(), 2u * kYears);
            alike += onDirect[1] > 0.0;
            ExpectPairs(Reversion(moment, b.schedule), onDirect);
        }
    }
    EXPECT_GT(general, 120);
    EXPECT_GT(direct, 40);
    EXPECT_GT(binding, 120);
    EXPECT_GT(alike, 40);
}

// A benefit start after the decrement pays at the start itself: with the
// spouse's stop age within one payment period of the start (at a period,
// a hair below it as typed, or within it), that one payment, on both
// paths.
TEST_F(ReversionTwin, AStopWithinAPeriodOfALaterStartPaysTheStart) {
    const std::vector<qnRateSchedule> level = {{0.0, 0.0, 1.0, 0.0}};
    const Pieces flat = {{0.0, 0.0, 1.0}};
    for (const std::int16_t m : {1, 4, 12, 7})
        for (const double spouseStop : {66.0, Typed(65.0 + 1.0 / 3), 65.0 + 0.5 / m, 65.0 + 1.0 / m})
            for (const double certainTo : {0.0, 1e-6}) {
                Contract k{65, 65, 68, 62, 62, 65, 0, certainTo, 100, spouseStop};
                k.m = m;
                SCOPED_TRACE(testing::Message() << k);
                const Pairs pairs = Reversion(k, level);
                ASSERT_EQ(pairs.size(), 2u * kYears);
                EXPECT_GT(pairs[2 * 3], 0.0);
                ExpectPairs(pairs, General(k) ? PlainGeneral(k, flat, Sult()) : PlainDirect(k, flat, Sult()));
            }
    // A member past the table's end and StopYears at the benefit start
    // gives no payment on the direct path, nor does a spouse stop age at
    // or before the start.
    for (const Contract& k : {Contract{100, 100, 122.5, 97, 97, 119.5, 0, 0, 1},
                              Contract{65, 65, 68, 62, 62, 65, 0, 0, 100, 65}}) {
        SCOPED_TRACE(testing::Message() << k);
        EXPECT_EQ(Reversion(k, level), Pairs(2 * kYears, 0.0));
    }
}

// A spouse-age start or stop a hair after a month of the spouse's age is
// reached by both paths alike (monthly, where they weigh alike): within the
// age's reach (1e-9 years) it is at the month, beyond it after the month's
// payment, the general path's month grid as the direct path's payment
// dates and horizon, on either side of the reach.
TEST_F(ReversionTwin, PathsReachASpouseAgeAlike) {
    const std::vector<qnRateSchedule> level = {{0.0, 0.0, 1.0, 0.0}};
    for (const double spouse : {62.0, 57.25})
        for (const double after : {-2e-9, 0.0, 5e-10, 2e-9, 3e-9, 5e-9, 1e-7, 6e-7})
            for (const bool stop : {false, true}) {
                Contract k{65, 65, 65, spouse, spouse, spouse};
                (stop ? k.spouseStop : k.paymentsStart) = spouse + (stop ? 20.0 : 2.0) + 5.0 / 12 + after;
                Contract general = k;
                general.certainTo = 1e-6;
                SCOPED_TRACE(testing::Message() << k);
                const Pairs direct = Reversion(k, level);
                ASSERT_EQ(direct.size(), 2u * kYears);
                EXPECT_GT(direct[1], 0.0);
                ExpectPairs(direct, Reversion(general, level));
            }
}

// Monthly, with deaths in the first month only, a deferral of whole months
// and a start at the spouse's age at that first payment are one contract,
// and so are a certain period in years and one to the spouse's age that
// many years after the death: one value, whatever StopYears, SpouseStopAge
// and AnySpouse.
TEST_F(ReversionTwin, ADeferralIsItsSpouseAgeStart) {
    std::mt19937_64 rng(124002);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const std::vector<qnRateSchedule> level = {{0.0, 0.0, 1.0, 0.0}};
    const double month = 1.0 / 12;
    int paying = 0;
    for (int trial = 0; trial < 60; ++trial) {
        Contract k = Lives(rng, double(rng() % 61) / 12, 0.0);
        k.insuranceStop = Typed(month);
        k.anySpouse = rng() % 2 == 0;
        const double deferral = double(1 + rng() % 96) / 12;
        const double certain = rng() % 2 == 0 ? 0.0 : double(1 + rng() % 144) / 12;
        if (rng() % 3 != 0) k.stopYears = rng() % 2 == 0 ? double(1 + rng() % 180) / 12 : 15.0 * u(rng);
        if (rng() % 3 != 0) k.spouseStop = std::min(121.0, k.spouseDec + month + 30.0 * u(rng));
        Contract years = k, ages = k;
        years.paymentsStart = deferral;
        years.certainTo = certain;
        ages.paymentsStart = Typed(k.spouseDec + month + deferral);
        // No certain period: a certain age at the spouse's benefit start, which
        // certifies nothing and keeps the general path.
        ages.certainTo = certain == 0.0 ? k.spouseStart : Typed(k.spouseDec + month + certain);
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", " << years << " against " << ages);
        const Pairs a = Reversion(years, level), b = Reversion(ages, level);
        ASSERT_EQ(a.size(), 2u * kYears);
        ExpectPairs(a, b);
        paying += b[1] > 0.0;
    }
    EXPECT_GT(paying, 30);
}

// The rows of the filed reports: a start three years after the decrement
// pays on the direct path what the general path and the plain valuation
// pay; a start a month after the decrement what the start at it pays (its
// first payment has no weight); yearly, the start at 68 what the plain
// valuation pays. From a spouse age with the decrement three years after
// the valuation, a step in the benefit 8 years after the benefit start.
// StopYears from the member's death (or a later benefit start) on both
// paths whenever a spouse-age start comes, a part period of it paid, and a
// spouse-age start typed as a sheet shows it (a hair above the month) paid
// from that month.
TEST_F(ReversionTwin, FiledRows) {
    const std::vector<qnRateSchedule> level = {{0.0, 0.0, 1.0, 0.0}};
    const double points[] = {0, 1, 8, 2};
    std::vector<qnRateSchedule> step(4);
    ASSERT_TRUE(qn_PrepareCOLASeries(points, 2, 2, step.data(), 0.0));
    const double month = 1.0 / 12;
    // year: the year whose expected payments the report gives, or -1.
    const struct {
        Contract k;
        const std::vector<qnRateSchedule>& benefits;
        int year;
        double payments, value;
    } rows[] = {
        {{65, 65, 68, 62, 62, 65}, level, 3, 0.0231372762768451, 2.23500013380606},
        {{65, 65, 68, 62, 62, 65, 0, 1e-6}, level, 3, 0.0231372762768451, 2.23500013380606},
        {{65, 65, 65 + month, 62, 62, 62 + month}, level, 0, 0.00270354978613871, 2.25972829615164},
        {{65, 65, 68, 62, 62, 65, 0, 0, 100, 121, 121, 1}, level, -1, 0, 2.24089818319418},
        {{60, 63, 63, 60, 63, 63, 66, 1e-6}, step, -1, 0, 2.94755519912405},
        // StopYears from the death whenever a spouse-age start comes, on
        // both paths (a certain period of a moment, a certain age).
        {{66, 66, 66, 69, 69, 69, 72, 0, 6}, level, -1, 0, 0.871491455326091},
        {{66, 66, 66, 69, 69, 69, 72, 1e-6, 6}, level, -1, 0, 0.871491455326091},
        {{66, 66, 66, 69, 69, 69, 72, 69, 6}, level, -1, 0, 0.871491455326091},
        // From the benefit start for a death before it.
        {{65, 65, 68, 62, 62, 65, 0, 0, 6}, level, -1, 0, 1.16480015564597},
        {{65, 65, 68, 62, 62, 65, 0, 1e-6, 6}, level, -1, 0, 1.16480015564597},
        // A part period of StopYears is paid.
        {{65, 65, 65, 62, 62, 62, 0, 0, 7.3}, level, -1, 0, 1.34640076131775},
        {{65, 65, 65, 62, 62, 62, 0, 1e-6, 7.3}, level, -1, 0, 1.34640076131775},
        {{65, 65, 65, 62, 62, 62, 0, 0, 7.5, 121, 121, 1}, level, -1, 0, 1.36890629187825},
        // A spouse-age start typed as a sheet shows it keeps its first
        // payment.
        {{65, 65, 65, 66, 66, 66, 66.1666666666667}, level, 0, 0.00265836788629997, 1.74481400823556},
        {{65, 65, 65, 66, 66, 66, 66.1666666666667, 1e-6}, level, 0, 0.00265836788629997, 1.74481400823556},
        // Every end counts from the death (the header's calls): a deferral
        // in years moves neither StopYears, nor a certain period, nor
        // SpouseStopAge; deaths in the first month only make a deferral
        // and the start at the spouse's age at its first payment one
        // contract; payments below the spouse's stop age paid whole.
        {{65, 65, 65, 62, 62, 62, 2, 0, 5}, level, -1, 0, 0.555114482036545},
        {{65, 65, 65, 62, 62, 62, 5, 0, 100, 85}, level, -1, 0, 0.623488866227442},
        {{65, 65, 65, 62, 62, 62, 2, 0, 5, 121, month}, level, -1, 0, 0.00122353324222585},
        {{65, 65, 65, 62, 62, 62, 64 + month, 0, 5, 121, month}, level, -1, 0, 0.00122353324222585},
        {{65, 65, 65, 62, 62, 62, 2, 5, 100, 121, month}, level, -1, 0, 0.00589789212989357},
        {{65, 65, 65, 62, 62, 62, 64 + month, 67 + month, 100, 121, month}, level, -1, 0, 0.00589789212989357},
        {{65, 65, 65, 62.04, 62.04, 62.04, 0, 0, 100, 85}, level, -1, 0, 1.3789780560998},
        {{65, 65, 65, 62.04, 62.04, 62.04, 0, 1e-6, 100, 85}, level, -1, 0, 1.3789780560998},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.k);
        const Pairs pairs = Reversion(r.k, r.benefits);
        ASSERT_EQ(pairs.size(), 2u * kYears);
        EXPECT_NEAR(pairs[1], r.value, 1e-13 * r.value);
        if (r.year >= 0) {
            EXPECT_NEAR(pairs[2 * r.year], r.payments, 1e-13 * r.payments);
        }
    }
}

// An age moved `ulps` roundings up (above 0) or down.
double Rounded(double age, int ulps) {
    for (int i = 0; i < std::abs(ulps); ++i) age = std::nextafter(age, ulps > 0 ? 1e300 : -1e300);
    return age;
}

// A decrement age within a rounding of its valuation age is that age, on
// both paths and on ultimate and select tables: the filed calls (a sheet
// shows 61.99999999999999 as 62) give their unrounded twins' values, and
// so do random contracts of every kind valued at the decrement, AnySpouse
// both, with the member's decrement age, the spouse's or both moved one to
// four roundings either way, alone or with the benefit start that equals
// it (as a sheet formula deriving one from the other leaves them).
TEST_F(ReversionTwin, ADecrementAgeARoundingFromItsValuationAgeIsThatAge) {
    const std::vector<qnRateSchedule> level = {{0.0, 0.0, 1.0, 0.0}};
    const double below65 = 64.99999999999999, below62 = 61.99999999999999;
    ASSERT_EQ(below65, Rounded(65.0, -1));
    ASSERT_EQ(below62, Rounded(62.0, -1));
    // value: the twin's, from the user's reference, or 0 for the twin's
    // value as this build computes it.
    const struct {
        Contract k;
        const char16_t* table;
        double value;
    } filed[] = {
        {{65, 65, 65, 62, below62, below62, 0, 5}, kUltimate, 2.36277213128792},
        {{65, below65, below65, 62, 62, 62, 0, 5, 100, 121, 121, 12, true}, kUltimate, 3.08052730700996},
        {{65, below65, below65, 62, 62, 62}, kUltimate, 2.25972829615164},
        {{65, below65, below65, 62, 62, 62}, kSelect, 0},
        {{65, below65, below65, 62, 62, 62, 0, 5}, kSelect, 0},
        {{65, 65, 65, 62, below62, below62, 0, 5, 100, 121, 121, 12, true}, kSelect, 0},
    };
    for (const auto& r : filed) {
        SCOPED_TRACE(testing::Message() << r.k << (r.table == kSelect ? " select" : " ultimate"));
        Contract twin = r.k;
        twin.memberDec = twin.memberStart = 65;
        twin.spouseDec = twin.spouseStart = 62;
        const Pairs want = Reversion(twin, level, r.table);
        ASSERT_EQ(want.size(), 2u * kYears);
        if (r.value != 0) {
            EXPECT_NEAR(want[1], r.value, 1e-13 * r.value);
        }
        const Pairs got = Reversion(r.k, level, r.table);
        ASSERT_EQ(got.size(), 2u * kYears);
        ExpectPairs(got, want);
    }
    // A benefit start a residue after the decrement pays from the start
    // itself, and there the spouse, whose benefit start age lies within the
    // reach of her valuation age (a select age's), is at that age: read
    // from her table as at it, on either table.
    for (const char16_t* table : {kUltimate, kSelect})
        for (const double residue : {1e-12, 1e-9}) {
            const Contract k{65, 65, 65 + residue, 62, 62, 62 - residue};
            Contract twin = k;
            twin.spouseStart = 62;
            SCOPED_TRACE(testing::Message() << k << (table == kSelect ? " select" : " ultimate"));
            const Pairs want = Reversion(twin, level, table);
            ASSERT_EQ(want.size(), 2u * kYears);
            ExpectPairs(Reversion(k, level, table), want);
        }

    std::mt19937_64 rng(131001);
    int onPath[2] = {0, 0}, paying = 0;
    for (int trial = 0; trial < 120; ++trial) {
        Contract k = AnyKind(rng);
        k.memberVal = k.memberDec;
        k.spouseVal = k.spouseDec;
        const Benefits b = RandomBenefits(rng);
        const char16_t* table = trial % 2 == 0 ? kUltimate : kSelect;
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", " << k << ", " << b.form
                                        << (table == kSelect ? ", select" : ", ultimate"));
        const Pairs twin = Reversion(k, b.schedule, table);
        ASSERT_EQ(twin.size(), 2u * kYears);
        onPath[General(k)] += 1;
        paying += twin[1] > 0.0;
        for (const int who : {1, 2, 3}) {
            const int ulps = (rng() % 2 == 0 ? 1 : -1) * static_cast<int>(1 + rng() % 4);
            const bool withStart = rng() % 2 == 0;
            Contract moved = k;
            if (who & 1) {
                moved.memberDec = Rounded(k.memberDec, ulps);
                if (withStart && k.memberStart == k.memberDec) moved.memberStart = moved.memberDec;
            }
            if (who & 2) {
                moved.spouseDec = Rounded(k.spouseDec, ulps);
                if (withStart && k.spouseStart == k.spouseDec) moved.spouseStart = moved.spouseDec;
            }
            SCOPED_TRACE(testing::Message() << "moved " << ulps << " roundings: " << moved);
            ExpectPairs(Reversion(moved, b.schedule, table), twin);
        }
    }
    EXPECT_GT(onPath[0], 25);
    EXPECT_GT(onPath[1], 50);
    EXPECT_GT(paying, 80);
}

// A decrement already past (the decrement age below the valuation age by
// more than a rounding) is valued with the member alive at the valuation
// age and the spouse at hers, the deaths counted from the valuation on: the
// contract taken at the valuation, its benefit start at the valuation when
// it lies before it, and an insurance stop in years after the decrement
// still that many years after it (one that ends before the valuation
// insures nothing).
Contract TakenAtTheValuation(const Contract& k) {
    Contract now = k;
    now.insuranceStop = StopAge(k);
    now.memberDec = std::max(k.memberDec, k.memberVal);
    now.spouseDec = std::max(k.spouseDec, k.spouseVal);
    if (now.memberStart < now.memberDec) {
        now.memberStart = now.memberDec;
        now.spouseStart = now.spouseDec;
    }
    return now;
}

// Random contracts of every kind, their decrement from a hair beyond a
// rounding to ten years before the valuation (whole months of it or not),
// each against the plain valuation of its path of the contract taken at
// the valuation, and on the select table against the library's value of
// that contract; where the paths weigh alike (monthly, AnySpouse false,
// the benefit starting at the decrement, whole months of StopYears), both
// paths give one value. The filed contract (member 67 who left at 65,
// spouse 64) is valued as the one of a member leaving now.
TEST_F(ReversionTwin, ADecrementAlreadyPastIsTakenAtTheValuation) {
    const std::vector<qnRateSchedule> level = {{0.0, 0.0, 1.0, 0.0}};
    for (const double certainTo : {0.0, 1e-6})
        for (const bool anySpouse : {false, true}) {
            const Contract past{67, 65, 65, 64, 62, 62, 0, certainTo, 100, 121, 121, 12, anySpouse};
            const Contract now{67, 67, 67, 64, 64, 64, 0, certainTo, 100, 121, 121, 12, anySpouse};
            SCOPED_TRACE(testing::Message() << past);
            const Pairs want = Reversion(now, level);
            ASSERT_EQ(want.size(), 2u * kYears);
            if (!anySpouse || certainTo == 0.0) {
                EXPECT_NEAR(want[1], 2.36421564178663, 1e-12);
            }
            ExpectPairs(Reversion(past, level), want);
        }

    std::mt19937_64 rng(131002);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    int onPath[2] = {0, 0}, paying = 0, nothing = 0;
    for (int trial = 0; trial < 160; ++trial) {
        Contract k = AnyKind(rng);
        const double past = std::array<double, 3>{double(1 + rng() % 120) / 12, 10.0 * u(rng),
                                                  4e-9 + 1e-6 * u(rng)}[rng() % 3];
        k.memberVal = k.memberDec + past;
        k.spouseVal = k.spouseDec + past;
        const Benefits b = RandomBenefits(rng);
        const Contract now = TakenAtTheValuation(k);
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", " << k << ", " << b.form);
        const Pairs pairs = Reversion(k, b.schedule);
        ASSERT_EQ(pairs.size(), 2u * kYears);
        const bool onGeneral = General(now);
        onPath[onGeneral] += 1;
        paying += pairs[1] > 0.0;
        if (StopAge(k) <= now.memberDec) {
            nothing += 1;
            EXPECT_EQ(pairs, Pairs(2 * kYears, 0.0));
        } else {
            ExpectPairs(pairs, onGeneral ? PlainGeneral(now, b.pieces, Sult()) : PlainDirect(now, b.pieces, Sult()));
        }
        const Pairs select = Reversion(k, b.schedule, kSelect);
        ASSERT_EQ(select.size(), 2u * kYears);
        ExpectPairs(select, Reversion(now, b.schedule, kSelect));

        Contract alike = k;
        alike.m = 12;
        alike.anySpouse = false;
        alike.memberStart = k.memberDec;
        alike.spouseStart = k.spouseDec;
        alike.paymentsStart = alike.certainTo = 0.0;
        if (alike.stopYears < 100.0) alike.stopYears = std::ceil(12.0 * k.stopYears) / 12;
        Contract moment = alike;
        moment.certainTo = 1e-6;
        SCOPED_TRACE(testing::Message() << "where the paths weigh alike, " << alike);
        const Pairs onDirect = Reversion(alike, b.schedule);
        ASSERT_EQ(onDirect.size(), 2u * kYears);
        ExpectPairs(Reversion(moment, b.schedule), onDirect);
    }
    EXPECT_GT(onPath[0], 30);
    EXPECT_GT(onPath[1], 60);
    EXPECT_GT(paying, 100);
    EXPECT_GT(nothing, 0);
}

}  // namespace
