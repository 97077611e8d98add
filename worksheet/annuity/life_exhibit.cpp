#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

#include "worksheet/annuity/detail_exhibit.h"
#include "worksheet/annuity/exhibit_array.h"
#include "worksheet/annuity/single_equivalent_rate.h"
#include "worksheet/common/padding_bound.h"

namespace qn::worksheet::annuity {
namespace {

const char16_t* const kSingleLifePaymentHeaders[] = {u"Time",           u"Age", u"Payment", u"Mortality Discount",
                                                     u"Interest Discount", u"Payment Value"};

// The payment rows of one period, summed.
struct PeriodSums {
    double expected = 0.0, expectedTime = 0.0, scheduled = 0.0, presentValue = 0.0;
    std::int32_t rows = 0;
};

double ExpectedPayment(const LifeColumns& c, const double* r) {
    double e = 0.0;
    for (int s = 0; s < c.shareCount; ++s) {
        const PaymentShare& share = c.shares[s];
        double survival = r[share.survival];
        if (share.survival2 >= 0) survival *= r[share.survival2];
        e += r[share.payment] * survival;
    }
    return e;
}

double ScheduledPayment(const LifeColumns& c, const double* r) {
    double p = 0.0;
    for (int s = 0; s < c.shareCount; ++s) p += r[c.shares[s].payment];
    return p;
}

struct LifeScan {
    const LifeColumns& c;
    const qnDetailRecord* d;
    int perYear;
    std::int32_t next = 0;  // first payment row not yet summed

    // Insurance rows are valued at the end of their period, which they end.
    std::int32_t PeriodOf(std::int32_t k) const {
        const bool timing = c.insurance || d->timing != 0;
        return std::max(0, qnExhibitPeriod(DetailRow(d, k)[c.time], perYear, timing));
    }
    bool Done() const { return next >= d->rowCount; }
    // The period of the last row whose payment has a value (-1 when none
    // has): from the next period on the value shown is 0.
    std::int32_t LastValuedPeriod() const {
        const std::int32_t k = LastValuedRow(d, c.presentValue);
        return k < 0 ? -1 : PeriodOf(k);
    }
    PeriodSums Take(std::int32_t period) {
        PeriodSums s;
        for (; next < d->rowCount && PeriodOf(next) <= period; ++next) {
            const double* r = DetailRow(d, next);
            const double e = ExpectedPayment(c, r);
            s.expected += e;
            s.expectedTime += e * r[c.time];
            s.scheduled += ScheduledPayment(c, r);
            s.presentValue += r[c.presentValue];
            ++s.rows;
        }
        return s;
    }
};

// The ages at time 0. An insurance row holds the age at the start of its
// period and the time at its end; a record of one row takes the period's
// length from the pay mode, unless it is a life's beyond its table that
// holds the start.
std::array<double, 2> StartAges(const LifeColumns& c, const qnDetailRecord* d, int payMode) {
    const double* first = DetailRow(d, 0);
    double shift = 0.0;
    if (c.insurance) {
        if (d->rowCount >= 2) shift = DetailRow(d, 1)[c.time] - first[c.time];
        else if (!(c.zeroRowAtStart && d->timing == 0)) shift = payMode > 0 ? 1.0 / payMode : 1.0;
    }
    std::array<double, 2> ages{};
    for (int l = 0; l < c.lives; ++l) ages[l] = first[c.age[l]] - first[c.time] + shift;
    return ages;
}

void PaymentDetail(const LifeColumns& c, const char16_t* title, int callerRows, const qnDetailRecord* d,
                   double value, CXlOper& result) {
    const int columns = std::min(c.paymentHeaderCount, d->valuesPerRow);
    PutPaymentDetail(result, title, value, callerRows, d, columns, c.paymentHeaders, columns);
}

// One summary row: label, ages, weighted time, scheduled payments (average
// insurance), expected payments; the value goes in the last column.
struct SummaryRow {
    const LifeColumns& c;
    const std::array<double, 2>& startAges;
    CXlOper& result;

