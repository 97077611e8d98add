#pragma once
// A "project" result's numbers kept beside it while its answer is written as
// text: the participants' rows, records and the request's totals, and the
// stand-ins that name them in the result's tree.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "valuation/model/member_readers.h"
#include "valuation/projection/liability_records.h"
#include "valuation/projection/trace_text.h"

namespace zrval::projection {

// Participants' results kept as records and numbers while the response is
// written as text, rather than as a JSON object each (a few dozen
// allocations a participant). A result then holds, in place of each
// participant's object, a stand-in (below) for its entry of `records`; the
// traced participant keeps its object, with a stand-in for its entry of
// `participants` in place of its "monthly" array. Each entry of
// `participants` holds, per month, the expected payment, active at the
// beginning and end, and present value. The result's own "monthly" array is
// a stand-in too, its rows in `totals`: per month the request's expected
// payment and present value.
//
// The participants' rows lie set after set in one block, reserved once for
// the request: one allocation for them all rather than one a participant.
class row_sets {
public:
    // Room for `sets` more sets holding `numbers` more numbers in all.
    void reserve(std::size_t sets, std::size_t numbers) {
        ends_.reserve(ends_.size() + sets);
        values_.reserve(values_.size() + numbers);
    }
    // A new last set of `count` numbers, zero until the caller writes them.
    std::span<double> add(std::size_t count) {
        // Grown first, so that the set is not left out of `ends_` once its
        // numbers are in the block.
        if (ends_.size() == ends_.capacity()) ends_.reserve(std::max<std::size_t>(8, 2 * ends_.size()));
        const std::size_t begin = values_.size();
        values_.resize(begin + count);
        ends_.push_back(values_.size());
        return {values_.data() + begin, count};
    }
    // A new last set holding a copy of `values`.
    std::span<double> add(std::span<const double> values) {
        const std::span<double> set = add(values.size());
        std::copy(values.begin(), values.end(), set.begin());
        return set;
    }
    std::size_t size() const { return ends_.size(); }
    std::span<const double> operator[](std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
        return {values_.data() + begin, ends_[i] - begin};
    }
    std::span<double> operator[](std::size_t i) {
        const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
        return {values_.data() + begin, ends_[i] - begin};
    }
    std::span<const double> at(std::size_t i) const {
        if (i >= ends_.size()) throw std::out_of_range("row_sets::at");
        return (*this)[i];
    }

    class const_iterator {
    public:
        const_iterator(const row_sets& sets, std::size_t i) : sets_(&sets), i_(i) {}
        std::span<const double> operator*() const { return (*sets_)[i_]; }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return i_ == other.i_; }

    private:
        const row_sets* sets_;
        std::size_t i_;
    };
    const_iterator begin() const { return {*this, 0}; }
    const_iterator end() const { return {*this, size()}; }

private:
    std::vector<double> values_;
    std::vector<std::size_t> ends_; // past each set's last number
};

// The members of a monthly row, in its order: the month, its date, then the
// row's numbers, which a row set holds month by month in the same order.
// The one list that the rows written as JSON and the response's text both
// follow: a participant's row, and a row of the request's totals.
inline constexpr std::size_t month_row_lead_members = 2; // "month" and "date"
inline constexpr std::array<std::string_view, 6> participant_row_names = {
    "month",
    "date",
    "expectedPayment",
    "activeBeginning",
    "activeEnding",
    "presentValue",
};
inline constexpr std::array<std::string_view, 4> request_row_names = {
    "month",
    "date",
    "expectedPayment",
    "presentValue",
};

// The numbers of one month of a row kind named by `names`, and how many
// each kind has (a row set's numbers a month).
template <std::size_t Members>
using month_row_numbers = std::array<double, Members - month_row_lead_members>;
inline constexpr std::size_t participant_row_columns = participant_row_names.size() - month_row_lead_members;
inline constexpr std::size_t request_row_columns = request_row_names.size() - month_row_lead_members;

// A monthly row's members under `names` into a sink (see
// emit_liability_members): the month, its date and its numbers.
template <class Sink, std::size_t Members>
void emit_month_row(Sink& sink, const std::array<std::string_view, Members>& names, std::size_t month,
                    const std::string& date, const month_row_numbers<Members>& numbers) {
    sink.integer(names[0], static_cast<std::int32_t>(month));
    sink.text(names[1], date);
    for (std::size_t i = 0; i < numbers.size(); ++i) sink.number(names[month_row_lead_members + i], numbers[i]);
}


struct monthly_rows {
    row_sets participants;
    std::vector<std::string> dates; // "YYYY-MM-DD" of months 0..H-1
    std::vector<double> totals;
    std::vector<participant_record> records;
    std::vector<benefit_record> benefits; // of every record, each record's in a run
    // How many of the participants' row numbers are +0.0 (written "0.0"),
    // counted as the rows are kept: with the rows' count it sizes the room
    // for their text without another pass over them. Rows placed or changed
    // by other means leave it off, which changes only the room (a room too
    // short grows as the text is written).
    std::size_t row_zeros = 0;
    // Set by a caller that reads only the project's summary and warning
    // count: no participant's rows or record are kept, and its place in the
    // result's "participants" holds null.
    bool summaries_only = false;
    // Set by the run when the traced participant's payment rows would take
    // more than the answer may hold; the rows were not kept, and the answer
    // fails once written.
    bool trace_too_long = false;
    // The text of the traced participant's decrement and payment rows, which
    // its object holds in the result's tree, for the room of the answer.
    trace_text trace_rows;
};

// A stand-in: a binary value (which a parsed request can never hold) whose
// subtype carries what it stands for, in its top byte, and the entry of
// `monthly_rows` it names.
enum class stand_in_kind : std::uint8_t {
    request_rows = 1,     // the result's "monthly": `totals`
    record = 2,           // an element of "participants": an entry of `records`
    participant_rows = 3, // a participant's "monthly": an entry of `participants`
};

// Made whole or not at all, as json_internals.h tells: not through
// json::binary, which leaves a value that cannot be destroyed when memory
// runs out.
inline json stand_in(stand_in_kind kind, std::size_t index = 0) {
    json value(json::value_t::binary);
    value.get_binary().set_subtype((static_cast<std::uint64_t>(kind) << 56) | static_cast<std::uint64_t>(index));
    return value;
}
inline stand_in_kind kind_of_stand_in(const json& value) {
    return static_cast<stand_in_kind>(static_cast<std::uint64_t>(value.get_binary().subtype()) >> 56);
}
inline std::size_t index_of_stand_in(const json& value) {
    return static_cast<std::size_t>(static_cast<std::uint64_t>(value.get_binary().subtype()) &
                                    ((std::uint64_t{1} << 56) - 1));
}

} // namespace zrval::projection
