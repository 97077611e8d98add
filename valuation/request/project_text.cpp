// The "project" response text: the result document with each stand-in
// written as the record or monthly rows it stands for. The rows are most of
// the text (tens of MiB for a thousand participants), so each month's fixed
// text is made once per response, all of the text is composed in place in
// the response (its room sized from the rows' numbers), and numbers are checked
// for finiteness as they are written rather than in passes of their own.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "runtime/expects.h"
#include "valuation/request/fixed_text.h"
#include "valuation/request/json_text.h"
#include "valuation/request/number_text.h"
#include "valuation/request/operation_project.h"
#include "valuation/request/operations.h"
#include "valuation/request/response_buffer.h"

namespace zrval::projection {

namespace {

[[noreturn]] void fail_non_finite() {
    throw std::invalid_argument("Calculation exceeded finite numeric range.");
}

bool all_finite(std::span<const double> values) {
    for (double x : values) {
        if (!std::isfinite(x)) return false;
    }
    return true;
}

bool figures_finite(const liability_figures& figures) {
    return std::all_of(figures.begin(), figures.end(), [](double x) { return std::isfinite(x); });
}

// Whether every number a participant's record writes (its rows aside) is
// finite; benefits outside the request's list are left to the failure met
// when writing them.
bool record_finite(const monthly_rows& rows, const participant_record& record) {
    if (!figures_finite(record.summary) || !std::isfinite(record.working_life_years) ||
        !std::isfinite(record.terminal_exposure)) {
        return false;
    }
    for (std::size_t k = 0; k < record.benefit_count && record.first_benefit + k < rows.benefits.size(); ++k) {
        if (!figures_finite(rows.benefits[record.first_benefit + k].figures)) return false;
    }
    return true;
}

// Copies a fixed text (inlined for literals).
template <std::size_t N>
char* put(char* p, const char (&text)[N]) {
    std::memcpy(p, text, N - 1);
    return p + N - 1;
}

// The text before number I of a participant's row and of a row of the
// request's totals.
template <std::size_t I>
constexpr auto participant_number_head = member_head<participant_row_names, month_row_lead_members + I>();
template <std::size_t I>
constexpr auto request_number_head = member_head<request_row_names, month_row_lead_members + I>();

// The fixed texts of a row's head (below), shared by both kinds of row,
// which name their members alike up to the first number.
static_assert(std::equal(request_row_names.begin(), request_row_names.begin() + month_row_lead_members + 1,
                         participant_row_names.begin()));
constexpr auto month_head = text_of("{") + member_head<participant_row_names, 0>();
constexpr auto date_head = member_head<participant_row_names, 1>() + text_of("\"");
constexpr auto first_number_head = text_of("\"") + participant_number_head<0>;
constexpr std::size_t date_bytes = 10; // "YYYY-MM-DD"

// The most text a number takes ("-2.2250738585072014e-308"), and the text
// of a zero ("0.0").
constexpr std::size_t max_number_bytes = 24;
constexpr std::size_t zero_bytes = least_number_bytes;

// Month j's row up to its first number, `,{"month":j,"date":"YYYY-MM-DD",
// "expectedPayment":` ('[' for month 0, which opens the rows), one
// fixed-size slot a month so that a row starts with one fixed-size copy.
class row_heads {
public:
    // A slot holds the longest head (the month's digits, of which a list of
    // dates in memory has at most 13) and its length in the last byte.
    static constexpr std::size_t slot_bytes = 64;
    static constexpr std::size_t max_month_digits = 13;
    static_assert(1 + month_head.size + max_month_digits + date_head.size + date_bytes + first_number_head.size <
                  slot_bytes);

