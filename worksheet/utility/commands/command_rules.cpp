#include "worksheet/utility/commands/command_rules.h"

#include <cmath>

#include "addin/entry_points.h"
#include "runtime/text.h"
#include "worksheet/common/text_helpers.h"

namespace qn::worksheet::commands {
namespace {

bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// Characters no stored name may hold: the table-expression operators and
// quoting characters, 0, 26, 27 and 241 to 255.
bool IsForbidden(char16_t c) {
    if (c == 0 || c == 26 || c == 27) return true;
    if (c >= 241 && c <= 255) return true;
    return std::u16string_view(u"!\"#$%&'()*+,-/:;<=>?@[\\]^`{|}").find(c) != std::u16string_view::npos;
}

}  // namespace

// The sheet's rule allows "." and the control characters inside a name;
// the writer refuses "." (it would read as part of a number in a table
// expression) and would fold tabs and line breaks into blanks, storing a
// name other than the one given. Both are refused here, with the reason,
// and so is a surrogate without its partner, which the store would replace.
std::u16string ItemNameProblem(std::u16string_view name) {
    std::u16string trimmed(name);
    qnTrim(trimmed);
    if (trimmed.empty()) return u"The name is empty.";
    if (trimmed.size() > kItemNameLimit) return u"The name is longer than 58 characters.";
    if (qnHasUnpairedSurrogate(trimmed))
        return u"The name holds half of a character pair (an unpaired surrogate), which cannot be stored.";
    bool letter = false;
    for (char16_t c : trimmed) {
        if (c == u'.') return u"The name may not contain \".\".";
        if (c < 32 && c != 0 && c != 26 && c != 27)
            return u"The name may not contain a tab, a line break or another control character.";
        if (IsForbidden(c)) {
            if (c < 32) return u"The name may not contain a control character.";
            return u"The name may not contain the character \"" + std::u16string(1, c) + u"\".";
        }
        if (IsAsciiLetter(c)) letter = true;
    }
    if (!letter) return u"The name must contain at least one letter (A to Z).";
    return {};
}

bool HasAdminRights() { return qnEntryPointTable.qnHasAdminRights() != 0; }

bool HasLabelColumn(const CXlOper& block, std::initializer_list<std::u16string_view> labels) {
    if (!block.IsMulti() || block.GetRows() != static_cast<int>(labels.size()) || block.GetCols() != 2)
        return false;
    int row = 0;
    for (std::u16string_view label : labels) {
        const CXlOper cell = block.Cell(row++, 0);
        if (!cell.IsString()) return false;
        if (qnUpperCased(cell.GetStringW()) != qnUpperCased(label)) return false;
    }
    return true;
}

std::u16string TextCell(const CXlOper& cell) {
    if (!cell.IsString()) throw CXlConversionException("a text was expected");
    return cell.GetStringW();
}

std::u16string AnyTextCell(const CXlOper& cell) { return cell.ToWString(); }

double NumberCell(const CXlOper& cell) {
    if (!cell.IsNumber()) throw CXlConversionException("a number was expected");
    const double v = cell.ToDouble();
    if (!std::isfinite(v)) throw CXlConversionException("a number was expected");
    return v;
}

bool IsWhole(double value) { return std::isfinite(value) && std::floor(value) == value; }

bool IsEmptyCell(const CXlOper& cell) {
    return cell.IsNil() || cell.IsMissing() || (cell.IsString() && cell.GetStringW().empty());
}

int GenderCode(std::u16string_view upperWord) {
    if (upperWord == u"MALE") return 1;
    if (upperWord == u"FEMALE") return 2;
    if (upperWord == u"UNISEX") return 3;
    if (upperWord == u"OTHER") return 5;
    if (upperWord == u"UNKNOWN") return 0;
    return -1;
}

CXlOper* BoolResult(CXlOper& result, bool value) {
    result.SetBool(value);
    return &result;
}

}  // namespace qn::worksheet::commands
