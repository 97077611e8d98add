#include "core/detail_record.h"

double* qnDetailOneRow(qnDetailRecord* detail, std::int32_t columns, bool immediate) {
    if (detail == nullptr || detail->rows == nullptr) return nullptr;
    if (qnDetailRowsThatFit(detail, columns) < 2) return nullptr;
    detail->rowCount = 1;
    detail->valuesPerRow = columns;
    detail->timing = immediate ? 1 : 0;
    double* row = detail->rows;
    std::fill(row, row + 2 * columns, 0.0);
    row[columns + columns - 1] = 1.0;  // marker in the last column of row 1
    return row;
}