    explicit row_heads(const std::vector<std::string>& dates)
        : dates_(dates), slots_(dates.size() * slot_bytes), first_bad_date_(dates.size()) {
        for (std::size_t j = 0; j < dates.size(); ++j) {
            if (dates[j].size() != date_bytes) {
                first_bad_date_ = std::min(first_bad_date_, j);
                continue;
            }
            char* slot = &slots_[j * slot_bytes];
            char* p = slot;
            *p++ = j == 0 ? '[' : ',';
            p = put(p, month_head);
            p = std::to_chars(p, p + max_month_digits, j).ptr;
            p = put(p, date_head);
            std::memcpy(p, dates[j].data(), date_bytes);
            p += date_bytes;
            p = put(p, first_number_head);
            slot[slot_bytes - 1] = static_cast<char>(p - slot);
        }
    }

    // Fails, as writing month by month would, unless months 0..months-1
    // all have a head.
    void require(std::size_t months) const {
        if (first_bad_date_ < std::min(months, dates_.size())) throw std::logic_error("Row date must be YYYY-MM-DD.");
        if (months > dates_.size()) (void)dates_.at(dates_.size()); // the library's range failure
    }

    // The length of month j's head (0 for a month without one).
    std::size_t length(std::size_t j) const {
        return static_cast<unsigned char>(slots_[j * slot_bytes + slot_bytes - 1]);
    }

    // Writes month j's head at p, which needs slot_bytes of room; j has
    // passed `require`.
    char* write(char* p, std::size_t j) const {
        QN_EXPECTS(j < first_bad_date_);
        const char* slot = &slots_[j * slot_bytes];
        std::memcpy(p, slot, slot_bytes);
        return p + static_cast<unsigned char>(slot[slot_bytes - 1]);
    }

private:
    const std::vector<std::string>& dates_;
    std::vector<char> slots_;
    std::size_t first_bad_date_;
};

// The most text a participant's row takes after its head, each number at
// its longest: write_row's members (a retiree's row writes its two zeros
// within its members, the same length as "0.0" written twice) and '}'; and
// the same for a row of the request's totals.
constexpr std::size_t max_row_tail_bytes = participant_number_head<1>.size + participant_number_head<2>.size +
                                           participant_number_head<3>.size +
                                           participant_row_columns * max_number_bytes + 1;
constexpr std::size_t max_total_row_tail_bytes =
    request_number_head<1>.size + request_row_columns * max_number_bytes + 1;

// The most text one monthly row can take: a head slot and the longest tail,
// rounded up.
constexpr std::size_t max_row_bytes = 256;
static_assert(row_heads::slot_bytes + std::max(max_row_tail_bytes, max_total_row_tail_bytes) <= max_row_bytes);

// Room for one row: its text and the last number's whole room.
constexpr std::size_t row_room = max_row_bytes + number_text_room;

// Rows written into one request for room: one test of the room left for a
// few rows rather than for each.
constexpr std::size_t rows_per_room = 8;

// True when all four numbers are finite: x - x is 0 for a finite x and NaN
// for an infinite or NaN one, and a NaN carries through the sum.
bool all_four_finite(const double* x) {
    const double sum = ((x[0] - x[0]) + (x[1] - x[1])) + ((x[2] - x[2]) + (x[3] - x[3]));
    return sum == sum;
}

// The middle of a retiree's row, between its first and last numbers: no
// active life at either end of the month.
constexpr auto retiree_actives = participant_number_head<1> + text_of("0.0") + participant_number_head<2> +
                                 text_of("0.0") + participant_number_head<3>;

// Writes month j's row at p and returns its end: the expected payment,
// active at the beginning and end, and present value. Numbers are written as
// the library writes them (its own shortest form, "1500.0" for whole
// numbers), so that the rows match a whole dump's text.
char* write_row(char* p, std::size_t j, const double* numbers, const row_heads& heads) {
    static_assert(participant_row_columns == 4);
    if (!all_four_finite(numbers)) fail_non_finite();
    p = heads.write(p, j);
    p = write_number(p, numbers[0]);
    if (is_positive_zero(numbers[1]) && is_positive_zero(numbers[2])) {
        p = put(p, retiree_actives);
    } else {
        p = put(p, participant_number_head<1>);
        p = write_number(p, numbers[1]);
        p = put(p, participant_number_head<2>);
        p = write_number(p, numbers[2]);
        p = put(p, participant_number_head<3>);
    }
    p = write_number(p, numbers[3]);
    *p++ = '}';
    return p;
}

// Month j's row of the request's totals at p: the expected payment and the
// present value.
char* write_total_row(char* p, std::size_t j, const double* numbers, const row_heads& heads) {
    static_assert(request_row_columns == 2);
    if (!std::isfinite(numbers[0]) || !std::isfinite(numbers[1])) fail_non_finite();
    p = heads.write(p, j);
    p = write_number(p, numbers[0]);
    p = put(p, request_number_head<1>);
    p = write_number(p, numbers[1]);
    *p++ = '}';
    return p;
}

// The most that one request for room in the response asks for (a few
// rows); longer texts are appended whole.
constexpr std::size_t max_room = 4096;

static_assert(rows_per_room * row_room <= max_room);

// The length of a record's text as its emitter writes it (see
// emit_participant_members), without its braces and rows: each number at
// its longest, texts unescaped.
class member_length_sink {
public:
    void number(std::string_view name, double) { member(name, max_number_bytes); }
    void text(std::string_view name, const std::string& value) { member(name, value.size() + 2); }
    template <typename Integer>
    void integer(std::string_view name, Integer n) {
        char digits[20]; // "-9223372036854775808", "18446744073709551615"
        member(name, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, n).ptr - digits));
    }
    void liabilities(std::string_view name, const liability_figures& figures) {
        member_length_sink members;
        emit_liability_members(members, figures);
        member(name, members.bytes + 2);
    }
    void warnings(std::string_view name, bool unextinguished_exposure, std::int64_t table_fallback_count) {
        warning_length_sink elements;
        emit_warnings(elements, unextinguished_exposure, table_fallback_count);
        member(name, elements.bytes + 2);
    }

