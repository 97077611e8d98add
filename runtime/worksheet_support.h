#pragma once
// Routines that serve particular worksheet functions: the row comparators of
// the range sort, the highest average, rounding to decimals and the SHA-1
// context of the unique identifier.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/crypto/crypto.h"

// ---------------------------------------------------------------- range sort

// The element that the range sort orders with qsort: a row, the key column
// (0-based) and the operand that holds the range. Oper is the toolkit's
// operand (CXlOper); the comparators use its Cell, IsNil, IsBool, IsString,
// TryGetDouble, ToBool and ToString (ANSI bytes).
template <class Oper>
struct qnSortRecordOf {
    std::int64_t row;
    std::int64_t column;
    const Oper* oper;
};

// What the comparators look at in one cell. Kinds in ascending order:
// numbers, other values (errors), texts, booleans, empty cells.
struct qnSortKey {
    enum Kind : int { Number = 0, Other = 1, Text = 2, Boolean = 3, Empty = 4 };
    Kind kind = Empty;
    double number = 0.0;
    bool flag = false;
    std::string text;  // ANSI bytes
};

// Ascending order of two keys in the qsort convention (-1, 0, 1): by kind,
// then numbers by value, texts byte by byte (case-sensitive; a prefix
// first), FALSE before TRUE. Two values of the other kind compare equal.
int qnCompareSortKeys(const qnSortKey& a, const qnSortKey& b);

template <class Cell>
qnSortKey qnSortKeyOf(const Cell& cell) {
    qnSortKey key;
    double number = 0.0;
    bool ok = true;
    if (cell.IsNil()) {
        key.kind = qnSortKey::Empty;
    } else if (cell.IsBool()) {
        key.kind = qnSortKey::Boolean;
        key.flag = cell.ToBool(&ok);
    } else if (cell.IsString()) {
        key.kind = qnSortKey::Text;
        key.text = cell.ToString(&ok);
    } else if (cell.TryGetDouble(number)) {
        key.kind = qnSortKey::Number;
        key.number = number;
    } else {
        key.kind = qnSortKey::Other;
    }
    return key;
}

// The key of the record's cell. A cell that cannot be read counts as empty:
// nothing may be thrown through qsort.
template <class Oper>
qnSortKey qnSortKeyOfRecord(const qnSortRecordOf<Oper>& record) noexcept {
    try {
        return qnSortKeyOf(record.oper->Cell(static_cast<int>(record.row), static_cast<int>(record.column)));
    } catch (...) {
        return qnSortKey{};
    }
}

// The qsort comparators of the range sort. The descending one is exactly the
// reverse order: empty cells first, then TRUE, FALSE, texts from the last,
// other values, numbers from the largest.
template <class Oper>
int qnCompareOpersAsc(const void* a, const void* b) {
    return qnCompareSortKeys(qnSortKeyOfRecord(*static_cast<const qnSortRecordOf<Oper>*>(a)),
                             qnSortKeyOfRecord(*static_cast<const qnSortRecordOf<Oper>*>(b)));
}
template <class Oper>
int qnCompareOpersDesc(const void* a, const void* b) {
    return qnCompareOpersAsc<Oper>(b, a);
}

// qsort comparators of doubles.
int qnCompareDoublesAsc(const void* a, const void* b);
int qnCompareDoublesDesc(const void* a, const void* b);

// ---------------------------------------------------------------- numbers

// The highest average of n of the count values: of n consecutive values
// (anyN 0) or of any n values (anyN set; the array is sorted in place,
// largest first). n >= count gives the mean of all. NaN (no average) for
// a null array, count < 1 or n < 1.
double qnHighestAverage(double* values, std::int32_t n, std::int32_t count, std::int16_t anyN);

// x rounded to n decimals, halves up: trunc(10^n * x + 0.5) / 10^n. Values
// whose scaled magnitude leaves the 32-bit range are truncated in double
// precision instead.
double qnRoundDecimals(double x, std::int32_t n);

// ---------------------------------------------------------------- SHA-1

struct qnSha1Context {
    std::uint32_t state[5] = {};  // the digest words once computed
    std::uint32_t lengthLow = 0;  // message length in bits
    std::uint32_t lengthHigh = 0;
    std::int32_t computed = 0;
    std::int32_t corrupted = 0;
    std::optional<qn::crypto::Hasher> hasher;
};

void qnSha1Reset(qnSha1Context& context);
// Appends bytes. Input after the result, or a length beyond 2^64 bits, marks
// the context corrupted.
void qnSha1Input(qnSha1Context& context, const void* bytes, std::uint64_t length);
// Completes the digest: false when corrupted, true otherwise (at once when
// already computed).
bool qnSha1Result(qnSha1Context& context);
// The 20 digest bytes (the state words, each big-endian) after a successful
// result.
void qnSha1Digest(const qnSha1Context& context, std::uint8_t out[20]);
