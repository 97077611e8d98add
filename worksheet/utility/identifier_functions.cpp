// qnUniqueID, a short numeric identifier from up to three values or ranges,
// and qnUniqueRateCount, how many rates a column of rates would store as an
// interest series.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "addin/code_set.h"
#include "addin/worksheet_entry.h"
#include "platform/toolkit/convert.h"
#include "runtime/text.h"
#include "worksheet/utility/cells.h"
#include "worksheet/utility/unique_id.h"
#include "worksheet/utility/utility_rows.h"

namespace qn::worksheet::utility {
namespace {

constexpr int kCodeDefaults = XLA_DEFAULT_ZERO | XLA_DEFAULT_EMPTY | XLA_DEFAULT_NONNUMERIC | XLA_DEFAULT_BLANK;

// The identifier as Excel writes the number, led by "0" characters to
// exactly `width` digits.
std::u16string PaddedDigits(std::uint64_t id, int width) {
    const std::u16string digits = qnArgI64(u"%1", static_cast<std::int64_t>(id));
    return std::u16string(static_cast<std::size_t>(std::max<int>(0, width - static_cast<int>(digits.size()))), u'0') +
           digits;
}

template <std::size_t Arg>
short CheckedCode(const CXlOper& argument, const char* name, short fallback) {
    const short code = CScalarConvertParams<short>(name, kCodeDefaults, fallback).Convert(argument);
    addin::CodeSetOf<kQnUniqueIDRow, Arg>().Check(code, name);
    return code;
}

CXlOper* qnUniqueIDImpl(CXlOper& result, const CXlOper& UniqueIdentifier1, const CXlOper& UniqueIdentifier2,
                        const CXlOper& UniqueIdentifier3, const CXlOper& SizeOfID, const CXlOper& CaseSensitivity,
                        const CXlOper& ReturnType) {
    const short digits = CheckedCode<addin::ArgIndex(kQnUniqueIDRow, u"SizeOfID")>(SizeOfID, "SizeOfID", 12);
    const bool caseSensitive =
        CheckedCode<addin::ArgIndex(kQnUniqueIDRow, u"CaseSensitivity")>(CaseSensitivity, "CaseSensitivity", 0) == 1;
    const bool asText = CheckedCode<addin::ArgIndex(kQnUniqueIDRow, u"ReturnType")>(ReturnType, "ReturnType", 0) == 1;
    qnSha1Context context;
    qnSha1Reset(context);
    std::uint32_t items = 0;
    for (const CXlOper* argument : {&UniqueIdentifier1, &UniqueIdentifier2, &UniqueIdentifier3}) {
        if (HasNoCells(*argument)) return &result.SetError(xlerrValue);
        qnUniqueIDFeedArgument(items, caseSensitive, *argument, context);
    }
    if (!qnSha1Result(context)) return &result.SetString(u"Uniqueness algorithm failed!");
    std::uint64_t modulus = 1;
    for (short i = 0; i < digits; ++i) modulus *= 10;
    const std::uint64_t id = qnUniqueIDFold(context) % modulus;
    if (!asText) return &result.SetNum(static_cast<double>(id));
    return &result.SetString(PaddedDigits(id, digits));
}

// Row and column numbers in messages, as Excel writes whole numbers.
std::u16string Number(std::int64_t n) { return qnArgI64(u"%1", n); }

CXlOper* qnUniqueRateCountImpl(CXlOper& result, const CXlOper& InterestRates) {
    if (InterestRates.IsMissing()) return &result.SetString(u"Must specify 1 or more columns of interest rates.");
    if (HasNoCells(InterestRates)) return &result.SetError(xlerrValue);
    const int rows = InterestRates.GetRows();
    const int cols = InterestRates.GetCols();
    if (rows == 1) return &result.SetString(u"Input a column of interest rates.");
    if (rows > 5000)
        return &result.SetString(
            u"Stored interest series are limited to about 500 unique rates.  Over 5,000 rows are specified meaning "
            u"your interest series has 5,000 rates???");
    for (int c = 0; c < cols; ++c) {
        if (!InterestRates.Cell(0, c).IsNumber())
            return &result.SetString(u"Each column must have at least 1 interest rate.  See column " + Number(c + 1) +
                                     u".");
    }
    // The previous rate carries over from one column to the next, as the
    // store compares each rate with the one saved before it.
    double previous = -9999999;
    std::int64_t count = 0;
    for (int c = 0; c < cols; ++c) {
        for (int r = 0; r < rows; ++r) {
            const CXlOper cell = InterestRates.Cell(r, c);
            if (cell.IsNil() || (cell.IsString() && cell.GetStringW().empty())) break;
            double m = 0;
            const std::u16string at = u"row " + Number(r + 1) + u" column " + Number(c + 1) + u".";
            if (!cell.TryGetDouble(m)) return &result.SetString(u"Invalid rate found at " + at);
            if (m < -0.99 || m > 0.99)
                return &result.SetString(u"Rates must in the range [-0.99, 0.99 ].  Enter 0.052 for 5.2%.  See " + at);
            if (std::fabs(m - previous) >= 1e-10) {
                ++count;
                previous = m;
            }
        }
    }
    return &result.SetNum(static_cast<double>(count) / cols);
}

}  // namespace
}  // namespace qn::worksheet::utility

QN_WORKSHEET_FUNCTION(qnUniqueID, qn::worksheet::utility::kQnUniqueIDRow, qn::worksheet::utility::qnUniqueIDImpl)
QN_WORKSHEET_FUNCTION(qnUniqueRateCount, qn::worksheet::utility::kQnUniqueRateCountRow,
                      qn::worksheet::utility::qnUniqueRateCountImpl)