    std::size_t bytes = 0;

protected:
    void member(std::string_view name, std::size_t value_bytes) {
        bytes += (bytes > 0 ? 1 : 0) + name.size() + 3 + value_bytes;
    }

private:
    struct warning_length_sink {
        template <std::size_t N>
        void text(const char (&)[N]) {
            add(N - 1);
        }
        template <std::size_t H, std::size_t T>
        void count_text(const char (&)[H], std::int64_t, const char (&)[T]) {
            add(H - 1 + 20 + T - 1);
        }
        void add(std::size_t text_bytes) { bytes += (bytes > 0 ? 1 : 0) + text_bytes + 2; }
        std::size_t bytes = 0;
    };
};

// A participant record's length: its benefits from the request's benefit
// records; its rows are counted apart.
class record_length_sink : public member_length_sink {
public:
    record_length_sink(const monthly_rows& rows, const participant_record& record) : rows_(rows), record_(record) {}
    void benefits(std::string_view name) {
        std::size_t elements = 0;
        for (std::size_t k = 0; k < record_.benefit_count && record_.first_benefit + k < rows_.benefits.size(); ++k) {
            const benefit_record& benefit = rows_.benefits[record_.first_benefit + k];
            member_length_sink members;
            emit_benefit_members(members, benefit.figures, benefit.id, benefit.eligible_exit_cohorts);
            elements += (k > 0 ? 1 : 0) + members.bytes + 2;
        }
        member(name, elements + 2);
    }
    void monthly(std::string_view name) { member(name, 0); }

private:
    const monthly_rows& rows_;
    const participant_record& record_;
};

// One number in every sample_stride is printed to learn how long numbers
// are likely to be: odd, so that each of a row's four columns is sampled
// alike.
constexpr std::size_t sample_stride = 61;

