// Life-table queries on survivorship arrays: the ultimate form on an array
// of l values, the triangular form on a survivorship-layout generational
// array (row r blended with row r + 1 by the select fraction). Every read is
// bounded by the array: survivorship past the end counts as 0, and the
// forward scans stop at the end instead of relying on a final 0.
#include <algorithm>

#include "tables/generational_array.h"
#include "tables/ultimate_array.h"

// ----------------------------------------------------------------- ultimate

double qnUltimateArray::InterpolateAt(int i, double f) const { return (1.0 - f) * At(i) + f * At(i + 1); }

double qnUltimateArray::SurvivalProbability(int i, double f, int j, double g) const {
    const double s = InterpolateAt(i, f);
    if (s == 0.0) return 0.0;
    return InterpolateAt(j, g) / s;
}

double qnUltimateArray::DeferredDeathProbability(int i, double f, int j, double g) const {
    const double s = InterpolateAt(i, f);
    if (s == 0.0) return 0.0;
    const double v0 = At(j), v1 = At(j + 1), v2 = At(j + 2);
    return ((1.0 - g) * (v0 - v1) + g * (v1 - v2)) / s;
}

double qnUltimateArray::LifeExpectancy(int i, double f) const {
    const int n = static_cast<int>(values_.size()) - 1;
    if (i < 0 || i > n - 1) return 0.0;
    const double s = InterpolateAt(i, f);
    if (s == 0.0) return 0.0;
    int m = n - 1;
    while (m >= i && values_[static_cast<std::size_t>(m)] == 0.0) --m;
    if (m < i) return 0.0;
    if (m == i) return (1.0 - f) / 2.0;
    const double d = values_[static_cast<std::size_t>(i + 1)] / s;
    double sum = 0.0;
    for (int k = i + 2; k <= m; ++k) sum += values_[static_cast<std::size_t>(k)];
    return (1.0 - f) * (1.0 + d) / 2.0 + d / 2.0 + sum / s;
}

double qnUltimateArray::TimeToSurvivalFraction(int i, double f, double p) const {
    const int n = static_cast<int>(values_.size()) - 1;
    if (i < 0 || i > n) return 0.0;
    const double s = InterpolateAt(i, f);
    if (s == 0.0) return 0.0;
    const double target = s * p;
    int k = i;
    double a = At(i), b = At(i + 1);
    // Stops at the end of the array even when the values never fall to
    // the target (a fraction of 0 or below, or an array without a final 0).
    while (target < b && k + 1 < n) {
        ++k;
        a = b;
        b = At(k + 1);
    }
    const double phi = b != a ? (target - a) / (b - a) : 0.0;
    return k + phi - i - f;
}

// --------------------------------------------------------------- triangular

struct qnGenerationalArray::Blend {
    const qnGenerationalArray& g;
    int k = 0;           // row counted from the first row
    int len = 0;         // cells of row k
    const double* L = nullptr;
    const double* N = nullptr;  // null for the last row
    double X = 0.0;
    double c = 0.0;
    double w = 0.0;

    Blend(const qnGenerationalArray& table, int row, double fraction) : g(table), c(fraction) {
        const int n = g.lastRow_ - g.firstRow_;
        k = row;
        len = n + 1 - row;
        L = g.cells_.data() + g.offsets_[static_cast<std::size_t>(row)];
        if (g.survivorship_) X = L[len];
        if (row + 1 <= n) N = g.cells_.data() + g.offsets_[static_cast<std::size_t>(row + 1)];
        const double n0 = NAt(0);
        const double scale = X != 0.0 ? n0 / X : 1.0;
        w = c * scale;
    }
    double LAt(int t) const { return t >= 0 && t < len ? L[t] : 0.0; }
    double NAt(int t) const {
        if (t == -1) return X;
        return N != nullptr && t >= 0 && t < len - 1 ? N[t] : 0.0;
    }
    double A(int t) const { return (1.0 - c) * LAt(t) + w * NAt(t - 1); }
    double At(int i, double f) const { return (1.0 - f) * A(i) + f * A(i + 1); }
};

namespace {
bool RowInRange(int r, int n) { return r >= 0 && r <= n; }
}  // namespace

double qnGenerationalArray::InterpolateAt(int r, double c, int i, double f) const {
    if (!RowInRange(r, lastRow_ - firstRow_)) return 0.0;
    return Blend(*this, r, c).At(i, f);
}

double qnGenerationalArray::SurvivalProbability(int r, double c, int i, double f, int j, double g) const {
    if (!RowInRange(r, lastRow_ - firstRow_)) return 0.0;
    const Blend b(*this, r, c);
    const double s = b.At(i, f);
    if (s == 0.0) return 0.0;
    return std::min(1.0, b.At(j, g) / s);
}

double qnGenerationalArray::DeferredDeathProbability(int r, double c, int i, double f, int j, double g) const {
    if (!RowInRange(r, lastRow_ - firstRow_)) return 0.0;
    const Blend b(*this, r, c);
    const double s = b.At(i, f);
    if (s == 0.0) return 0.0;
    const double q = ((1.0 - g) * b.A(j) + (2.0 * g - 1.0) * b.A(j + 1) - g * b.A(j + 2)) / s;
    return std::min(1.0, q);
}

double qnGenerationalArray::LifeExpectancy(int r, double c, int i, double f) const {
    if (!RowInRange(r, lastRow_ - firstRow_)) return 0.0;
    const Blend b(*this, r, c);
    const double s = b.At(i, f);
    if (s == 0.0) return 0.0;
    const double d = b.A(i + 1) / s;
    const double e0 = (1.0 - f) * (1.0 + d) / 2.0;
    const int M = lastRow_ - firstRow_ - r - 1;
    if (i < 0 || i > M) return 0.0;
    int m = M;
    while (m >= i && b.LAt(m) == 0.0 && b.NAt(m - 1) == 0.0) --m;
    if (m < i) return 0.0;
    if (m == i) return e0;
    double sum = 0.0;
    for (int t = i + 2; t <= m; ++t) sum += b.A(t);
    return e0 + d / 2.0 + sum / s;
}

double qnGenerationalArray::TimeToSurvivalFraction(int r, double c, int i, double f, double p) const {
    if (!RowInRange(r, lastRow_ - firstRow_)) return 0.0;
    const Blend b(*this, r, c);
    const double s = b.At(i, f);
    if (s == 0.0) return 0.0;
    // As on the ultimate form: the year of age in which the blended row
    // falls to the target, interpolated within it, so that the survival
    // read at the answer is the fraction asked for. Past the row's end
    // every blended value is 0; the scan ends there.
    const double target = s * p;
    const int end = std::max(i, b.len);
    int k = i;
    double a = b.A(i), next = b.A(i + 1);
    while (target < next && k < end) {
        ++k;
        a = next;
        next = b.A(k + 1);
    }
    const double phi = next != a ? (target - a) / (next - a) : 0.0;
    return k + phi - i - f;
}

double qnGenerationalArray::GetRowLastValue(int r) const {
    const int n = lastRow_ - firstRow_;
    if (!RowInRange(r, n) || !survivorship_) return -1.0;
    return cells_[static_cast<std::size_t>(offsets_[static_cast<std::size_t>(r)] + (n + 1 - r))];
}
