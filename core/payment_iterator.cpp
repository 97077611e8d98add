#include "core/payment_iterator.h"

#include <algorithm>
#include <cmath>


namespace {

constexpr std::uint32_t kSmallDetailBytes = 771840;
constexpr std::uint32_t kLargeDetailBytes = 11770560;

}  // namespace

void qnPaymentIterator::Init(const qnRateSchedule* interest, const qnRateSchedule* cola,
                             const qnPaymentSchedule& schedule, bool immediate, const qnColaClock& clock) {
    // Every member is assigned below, so nothing is cleared first (a block
    // clear showed on every call).
    interest_ = interest;
    colaSchedule_ = cola != nullptr ? cola : qnNoColaSchedule;
    schedule_ = &schedule;
    immediate_ = immediate ? 1 : 0;
    m_ = schedule.m > 0 ? schedule.m : 1;
    period_ = m_ == 1 ? 1.0 : 1.0 / m_;  // a division shows on every call
    deferral_ = schedule.deferral;
    colaShift_ = clock.shift;
    colaFirst_ = clock.First(immediate);
    colaLead_ = clock.Lead(immediate);
    const std::int32_t G = schedule.paymentCount;
    const double T = schedule.lastPaymentTime;
    time_ = T;

    const double after = T + period_;
    const qnRateSchedule* later = qnRateSchedule::InForce(interest, std::max(0.0, after));
    vNext_ = later->Discount(after);
    interestSegment_ = qnRateSchedule::InForce(later, std::max(0.0, T));
    // (1 + i)^1 is 1 + i to the bit; yearly payments skip the power.
    step_ = m_ == 1 ? 1.0 + interestSegment_->annualRate : std::pow(1.0 + interestSegment_->annualRate, period_);
    v_ = interestSegment_ == later ? vNext_ * step_ : interestSegment_->Discount(T);
    stepsToInterestChange_ = interestSegment_->IsTerminal()
                                 ? std::max(G, 1)
                                 : StepsToCheck((T - interestSegment_->fromTime + qnRateSchedule::kFromTimeReach) * m_);

    colaSegment_ = colaSchedule_;
    if (colaSchedule_->IsTerminal() && colaSchedule_->annualRate == 0.0) {
        // No increase (the common case): one factor for every payment,
        // with no reading time to find.
        cola_ = colaSchedule_->factor;
        colaStep_ = 1.0;
        colaBack_ = 1.0;
        stepsToColaChange_ = std::max(G, 1);
        stepsToColaYear_ = stepsToColaChange_;
        colaYears_ = 0.0;
        colaYearCertain_ = false;
        colaLevel_ = true;
    } else {
        const std::int32_t last = std::max(G - 1, 0);
        const double t = ColaTimeOf(last);
        ReadColaSegment(last, t, qnRateSchedule::InForce(colaSchedule_, t));
        // Level when the latest segment, without increases, is the one the
        // reading finds at the last payment's date and at the first's.
        colaLevel_ = colaSegment_ == colaSchedule_ && colaSegment_->annualRate == 0.0 &&
                     qnRateSchedule::InForce(colaSegment_, ColaTimeOf(0)) == colaSegment_;
    }
    remaining_ = G;
}

namespace {

// Header and row 0 of a one-row record; false when it does not fit.
double* ZeroRecord(qnDetailRecord* detail, std::int32_t columns, bool immediate) {
    if (detail == nullptr || detail->rows == nullptr) return nullptr;
    if (qnDetailCapacity(detail) < 2 * static_cast<std::int64_t>(columns)) return nullptr;
    detail->rowCount = 1;
    detail->valuesPerRow = columns;
    detail->timing = immediate ? 1 : 0;
    double* row = detail->rows;
    std::fill(row, row + 2 * columns, 0.0);
    row[columns + columns - 1] = 1.0;  // marker in the last column of row 1
    return row;
}

}  // namespace

double qnPaymentIterator::ZeroSingle(double age, double startAge, double term, std::int32_t m, bool immediate,
                                     qnDetailRecord* detail) {
    SkipAll();
    // The one-life insurance record shares these columns.
    using namespace qn::core::layout::single_life;
    double* row = ZeroRecord(detail, kColumns + 1, immediate);
    if (row == nullptr) return 0.0;
    const double period = 1.0 / m;
    row[kTime] = startAge - age;
    row[kAge] = startAge;
    row[kPayment] = term < period ? cola_ * term : cola_ / m;
    row[kDiscount] = v_;
    row[kColumns] = 1.0;  // the yearly discount column
    return 0.0;
}

double qnPaymentIterator::ZeroJoint(double age1, double startAge1, double startAge2, std::int32_t m, bool immediate,
                                    qnDetailRecord* detail) {
    SkipAll();
    using namespace qn::core::layout::joint_life;
    double* row = ZeroRecord(detail, kColumns + 1, immediate);
    if (row == nullptr) return 0.0;
    row[kTime] = startAge1 - age1;
    row[kAge1] = startAge1;
    row[kAge2] = startAge2;
    row[kPayment] = cola_ / m;
    row[kDiscount] = v_;
    row[kColumns] = 1.0;
    return 0.0;
}

