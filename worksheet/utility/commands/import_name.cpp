// qnImportName: a stored table, scale or array group as a block of cells.
#include <cstdint>

#include "addin/entry_points.h"
#include "addin/pooled_detail.h"
#include "addin/worksheet_entry.h"
#include "runtime/memory_pool.h"
#include "tables/array_type.h"
#include "tables/pools.h"
#include "worksheet/utility/command_rows.h"
#include "worksheet/utility/commands/command_rules.h"
#include "worksheet/utility/commands/import_layouts.h"

namespace qn::worksheet::commands {
namespace {

bool ImportName(const CXlOper& nameArg, CXlOper& block) {
    const std::u16string name = TextCell(nameArg);
    const auto detail = qn::addin::PooledDetail::Acquire(360);
    if (!detail || detail->rows == nullptr) return false;
    detail->request = 0;
    if (qnEntryPointTable.qnImportNamedItem(name.c_str(), detail.get()) == 0) return false;
    const ImportRecord record(reinterpret_cast<const std::uint8_t*>(detail->rows),
                              8 * static_cast<std::size_t>(qnDetailRowCapacity(detail.get(), 1)));
    const int kind = record.At<std::uint16_t>(0), form = record.At<std::uint16_t>(2);
    if (kind == qnKindScale && (form == 1 || form == 5)) return WriteScaleBlock(record, block);
    if (kind >= qnKindMortality && kind <= qnKindDisability && (form == 1 || form == 2)) return WriteTableBlock(record, block);
    if (kind == qnArrayGroupKind) return WriteGroupBlock(record, block);
    return false;
}

CXlOper* qnImportNameImpl(CXlOper& result, const CXlOper& NameToImport) {
    if (ImportName(NameToImport, result)) return &result;
    return BoolResult(result, false);
}

}  // namespace
}  // namespace qn::worksheet::commands

QN_WORKSHEET_FUNCTION(qnImportName, qn::worksheet::commands::kQnImportNameRow,
                      qn::worksheet::commands::qnImportNameImpl)
