#pragma once
// Benefit schedules for the reversion's tests: random pieces, written as
// rated segments or as the same amounts in level yearly steps, and the
// amount the pieces pay at a time, read plainly from their words.
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "runtime/calc_constants.h"
#include "runtime/rate_schedule.h"

#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

namespace reversion_test {

// A benefit schedule as pieces from their starts (ascending, the first at
// 0): each pays its factor grown by its rate over the whole years since its
// start, up to the next piece.
struct Piece {
    double start, rate, factor;
};
using Pieces = std::vector<Piece>;
inline constexpr double kStepsUpTo = 130.0;  // beyond any payment of the cases

// 1 to 4 pieces, later starts on whole years or month ends within 30 years,
// rates 0 (a third of them) or from -3% to 5%, factors from 0.5 to 2.
inline Pieces RandomPieces(std::mt19937_64& rng) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const int count = 1 + static_cast<int>(rng() % 4);
    Pieces pieces;
    double start = 0.0;
    for (int i = 0; i < count; ++i) {
        const double rate = u(rng) < 1.0 / 3 ? 0.0 : -0.03 + 0.08 * u(rng);
        pieces.push_back({start, rate, 0.5 + 1.5 * u(rng)});
        const int months = 1 + static_cast<int>(rng() % 120);
        start += u(rng) < 0.5 ? std::ceil(months / 12.0) : months / 12.0;
    }
    return pieces;
}

// One segment a piece, latest first. `early`: from-times the tolerance
// before the starts, as prepared series write them.
inline std::vector<qnRateSchedule> Rated(const Pieces& pieces, bool early) {
    using qn::runtime::kEps;
    std::vector<qnRateSchedule> out;
    for (auto p = pieces.rbegin(); p != pieces.rend(); ++p)
        out.push_back({p->start, p->rate, p->factor, p->start == 0.0 ? 0.0 : p->start - (early ? kEps : 0.0)});
    return out;
}

// The same amounts as level yearly steps: F (1 + r)^n from the n-th
// anniversary of a piece's start until the next piece.
inline std::vector<qnRateSchedule> Stepped(const Pieces& pieces, bool early) {
    using qn::runtime::kEps;
    std::vector<qnRateSchedule> out;
    for (std::size_t i = pieces.size(); i-- > 0;) {
        const Piece& p = pieces[i];
        const double end = i + 1 < pieces.size() ? pieces[i + 1].start : kStepsUpTo;
        for (int n = p.rate == 0.0 ? 0 : static_cast<int>(std::ceil(end - p.start)); n >= 0; --n) {
            const double at = p.start + n;
            if (at > end - 0.5 / 12) continue;  // starts are month ends: the next piece's
            out.push_back({at, 0.0, p.factor * std::pow(1.0 + p.rate, n), at == 0.0 ? 0.0 : at - (early ? kEps : 0.0)});
        }
    }
    return out;
}

// The amount of a payment t years after the benefit start: the factor of
// the last piece started by then, grown over the whole years since its
// start (a time a hair short of a date counts as at it).
inline double AmountAt(const Pieces& pieces, double t) {
    constexpr double kHair = 1e-9;
    const Piece* in = &pieces.front();
    for (const Piece& p : pieces)
        if (p.start <= t + kHair) in = &p;
    return in->factor * std::pow(1.0 + in->rate, std::floor(t - in->start + kHair));
}

}  // namespace reversion_test
