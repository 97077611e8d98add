// qnInterestSeries: a stored interest series' query text, the date of the
// rates a query finds, the dates of its earliest and latest stored rates; a
// rate list with its "@" shift header; a plain number unchanged.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "addin/entry_points.h"
#include "addin/worksheet_entry.h"
#include "platform/toolkit/caller.h"
#include "platform/toolkit/convert.h"
#include "platform/excel/xlapi.h"
#include "runtime/serial_date.h"
#include "worksheet/annuity/stored_data_exhibits.h"
#include "worksheet/common/operands.h"
#include "worksheet/utility/stored/series_rates_exhibit.h"
#include "worksheet/utility/utility_rows.h"

namespace qn::worksheet::stored {
namespace {

constexpr short kNotGiven = -99;
constexpr double kLargestElapsedYears = 999.0;
constexpr std::size_t kEarliestDateAt = 32, kLatestDateAt = 36, kFoundDateAt = 4;
// The information block's own length, and the bytes the dates need.
constexpr std::size_t kInformationBytesAt = 54, kInformationDatesEnd = 40;

std::int32_t LoadInt32(const void* bytes, std::size_t at) {
    std::int32_t value = 0;
    std::memcpy(&value, static_cast<const std::uint8_t*>(bytes) + at, sizeof value);
    return value;
}

CXlOper* ExhibitResult(CXlOper* error, CXlOper& result) { return error != nullptr ? error : &result; }

// Requests 2 to 4: information about the series itself. The block is a
// pooled copy (never smaller than a pool unit) that records its own length.
CXlOper* SeriesInformation(CXlOper& result, const std::u16string& name, short request) {
    void* info = nullptr;
    if (!addin::qnEntryPointTable.qn_SeriesInformation(name.c_str(), &info) || info == nullptr)
        return &result.SetError(xlerrValue);
    std::uint16_t bytes = 0;
    std::memcpy(&bytes, static_cast<const std::uint8_t*>(info) + kInformationBytesAt, sizeof bytes);
    if (request == 2) return ExhibitResult(annuity::qnItemInfoExhibit(info, bytes, result), result);  // releases it
    const std::int32_t earliest = LoadInt32(info, kEarliestDateAt);
    const std::int32_t latest = LoadInt32(info, kLatestDateAt);
    addin::qnEntryPointTable.qn_ReleasePooledMemoryPtr(info);
    if (bytes < kInformationDatesEnd) return &result.SetError(xlerrValue);
    return &result.SetInt(request == 3 ? earliest : latest);
}

// The query text of the name, date, operator and elapsed years.
bool MakeQuery(const std::u16string& name, std::int32_t requestDate, short searchOperator, double elapsedYears,
               std::array<char16_t, QN_SERIES_QUERY_UNITS>& query) {
    std::int32_t day = 0, month = 0, year = 0;
    if (requestDate != 0) qnSerialToDMY(requestDate, &day, &month, &year);
    const std::int32_t made = addin::qnEntryPointTable.qn_MakeSeriesQuery(name.c_str(), day, month, year,
                                                                          searchOperator, elapsedYears, query.data());
    return (made & 0xFF) != 0;
}

// Requests 1 and 5: the stored rates the query finds, or their date.
CXlOper* FoundRates(CXlOper& result, const char16_t* query, short request) {
    alignas(8) std::array<std::uint8_t, QN_RATE_RECORD_BYTES> record{};
    double shift = 0.0;
    if (!addin::qnEntryPointTable.qn_GetRateFromInterestSeries(query, &shift, record.data()))
        return &result.SetError(xlerrValue);
    if (request == 5) return &result.SetInt(LoadInt32(record.data(), kFoundDateAt));
    std::uint32_t bytes = 0;  // the record's own length leads its head
    std::memcpy(&bytes, record.data(), sizeof bytes);
    const std::size_t size = std::min<std::size_t>(bytes, record.size());
    return ExhibitResult(annuity::qnRateListExhibit(record.data(), size, shift, result), result);
}

CXlOper* NamedSeries(CXlOper& result, const std::u16string& name, std::int32_t requestDate, short searchOperator,
                     double elapsedYears, short request) {
    if (request >= 2 && request <= 4) return SeriesInformation(result, name, request);
    if (elapsedYears < 0.0) return &result.SetError(xlerrValue);
    if (elapsedYears >= 1000.0) elapsedYears = kLargestElapsedYears;
    std::array<char16_t, QN_SERIES_QUERY_UNITS> query{};
    if (!MakeQuery(name, requestDate, searchOperator, elapsedYears, query)) return &result.SetError(xlerrValue);
    if (request == 0 || request == kNotGiven) return &result.SetString(query.data());
    if (request == 1 || request == 5) return FoundRates(result, query.data(), request);
    return &result.SetError(xlerrValue);
}

CXlOper* qnInterestSeriesImpl(CXlOper& result, const CXlOper& SeriesName, const CXlOper& RequestDate,
                              const CXlOper& SearchOperatorArg, const CXlOper& ElapsedYears,
                              const CXlOper& RequestArg) {
    const short SearchOperator = CScalarConvertParams<short>("SearchOperator", XLA_DEFAULT_EMPTY, kNotGiven).Convert(SearchOperatorArg);
    const short Request = CScalarConvertParams<short>("Request", XLA_DEFAULT_EMPTY, kNotGiven).Convert(RequestArg);
    if (SeriesName.IsMissing()) return &result.SetError(xlerrValue);
    const std::int32_t requestDate = !qnOmitted(RequestDate) ? RequestDate.ToInt() : 0;
    const std::optional<double> elapsed =
        !qnOmitted(ElapsedYears) ? std::optional<double>(ElapsedYears.ToDouble()) : std::nullopt;
    // NaN and the infinities come only from callers other than cells: no
    // number of years, and no number to hand back.
    if (elapsed && !std::isfinite(*elapsed)) return &result.SetError(xlerrValue);
    if (SeriesName.IsMulti()) {
        if (requestDate != 0 || SearchOperator != kNotGiven || Request != kNotGiven)
            return &result.SetError(xlerrValue);
        int callerRows = 0, callerColumns = 0;
        const bool fromCells = XlGetCallerDims(callerRows, callerColumns);
        return qnSeriesRatesExhibit(result, SeriesName, elapsed,
                                    fromCells ? std::optional<int>(callerRows) : std::nullopt);
    }
    if (SeriesName.IsNumber()) {
        const double number = SeriesName.GetNum();
        return std::isfinite(number) ? &result.SetNum(number) : &result.SetError(xlerrValue);
    }
    if (!SeriesName.IsString()) return &result.SetError(xlerrValue);
    return NamedSeries(result, SeriesName.GetStringW(), requestDate, SearchOperator, elapsed.value_or(0.0), Request);
}

}  // namespace
}  // namespace qn::worksheet::stored

QN_WORKSHEET_FUNCTION(qnInterestSeries, qn::worksheet::utility::kQnInterestSeriesRow,
                      qn::worksheet::stored::qnInterestSeriesImpl)
