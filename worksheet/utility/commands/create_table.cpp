// qnCreateTable: a new decrement table from an information block, the
// ultimate rates and, for a select-and-ultimate table, the select grid.
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "addin/entry_points.h"
#include "addin/worksheet_entry.h"
#include "runtime/text.h"
#include "tables/array_type.h"
#include "tables/decrement_rates.h"
#include "worksheet/utility/command_rows.h"
#include "worksheet/utility/commands/command_rules.h"

namespace qn::worksheet::commands {
namespace {

constexpr int kMaxAge = 150;
constexpr std::int16_t kNoSelectAge = static_cast<std::int16_t>(65535);

struct TableHead {
    std::u16string title, description, comments, reference;
    std::int16_t kind = 0, year = 0, gender = 0;
    bool hasSelect = false;
};

int DecrementKind(std::u16string_view upperWord) {
    if (upperWord == u"MORTALITY") return qnKindMortality;
    if (upperWord == u"RETIREMENT") return qnKindRetirement;
    if (upperWord == u"TERMINATION") return qnKindTermination;
    if (upperWord == u"DISABILITY") return qnKindDisability;
    return -1;
}

bool ReadHead(const CXlOper& info, TableHead& head) {
    if (!HasLabelColumn(info, {u"Table Title", u"Type of Decrement", u"Description", u"Comments",
                               u"Published Reference", u"Gender", u"Table Year", u"Has Select Period?"}))
        return false;
    head.title = TextCell(info.Cell(0, 1));
    const int kind = DecrementKind(qnUpperCased(TextCell(info.Cell(1, 1))));
    if (kind < 0) return false;
    head.kind = static_cast<std::int16_t>(kind);
    head.description = AnyTextCell(info.Cell(2, 1));
    head.comments = AnyTextCell(info.Cell(3, 1));
    head.reference = AnyTextCell(info.Cell(4, 1));
    const double year = NumberCell(info.Cell(6, 1));
    if (!IsWhole(year) || year < 1903 || year > 2200) return false;
    head.year = static_cast<std::int16_t>(year);
    const int gender = GenderCode(qnUpperCased(TextCell(info.Cell(5, 1))));
    if (gender < 0) return false;
    head.gender = static_cast<std::int16_t>(gender);
    bool ok = false;
    head.hasSelect = info.Cell(7, 1).ToBool(&ok);
    return ok && qnIsValidItemName(head.title);
}

struct Ultimate {
    int firstAge = 0, lastAge = 0;
    std::vector<double> rates;
};

// The block's frame and its numbers; what the rates may be is checked with
// the select rates (qnDecrementRatesOk).
bool ReadUltimate(const CXlOper& block, Ultimate& u) {
    const int rows = block.GetRows();
    if (!block.IsMulti() || rows < 4 || rows > kMaxAge || block.GetCols() != 2) return false;
    const double first = NumberCell(block.Cell(0, 0));
    if (!IsWhole(first) || first < 0 || first > kMaxAge) return false;
    u.firstAge = static_cast<int>(first);
    u.lastAge = u.firstAge + rows - 1;
    if (u.lastAge > kMaxAge) return false;
    for (int r = 1; r < rows; ++r)
        if (std::floor(NumberCell(block.Cell(r, 0))) != u.firstAge + r) return false;
    for (int r = 0; r < rows; ++r) u.rates.push_back(NumberCell(block.Cell(r, 1)));
    return true;
}

struct Select {
    int firstAge = 0, lastAge = 0;
    std::array<std::int16_t, 160> counts{};
    std::vector<double> rates;
};

bool ReadSelectFrame(const CXlOper& block, Select& s) {
    const int rows = block.GetRows(), cols = block.GetCols();
    if (!block.IsMulti() || rows < 3 || rows > 150 || cols < 2 || cols > 150) return false;
    const CXlOper corner = block.Cell(0, 0);
    if (!corner.IsString() || qnUpperCased(corner.GetStringW()) != u"SELECTAGE/SELECTYEAR") return false;
    for (int c = 1; c < cols; ++c) {
        const double year = NumberCell(block.Cell(0, c));
        if (!IsWhole(year) || year != c - 1) return false;
    }
    const double first = NumberCell(block.Cell(1, 0));
    if (!IsWhole(first) || first < 0 || first > 145) return false;
    s.firstAge = static_cast<int>(first);
    for (int r = 2; r < rows; ++r) {
        const double age = NumberCell(block.Cell(r, 0));
        if (!IsWhole(age) || age > 148 || age != s.firstAge + r - 1) return false;
    }
    s.lastAge = s.firstAge + rows - 2;
    return true;
}

// The grid's rates row by row up to each row's first empty cell; what they
// may be (and that the select ages run into the ultimate ones) is checked
// with the ultimate rates (qnDecrementRatesOk).
bool ReadSelect(const CXlOper& block, Select& s) {
    if (!ReadSelectFrame(block, s)) return false;
    for (int r = 1; r < block.GetRows(); ++r) {
        int count = 0;
        for (int c = 1; c < block.GetCols(); ++c) {
            const CXlOper cell = block.Cell(r, c);
            if (IsEmptyCell(cell)) break;
            s.rates.push_back(NumberCell(cell));
            ++count;
        }
        if (count == 0) return false;
        s.counts[static_cast<std::size_t>(r - 1)] = static_cast<std::int16_t>(count);
    }
    return true;
}

bool CreateTable(const CXlOper& info, const CXlOper& ultimateBlock, const CXlOper& selectBlock) {
    if (!HasAdminRights()) return false;
    TableHead head;
    if (!ReadHead(info, head)) return false;
    Ultimate u;
    if (!ReadUltimate(ultimateBlock, u)) return false;
    const auto age = [](int a) { return static_cast<std::int16_t>(a); };
    if (!head.hasSelect) {
        if (!qnDecrementRatesOk(head.kind, u.firstAge, u.lastAge, u.rates.data(), 0, 0, nullptr, nullptr))
            return false;
        return qnEntryPointTable.qnCreateTable(head.title.c_str(), head.description.c_str(), head.comments.c_str(),
                                               head.reference.c_str(), head.kind, head.year, head.gender,
                                               age(u.firstAge), age(u.lastAge), u.rates.data(), kNoSelectAge,
                                               kNoSelectAge, nullptr, nullptr) != 0;
    }
    Select s;
    if (!ReadSelect(selectBlock, s) ||
        !qnDecrementRatesOk(head.kind, u.firstAge, u.lastAge, u.rates.data(), s.firstAge, s.lastAge,
                            s.counts.data(), s.rates.data()))
        return false;
    return qnEntryPointTable.qnCreateTable(head.title.c_str(), head.description.c_str(), head.comments.c_str(),
                                           head.reference.c_str(), head.kind, head.year, head.gender,
                                           age(u.firstAge), age(u.lastAge), u.rates.data(), age(s.firstAge),
                                           age(s.lastAge), s.rates.data(), s.counts.data()) != 0;
}

CXlOper* qnCreateTableImpl(CXlOper& result, const CXlOper& TableInfo, const CXlOper& UltimateTable,
                           const CXlOper& SelectTable) {
    return BoolResult(result, CreateTable(TableInfo, UltimateTable, SelectTable));
}

}  // namespace
}  // namespace qn::worksheet::commands

QN_WORKSHEET_FUNCTION(qnCreateTable, qn::worksheet::commands::kQnCreateTableRow,
                      qn::worksheet::commands::qnCreateTableImpl)