// The printed lengths of the sampled numbers, and what all `numbers` of
// their kind likely take short of their longest.
struct number_sample {
    std::size_t sampled = 0;
    std::size_t short_by = 0;

    void take(double x) {
        char scratch[number_text_room];
        short_by += max_number_bytes - static_cast<std::size_t>(write_number(scratch, x) - scratch);
        ++sampled;
    }
    double saved(std::size_t numbers) const {
        if (sampled == 0) return 0.0;
        return static_cast<double>(numbers) * static_cast<double>(short_by) / static_cast<double>(sampled);
    }
};

// About the length of a result's tree as the writer writes it, its
// stand-ins aside (their rows and records are counted apart): a traced
// participant's object with its trace rows, and the rest of the result.
// Each floating number counts at its longest, a positive zero as "0.0";
// texts as they are, unescaped; and what the numbers likely take short of
// their longest, from every sample_stride-th one printed, is taken off.
class tree_length {
public:
    explicit tree_length(const json& tree) { add(tree); }

    std::size_t likely() const {
        return bytes_ - std::min(bytes_, static_cast<std::size_t>(sample_.saved(numbers_)));
    }

private:
    void add(const json& value) {
        switch (value.type()) {
        case json::value_t::object: {
            const json::object_t& members = *value.get_ptr<const json::object_t*>();
            bytes_ += 2 + (members.empty() ? 0 : members.size() - 1);
            for (const auto& [name, member] : members) {
                bytes_ += name.size() + 3;
                add(member);
            }
            return;
        }
        case json::value_t::array: {
            const json::array_t& elements = *value.get_ptr<const json::array_t*>();
            bytes_ += 2 + (elements.empty() ? 0 : elements.size() - 1);
            for (const json& element : elements) add(element);
            return;
        }
        case json::value_t::number_float: add_number(*value.get_ptr<const json::number_float_t*>()); return;
        case json::value_t::string: bytes_ += value.get_ptr<const json::string_t*>()->size() + 2; return;
        case json::value_t::number_integer: add_digits(*value.get_ptr<const json::number_integer_t*>()); return;
        case json::value_t::number_unsigned: add_digits(*value.get_ptr<const json::number_unsigned_t*>()); return;
        case json::value_t::boolean: bytes_ += *value.get_ptr<const json::boolean_t*>() ? 4 : 5; return;
        case json::value_t::null: bytes_ += 4; return;
        default: return; // a stand-in
        }
    }

    void add_number(double x) {
        if (is_positive_zero(x)) {
            bytes_ += zero_bytes;
            return;
        }
        bytes_ += max_number_bytes;
        ++numbers_;
        if (--until_sample_ != 0) return;
        until_sample_ = sample_stride;
        if (std::isfinite(x)) sample_.take(x);
    }

    template <typename Integer>
    void add_digits(Integer n) {
        char digits[20]; // "-9223372036854775808", "18446744073709551615"
        bytes_ += static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, n).ptr - digits);
    }

    std::size_t bytes_ = 0;
    std::size_t numbers_ = 0; // floating numbers other than positive zeros
    std::size_t until_sample_ = 1;
    number_sample sample_;
};

// Writes a result document compactly, as the library's dump writes it, but
// failing on a non-finite number where the library would write null; each
// stand-in becomes what its kind says it stands for.
class project_writer {
public:
    project_writer(response_text& out, const monthly_rows& rows)
        : text_(out), rows_(rows), heads_(rows.dates), written_(rows.participants.size(), false),
          written_records_(rows.records.size(), false) {}

