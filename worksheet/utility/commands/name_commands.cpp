// qnDeleteNames, qnGetDisplayNameList and qnHasAdminRights: the names of the
// stored items.
#include <array>
#include <cstdint>
#include <cstring>

#include "addin/entry_points.h"
#include "addin/worksheet_entry.h"
#include "platform/excel/xlapi.h"
#include "runtime/text.h"
#include "tables/array_type.h"
#include "tables/pools.h"
#include "tables/series_store.h"
#include "worksheet/common/text_helpers.h"
#include "worksheet/utility/command_rows.h"
#include "worksheet/utility/commands/command_rules.h"

namespace qn::worksheet::commands {
namespace {

constexpr int kMaxNamesPerDelete = 64;
constexpr std::size_t kNameListUnits = 4096;

bool DeleteNames(const CXlOper& names) {
    if (!HasAdminRights()) return false;
    const int rows = names.GetRows();
    if (names.GetCols() != 1 || rows < 1 || rows > kMaxNamesPerDelete) return false;
    // 64 names of at most 58 characters and their zeros fill 3,776 units.
    std::array<char16_t, kNameListUnits> list{};
    std::size_t used = 0;
    for (int r = 0; r < rows; ++r) {
        const std::u16string text = TextCell(names.Cell(r, 0));
        const std::u16string_view name = qnTrimItemName(text);
        if (name.empty() || name.size() > kItemNameLimit) return false;
        std::memcpy(list.data() + used, name.data(), name.size() * sizeof(char16_t));
        used += name.size() + 1;
    }
    return qnEntryPointTable.qnDeleteNames(list.data(), rows) != 0;
}

CXlOper* qnDeleteNamesImpl(CXlOper& result, const CXlOper& Names) {
    return BoolResult(result, DeleteNames(Names));
}

// The type code a NameType stands for: 0 any, -1 none.
int TypeCodeOf(std::int32_t nameType) {
    static constexpr int kCodes[] = {qnKindMortality, qnKindRetirement, qnKindTermination, qnKindDisability,
                                     qnKindScale, qnInterestSeriesType, qnArrayGroupKind};
    if (nameType == -1) return 0;
    if (nameType < 0 || nameType > 6) return -1;
    return kCodes[nameType];
}

CXlOper* qnGetDisplayNameListImpl(CXlOper& result, std::int32_t NameType, const addin::TextArg& Filter) {
    const std::uint8_t* records = nullptr;
    const std::int32_t* index = nullptr;
    const std::int32_t n = qnEntryPointTable.qn_GetNamedDataInfo(&records, &index);
    const int code = TypeCodeOf(NameType);
    const std::string filter = Filter.Ansi();
    std::vector<std::u16string> kept;
    // The index lists the records 1 .. n-1 (record 0 is the header) in
    // name order.
    for (std::int32_t k = 0; k + 1 < n && records != nullptr && index != nullptr && code >= 0; ++k) {
        if (index[k] < 1 || index[k] >= n) continue;
        DirectoryEntry e = DirectoryEntryAt(records, index[k]);
        if (code != 0 && e.type != code) continue;
        if (!filter.empty() &&
            qnEntryPointTable.qn_SSearch(qnToNarrow(e.name, qnCodePage1252).c_str(), filter.c_str()) != 1)
            continue;
        kept.push_back(std::move(e.name));
    }
    if (kept.empty()) return BoolResult(result, false);
    if (!result.AllocArray(static_cast<int>(kept.size()), 1)) return &result.SetError(xlerrGettingData);
    for (std::size_t k = 0; k < kept.size(); ++k) result.Cell(static_cast<int>(k), 0).SetString(kept[k]);
    return &result;
}

CXlOper* qnHasAdminRightsImpl(CXlOper& result) {
    return BoolResult(result, qnEntryPointTable.qnHasAdminRights() != 0);
}

}  // namespace
}  // namespace qn::worksheet::commands

QN_WORKSHEET_FUNCTION(qnDeleteNames, qn::worksheet::commands::kQnDeleteNamesRow,
                      qn::worksheet::commands::qnDeleteNamesImpl)
QN_WORKSHEET_FUNCTION(qnGetDisplayNameList, qn::worksheet::commands::kQnGetDisplayNameListRow,
                      qn::worksheet::commands::qnGetDisplayNameListImpl)
QN_WORKSHEET_FUNCTION(qnHasAdminRights, qn::worksheet::commands::kQnHasAdminRightsRow,
                      qn::worksheet::commands::qnHasAdminRightsImpl)
