#pragma once
// Amounts by payment month that do not depend on who the member is, kept for
// a whole request: the amounts of a formula that reads nothing but the month,
// its date and the trend factor (at one trend), and the amounts per payment
// that follow from those or from a fixed amount (at one trend, unit and
// frequency). Every member of a request has the same monthly dates, so a
// member whose benefit has the same terms as an earlier member's finds each
// month's amount already worked out, with the bits it would compute itself.
#include <cstddef>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "valuation/formula/program.h"
#include "valuation/projection/contractual_amount.h"

namespace zrval::projection {

class request_amounts {
public:
    // The amounts of `code`, months 0..months-1, at the trend whose factors
    // are `trend` (the request's own factors of one annual rate, which live
    // as long as the request): shared by every benefit of the request that
    // runs that program at that trend. Null when the program reads anything
    // but the month, its date and the trend factor.
    formula_amounts* formula_memo(const formula::program& code, const std::vector<double>& trend,
                                  std::size_t months);

    // The amounts per payment (NaN until found) of a benefit whose amounts
    // come from `memo` (one of the memos above) or, with a null memo, from
    // the fixed amount grown by `trend`; unit_kind and payments_per_year
    // turn an amount into an amount per payment.
    std::vector<double>& per_payment(const formula_amounts* memo, double fixed_amount,
                                     const std::vector<double>& trend, int unit_kind,
                                     std::int32_t payments_per_year);

    // Whether the memo is one of this request's shared ones.
    bool holds(const formula_amounts* memo) const;

    // Whether the program reads nothing but the month, its date and the
    // trend factor (formula_memo then gives it a memo).
    bool reads_month_only(const formula::program& code);

private:
    using memo_key = std::pair<const formula::program*, const std::vector<double>*>;
    // (memo, fixed amount's bits, trend, unit kind, payments a year)
    using payment_key = std::tuple<const formula_amounts*, std::uint64_t, const std::vector<double>*, int,
                                   std::int32_t>;

    std::map<const formula::program*, bool> month_only_;
    std::map<memo_key, formula_amounts> memos_;
    std::map<payment_key, std::vector<double>> per_payment_;
    // The last answers, asked for again by the next member most of the time.
    const formula::program* last_reader_ = nullptr;
    bool last_reads_month_only_ = false;
    memo_key last_memo_key_{nullptr, nullptr};
    formula_amounts* last_memo_ = nullptr;
    payment_key last_payment_key_{nullptr, 0, nullptr, 0, 0};
    std::vector<double>* last_per_payment_ = nullptr;
};

} // namespace zrval::projection
