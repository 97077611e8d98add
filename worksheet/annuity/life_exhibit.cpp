#include <algorithm>
#include <cmath>

#include "worksheet/annuity/detail_exhibit.h"
#include "worksheet/annuity/exhibit_array.h"
#include "worksheet/annuity/single_equivalent_rate.h"

namespace qn::worksheet::annuity {
namespace {

const char16_t* const kSingleLifePaymentHeaders[] = {u"Time",           u"Age", u"Payment", u"Mortality Discount",
                                                     u"Interest Discount", u"Payment Value"};

// The payment rows of one period, summed.
struct PeriodSums {
    double expected = 0.0, expectedTime = 0.0, scheduled = 0.0, presentValue = 0.0;
};

struct LifeScan {
    const LifeColumns& c;
    const qnDetailRecord* d;
    int perYear;
    std::int32_t next = 0;  // first payment row not yet summed

    std::int32_t PeriodOf(std::int32_t k) const {
        return std::max(0, qnExhibitPeriod(DetailRow(d, k)[c.time], perYear, d->timing != 0));
    }
    bool Done() const { return next >= d->rowCount; }
    PeriodSums Take(std::int32_t period) {
        PeriodSums s;
        for (; next < d->rowCount && PeriodOf(next) <= period; ++next) {
            const double* r = DetailRow(d, next);
            const double e = r[c.payment] * r[c.survival];
            s.expected += e;
            s.expectedTime += e * r[c.time];
            s.scheduled += r[c.payment];
            s.presentValue += r[c.presentValue];
        }
        return s;
    }
};

void PaymentDetail(const LifeColumns& c, const char16_t* title, int callerRows, const qnDetailRecord* d,
                   double value, CXlOper& result) {
    const int columns = d->valuesPerRow;
    AllocExhibit(result, std::max(d->rowCount + 3, callerRows), columns, CXlOper(u""));
    PutDetailHeading(result, title, value, c.paymentHeaders, std::min(columns, c.paymentHeaderCount));
    for (std::int32_t k = 0; k < d->rowCount; ++k)
        for (int j = 0; j < columns; ++j) PutNum(result, 3 + k, j, DetailRow(d, k)[j]);
}

// Requests 2 and 3: one row per year or quarter, the value at the start of
// each period in the last column, exactly 0 after the last.
void Summary(const LifeColumns& c, const char16_t* title, int callerRows, int perYear, const qnDetailRecord* d,
             double value, CXlOper& result, const qnRateSchedule* interest) {
    LifeScan scan{c, d, perYear};
    const DiscountColumn D(d, interest, perYear);
    const std::int32_t first = scan.PeriodOf(0), last = scan.PeriodOf(d->rowCount - 1);
    const double startAge = DetailRow(d, 0)[c.age] - DetailRow(d, 0)[c.time];
    const double step = 1.0 / perYear;
    AllocExhibit(result, std::max(last + 5, callerRows), 6, CXlOper(u""));
    PutDetailHeading(result, title, value, c.summaryHeaders.data(), 6);
    double v = value;
    for (std::int32_t j = 0; j < first; ++j) {
        const double label = j * step;
        PutNum(result, 3 + j, 0, label);
        PutNum(result, 3 + j, 1, label + startAge);
        PutNum(result, 3 + j, 2, label);
        PutNum(result, 3 + j, 3, 0.0);
        PutNum(result, 3 + j, 4, 0.0);
        PutNum(result, 3 + j, 5, v);
        v = D.Roll(v, j, 0.0);
    }
    PutNum(result, 3 + first, 5, v);
    for (std::int32_t i = first; !scan.Done(); ++i) {
        const PeriodSums s = scan.Take(i);
        const double label = i * step;
        PutNum(result, 3 + i, 0, label);
        PutNum(result, 3 + i, 1, label + startAge);
        PutNum(result, 3 + i, 2, s.expected != 0.0 ? s.expectedTime / s.expected : label);
        PutNum(result, 3 + i, 3, s.scheduled);
        PutNum(result, 3 + i, 4, s.expected);
        v = D.Roll(v, i, s.presentValue);
        PutNum(result, 4 + i, 5, scan.Done() ? 0.0 : v);
    }
}

// Requests -2 and -3: expected payments and the value at the start of each
// period, no headings.
void CashFlow(const LifeColumns& c, int callerRows, int perYear, const qnDetailRecord* d, double value,
              CXlOper& result, const qnRateSchedule* interest) {
    LifeScan scan{c, d, perYear};
    const DiscountColumn D(d, interest, perYear);
    const std::int32_t first = scan.PeriodOf(0), last = scan.PeriodOf(d->rowCount - 1);
    AllocExhibit(result, std::max(last + 5, callerRows), 2, CXlOper(0.0));
    double v = value;
    for (std::int32_t j = 0; j < first; ++j) {
        PutNum(result, j, 1, v);
        v = D.Roll(v, j, 0.0);
    }
    PutNum(result, first, 1, v);
    for (std::int32_t i = first; !scan.Done(); ++i) {
        const PeriodSums s = scan.Take(i);
        PutNum(result, i, 0, s.expected);
        v = D.Roll(v, i, s.presentValue);
        if (!scan.Done()) PutNum(result, i + 1, 1, v);
    }
}

// Request -1: the solver reads time and expected payment.
void SingleRate(const LifeColumns& c, qnDetailRecord* d, double value, CXlOper& result,
                const qnRateSchedule* interest) {
    for (std::int32_t k = 0; k < d->rowCount; ++k) {
        double* r = d->rows + static_cast<std::int64_t>(k) * d->valuesPerRow;
        const double t = r[c.time], e = r[c.payment] * r[c.survival];
        r[0] = t;
        r[1] = e;
    }
    qnSolveSingleEquivalentRate(d, value, result, interest);
}

}  // namespace

const LifeColumns kSingleLifeColumns{0, 1, 2, 3, 5, kSingleLifePaymentHeaders, 6,
                                     {u"Year", u"Beginning Age", u"Weighted Time of Expected Payments",
                                      u"Scheduled Payments", u"Expected Payments", u"Expected Present Value"}};

void qnLifeExhibit(const LifeColumns& c, const char16_t* title, int callerRows, int, std::int16_t request,
                   qnDetailRecord* d, double value, CXlOper& result, const qnRateSchedule* interest) {
    const bool summary = request == 2 || request == 3 || request == -2 || request == -3;
    if (summary && d->rowCount <= 0) {
        result.SetError(kExhibitErrorValue);
        return;
    }
    const int perYear = request == 3 || request == -3 ? 4 : 1;
    switch (request) {
        case 1: PaymentDetail(c, title, callerRows, d, value, result); break;
        case 2: case 3: Summary(c, title, callerRows, perYear, d, value, result, interest); break;
        case -2: case -3: CashFlow(c, callerRows, perYear, d, value, result, interest); break;
        case -1: SingleRate(c, d, value, result, interest); break;
        default: result.SetError(kExhibitErrorNA); break;
    }
}

void qnLifeAnnuityExhibit(const char16_t* title, int callerRows, int callerColumns, std::int16_t request,
                          qnDetailRecord* detail, double value, CXlOper& result, const qnRateSchedule* interest) {
    qnLifeExhibit(kSingleLifeColumns, title, callerRows, callerColumns, request, detail, value, result, interest);
}

}  // namespace qn::worksheet::annuity