    int ValueColumn() const { return c.lives + 4; }
    void Put(std::int32_t row, double label, double weightedTime, double scheduled, double expected) const {
        PutNum(result, row, 0, label);
        for (int l = 0; l < c.lives; ++l) PutNum(result, row, 1 + l, label + startAges[l]);
        PutNum(result, row, c.lives + 1, weightedTime);
        PutNum(result, row, c.lives + 2, scheduled);
        PutNum(result, row, c.lives + 3, expected);
    }
};

// Requests 2 and 3: one row per year or quarter, the value at the start of
// each period in the last column, exactly 0 after the last payment; blank rows down
// to the calling range within the padding bound.
void Summary(const LifeColumns& c, const char16_t* title, int callerRows, int perYear, const qnDetailRecord* d,
             double value, CXlOper& result, const qnRateSchedule* interest, int payMode) {
    LifeScan scan{c, d, perYear};
    const DiscountColumn D(d, interest, perYear);
    const std::int32_t first = scan.PeriodOf(0), last = scan.PeriodOf(d->rowCount - 1);
    const std::array<double, 2> startAges = StartAges(c, d, payMode);
    const SummaryRow out{c, startAges, result};
    const int valueColumn = out.ValueColumn();
    const double step = 1.0 / perYear;
    qnAllocResultArray(result, qnPaddedRows(last + 5, valueColumn + 1, callerRows), valueColumn + 1, CXlOper(u""));
    PutDetailHeading(result, title, value, c.summaryHeaders.data(), valueColumn + 1);
    double v = value;
    for (std::int32_t j = 0; j < first; ++j) {
        const double label = j * step;
        out.Put(3 + j, label, label, 0.0, 0.0);
        PutNum(result, 3 + j, valueColumn, v);
        v = D.Roll(v, j, 0.0);
    }
    PutNum(result, 3 + first, valueColumn, v);
    const std::int32_t lastValued = scan.LastValuedPeriod();
    for (std::int32_t i = first; !scan.Done(); ++i) {
        const PeriodSums s = scan.Take(i);
        const double label = i * step;
        const double scheduled = !c.insurance ? s.scheduled : s.rows > 0 ? s.scheduled / s.rows : 0.0;
        out.Put(3 + i, label, s.expected != 0.0 ? s.expectedTime / s.expected : label, scheduled, s.expected);
        v = D.Roll(v, i, s.presentValue);
        PutNum(result, 4 + i, valueColumn, scan.Done() || i >= lastValued ? 0.0 : v);
    }
}

// Requests -2 and -3: expected payments and the value at the start of each
// period, no headings; rows of 0 down to the calling range within the
// padding bound.
void CashFlow(const LifeColumns& c, int callerRows, int perYear, const qnDetailRecord* d, double value,
              CXlOper& result, const qnRateSchedule* interest) {
    LifeScan scan{c, d, perYear};
    const DiscountColumn D(d, interest, perYear);
    const std::int32_t first = scan.PeriodOf(0), last = scan.PeriodOf(d->rowCount - 1);
    qnAllocResultArray(result, qnPaddedRows(last + 5, 2, callerRows), 2, CXlOper(0.0));
    double v = value;
    for (std::int32_t j = 0; j < first; ++j) {
        PutNum(result, j, 1, v);
        v = D.Roll(v, j, 0.0);
    }
    PutNum(result, first, 1, v);
    const std::int32_t lastValued = scan.LastValuedPeriod();
    for (std::int32_t i = first; !scan.Done(); ++i) {
        const PeriodSums s = scan.Take(i);
        PutNum(result, i, 0, s.expected);
        v = D.Roll(v, i, s.presentValue);
        if (!scan.Done()) PutNum(result, i + 1, 1, i >= lastValued ? 0.0 : v);
    }
}

// Request -1: the solver reads time and expected payment.
void SingleRate(const LifeColumns& c, qnDetailRecord* d, double value, CXlOper& result,
                const qnRateSchedule* interest) {
    for (std::int32_t k = 0; k < d->rowCount; ++k) {
        double* r = d->rows + static_cast<std::int64_t>(k) * d->valuesPerRow;
        const double t = r[c.time], e = ExpectedPayment(c, r);
        r[0] = t;
        r[1] = e;
    }
    qnSolveSingleEquivalentRate(d, value, result, interest);
}

// Columns a row must have for the layout's reads to stay within it.
int ColumnsRead(const LifeColumns& c) {
    int last = std::max(c.time, c.presentValue);
    for (int l = 0; l < c.lives; ++l) last = std::max(last, c.age[l]);
    for (int s = 0; s < c.shareCount; ++s)
        last = std::max({last, c.shares[s].payment, c.shares[s].survival, c.shares[s].survival2});
    return last + 1;
}

}  // namespace

namespace single_life = qn::core::layout::single_life;
static_assert(std::size(kSingleLifePaymentHeaders) == single_life::kColumns);
const LifeColumns kSingleLifeColumns{
    .time = single_life::kTime,
    .lives = 1,
    .age = {single_life::kAge, -1},
    .shareCount = 1,
    .shares = {{{single_life::kPayment, single_life::kSurvival}}},
    .presentValue = single_life::kPaymentValue,
    .insurance = false,
    .paymentHeaders = kSingleLifePaymentHeaders,
    .paymentHeaderCount = single_life::kColumns,
    .summaryHeaders = {u"Year", u"Beginning Age", u"Weighted Time of Expected Payments", u"Scheduled Payments",
                       u"Expected Payments", u"Expected Present Value"}};

void qnLifeExhibit(const LifeColumns& c, const char16_t* title, int callerRows, int, std::int16_t request,
                   qnDetailRecord* d, double value, CXlOper& result, const qnRateSchedule* interest, int payMode) {
    const bool summary = request == 2 || request == 3 || request == -2 || request == -3;
    if ((summary && d->rowCount <= 0) || (d->rowCount > 0 && d->valuesPerRow < ColumnsRead(c))) {
        result.SetError(xlerrValue);
        return;
    }
    const int perYear = request == 3 || request == -3 ? 4 : 1;
    switch (request) {
        case 1: PaymentDetail(c, title, callerRows, d, value, result); break;
        case 2: case 3: Summary(c, title, callerRows, perYear, d, value, result, interest, payMode); break;
        case -2: case -3: CashFlow(c, callerRows, perYear, d, value, result, interest); break;
        case -1: SingleRate(c, d, value, result, interest); break;
        default: result.SetError(xlerrNA); break;
    }
}

void qnLifeAnnuityExhibit(const char16_t* title, int callerRows, int callerColumns, std::int16_t request,
                          qnDetailRecord* detail, double value, CXlOper& result, const qnRateSchedule* interest) {
    qnLifeExhibit(kSingleLifeColumns, title, callerRows, callerColumns, request, detail, value, result, interest);
}

}  // namespace qn::worksheet::annuity
