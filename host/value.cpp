#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "host/host.h"
#include "platform/excel/xlapi.h"
#include "platform/excel/xltext.h"
#include "platform/win/civil_days.h"

namespace qn::host {

Value Value::Number(double v) {
    Value x;
    x.kind = Kind::Num;
    x.num = v;
    return x;
}
Value Value::Text(std::u16string_view v) {
    Value x;
    x.kind = Kind::Str;
    x.str = v;
    return x;
}
Value Value::Text(std::string_view utf8) { return Text(qn::excel::Utf8ToUtf16(utf8)); }
Value Value::Boolean(bool v) {
    Value x;
    x.kind = Kind::Bool;
    x.boolean = v;
    return x;
}
Value Value::Error(int code) {
    Value x;
    x.kind = Kind::Err;
    x.err = code;
    return x;
}
Value Value::MissingArg() {
    Value x;
    x.kind = Kind::Missing;
    return x;
}
Value Value::Empty() { return Value{}; }
Value Value::Array(int rows, int cols, std::vector<Value> items) {
    Value x;
    x.kind = Kind::Multi;
    x.rows = rows;
    x.cols = cols;
    x.items = std::move(items);
    // Counted in size_t: rows * cols in int overflows for the largest shapes.
    x.items.resize(rows > 0 && cols > 0 ? static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols) : 0);
    return x;
}
Value Value::Reference(int rowFirst, int colFirst, int rowLast, int colLast) {
    Value x;
    x.kind = Kind::Ref;
    x.rowFirst = rowFirst;
    x.colFirst = colFirst;
    x.rowLast = rowLast;
    x.colLast = colLast;
    return x;
}

bool Value::operator==(const Value& o) const {
    if (kind != o.kind) return false;
    switch (kind) {
        case Kind::Num: return num == o.num;
        case Kind::Str: return str == o.str;
        case Kind::Bool: return boolean == o.boolean;
        case Kind::Err: return err == o.err;
        case Kind::Missing:
        case Kind::Nil: return true;
        case Kind::Multi: return rows == o.rows && cols == o.cols && items == o.items;
        case Kind::Ref:
            return rowFirst == o.rowFirst && rowLast == o.rowLast && colFirst == o.colFirst &&
                   colLast == o.colLast && sheet == o.sheet;
    }
    return false;
}

namespace {
struct ErrorName {
    int code;
    const char* text;
};
constexpr ErrorName kErrors[] = {
    {xlerrNull, "#NULL!"}, {xlerrDiv0, "#DIV/0!"}, {xlerrValue, "#VALUE!"},
    {xlerrRef, "#REF!"},   {xlerrName, "#NAME?"},  {xlerrNum, "#NUM!"},
    {xlerrNA, "#N/A"},     {xlerrGettingData, "#GETTING_DATA"},
};

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool ParseNumberText(std::string_view s, double& out) {
    if (s.empty()) return false;
    std::string t(s);
    char* end = nullptr;
    out = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size()) return false;
    for (char c : t)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    return std::isfinite(out);
}

// The serial number of an ISO date "YYYY-MM-DD" (years 1900 to 9999, a day
// the calendar has), counted as a sheet counts dates: 1 is 1900-01-01, and
// from 1900-03-01 on one more for the 29 February 1900 the sheet keeps.
bool ParseIsoDate(std::string_view s, double& serial) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    int digits[3] = {0, 0, 0};
    const std::size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int part = 0; part < 3; ++part) {
        for (std::size_t i = starts[part]; i < starts[part] + lengths[part]; ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
            digits[part] = digits[part] * 10 + (s[i] - '0');
        }
    }
    const auto [year, month, day] = digits;
    if (year < 1900 || month < 1 || month > 12 || day < 1) return false;
    const std::int64_t days = qn::win::DaysFromCivil(year, month, day);
    if (qn::win::CivilFromDays(days).day != day) return false;  // 31 April and the like
    const std::int64_t fromBase = days - qn::win::DaysFromCivil(1899, 12, 30);
    serial = static_cast<double>(days < qn::win::DaysFromCivil(1900, 3, 1) ? fromBase - 1 : fromBase);
    return true;
}

