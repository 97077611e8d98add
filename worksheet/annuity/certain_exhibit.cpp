#include <iterator>

#include "worksheet/annuity/detail_exhibit.h"
#include "worksheet/annuity/exhibit_array.h"
#include "worksheet/annuity/single_equivalent_rate.h"
#include "worksheet/common/padding_bound.h"

namespace qn::worksheet::annuity {
namespace {

using namespace qn::core::layout::certain;
const char16_t* const kPaymentHeaders[] = {u"Time", u"Payment", u"Interest Discount", u"Present Value of Payment"};
static_assert(std::size(kPaymentHeaders) == kColumns);
const char16_t* const kSummaryHeaders[] = {u"Year", u"Weighted Time of Payments", u"Payments", u"Present Value"};

// The stacked exhibit: cash flows in rows 0..149, values from row 150.
constexpr int kStackedRows = 300, kStackedValues = 150;

struct CertainScan {
    const qnDetailRecord* d;
    int perYear;
    std::int32_t next = 0;

    std::int32_t PeriodOf(std::int32_t k) const {
        return qnExhibitPeriod(DetailRow(d, k)[kTime], perYear, d->timing != 0);
    }
    bool Done() const { return next >= d->rowCount; }
    // The period of the last row whose payment has a value (-1 when none
    // has): from the next period on the value shown is 0.
    std::int32_t LastValuedPeriod() const {
        const std::int32_t k = LastValuedRow(d, kPaymentValue);
        return k < 0 ? -1 : PeriodOf(k);
    }
    // Payments, payments x time and their present value in period p.
    void Take(std::int32_t p, double& paid, double& paidTime, double& pv) {
        paid = paidTime = pv = 0.0;
        for (; next < d->rowCount && PeriodOf(next) <= p; ++next) {
            const double* r = DetailRow(d, next);
            paid += r[kPayment];
            paidTime += r[kPayment] * r[kTime];
            pv += r[kPayment] * r[kDiscount];
        }
    }
};

// The years (quarters) the exhibits list: from 0 to the one of the last row,
// which in arrear on a year's end is the year it ends. The arrays and the
// sizes a one-cell caller is given are counted from it.
std::int32_t PeriodCount(const qnDetailRecord* d, int perYear) {
    return CertainScan{d, perYear}.PeriodOf(d->rowCount - 1) + 1;
}

// Requests 2 and 3: the value at the start of each period, 0 after the
// last payment.
void Summary(const char16_t* title, int rows, int columns, int perYear, const qnDetailRecord* d, double value,
             CXlOper& result, const qnRateSchedule* interest) {
    CertainScan scan{d, perYear};
    const DiscountColumn D(d, interest, perYear);
    const std::int32_t first = scan.PeriodOf(0), count = PeriodCount(d, perYear);
    const double step = 1.0 / perYear;
    qnAllocResultArray(result, rows, columns, CXlOper(u""));
    PutDetailHeading(result, title, value, kSummaryHeaders, 4);
    double v = value;
    for (std::int32_t j = 0; j < first; ++j) {
        PutNum(result, 3 + j, 0, j * step);
        PutNum(result, 3 + j, 1, j * step);
        PutNum(result, 3 + j, 2, 0.0);
        PutNum(result, 3 + j, 3, v);
        v = D.Roll(v, j, 0.0);
    }
    PutNum(result, 3 + first, 3, v);
    const std::int32_t lastValued = scan.LastValuedPeriod();
    for (std::int32_t i = first; !scan.Done() && i <= count; ++i) {
        double paid, paidTime, pv;
        scan.Take(i, paid, paidTime, pv);
        v = D.Roll(v, i, pv);
        PutNum(result, 4 + i, 3, i >= lastValued ? 0.0 : v);
        PutNum(result, 3 + i, 0, i * step);
        PutNum(result, 3 + i, 1, paid != 0.0 ? paidTime / paid : i * step);
        PutNum(result, 3 + i, 2, paid);
    }
}

// The year of the last row that pays anything, or of the first row when
// none does. A term of whole periods ends with a row of weight 0, which
// pays nothing and so takes no year of its own.
std::int32_t LastPayingYear(const qnDetailRecord* d) {
    std::int32_t k = d->rowCount - 1;
    while (k > 0 && DetailRow(d, k)[kPayment] == 0.0) --k;
    return qnExhibitPeriod(DetailRow(d, k)[kTime], 1, d->timing != 0);
}

// Requests -2, -3 and -4: cash flows at row p, values at row valueRow + p,
// for the periods up to `last`, 0 after the last payment.
void CashFlow(int valueRow, int perYear, std::int32_t last, const qnDetailRecord* d, double value, CXlOper& result,
              const qnRateSchedule* interest) {
    CertainScan scan{d, perYear};
    const DiscountColumn D(d, interest, perYear);
    const std::int32_t first = scan.PeriodOf(0);
    const int valueColumn = valueRow == 0 ? 1 : 0;  // the stacked exhibit has one column
    double v = value;
    for (std::int32_t j = 0; j < first; ++j) {
        PutNum(result, valueRow + j, valueColumn, v);
        v = D.Roll(v, j, 0.0);
    }
    PutNum(result, valueRow + first, valueColumn, v);
    const std::int32_t lastValued = scan.LastValuedPeriod();
    for (std::int32_t i = first; !scan.Done() && i <= last; ++i) {
        double paid, paidTime, pv;
        scan.Take(i, paid, paidTime, pv);
        v = D.Roll(v, i, pv);
        PutNum(result, valueRow + i + 1, valueColumn, i >= lastValued ? 0.0 : v);
        PutNum(result, i, 0, paid);
    }
}

}  // namespace

CertainHeadings qnCertainExhibitHeadings() { return {kPaymentHeaders, kSummaryHeaders}; }

void qnCertainAnnuityExhibit(const char16_t* title, int callerRows, int callerColumns, std::int16_t request,
                             qnDetailRecord* d, double value, CXlOper& result, const qnRateSchedule* interest) {
    if (request == 1)
        return PutPaymentDetail(result, title, value, callerRows, d, kColumns, kPaymentHeaders, kColumns);
    if (request == -1) return qnSolveSingleEquivalentRate(d, value, result, interest);
    const bool served = request == 2 || request == 3 || request == -2 || request == -3 || request == -4;
    if (!served) return static_cast<void>(result.SetError(xlerrNA));
    if (d->rowCount <= 0) return static_cast<void>(result.SetError(xlerrValue));
    const bool oneCell = qnIsOneCell(callerRows, callerColumns);
    const int perYear = request == 3 || request == -3 ? 4 : 1;
    const std::int32_t count = PeriodCount(d, perYear);
    // Each array grows to the calling range within the padding bound: the
    // rows always, the columns of the quarterly exhibit and the cash flows
    // as well.
    const qnResultSize range{callerRows, callerColumns};
    if (request == 2) {
        return Summary(title, qnPaddedRows(count + 4, 4, callerRows), 4, 1, d, value, result, interest);
    }
    if (request == 3) {
        if (oneCell) return qnExhibitSizeText(result, count + 4, 4);
        const qnResultSize size = qnPaddedSize({count + 4, 4}, range);
        return Summary(title, size.rows, size.columns, 4, d, value, result, interest);
    }
    if (request == -4) {
        // Years 0..148 of payments fit; a payment in a later year would run
        // into the values, and the value after year 149 would fall below
        // the last row. A time just short of 149 is counted in year 149.
        const std::int32_t paying = LastPayingYear(d);
        if (paying > kStackedValues - 2) return static_cast<void>(result.SetError(xlerrNA));
        if (oneCell) return qnExhibitSizeText(result, kStackedRows, 1);
        qnAllocResultArray(result, qnPaddedRows(kStackedRows, 1, callerRows), 1, CXlOper(0.0));
        CashFlow(kStackedValues, 1, paying, d, value, result, interest);
        return;
    }
    // The size text names the rows the array really has.
    if (oneCell) return qnExhibitSizeText(result, count + 2, 2);
    const qnResultSize size = qnPaddedSize({count + 2, 2}, range);
    qnAllocResultArray(result, size.rows, size.columns, CXlOper(0.0));
    CashFlow(0, perYear, count, d, value, result, interest);
}

}  // namespace qn::worksheet::annuity
