/*
 * Parses two line-based, tab-separated texts: schema texts and evaluation-context texts. A schema
 * is a series of F records (fields) and T records (tables), and each table is followed by its A
 * lines (axes) and one C line (cells). line_reader hands out lines and split_views cuts them into
 * views that point into the source text. schema_reader reuses its parts_ and pieces_ vectors for
 * every split, so anything it keeps is first copied into a std::string. Identities and lower-cased
 * symbols are tracked across fields and tables together, and any problem throws Failure before a
 * schema is returned.
 */
#include "valuation/formula/schema.h"

#include <array>
#include <unordered_set>

namespace zrval::formula {

namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Lines end at a line feed; the last needs none, and a final line feed does
// not start another (empty) line. Carriage returns stay in the line.
class line_reader {
public:
    explicit line_reader(std::string_view text) : text_(text) {}

    // Returns false once offset_ has reached the end. For "a\nb\n" it yields "a" and "b", then
    // stops, because offset_ becomes 4, the text's size. For "a\n\nb" it yields "a", "", "b".
    bool next(std::string_view& line) {
        if (offset_ >= text_.size()) return false;
        const std::size_t end = text_.find('\n', offset_);
        if (end == std::string_view::npos) {
            line = text_.substr(offset_);
            offset_ = text_.size();
        } else {
            line = text_.substr(offset_, end - offset_);
            offset_ = end + 1;
        }
        return true;
    }

private:
    std::string_view text_;
    std::size_t offset_ = 0;
};

// Always yields at least one piece. "1,,2" gives "1", "", "2"; "a," gives "a", ""; "" gives one
// empty piece. The views point into text and stay valid only as long as it does.
void split_views(std::string_view text, char delimiter, std::vector<std::string_view>& out) {
    out.clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(delimiter, start);
        if (end == std::string_view::npos) {
            out.push_back(text.substr(start));
            return;
        }
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

constexpr std::array<std::string_view, 23> reserved_table_symbols = {
    "ee",        "current",  "qn",        "date",   "age",  "service", "year",  "month",
    "min",       "max",      "abs",       "round",  "tointeger", "todouble", "ismissing", "double",
    "integer",   "bool",     "if",        "else",   "return",    "true",     "false"};

// The caller passes an already lower-cased symbol, so a reserved word is rejected in any letter
// case.
bool is_reserved_table_symbol(std::string_view lower) {
    for (std::string_view word : reserved_table_symbols)
        if (word == lower) return true;
    return false;
}

class schema_reader {
public:
    explicit schema_reader(std::string_view text) : lines_(text) {}

    // split_views always yields at least one piece, so parts_[0] exists. Axis and cell lines are
    // consumed by read_table through lines_, so an A or C line reaching this loop is an unknown
    // record.
    schema read() {
        std::string_view line;
        while (lines_.next(line)) {
            if (line.empty()) continue;
            split_views(line, '\t', parts_);
            if (parts_[0] == "F")
                read_field();
            else if (parts_[0] == "T")
                read_table();
            else
                throw Failure("Schema", "Unknown schema record");
        }
        return std::move(result_);
    }

private:
    // An F record has five columns: identity, symbol, type, required flag. The symbol needs
    // exactly one dot, an ee or current prefix in any case, and a valid symbol after the dot. For
    // example "EE.Salary" is lowered to "ee.salary", the dot is at 2 and the prefix is "ee".
    // "EE.a.b" fails the second find.
    void read_field() {
        if (parts_.size() != 5 || !is_valid_identity(parts_[1]))
            throw Failure("Schema", "Invalid field definition");
        std::string lower_symbol = to_lower_ascii(std::string(parts_[2]));
        const std::size_t dot = lower_symbol.find('.');
        const bool well_formed = dot != std::string::npos && lower_symbol.find('.', dot + 1) == std::string::npos &&
                                 (lower_symbol.compare(0, dot, "ee") == 0 || lower_symbol.compare(0, dot, "current") == 0) &&
                                 is_valid_symbol(std::string_view(lower_symbol).substr(dot + 1));
        if (!well_formed) throw Failure("Schema", "Fields must be EE.name or Current.name");
        // identities_ is shared with tables, so a field and a table can never share an identity
        // either.
        if (identities_.count(std::string(parts_[1])) != 0 || symbols_.count(lower_symbol) != 0)
            throw Failure("Collision", "Duplicate field identity or symbol");
        if (parts_[4] != "0" && parts_[4] != "1") throw Failure("Schema", "Invalid required flag");
        const value_type type = parse_type_keyword(parts_[3]);
        // The field is registered only after every check has passed. The limit check follows the
        // push, so the 1025th field is the one that throws, and the whole schema is discarded with
        // the exception.
        identities_.emplace(parts_[1]);
        symbols_.insert(std::move(lower_symbol));
        result_.fields.push_back(field_definition{std::string(parts_[1]), std::string(parts_[2]), type, parts_[4] == "1"});
        if (result_.fields.size() > max_schema_fields) throw Failure("Limit", "Field catalog exceeds 1024");
    }

    // A T record has seven columns. The fallback text is parsed with the table's type even under
    // the Error policy, so it must always be a valid value. Everything needed from parts_ is
    // copied before read_axis runs, because read_axis and read_cells overwrite parts_ and pieces_.
    void read_table() {
        if (parts_.size() != 7 || !is_valid_identity(parts_[1]) || !is_valid_symbol(parts_[2]))
            throw Failure("Schema", "Invalid table definition");
        std::string lower_symbol = to_lower_ascii(std::string(parts_[2]));
        if (is_reserved_table_symbol(lower_symbol) || identities_.count(std::string(parts_[1])) != 0 ||
            symbols_.count(lower_symbol) != 0)
            throw Failure("Collision", "Reserved/duplicate table identity or symbol");
        table_definition table;
        table.identity = std::string(parts_[1]);
        table.symbol = std::string(parts_[2]);
        table.type = parse_type_keyword(parts_[3]);
        if (table.type != value_type::integer_type && table.type != value_type::double_type)
            throw Failure("Table", "Tables must be numeric");
        if (parts_[4] == "Error")
            table.fallback_allowed = false;
        else if (parts_[4] == "Fallback")
            table.fallback_allowed = true;
        else
            throw Failure("Table", "Unknown boundary policy");
        table.fallback = parse_typed_value(table.type, parts_[5]);
        std::size_t axis_count = 0;
        if (parts_[6] == "1")
            axis_count = 1;
        else if (parts_[6] == "2")
            axis_count = 2;
        else
            throw Failure("Table", "One or two axes required");

        // A running product of the axis lengths. For axes of 3 and 4 keys, read_axis receives 1
        // and then 3, and cells ends at 12.
        std::size_t cells = 1;
        for (std::size_t a = 0; a < axis_count; ++a) {
            table.axes.push_back(read_axis(cells));
            cells *= table.axes.back().keys.size();
        }
        read_cells(table, cells);

        // The table is registered only once its axes and cells have been read in full.
        identities_.insert(table.identity);
        symbols_.insert(std::move(lower_symbol));
        result_.tables.push_back(std::move(table));
        if (result_.tables.size() > max_schema_tables) throw Failure("Limit", "Too many tables");
    }

    // cells_before: product of the lengths of the axes read so far.
    table_axis read_axis(std::size_t cells_before) {
        // k is at least 1, so the division is defined, and the test is exact without overflow.
        // cells_before above 100000/k holds exactly when cells_before*k exceeds 100000. For
        // example, 400 before and 300 keys gives 400 > 333, so Limit is thrown.
        std::string_view line;
        if (!lines_.next(line)) throw Failure("Table", "Missing axis");
        split_views(line, '\t', parts_);
        if (parts_.size() != 4 || parts_[0] != "A" || (parts_[1] != "Position" && parts_[1] != "Key"))
            throw Failure("Table", "Invalid axis");
        table_axis axis;
        axis.positional = parts_[1] == "Position";
        axis.key_type = parse_type_keyword(parts_[2]);
        if (axis.key_type != value_type::integer_type && axis.key_type != value_type::double_type)
            throw Failure("Table", "Numeric axis required");
        if (axis.positional && axis.key_type != value_type::integer_type)
            throw Failure("Table", "Positional axis requires Integer");
        split_views(parts_[3], ',', pieces_);
        const std::size_t k = pieces_.size();
        if (k > max_table_cells || cells_before > max_table_cells / k)
            throw Failure("Limit", "Table exceeds 100000 cells");
        axis.keys.reserve(k);
        for (std::size_t i = 0; i < k; ++i) {
            value key = parse_typed_value(axis.key_type, pieces_[i]);
            // A positional axis must read exactly "0,1,2,...". Any axis must be strictly
            // ascending: "1,3,3" fails at i=2 because key_less(3,3) is false.
            if (axis.positional && key.integer != static_cast<std::int64_t>(i))
                throw Failure("Table", "Positional keys must be 0..length-1");
            if (i > 0 && !key_less(axis.keys.back(), key)) throw Failure("Table", "Keys must be unique and ascending");
            axis.keys.push_back(key);
        }
        return axis;
    }

    // Exactly one C line must follow the last axis, with one comma-separated cell per combination
    // of keys. A 3 by 4 table needs 12 pieces, stored with the last axis varying fastest.
    void read_cells(table_definition& table, std::size_t cells) {
        std::string_view line;
        if (!lines_.next(line)) throw Failure("Table", "Missing table cells");
        split_views(line, '\t', parts_);
        if (parts_.size() != 2 || parts_[0] != "C") throw Failure("Table", "Invalid cell record");
        split_views(parts_[1], ',', pieces_);
        if (pieces_.size() != cells) throw Failure("Table", "Incomplete rectangular table");
        table.cells.reserve(cells);
        for (std::string_view piece : pieces_) table.cells.push_back(parse_typed_value(table.type, piece));
    }

    line_reader lines_;
    std::vector<std::string_view> parts_;
    std::vector<std::string_view> pieces_;
    // Exact-case identities of fields and tables together.
    std::unordered_set<std::string> identities_;
    std::unordered_set<std::string> symbols_; // lower-cased, fields and tables together
    schema result_;
};

} // namespace

// The size limit is checked before any line is read.
schema parse_schema(std::string_view text) {
    if (text.size() > max_schema_text_bytes) throw Failure("Limit", "Schema too large");
    return schema_reader(text).read();
}

// 1 to 160 bytes of ASCII letters, digits, '_', '.', ':' or '-'. For example "pay-grade.1" passes
// and "a b" fails.
bool is_valid_identity(std::string_view text) {
    if (text.empty() || text.size() > max_identity_bytes) return false;
    for (char c : text)
        if (!is_letter(c) && !is_digit(c) && c != '_' && c != '.' && c != ':' && c != '-') return false;
    return true;
}

// An ASCII identifier whose first character is not a digit: "_x1" passes, "1x" fails.
bool is_valid_symbol(std::string_view text) {
    if (text.empty() || !(is_letter(text[0]) || text[0] == '_')) return false;
    for (char c : text)
        if (!is_letter(c) && !is_digit(c) && c != '_') return false;
    return true;
}

std::vector<std::string> split_text(std::string_view text, char delimiter) {
    std::vector<std::string_view> views;
    split_views(text, delimiter, views);
    return std::vector<std::string>(views.begin(), views.end());
}

// The type of a alone picks the payload compared, so both values must be of one type.
bool key_less(const value& a, const value& b) {
    return a.type == value_type::double_type ? a.number < b.number : a.integer < b.integer;
}

// A line must split into exactly two pieces on tab. The value text therefore cannot hold a tab,
// while "id" followed by a tab keeps an empty value. A line "id" with no tab fails. The lookup by
// string_view needs no copy thanks to std::less<>.
context_map parse_context(std::string_view text) {
    if (text.size() > max_context_text_bytes) throw Failure("Limit", "Context too large");
    context_map inputs;
    line_reader lines(text);
    std::string_view line;
    std::vector<std::string_view> parts;
    while (lines.next(line)) {
        if (line.empty()) continue;
        split_views(line, '\t', parts);
        if (parts.size() != 2 || !is_valid_identity(parts[0]) || inputs.find(parts[0]) != inputs.end())
            throw Failure("Context", "Invalid or duplicate input");
        inputs.emplace(std::string(parts[0]), std::string(parts[1]));
    }
    return inputs;
}

} // namespace zrval::formula
