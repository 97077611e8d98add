#pragma once
// How far a result is padded with empty texts to fill the range it is
// entered over: the reshaping functions and the exhibits that fill their
// range keep the same bound.
#include <cstdint>

// The most cells a padded result holds: a whole column. Filling that many
// and handing them to Excel stays quick (bench_worksheet_reshape); a larger
// calling range gets the result sized by its data, and Excel shows #N/A
// beyond it.
inline constexpr std::int64_t qnMostPaddedCells = 1048576;

// Whether a result of rows x cols cells is padded to them.
constexpr bool qnPadsToRange(std::int64_t rows, std::int64_t cols) { return rows * cols <= qnMostPaddedCells; }