    void write(const json& value) {
        switch (value.type()) {
        case json::value_t::object: {
            text_.push_back('{');
            bool first = true;
            for (const auto& [key, member] : *value.get_ptr<const json::object_t*>()) {
                write_name(key, first);
                first = false;
                write(member);
            }
            text_.push_back('}');
            return;
        }
        case json::value_t::array: {
            text_.push_back('[');
            bool first = true;
            for (const json& element : *value.get_ptr<const json::array_t*>()) {
                require_room_left();
                if (!first) text_.push_back(',');
                first = false;
                write(element);
            }
            text_.push_back(']');
            return;
        }
        case json::value_t::number_float: write_double(*value.get_ptr<const json::number_float_t*>()); return;
        case json::value_t::string: write_text(*value.get_ptr<const json::string_t*>()); return;
        // Written here rather than by append_json, which would build a
        // string for each (a few times per participant).
        case json::value_t::number_integer: write_integer(*value.get_ptr<const json::number_integer_t*>()); return;
        case json::value_t::number_unsigned: write_integer(*value.get_ptr<const json::number_unsigned_t*>()); return;
        case json::value_t::boolean:
            if (*value.get_ptr<const json::boolean_t*>()) {
                text_.written(put(text_.room(4), "true"));
            } else {
                text_.written(put(text_.room(5), "false"));
            }
            return;
        case json::value_t::null: text_.written(put(text_.room(4), "null")); return;
        case json::value_t::binary:
            switch (kind_of_stand_in(value)) {
            case stand_in_kind::request_rows: write_total_rows(); return;
            case stand_in_kind::record: write_record(index_of_stand_in(value)); return;
            case stand_in_kind::participant_rows: write_participant_rows(index_of_stand_in(value)); return;
            }
            break;
        default: break;
        }
        std::string text;
        append_json(text, value);
        text_.append(text);
    }

    // The room to write `result`'s text in: at most the text's bound, and
    // no larger a block than the text itself is likely to need. Room never
    // written costs no memory, but a block past glibc's largest mmap
    // threshold (32 MiB) is fresh memory on every response, whose pages are
    // all faulted in again as the text is written; a text that stays below
    // it must not be given such a block because its bound lies past it.
    std::size_t room_bytes(const json& result) const {
        const std::size_t bound = estimated_bytes();
        if (bound <= largest_reused_block) return bound;
        return likely_bytes(bound, tree_length(result)) <= largest_reused_block ? largest_reused_block : bound;
    }

    // Closes the envelope. Row sets and records that no stand-in named are
    // not written; they must still hold only finite numbers.
    void finish() {
        text_.push_back('}');
        for (std::size_t i = 0; i < written_.size(); ++i) {
            if (!written_[i] && !all_finite(rows_.participants[i])) fail_non_finite();
        }
        for (std::size_t i = 0; i < written_records_.size(); ++i) {
            if (!written_records_[i] && !record_finite(rows_, rows_.records[i])) fail_non_finite();
        }
        if (!totals_written_ && !all_finite(rows_.totals)) fail_non_finite();
    }

private:
    // The largest block that the allocator keeps for reuse once freed.
    static constexpr std::size_t largest_reused_block = (std::size_t{32} << 20) - 65536;

    // About the length of the result's text, for the room to write it in:
    // the rows, records and trace rows at most (each number at its longest
    // unless zero, as counted when the rows were kept; texts as they are,
    // unescaped), the rest of the result a fixed share.
    std::size_t estimated_bytes() const { return rows_bound() + records_bound() + trace_bound(); }

    // The traced participant's trace rows, which its object holds in the
    // tree, as counted when they were made.
    std::size_t trace_bound() const {
        return rows_.trace_rows.least_bytes + rows_.trace_rows.numbers * (max_number_bytes - least_number_bytes);
    }

