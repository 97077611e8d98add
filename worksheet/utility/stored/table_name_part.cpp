#include "worksheet/utility/stored/table_name_part.h"

#include <cmath>
#include <cstdio>

#include "worksheet/common/operands.h"
#include "worksheet/common/operands.h"
#include "worksheet/common/text_helpers.h"

namespace qn::worksheet::stored {
namespace {

std::u16string Trimmed(const CXlOper& text) {
    std::u16string s = text.GetStringW();
    qnTrim(s);
    return s;
}

std::u16string Widen(const char* narrow) {
    std::u16string wide;
    for (const char* p = narrow; *p; ++p) wide.push_back(static_cast<char16_t>(*p));
    return wide;
}

// One value of the argument into slot i; false when it does not fit.
bool ReadValue(const CXlOper& cell, qnTableNamePart& part, int i, qnTableNameKind expected) {
    if (cell.IsString()) {
        std::u16string s = Trimmed(cell);
        if (s.empty()) return true;
        part.present[i] = true;
        part.kind[i] = qnTableNameKind::Name;
        part.fragment[i] = std::move(s);
        return expected == qnTableNameKind::Name;
    }
    if (cell.IsBool()) {
        part.kind[i] = qnTableNameKind::Boolean;
        if (expected != qnTableNameKind::Boolean) return false;
        part.boolean[i] = cell.GetBool();
        if (part.boolean[i]) {
            part.present[i] = true;
            part.fragment[i] = u'+';
        }
        return true;
    }
    if (cell.IsNumber()) {
        const double x = cell.GetNum();
        part.present[i] = true;
        part.kind[i] = qnTableNameKind::Number;
        part.number[i] = x;
        if (expected == qnTableNameKind::Integer) {
            if (!qnInRange(x, -32767.0, 32767.0) || std::floor(x) != x) return false;
            part.kind[i] = qnTableNameKind::Integer;
            part.integer[i] = static_cast<std::int32_t>(x);
            part.fragment[i] = qnIntegerText(part.integer[i]);
            return true;
        }
        if (expected == qnTableNameKind::Number) {
            part.fragment[i] = qnPercentText(x);
            return true;
        }
        return false;
    }
    return true;  // empty or an error value: absent
}

}  // namespace

std::u16string qnIntegerText(std::int32_t value) { return Widen(std::to_string(value).c_str()); }

std::u16string qnPercentText(double multiplier) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6f", multiplier * 100.0);
    std::string text(buffer);
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    return Widen(text.c_str()) + u"% * ";
}

bool qnTableNameBuilder(const CXlOper& argument, qnTableNamePart& part, qnTableNameKind expected) {
    part = qnTableNamePart{};
    if (qnOmitted(argument)) return true;
    if (argument.IsString()) {
        if (Trimmed(argument).empty()) return true;
        if (expected != qnTableNameKind::Name) return false;
    }
    const int rows = argument.GetRows();
    const int columns = argument.GetCols();
    CXlOper cells[2];
    int count = 0;
    if (rows == 2 && columns == 1) {
        cells[0] = argument.Cell(0, 0);
        cells[1] = argument.Cell(1, 0);
        count = 2;
    } else if (rows == 1 && columns == 2) {
        cells[0] = argument.Cell(0, 0);
        cells[1] = argument.Cell(0, 1);
        count = 2;
    } else if (rows == 1 && columns == 1) {
        cells[0] = argument.Cell(0, 0);
        count = 1;
    } else {
        return false;
    }
    part.none = false;
    part.oneValue = count == 1;
    part.twoValues = count == 2;
    for (int i = 0; i < count; ++i)
        if (!ReadValue(cells[i], part, i, expected)) {
            part = qnTableNamePart{};
            return false;
        }
    if (!part.present[0] && !part.present[1]) part = qnTableNamePart{};
    return true;
}

}  // namespace qn::worksheet::stored