// Splits at separators outside double quotes.
std::vector<std::string> Split(std::string_view s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false;
    for (char c : s) {
        if (c == '"') quoted = !quoted;
        if (c == sep && !quoted) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    out.push_back(cur);
    return out;
}
}  // namespace

int ErrorCodeOf(std::string_view text) {
    std::string u = Upper(text);
    for (const auto& e : kErrors)
        if (u == e.text) return e.code;
    return -1;
}

std::string ErrorText(int code) {
    for (const auto& e : kErrors)
        if (e.code == code) return e.text;
    return "#ERR" + std::to_string(code);
}

Value ParseValue(std::string_view token) {
    if (token.size() >= 2 && token.front() == '{' && token.back() == '}') {
        std::vector<std::string> rowTexts = Split(token.substr(1, token.size() - 2), ';');
        std::vector<std::vector<Value>> rows;
        std::size_t cols = 0;
        for (const auto& r : rowTexts) {
            std::vector<Value> row;
            for (const auto& item : Split(r, ',')) row.push_back(ParseValue(item));
            cols = std::max(cols, row.size());
            rows.push_back(std::move(row));
        }
        std::vector<Value> items;
        for (auto& row : rows) {
            row.resize(cols, Value::Error(xlerrNA));  // ragged rows pad as Excel does
            for (auto& v : row) items.push_back(std::move(v));
        }
        return Value::Array(static_cast<int>(rows.size()), static_cast<int>(cols), std::move(items));
    }
    if (token.size() >= 2 && token.front() == '"' && token.back() == '"') {
        std::string text;
        std::string_view inner = token.substr(1, token.size() - 2);
        for (std::size_t i = 0; i < inner.size(); ++i) {
            text.push_back(inner[i]);
            if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"') ++i;
        }
        return Value::Text(std::string_view(text));
    }
    std::string u = Upper(token);
    if (u.size() > 2 && u[0] == '@' && u[1] == 'R') {
        // A reference in R1C1 form: @R3C4 or @R3C4:R5C6.
        int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
        char tail = 0;
        if (std::sscanf(u.c_str(), "@R%dC%d:R%dC%d%c", &r1, &c1, &r2, &c2, &tail) == 4 && r1 > 0 && c1 > 0 &&
            r2 >= r1 && c2 >= c1)
            return Value::Reference(r1 - 1, c1 - 1, r2 - 1, c2 - 1);
        if (std::sscanf(u.c_str(), "@R%dC%d%c", &r1, &c1, &tail) == 2 && r1 > 0 && c1 > 0)
            return Value::Reference(r1 - 1, c1 - 1, r1 - 1, c1 - 1);
    }
    if (u == "TRUE") return Value::Boolean(true);
    if (u == "FALSE") return Value::Boolean(false);
    if (u == "@MISSING") return Value::MissingArg();
    if (u == "@EMPTY") return Value::Empty();
    int code = ErrorCodeOf(token);
    if (code >= 0) return Value::Error(code);
    double d = 0;
    if (ParseNumberText(token, d) || ParseIsoDate(token, d)) return Value::Number(d);
    return Value::Text(token);
}

std::string Value::ToText() const {
    switch (kind) {
        case Kind::Num: {
            char buf[40];
            std::snprintf(buf, sizeof buf, "%.15G", num);
            return buf;
        }
        case Kind::Str: {
            std::string s = "\"";
            for (char c : qn::excel::Utf16ToUtf8(str)) {
                if (c == '"') s.push_back('"');
                s.push_back(c);
            }
            return s + "\"";
        }
        case Kind::Bool: return boolean ? "TRUE" : "FALSE";
        case Kind::Err: return ErrorText(err);
        case Kind::Missing: return "@missing";
        case Kind::Nil: return "@empty";
        case Kind::Multi: {
            std::string s = "{";
            for (int r = 0; r < rows; ++r) {
                if (r) s += ";";
                for (int c = 0; c < cols; ++c) {
                    if (c) s += ",";
                    s += items[static_cast<std::size_t>(r * cols + c)].ToText();
                }
            }
            return s + "}";
        }
        case Kind::Ref:
            return "@R" + std::to_string(rowFirst + 1) + "C" + std::to_string(colFirst + 1) + ":R" +
                   std::to_string(rowLast + 1) + "C" + std::to_string(colLast + 1);
    }
    return "?";
}

}  // namespace qn::host