    std::size_t rows_bound() const {
        std::size_t bytes = 65536;
        // heads_before[m]: the length of the first m months' heads.
        const std::size_t months_with_dates = rows_.dates.size();
        std::vector<std::size_t> heads_before(months_with_dates + 1, 0);
        for (std::size_t j = 0; j < months_with_dates; ++j) heads_before[j + 1] = heads_before[j] + heads_.length(j);
        const auto heads = [&](std::size_t months) { return heads_before[std::min(months, months_with_dates)]; };
        const std::size_t total_months = rows_.totals.size() / request_row_columns;
        bytes += heads(total_months) + total_months * max_total_row_tail_bytes;
        // Each zero the rows hold takes zero_bytes rather than the longest.
        std::size_t numbers = 0;
        for (const std::span<const double> values : rows_.participants) {
            const std::size_t months = values.size() / participant_row_columns;
            bytes += heads(months) + months * max_row_tail_bytes;
            numbers += participant_row_columns * months;
        }
        return bytes - std::min(rows_.row_zeros, numbers) * (max_number_bytes - zero_bytes);
    }

    std::size_t records_bound() const {
        constexpr std::size_t figures_bytes = 8 * (32 + max_number_bytes);
        std::size_t bytes = 0;
        for (const participant_record& record : rows_.records) {
            bytes += 512 + record.id.size() + record.status.size() + figures_bytes;
        }
        for (const benefit_record& benefit : rows_.benefits) bytes += 64 + benefit.id.size() + figures_bytes;
        return bytes;
    }

    // The bound's rows less what their numbers likely take short of their
    // longest, from the printed length of every sample_stride-th number that
    // is not a positive zero (a zero's length is in the bound already), the
    // records as their emitter writes them, each number at its longest, and
    // the tree (the trace rows with the rest) as it likely is: with a 512th of
    // the bound to spare, a text at most this long.
    std::size_t likely_bytes(std::size_t bound, const tree_length& tree) const {
        std::size_t numbers = 0;
        number_sample sample;
        std::size_t next = 0; // of the next set's numbers, the first to sample
        for (const std::span<const double> values : rows_.participants) {
            for (std::size_t i = next; i < values.size(); i += sample_stride) {
                if (is_positive_zero(values[i]) || !std::isfinite(values[i])) continue;
                sample.take(values[i]);
            }
            numbers += values.size();
            next = (next + sample_stride - values.size() % sample_stride) % sample_stride;
        }
        const std::size_t positive_zeros = std::min(rows_.row_zeros, numbers);
        const double saved = sample.saved(numbers - positive_zeros);
        std::size_t records = 0;
        for (const participant_record& record : rows_.records) {
            record_length_sink sink(rows_, record);
            emit_participant_members(sink, record);
            records += sink.bytes + 2;
        }
        const std::size_t rows = rows_bound();
        return rows - std::min(rows, static_cast<std::size_t>(saved)) + records + tree.likely() + bound / 512;
    }

    // Stops writing once the text is past the answer's limit (a trace's
    // rows, element by element, or a participant's rows): the answer fails
    // all the same, and the text stops growing.
    void require_room_left() const {
        if (text_.size() > max_response_bytes) throw std::invalid_argument(result_too_large_message);
    }

    void write_name(const std::string& name, bool first) {
        if (name.size() + 4 > max_room || !is_plain(name)) {
            std::string text;
            append_member_name(text, first, name);
            text_.append(text);
            return;
        }
        char* p = text_.room(name.size() + 4);
        if (!first) *p++ = ',';
        *p++ = '"';
        std::memcpy(p, name.data(), name.size());
        p += name.size();
        *p++ = '"';
        *p++ = ':';
        text_.written(p);
    }

    void write_text(const std::string& value) {
        if (value.size() + 2 > max_room || !is_plain(value)) {
            std::string text;
            append_json_text(text, value);
            text_.append(text);
            return;
        }
        char* p = text_.room(value.size() + 2);
        *p++ = '"';
        std::memcpy(p, value.data(), value.size());
        p += value.size();
        *p++ = '"';
        text_.written(p);
    }

    // A number, failing where the library would write null.
    void write_double(double x) {
        if (!std::isfinite(x)) fail_non_finite();
        text_.written(write_number(text_.room(number_text_room), x));
    }

    // A fixed text (a literal).
    template <std::size_t N>
    void write_fixed(const char (&text)[N]) {
        text_.written(put(text_.room(N - 1), text));
    }

