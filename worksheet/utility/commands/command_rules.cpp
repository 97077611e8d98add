#include "worksheet/utility/commands/command_rules.h"

#include <cmath>
#include <cstring>

#include "addin/entry_points.h"
#include "runtime/text.h"
#include "tables/array_type.h"
#include "tables/series_store.h"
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

namespace {
constexpr std::size_t kDirectoryRecordBytes = 128;
constexpr std::size_t kDirectoryNameUnits = (kDirectoryRecordBytes - 2) / 2;

// The directory's type code of the name, 0 when it lists none.
std::uint16_t DirectoryType(std::u16string_view name) {
    const std::uint8_t* records = nullptr;
    const std::int32_t* index = nullptr;
    const std::int32_t n = qnEntryPointTable.qn_GetNamedDataInfo(&records, &index);
    for (std::int32_t k = 1; k < n && records != nullptr; ++k) {
        const DirectoryEntry e = DirectoryEntryAt(records, k);
        if (qnSameName(e.name, name)) return e.type;
    }
    return 0;
}
}  // namespace

DirectoryEntry DirectoryEntryAt(const std::uint8_t* records, std::int32_t number) {
    const std::uint8_t* record = records + static_cast<std::size_t>(number) * kDirectoryRecordBytes;
    DirectoryEntry e;
    std::memcpy(&e.type, record, sizeof e.type);
    for (std::size_t k = 0; k < kDirectoryNameUnits; ++k) {
        char16_t unit;
        std::memcpy(&unit, record + 2 + 2 * k, sizeof unit);
        if (unit == 0) break;
        e.name.push_back(unit);
    }
    return e;
}

std::u16string StoredItemKind(std::u16string_view name) {
    switch (DirectoryType(name)) {
    case qnKindMortality: return u"mortality table";
    case qnKindRetirement: return u"retirement table";
    case qnKindTermination: return u"termination table";
    case qnKindDisability: return u"disability incidence table";
    case qnKindScale: return u"mortality improvement scale";
    case qnInterestSeriesType: return u"interest rate series";
    default: return {};
    }
}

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
