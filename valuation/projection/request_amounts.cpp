#include "valuation/projection/request_amounts.h"

#include <bit>
#include <limits>

#include "valuation/projection/formula_evaluation.h"

namespace zrval::projection {

formula_amounts* request_amounts::formula_memo(const formula::program& code, const std::vector<double>& trend,
                                               std::size_t months) {
    const memo_key key{&code, &trend};
    if (last_memo_ != nullptr && key == last_memo_key_ && last_memo_->known.size() == months) return last_memo_;
    if (!reads_month_only(code)) return nullptr;
    formula_amounts& memo = memos_[key];
    if (memo.known.size() != months) memo.reset(months);
    last_memo_key_ = key;
    last_memo_ = &memo;
    return &memo;
}

bool request_amounts::reads_month_only(const formula::program& code) {
    if (&code == last_reader_) return last_reads_month_only_;
    const auto [reader, added] = month_only_.try_emplace(&code, false);
    if (added) reader->second = reads_month_fields_only(code);
    last_reader_ = &code;
    last_reads_month_only_ = reader->second;
    return reader->second;
}

bool request_amounts::holds(const formula_amounts* memo) const {
    if (memo == nullptr) return false;
    if (memo == last_memo_) return true;
    for (const auto& [key, kept] : memos_)
        if (&kept == memo) return true;
    return false;
}

std::vector<double>& request_amounts::per_payment(const formula_amounts* memo, double fixed_amount,
                                                  const std::vector<double>& trend, int unit_kind,
                                                  std::int32_t payments_per_year) {
    // By its bits: -0 and +0 give amounts of different signs.
    const std::uint64_t fixed_bits = memo != nullptr ? 0 : std::bit_cast<std::uint64_t>(fixed_amount);
    const payment_key key{memo, fixed_bits, &trend, unit_kind, payments_per_year};
    if (last_per_payment_ != nullptr && key == last_payment_key_) return *last_per_payment_;
    std::vector<double>& amounts = per_payment_[key];
    if (amounts.size() != trend.size()) amounts.assign(trend.size(), std::numeric_limits<double>::quiet_NaN());
    last_payment_key_ = key;
    last_per_payment_ = &amounts;
    return amounts;
}

} // namespace zrval::projection