    // The elements of a warnings array, without its brackets: texts that
    // need no escapes, written whole.
    class warning_sink {
    public:
        explicit warning_sink(project_writer& writer) : writer_(writer) {}
        template <std::size_t N>
        void text(const char (&warning)[N]) {
            open();
            writer_.write_fixed(warning);
            writer_.write_fixed("\"");
        }
        template <std::size_t H, std::size_t T>
        void count_text(const char (&head)[H], std::int64_t count, const char (&tail)[T]) {
            open();
            writer_.write_fixed(head);
            writer_.write_integer(count);
            writer_.write_fixed(tail);
            writer_.write_fixed("\"");
        }

    private:
        void open() {
            if (!first_) writer_.text_.push_back(',');
            first_ = false;
            writer_.write_fixed("\"");
        }

        project_writer& writer_;
        bool first_ = true;
    };

    // The members of one object, without its braces, from a record's
    // emitter (see emit_benefit_members): the sink of the response's text.
    class member_sink {
    public:
        explicit member_sink(project_writer& writer) : writer_(writer) {}
        void number(std::string_view name, double x) {
            if (!std::isfinite(x)) fail_non_finite();
            writer_.text_.written(write_number(head(name, number_text_room), x));
        }
        void text(std::string_view name, const std::string& value) {
            writer_.text_.written(head(name, 0));
            writer_.write_text(value);
        }
        template <typename Integer>
        void integer(std::string_view name, Integer n) {
            writer_.text_.written(head(name, 0));
            writer_.write_integer(n);
        }
        void liabilities(std::string_view name, const liability_figures& figures) {
            writer_.text_.written(head(name, 0));
            writer_.text_.push_back('{');
            writer_.write_figures(figures);
            writer_.text_.push_back('}');
        }
        void warnings(std::string_view name, bool unextinguished_exposure, std::int64_t table_fallback_count) {
            writer_.text_.written(head(name, 0));
            writer_.text_.push_back('[');
            warning_sink elements(writer_);
            emit_warnings(elements, unextinguished_exposure, table_fallback_count);
            writer_.text_.push_back(']');
        }

    protected:
        // Writes `"name":` (after a comma but for the first member) into
        // room for it and `more` bytes; returns where the value goes. The
        // names are the records' own, plain and short.
        char* head(std::string_view name, std::size_t more) {
            QN_EXPECTS(is_plain(name) && name.size() + 4 <= max_room);
            char* p = writer_.text_.room(name.size() + 4 + more);
            if (!first_) *p++ = ',';
            first_ = false;
            *p++ = '"';
            std::memcpy(p, name.data(), name.size());
            p += name.size();
            *p++ = '"';
            *p++ = ':';
            return p;
        }

        project_writer& writer_;

    private:
        bool first_ = true;
    };

    // A participant record's members: its benefits from the request's
    // benefit records, its rows from the request's row sets.
    class record_sink : public member_sink {
    public:
        record_sink(project_writer& writer, const participant_record& record)
            : member_sink(writer), record_(record) {}
        void benefits(std::string_view name) {
            writer_.text_.written(head(name, 0));
            writer_.text_.push_back('[');
            for (std::size_t k = 0; k < record_.benefit_count; ++k) {
                const benefit_record& benefit = writer_.rows_.benefits.at(record_.first_benefit + k);
                if (k > 0) writer_.text_.push_back(',');
                writer_.text_.push_back('{');
                member_sink members(writer_);
                emit_benefit_members(members, benefit.figures, benefit.id, benefit.eligible_exit_cohorts);
                writer_.text_.push_back('}');
            }
            writer_.text_.push_back(']');
        }
        void monthly(std::string_view name) {
            writer_.text_.written(head(name, 0));
            writer_.write_participant_rows(record_.rows);
        }

    private:
        const participant_record& record_;
    };

