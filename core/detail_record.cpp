#include "core/detail_record.h"

#include <algorithm>

#include "core/payment_iterator.h"

namespace {

// What a zero-value record shows of the walk's first payment.
struct qnDetailFirstPayment {
    double cola;
    double v;
};

}  // namespace

double* qnDetailOneRow(qnDetailRecord* detail, std::int32_t columns, bool immediate) {
    if (detail == nullptr || detail->rows == nullptr) return nullptr;
    if (qnDetailRowCapacity(detail, columns) < 2) return nullptr;
    detail->rowCount = 1;
    detail->valuesPerRow = columns;
    detail->timing = immediate ? 1 : 0;
    double* row = detail->rows;
    std::fill(row, row + 2 * columns, 0.0);
    row[columns + columns - 1] = 1.0;  // marker in the last column of row 1
    return row;
}

double qnDetailZeroSingleForYearFold(qnPaymentIterator& it, double age, double startAge, bool immediate,
                                     qnDetailRecord* detail) {
    it.SkipAll();
    if (detail == nullptr || detail->rows == nullptr) return 0.0;
    const qnDetailYearFoldLayout layout(detail, 1, startAge - age, immediate);
    if (!layout.Fits()) return 0.0;
    detail->rowCount = 1;
    qnDetailSingleLifeRow<qnDetailCells::YearFold>(detail, 0, startAge - age, startAge, 0.0, 0.0, it.V(), 0.0);
    layout.WriteColumn(it.InterestSchedule());
    return 0.0;
}

double qnDetailZeroSingle(qnPaymentIterator& it, double age, double startAge, double term, std::int32_t m,
                          bool immediate, qnDetailRecord* detail) {
    it.SkipAll();
    const qnDetailFirstPayment first{it.Cola(), it.V()};
    // The one-life insurance record shares these columns.
    using namespace qn::core::layout::single_life;
    double* row = qnDetailOneRow(detail, kColumns + 1, immediate);
    if (row == nullptr) return 0.0;
    const double period = 1.0 / m;
    row[kTime] = startAge - age;
    row[kAge] = startAge;
    row[kPayment] = term < period ? first.cola * term : first.cola / m;
    row[kDiscount] = first.v;
    row[kColumns] = 1.0;  // the yearly discount column
    return 0.0;
}

double qnDetailZeroJoint(qnPaymentIterator& it, double age1, double startAge1, double startAge2, std::int32_t m,
                         bool immediate, qnDetailRecord* detail) {
    it.SkipAll();
    const qnDetailFirstPayment first{it.Cola(), it.V()};
    using namespace qn::core::layout::joint_life;
    double* row = qnDetailOneRow(detail, kColumns + 1, immediate);
    if (row == nullptr) return 0.0;
    row[kTime] = startAge1 - age1;
    row[kAge1] = startAge1;
    row[kAge2] = startAge2;
    row[kPayment] = first.cola / m;
    row[kDiscount] = first.v;
    row[kColumns] = 1.0;
    return 0.0;
}

double qnDetailZeroTwoLifeInsurance(qnPaymentIterator& it, double age1, double startAge1, double startAge2,
                                    std::int32_t m, bool immediate, qnDetailRecord* detail) {
    it.SkipAll();
    const qnDetailFirstPayment first{it.Cola(), it.V()};
    using namespace qn::core::layout::two_life_insurance;
    double* row = qnDetailOneRow(detail, kColumns + 1, immediate);
    if (row == nullptr) return 0.0;
    row[kTimeAtEnd] = startAge1 - age1 + 1.0 / m;
    row[kAge1] = startAge1;
    row[kAge2] = startAge2;
    row[kAmount] = first.cola;
    row[kColumns] = 1.0;
    return 0.0;
}

double qnDetailZeroLastSurvivor(qnPaymentIterator& it, double age1, double startAge1, double startAge2,
                                double continueTo1, double continueTo2, std::int32_t m, bool immediate,
                                qnDetailRecord* detail) {
    it.SkipAll();
    const qnDetailFirstPayment first{it.Cola(), it.V()};
    using namespace qn::core::layout::joint_survivor;
    double* row = qnDetailOneRow(detail, kColumns + 1, immediate);
    if (row == nullptr) return 0.0;
    row[kTime] = startAge1 - age1;
    row[kAge1] = startAge1;
    row[kAge2] = startAge2;
    row[kLife1Payment] = continueTo1 * first.cola / m;
    row[kLife2Payment] = continueTo2 * first.cola / m;
    row[kJointPayment] = (1.0 - continueTo1 - continueTo2) * first.cola / m;
    row[kDiscount] = first.v;
    row[kColumns] = 1.0;
    return 0.0;
}

bool qnDetailMoveRowsDown(qnDetailRecord* detail, std::int32_t columns, double lastPaymentTime) {
    const std::int32_t written = detail->rowCount + 1;
    const std::int32_t perRow = detail->valuesPerRow;
    if (perRow < columns || written + 1 > qnDetailRowCapacity(detail, perRow)) return false;
    for (std::int32_t k = written - 1; k >= 0; --k) {
        const double* from = qnDetailRow(detail, k);
        std::copy(from, from + columns, qnDetailRow(detail, k + 1));
    }
    if (perRow > columns && written > qnDetailDiscountLastRow(detail->request, lastPaymentTime))
        qnDetailRow(detail, written)[columns] = 0.0;
    ++detail->rowCount;
    return true;
}

double* qnDetailYearPairs(qnDetailRecord* detail, const double* pairs, std::int32_t years) {
    if (years < 0 || qnDetailRowCapacity(detail, 2) < years) {
        qnDetailEmpty(detail);
        return nullptr;
    }
    std::copy(pairs, pairs + 2 * static_cast<std::int64_t>(years), detail->rows);
    detail->rowCount = years;
    detail->valuesPerRow = 2;
    detail->timing = 0;
    return detail->rows;
}
