// qnCreateScale: a new mortality improvement scale, by age (one-dimensional)
// or by age and calendar year (two-dimensional).
#include <cstdint>
#include <vector>

#include "addin/entry_points.h"
#include "addin/worksheet_entry.h"
#include "runtime/text.h"
#include "worksheet/utility/command_rows.h"
#include "worksheet/utility/commands/command_rules.h"

namespace qn::worksheet::commands {
namespace {

struct ScaleHead {
    std::u16string title, description, comments, reference;
    std::int16_t type = 0, gender = 0;
};

struct ScaleRates {
    int firstAge = 0, lastAge = 0, firstYear = 0, lastYear = 0;
    std::vector<double> rates;
};

bool ReadHead(const CXlOper& info, ScaleHead& head) {
    if (!HasLabelColumn(info, {u"Scale Title", u"Type of Scale", u"Description", u"Comments",
                               u"Published Reference", u"Gender"}))
        return false;
    head.title = TextCell(info.Cell(0, 1));
    const std::u16string type = qnUpperCased(TextCell(info.Cell(1, 1)));
    if (type == u"1D") head.type = 1;
    else if (type == u"2D") head.type = 2;
    else return false;
    head.description = AnyTextCell(info.Cell(2, 1));
    head.comments = AnyTextCell(info.Cell(3, 1));
    head.reference = AnyTextCell(info.Cell(4, 1));
    const int gender = GenderCode(qnUpperCased(TextCell(info.Cell(5, 1))));
    if (gender < 0) return false;
    head.gender = static_cast<std::int16_t>(gender);
    return qnIsValidItemName(head.title);
}

bool IsRate(double v) { return v >= -0.2 && v <= 0.2; }

// Whole numbers from `low` to `high`, each one more than the one before.
bool IsRun(const std::vector<double>& values, double low, double high) {
    for (std::size_t k = 0; k < values.size(); ++k) {
        const double v = values[k];
        if (!IsWhole(v) || v < low || v > high) return false;
        if (k > 0 && v != values[k - 1] + 1) return false;
    }
    return true;
}

bool ReadOneDimensional(const CXlOper& block, ScaleRates& s) {
    const int rows = block.GetRows();
    if (!block.IsMulti() || rows < 4 || block.GetCols() != 2) return false;
    std::vector<double> ages;
    for (int r = 0; r < rows; ++r) ages.push_back(NumberCell(block.Cell(r, 0)));
    if (!IsRun(ages, 0, 148)) return false;
    for (int r = 0; r < rows; ++r) {
        const double v = NumberCell(block.Cell(r, 1));
        if (!IsRate(v)) return false;
        s.rates.push_back(v);
    }
    s.firstAge = static_cast<int>(ages.front());
    s.lastAge = static_cast<int>(ages.back());
    return true;
}

bool ReadTwoDimensional(const CXlOper& block, ScaleRates& s) {
    const int rows = block.GetRows(), cols = block.GetCols();
    if (!block.IsMulti() || rows < 5 || cols < 3) return false;
    const CXlOper corner = block.Cell(0, 0);
    if (!corner.IsString() || qnUpperCased(corner.GetStringW()) != u"AGE/YEAR") return false;
    std::vector<double> years, ages;
    for (int c = 1; c < cols; ++c) years.push_back(NumberCell(block.Cell(0, c)));
    if (!IsRun(years, 1903, 2200)) return false;
    for (int r = 1; r < rows; ++r) ages.push_back(NumberCell(block.Cell(r, 0)));
    if (!IsRun(ages, 0, 148)) return false;
    for (int r = 1; r < rows; ++r)
        for (int c = 1; c < cols; ++c) {
            const double v = NumberCell(block.Cell(r, c));
            if (!IsRate(v)) return false;
            s.rates.push_back(v);
        }
    s.firstAge = static_cast<int>(ages.front());
    s.lastAge = static_cast<int>(ages.back());
    s.firstYear = static_cast<int>(years.front());
    s.lastYear = static_cast<int>(years.back());
    return true;
}

bool CreateScale(const CXlOper& info, const CXlOper& values) {
    if (!HasAdminRights()) return false;
    ScaleHead head;
    if (!ReadHead(info, head)) return false;
    ScaleRates s;
    if (!(head.type == 1 ? ReadOneDimensional(values, s) : ReadTwoDimensional(values, s))) return false;
    const auto i16 = [](int v) { return static_cast<std::int16_t>(v); };
    // Blending settings are not asked for on the sheet: none, years 0, rate 0.
    return qnEntryPointTable.qnCreateProjectionScale(head.title.c_str(), head.description.c_str(),
                                                     head.comments.c_str(), head.reference.c_str(), head.type,
                                                     head.gender, 0, 0, 0, 0.0, i16(s.firstAge), i16(s.lastAge),
                                                     i16(s.firstYear), i16(s.lastYear), s.rates.data()) != 0;
}

CXlOper* qnCreateScaleImpl(CXlOper& result, const CXlOper& ScaleInfo, const CXlOper& ScaleValues) {
    return BoolResult(result, CreateScale(ScaleInfo, ScaleValues));
}

}  // namespace
}  // namespace qn::worksheet::commands

QN_WORKSHEET_FUNCTION(qnCreateScale, qn::worksheet::commands::kQnCreateScaleRow,
                      qn::worksheet::commands::qnCreateScaleImpl)
