#pragma once
// A benefit formula's amounts by evaluation month, shared by every
// participant of a request that runs the same compiled program. Kept only
// for programs that read nothing but the month, its date and the trend
// factor, and perhaps the member's age: the same program on the same values
// gives the same bits, so a later participant reuses the amount (still
// counted as an evaluation, with its fallbacks) instead of running the
// program again. Each month keeps the values last found there.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "valuation/kernels/civil_date.h"

namespace zrval::projection {

class shared_formula_amounts {
public:
    // -1 not yet known, else whether the program reads only those fields.
    int month_only = -1;
    // Whether the program reads the member's age as well; the callers pass
    // the age at month e when it does, else 0.
    bool reads_age = false;

    // The amount of month e when it was found on exactly these values.
    bool find(std::int32_t e, const civil_date& date, double trend, double age, double& amount,
              std::int64_t& fallbacks) const {
        const std::size_t i = static_cast<std::size_t>(e);
        if (e < 0 || i >= months_.size()) return false;
        const entry& at = months_[i];
        if (!at.known || !(at.date == date) || at.trend_bits != std::bit_cast<std::uint64_t>(trend) ||
            at.age_bits != std::bit_cast<std::uint64_t>(age))
            return false;
        amount = at.amount;
        fallbacks = at.fallbacks;
        return true;
    }

    void keep(std::int32_t e, const civil_date& date, double trend, double age, double amount,
              std::int64_t fallbacks) {
        if (e < 0) return;
        const std::size_t i = static_cast<std::size_t>(e);
        // Grown by doubling: the first member keeps its months one by one.
        if (i >= months_.size()) months_.resize(std::max(i + 1, 2 * months_.size()));
        months_[i] = {true, date, std::bit_cast<std::uint64_t>(trend), std::bit_cast<std::uint64_t>(age), amount,
                      fallbacks};
    }

private:
    struct entry {
        bool known = false;
        civil_date date;
        std::uint64_t trend_bits = 0; // by bits: -0 and +0 are kept apart
        std::uint64_t age_bits = 0;
        double amount = 0.0;
        std::int64_t fallbacks = 0;
    };
    std::vector<entry> months_;
};

} // namespace zrval::projection
