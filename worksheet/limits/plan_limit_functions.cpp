// The IRS plan limits: seven functions for one limit each and
// USPensionLimit, which also answers a limit's description, comments and
// published reference. The limits, their projection and their rounding are
// the core's; these bodies choose the limit and turn its status into a value.
#include <array>
#include <cstdint>

#include "addin/code_set.h"
#include "addin/entry_points.h"
#include "addin/worksheet_entry.h"
#include "platform/toolkit/convert.h"
#include "worksheet/limits/pension_rows.h"

namespace qn::worksheet::limits {
namespace {

enum LimitType : std::int32_t {
    kCompensation = 0,
    kDefinedBenefitDollar = 1,
    kDefinedContributionDollar = 2,
    kElectiveDeferral = 3,
    kElectiveDeferralSimple = 4,
    kCatchUp = 5,
    kCatchUpSimple = 6,
};

constexpr std::int16_t kRequestRounded = 0;
constexpr std::int16_t kRequestUnrounded = 1;
// Texts are copied into a buffer of this many UTF-16 units; the core refuses
// one that does not fit.
constexpr std::int32_t kLimitTextUnits = 2048;

CXlOper* LimitNumber(CXlOper& result, std::int32_t type, std::int32_t lawYear, std::int32_t limitYear, double cpi,
                     std::int16_t request) {
    double value = 0.0;
    const std::int32_t status = addin::qnEntryPointTable.qn_USPensionLimit(type, lawYear, limitYear, cpi, request,
                                                                           &value, sizeof value / sizeof(char16_t));
    if (status != 0) result.SetError(xlerrValue);
    else result.SetNum(value);
    return &result;
}

CXlOper* LimitText(CXlOper& result, std::int32_t type, std::int32_t lawYear, std::int32_t limitYear, double cpi,
                   std::int16_t request) {
    std::array<char16_t, kLimitTextUnits> text{};
    const std::int32_t status = addin::qnEntryPointTable.qn_USPensionLimit(type, lawYear, limitYear, cpi, request,
                                                                           text.data(), kLimitTextUnits);
    if (status != 0) result.SetError(xlerrValue);
    else result.SetString(text.data());
    return &result;
}

// The body of every single-limit function.
template <LimitType Type>
CXlOper* DedicatedLimitImpl(CXlOper& result, std::int32_t LawYear, std::int32_t LimitYear, double CPI,
                            const CXlOper& IsRounded) {
    const bool rounded = CScalarConvertParams<bool>("IsRounded", XLA_DEFAULT_EMPTY, true).Convert(IsRounded);
    return LimitNumber(result, Type, LawYear, LimitYear, CPI, rounded ? kRequestRounded : kRequestUnrounded);
}

CXlOper* USPensionLimitImpl(CXlOper& result, short LimitType, std::int32_t LawYear, std::int32_t LimitYear,
                            double CPI, const CXlOper& Request) {
    addin::CodeSetOf<kUSPensionLimitRow, addin::ArgIndex(kUSPensionLimitRow, u"LimitType")>().Check(LimitType,
                                                                                                  "LimitType");
    constexpr int kRequestDefaults =
        XLA_DEFAULT_ZERO | XLA_DEFAULT_EMPTY | XLA_DEFAULT_NONNUMERIC | XLA_DEFAULT_BLANK;
    const short request = CScalarConvertParams<short>("Request", kRequestDefaults, 0).Convert(Request);
    addin::CodeSetOf<kUSPensionLimitRow, addin::ArgIndex(kUSPensionLimitRow, u"Request")>().Check(request,
                                                                                                "Request");
    if (request == kRequestRounded || request == kRequestUnrounded)
        return LimitNumber(result, LimitType, LawYear, LimitYear, CPI, request);
    return LimitText(result, LimitType, LawYear, LimitYear, CPI, request);
}

}  // namespace
}  // namespace qn::worksheet::limits

#define QN_LIMIT_FUNCTION(name, type) \
    QN_WORKSHEET_FUNCTION(name, qn::worksheet::limits::k##name##Row, \
                          qn::worksheet::limits::DedicatedLimitImpl<qn::worksheet::limits::type>)
QN_LIMIT_FUNCTION(CompLimit, kCompensation)
QN_LIMIT_FUNCTION(DBDollarLimit, kDefinedBenefitDollar)
QN_LIMIT_FUNCTION(DCDollarLimit, kDefinedContributionDollar)
QN_LIMIT_FUNCTION(DefLimit, kElectiveDeferral)
QN_LIMIT_FUNCTION(DefLimitSimple, kElectiveDeferralSimple)
QN_LIMIT_FUNCTION(CatchUpLimit, kCatchUp)
QN_LIMIT_FUNCTION(CatchUpLimitSimple, kCatchUpSimple)
#undef QN_LIMIT_FUNCTION
QN_WORKSHEET_FUNCTION(USPensionLimit, qn::worksheet::limits::kUSPensionLimitRow,
                      qn::worksheet::limits::USPensionLimitImpl)
