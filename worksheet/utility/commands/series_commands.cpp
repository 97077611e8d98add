// qnCreateSeries, qnAddRates and qnDeleteRates: interest-rate series of the
// table library.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "addin/entry_points.h"
#include "addin/worksheet_entry.h"
#include "runtime/calc_constants.h"
#include "worksheet/common/text_helpers.h"
#include "worksheet/utility/command_rows.h"
#include "worksheet/utility/commands/command_rules.h"

namespace qn::worksheet::commands {
namespace {

constexpr double kRateLimit = 0.99;

bool IsSeriesRate(double r) { return r >= -kRateLimit && r <= kRateLimit; }

bool CreateSeries(const CXlOper& info) {
    if (!HasAdminRights()) return false;
    if (!HasLabelColumn(info, {u"INTEREST SERIES TITLE", u"DESCRIPTION", u"COMMENTS", u"PUBLISHED REFERENCE",
                               u"EARLIEST DATE", u"LATEST DATE", u"AVERAGE RATES PER ENTRY",
                               u"DAYS BETWEEN ENTRIES"}))
        return false;
    const std::u16string name = TextCell(info.Cell(0, 1));
    const std::u16string description = AnyTextCell(info.Cell(1, 1));
    const std::u16string comments = AnyTextCell(info.Cell(2, 1));
    const std::u16string reference = AnyTextCell(info.Cell(3, 1));
    if (!qnIsValidItemName(name)) return false;
    double numbers[4];
    for (int k = 0; k < 4; ++k) {
        numbers[k] = NumberCell(info.Cell(4 + k, 1));
        if (!IsWhole(numbers[k])) return false;
    }
    const double earliest = numbers[0], latest = numbers[1], perEntry = numbers[2], days = numbers[3];
    if (earliest < 1097 || latest >= 109575 || latest <= earliest + 1) return false;
    if (perEntry < 1 || perEntry > 500 || days < 1 || days > 365) return false;
    return qnEntryPointTable.qnCreateSeries(name.c_str(), description.c_str(), comments.c_str(), reference.c_str(),
                                            static_cast<std::int32_t>(earliest), static_cast<std::int32_t>(latest),
                                            static_cast<std::int16_t>(perEntry),
                                            static_cast<std::int16_t>(days)) != 0;
}

// The earliest and latest dates the series accepts rates for.
bool AllowedDates(const std::u16string& name, std::int32_t& earliest, std::int32_t& latest) {
    void* record = nullptr;
    if (!qnEntryPointTable.qn_SeriesInformation(name.c_str(), &record) || record == nullptr) return false;
    std::memcpy(&earliest, static_cast<const std::uint8_t*>(record) + 8, sizeof earliest);
    std::memcpy(&latest, static_cast<const std::uint8_t*>(record) + 12, sizeof latest);
    qnEntryPointTable.qn_ReleasePooledMemoryPtr(record);
    return true;
}

bool CheckDatedRates(const std::vector<double>& pairs, std::int32_t earliest, std::int32_t latest) {
    for (std::size_t k = 0; k < pairs.size(); k += 2) {
        const double date = pairs[k];
        if (!IsWhole(date) || date < earliest || date > latest || !IsSeriesRate(pairs[k + 1])) return false;
    }
    return true;
}

bool CheckYieldCurve(const std::vector<double>& pairs, double date, std::int32_t earliest, std::int32_t latest) {
    const double timing = pairs[0];
    if (!(timing == -2 || timing == -1 || timing == 0)) return false;
    if (date < earliest || date > latest) return false;
    for (std::size_t k = 0; k < pairs.size(); k += 2) {
        if (!IsSeriesRate(pairs[k + 1])) return false;
        if (k > 0 && !(pairs[k] - pairs[k - 2] >= qn::runtime::kRateTimeStep)) return false;
    }
    return true;
}

bool AddRates(const CXlOper& nameArg, const CXlOper& data, const CXlOper& dateArg) {
    if (!HasAdminRights()) return false;
    if (data.GetCols() != 2) return false;
    const double date = NumberCell(dateArg);
    const std::u16string name = TextCell(nameArg);
    if (!qnIsValidItemName(name)) return false;
    if (!IsWhole(date) || date < 0 || date > 131071) return false;
    std::int32_t earliest = 0, latest = 0;
    if (!AllowedDates(name, earliest, latest)) return false;
    const int rows = data.GetRows();
    std::vector<double> pairs;
    pairs.reserve(static_cast<std::size_t>(rows) * 2);
    for (int r = 0; r < rows; ++r) {
        pairs.push_back(NumberCell(data.Cell(r, 0)));
        pairs.push_back(NumberCell(data.Cell(r, 1)));
    }
    if (!(date == 0 ? CheckDatedRates(pairs, earliest, latest) : CheckYieldCurve(pairs, date, earliest, latest)))
        return false;
    // The sheet writes the curve's timing as -2, -1 or 0; the library reads
    // it as the 16-bit code those stand for (65534 forward, 65535 spot late).
    if (date != 0 && pairs[0] < 0) pairs[0] += 65536;
    return qnEntryPointTable.qnAddRatesToSeries(name.c_str(), date, rows, pairs.data()) != 0;
}

bool DeleteRates(const CXlOper& nameArg, const CXlOper& dates) {
    if (!HasAdminRights()) return false;
    const int rows = dates.GetRows();
    if (dates.GetCols() != 1 || rows < 1 || rows > 65536) return false;
    std::vector<std::int32_t> keys;
    keys.reserve(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        const double v = NumberCell(dates.Cell(r, 0));
        if (!IsWhole(v) || v < 1 || v > 262143) return false;
        keys.push_back(static_cast<std::int32_t>(v + 1e-14));
    }
    std::u16string name = TextCell(nameArg);
    qnTrim(name);
    return qnEntryPointTable.qnDeleteRatesFromSeries(name.c_str(), static_cast<std::uint32_t>(keys.size()),
                                                     keys.data()) != 0;
}

CXlOper* qnCreateSeriesImpl(CXlOper& result, const CXlOper& SeriesInfo) {
    return BoolResult(result, CreateSeries(SeriesInfo));
}

CXlOper* qnAddRatesImpl(CXlOper& result, const CXlOper& SeriesName, const CXlOper& NewRateData,
                        const CXlOper& DateForYieldCurve) {
    return BoolResult(result, AddRates(SeriesName, NewRateData, DateForYieldCurve));
}

CXlOper* qnDeleteRatesImpl(CXlOper& result, const CXlOper& SeriesName, const CXlOper& RatesToDelete) {
    return BoolResult(result, DeleteRates(SeriesName, RatesToDelete));
}

}  // namespace
}  // namespace qn::worksheet::commands

QN_WORKSHEET_FUNCTION(qnCreateSeries, qn::worksheet::commands::kQnCreateSeriesRow,
                      qn::worksheet::commands::qnCreateSeriesImpl)
QN_WORKSHEET_FUNCTION(qnAddRates, qn::worksheet::commands::kQnAddRatesRow, qn::worksheet::commands::qnAddRatesImpl)
QN_WORKSHEET_FUNCTION(qnDeleteRates, qn::worksheet::commands::kQnDeleteRatesRow,
                      qn::worksheet::commands::qnDeleteRatesImpl)