    // The members of a liability object, without its braces.
    void write_figures(const liability_figures& figures) {
        member_sink sink(*this);
        emit_liability_members(sink, figures);
    }

    // A participant's record, as its result object would be written: the
    // same members in the same order, the same texts and numbers.
    void write_record(std::size_t index) {
        const participant_record& record = rows_.records.at(index);
        text_.push_back('{');
        record_sink sink(*this, record);
        emit_participant_members(sink, record);
        text_.push_back('}');
        written_records_[index] = true;
    }

    // Digits as the library writes them ('-' and the decimal digits).
    template <typename Integer>
    void write_integer(Integer n) {
        constexpr std::size_t max_bytes = 20; // "-9223372036854775808", "18446744073709551615"
        char* p = text_.room(max_bytes);
        text_.written(std::to_chars(p, p + max_bytes, n).ptr);
    }

    // Rows of `Columns` numbers a month, "[...]", each written by
    // WriteMonth (a template argument, so that the call is direct). Values
    // past the last whole month are not written but must be finite all the
    // same.
    template <std::size_t Columns, auto WriteMonth>
    void write_rows(std::span<const double> values) {
        const std::size_t months = values.size() / Columns;
        heads_.require(months);
        require_room_left();
        if (months == 0) text_.push_back('[');
        for (std::size_t j = 0; j < months;) {
            const std::size_t batch_end = std::min(months, j + rows_per_room);
            char* p = text_.room(rows_per_room * row_room);
            // Each row's numbers need their whole room (number_text_room)
            // past the text written before them.
            [[maybe_unused]] const char* const room_end = p + rows_per_room * row_room;
            for (; j < batch_end; ++j) {
                QN_EXPECTS(p + row_room <= room_end);
                [[maybe_unused]] const char* const row_begin = p;
                p = WriteMonth(p, j, &values[Columns * j], heads_);
                QN_EXPECTS(static_cast<std::size_t>(p - row_begin) <= max_row_bytes);
            }
            text_.written(p);
        }
        for (std::size_t i = Columns * months; i < values.size(); ++i) {
            if (!std::isfinite(values[i])) fail_non_finite();
        }
        text_.push_back(']');
    }

    // The request's rows: a participant's without the active columns.
    void write_total_rows() {
        write_rows<request_row_columns, write_total_row>(rows_.totals);
        totals_written_ = true;
    }

    // One participant's rows.
    void write_participant_rows(std::size_t index) {
        write_rows<participant_row_columns, write_row>(rows_.participants.at(index));
        written_[index] = true;
    }

    response_text& text_;
    const monthly_rows& rows_;
    const row_heads heads_;
    std::vector<bool> written_;
    std::vector<bool> written_records_;
    bool totals_written_ = false;
};

// The failure to report when writing failed: a non-finite number anywhere
// in the result or its rows wins over the failure met on the way, as when
// the numbers were all checked before writing began.
void check_all_finite(const json& result, const monthly_rows& rows) {
    finite_guard(result);
    for (const std::span<const double> values : rows.participants) {
        if (!all_finite(values)) fail_non_finite();
    }
    for (const participant_record& record : rows.records) {
        if (!record_finite(rows, record)) fail_non_finite();
    }
    if (!all_finite(rows.totals)) fail_non_finite();
}

} // namespace

response_text write_project_envelope(const json& result, const monthly_rows& rows) {
    response_text text;
    try {
        const std::string head = envelope_head("project");
        project_writer writer(text, rows);
        text.reserve(head.size() + writer.room_bytes(result));
        // The text fails once past its limit, and stops growing soon after.
        text.limit_growth(max_response_bytes + max_room);
        text.append(head);
        writer.write(result);
        writer.finish();
    } catch (...) {
        check_all_finite(result, rows);
        throw;
    }
    if (text.size() > max_response_bytes || rows.trace_too_long) throw std::invalid_argument(result_too_large_message);
    return text;
}

} // namespace zrval::projection
