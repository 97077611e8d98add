#pragma once
// How far a result is padded to fill the range it is entered over: the
// reshaping functions and the exhibits that fill their range keep the same
// bound.
#include <algorithm>
#include <cstdint>

// The most cells a padded result holds: a whole column. Filling that many
// and handing them to Excel stays quick (bench_worksheet_reshape); a larger
// calling range gets the result sized by its data, and Excel shows #N/A
// beyond it.
inline constexpr std::int64_t qnMostPaddedCells = 1048576;

// Whether a result of rows x cols cells is padded to them.
constexpr bool qnPadsToRange(std::int64_t rows, std::int64_t cols) { return rows * cols <= qnMostPaddedCells; }

// Rows and columns of a result.
struct qnResultSize {
    int rows = 0, columns = 0;
};

// The size of a result whose data take `own` and which grows to `range`
// where that is larger: the padded size while it holds at most
// qnMostPaddedCells cells, else its own. A result that keeps its own
// columns passes 0 (or its own) as the range's columns.
constexpr qnResultSize qnPaddedSize(qnResultSize own, qnResultSize range) {
    const qnResultSize padded{std::max(own.rows, range.rows), std::max(own.columns, range.columns)};
    return qnPadsToRange(padded.rows, padded.columns) ? padded : own;
}

// The rows of a result of `columns` columns whose data take `rows` and
// which grows down to `rangeRows`.
constexpr int qnPaddedRows(int rows, int columns, int rangeRows) {
    return qnPaddedSize({rows, columns}, {rangeRows, 0}).rows;
}
