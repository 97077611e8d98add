#include "core/detail_record.h"

#include <algorithm>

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

double qnDetailZeroRecord(qnDetailRecord* detail, std::int32_t columns, bool immediate,
                          std::initializer_list<qnDetailCell> cells) {
    double* row = qnDetailOneRow(detail, columns + 1, immediate);
    if (row == nullptr) return 0.0;
    for (const qnDetailCell& cell : cells) row[cell.column] = cell.value;
    row[columns] = 1.0;  // the yearly discount column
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
