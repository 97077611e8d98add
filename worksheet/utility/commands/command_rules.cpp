#include "worksheet/utility/commands/command_rules.h"

#include <cmath>

#include "addin/entry_points.h"
#include "runtime/text.h"
#include "worksheet/common/text_helpers.h"

namespace qn::worksheet::commands {
// The rule itself is the library's (qnCheckNewItemName): the C exports ask
// it too, so both faces refuse the same names, and nothing is sent for
// them. Here each refusal gets its sentence.
std::u16string ItemNameProblem(std::u16string_view name) {
    const qnItemNameCheck check = qnCheckNewItemName(name);
    switch (check.fault) {
    case qnItemNameFault::none: return {};
    case qnItemNameFault::empty: return u"The name is empty.";
    case qnItemNameFault::tooLong: return u"The name is longer than 58 characters.";
    case qnItemNameFault::unpairedSurrogate:
        return u"The name holds half of a character pair (an unpaired surrogate), which cannot be stored.";
    case qnItemNameFault::period: return u"The name may not contain \".\".";
    case qnItemNameFault::controlCharacter:
        return u"The name may not contain a tab, a line break or another control character.";
    case qnItemNameFault::forbiddenCharacter:
        if (check.character < 32) return u"The name may not contain a control character.";
        return u"The name may not contain the character \"" + std::u16string(1, check.character) + u"\".";
    case qnItemNameFault::noLetter: return u"The name must contain at least one letter (A to Z).";
    }
    return u"The name cannot be stored.";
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