double qnPaymentIterator::ZeroTwoLifeInsurance(double age1, double startAge1, double startAge2, std::int32_t m,
                                               bool immediate, qnDetailRecord* detail) {
    SkipAll();
    using namespace qn::core::layout::two_life_insurance;
    double* row = ZeroRecord(detail, kColumns + 1, immediate);
    if (row == nullptr) return 0.0;
    row[kTimeAtEnd] = startAge1 - age1 + 1.0 / m;
    row[kAge1] = startAge1;
    row[kAge2] = startAge2;
    row[kAmount] = cola_;
    row[kColumns] = 1.0;
    return 0.0;
}

double qnPaymentIterator::ZeroLastSurvivor(double age1, double startAge1, double startAge2, double continueTo1,
                                           double continueTo2, std::int32_t m, bool immediate,
                                           qnDetailRecord* detail) {
    SkipAll();
    using namespace qn::core::layout::joint_survivor;
    double* row = ZeroRecord(detail, kColumns + 1, immediate);
    if (row == nullptr) return 0.0;
    row[kTime] = startAge1 - age1;
    row[kAge1] = startAge1;
    row[kAge2] = startAge2;
    row[kLife1Payment] = continueTo1 * cola_ / m;
    row[kLife2Payment] = continueTo2 * cola_ / m;
    row[kJointPayment] = (1.0 - continueTo1 - continueTo2) * cola_ / m;
    row[kDiscount] = v_;
    row[kColumns] = 1.0;
    return 0.0;
}

std::int64_t qnDetailCapacity(const qnDetailRecord* detail) {
    if (detail == nullptr || detail->rows == nullptr) return 0;
    std::uint32_t bytes;
    if (detail->block != nullptr && detail->block->size != 0) {
        bytes = detail->block->size;
    } else {
        bytes = detail->large ? kLargeDetailBytes : kSmallDetailBytes;
    }
    if (bytes <= sizeof(qnDetailRecord)) return 0;
    return (bytes - sizeof(qnDetailRecord)) / sizeof(double);
}

namespace {

// Rows a year of the discount column a request asks for: 1 (yearly), 4
// (quarterly) or 0 (none).
int DiscountSteps(std::int32_t request) {
    if (request == 2 || request == -2 || request == qnFoldYearsRequest) return 1;
    if (request == 3 || request == -3) return 4;
    return 0;
}

// The cells that neither the payment rows nor the discount column define,
// set to 0: the discount cell of a payment row beyond the column's last
// row, and the family's cells of a row beyond the payment rows, which
// holds only the column. A pooled block keeps whatever it held before.
void ClearOutsideLayout(qnDetailRecord* detail, std::int32_t columns, std::int32_t rows, std::int64_t discountLast) {
    const std::int64_t perRow = detail->valuesPerRow;
    // A payment row's discount cell: one store a row, stepped by pointer.
    double* const past = detail->rows + rows * perRow + columns;
    for (double* cell = detail->rows + (discountLast + 1) * perRow + columns; cell < past; cell += perRow) *cell = 0.0;
    for (std::int64_t k = rows; k <= discountLast; ++k) std::fill_n(detail->rows + k * perRow, columns, 0.0);
}

}  // namespace

std::int64_t qnDetailDiscountLastRow(std::int32_t request, double lastPaymentTime) {
    const int steps = DiscountSteps(request);
    if (steps == 0) return -1;
    return steps * (static_cast<std::int64_t>(std::trunc(lastPaymentTime)) + 2);
}

bool qnDetailBegin(qnDetailRecord* detail, std::int32_t columns, std::int32_t rows, double lastPaymentTime,
                   const qnRateSchedule* interest, bool timing) {
    const std::int32_t request = detail->request;
    const std::int64_t extraLast = qnDetailDiscountLastRow(request, lastPaymentTime);
    const std::int32_t perRow = columns + (extraLast >= 0 ? 1 : 0);
    const std::int64_t needRows = std::max<std::int64_t>(rows, extraLast + 1);
    if (rows < 0 || needRows * perRow > qnDetailCapacity(detail)) {
        detail->rowCount = 0;
        detail->valuesPerRow = 0;
        return false;
    }
    detail->valuesPerRow = perRow;
    detail->timing = timing ? 1 : 0;
    if (extraLast < 0) return true;
    if (DiscountSteps(request) == 1) {
        qnRateSchedule::WriteYearlyDiscounts(interest, detail->rows + columns, perRow,
                                             static_cast<std::int32_t>(extraLast));
    } else {
        qnRateSchedule::WriteQuarterlyDiscounts(interest, detail->rows + columns, perRow,
                                                static_cast<std::int32_t>(extraLast));
    }
    if (request != qnFoldYearsRequest) ClearOutsideLayout(detail, columns, rows, extraLast);
    return true;
}
