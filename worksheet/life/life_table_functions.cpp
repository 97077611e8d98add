// The life-table value functions. Each converts its options, tests that ages
// and years are given and table names are text, calls one core function and
// shows its number, or #VALUE! for the core's codes.
#include <limits>
#include <string>

#include "addin/code_set.h"
#include "addin/entry_points.h"
#include "addin/startup_log.h"
#include "addin/worksheet_entry.h"
#include "platform/entry/kept_until_unload.h"
#include "platform/toolkit/convert.h"
#include "runtime/calc_constants.h"
#include "worksheet/common/operands.h"
#include "worksheet/life/date_arguments.h"
#include "worksheet/life/population_rows.h"

namespace qn::worksheet::life {

// What a joint function shows for the core's answer: false (#VALUE!) for
// the failure value and for any negative answer (a code of one of the
// lives, never a joint value); a probability also above 1 (two codes
// multiplied by an older core).
bool JointValueShown(double value, bool isProbability) noexcept;

namespace {

constexpr double kFailure = QN_FAILURE_VALUE;
// The core's answer for a table expression with a retired projection parameter.
constexpr double kRetiredProjection = QN_RETIRED_PARAMETER_VALUE;
constexpr int kSelectFlags = XLA_DEFAULT_EMPTY | XLA_DEFAULT_BLANK;

// Table names as NUL-terminated wide text for the core, alive for the call.
struct Names {
    std::u16string first, second;
    bool Read(const CXlOper& a) {
        if (!a.IsString()) return false;
        first = a.GetStringW();
        return true;
    }
    bool Read(const CXlOper& a, const CXlOper& b) {
        if (!a.IsString() || !b.IsString()) return false;
        first = a.GetStringW();
        second = b.GetStringW();
        return true;
    }
};

double SingleSelectAge(const CXlOper& selectAge) {
    // Kept through an exit: calls on other threads may still convert with it.
    static qn::entry::KeptUntilUnload<const CScalarConvertParams<double>> params{
        "SelectAge", kSelectFlags, -1.0};
    return params->Convert(selectAge);
}

// Omitted: -1 (the age itself); an empty cell converts to 0.
double JointSelectAge(const CXlOper& selectAge) { return selectAge.IsMissing() ? -1.0 : qnNumberOr(selectAge, 0.0); }

CXlOper* SetSingle(CXlOper& result, double value) {
    if (value < 0) return ValueError(result);
    result.SetNum(value);
    return &result;
}

CXlOper* SetJoint(CXlOper& result, double value, bool isProbability) {
    if (!JointValueShown(value, isProbability)) return ValueError(result);
    result.SetNum(value);
    return &result;
}

using SingleCore = double (*)(double, double, qn_name, double);

// tpx, tqx and tpqx: age, years, table, select age.
CXlOper* SingleOverYears(CXlOper& result, const CXlOper& age, const CXlOper& years, const CXlOper& table,
                         double selectAge, SingleCore core) {
    Names names;
    if (qnOmittedOrError(age) || qnOmittedOrError(years) || !names.Read(table)) return ValueError(result);
    return SetSingle(result, core(qnNumberOr(age, 0.0), qnNumberOr(years, 0.0), names.first.c_str(), selectAge));
}

using JointCore = double (*)(double, double, double, qn_name, qn_name, double, double);

// tpxy, tqxy and tpqxy: two ages, years, two tables, two select ages.
CXlOper* JointOverYears(CXlOper& result, const CXlOper& age1, const CXlOper& age2, const CXlOper& years,
                        const CXlOper& table1, const CXlOper& table2, const CXlOper& select1,
                        const CXlOper& select2, JointCore core) {
    Names names;
    if (qnOmittedOrError(age1) || qnOmittedOrError(age2) || qnOmittedOrError(years) || !names.Read(table1, table2))
        return ValueError(result);
    const double value = core(qnNumberOr(age1, 0.0), qnNumberOr(age2, 0.0), qnNumberOr(years, 0.0), names.first.c_str(),
                              names.second.c_str(), JointSelectAge(select1), JointSelectAge(select2));
    return SetJoint(result, value, true);
}

}  // namespace

bool JointValueShown(double value, bool isProbability) noexcept {
    if (value == kFailure || value < 0) return false;
    return !isProbability || value <= 1.0;
}

CXlOper* qxImpl(CXlOper& result, const CXlOper& Age, const CXlOper& TableName, const CXlOper& SelectAge) {
    // q at the whole ages: an age a rounding short of a whole age is that age.
    const double selectAge = qn::runtime::WholeAgeOf(SingleSelectAge(SelectAge));
    Names names;
    if (qnOmittedOrError(Age) || !names.Read(TableName)) return ValueError(result);
    double age = qn::runtime::WholeAgeOf(qnNumberOr(Age, 0.0));
    if (!qnFitsInt32(age)) age = 0.0;  // as the lenient whole number reads what it cannot hold
    const double lowest = std::numeric_limits<short>::min(), highest = std::numeric_limits<short>::max();
    if (!qnInRange(age, lowest, highest) || !qnInRange(selectAge, lowest, highest)) return ValueError(result);
    const double q = addin::qnEntryPointTable.qn_qx(static_cast<std::int16_t>(age), names.first.c_str(),
                                                     static_cast<std::int16_t>(selectAge));
    if (q == kRetiredProjection) addin::qnWarnRetiredProjectionParams();
    return SetSingle(result, q);
}

CXlOper* lxImpl(CXlOper& result, const CXlOper& Age, const CXlOper& TableName, const CXlOper& SelectAge) {
    const double selectAge = SingleSelectAge(SelectAge);
    Names names;
    if (qnOmittedOrError(Age) || !names.Read(TableName)) return ValueError(result);
    return SetSingle(result, addin::qnEntryPointTable.qn_lx(qnNumberOr(Age, 0.0), names.first.c_str(), selectAge));
}

CXlOper* tpxImpl(CXlOper& result, const CXlOper& Age, const CXlOper& Years, const CXlOper& TableName,
                 const CXlOper& SelectAge, const CXlOper& Request) {
    const double selectAge = SingleSelectAge(SelectAge);
    // Kept through an exit: calls on other threads may still convert with it.
    static qn::entry::KeptUntilUnload<const CScalarConvertParams<short>> requestParams{
        "Request", XLA_DEFAULT_EMPTY, 0};
    const short request = requestParams->Convert(Request);
    addin::CodeSetOf<kTpxRow, addin::ArgIndex(kTpxRow, u"Request")>().Check(request, "Request");
    if (request == 0) return SingleOverYears(result, Age, Years, TableName, selectAge, addin::qnEntryPointTable.qn_tpx);
    Names names;
    if (qnOmittedOrError(Age) || qnOmittedOrError(Years) || !names.Read(TableName)) return ValueError(result);
    const double p = qnNumberOr(Years, 0.0);
    if (!(p >= 0 && p <= 1)) return ValueError(result);
    return SetSingle(result,
                     addin::qnEntryPointTable.qn_tpxSolve(qnNumberOr(Age, 0.0), p, names.first.c_str(), selectAge));
}

CXlOper* tqxImpl(CXlOper& result, const CXlOper& Age, const CXlOper& Years, const CXlOper& TableName,
                 const CXlOper& SelectAge) {
    const double selectAge = SingleSelectAge(SelectAge);
    return SingleOverYears(result, Age, Years, TableName, selectAge, addin::qnEntryPointTable.qn_tqx);
}

CXlOper* tpqxImpl(CXlOper& result, const CXlOper& Age, const CXlOper& Years, const CXlOper& TableName,
                  const CXlOper& SelectAge) {
    const double selectAge = SingleSelectAge(SelectAge);
    return SingleOverYears(result, Age, Years, TableName, selectAge, addin::qnEntryPointTable.qn_tpqx);
}

CXlOper* LifeExpImpl(CXlOper& result, const CXlOper& Age, const CXlOper& TableName, const CXlOper& SelectAge) {
    const double selectAge = SingleSelectAge(SelectAge);
    Names names;
    if (qnOmittedOrError(Age) || !names.Read(TableName)) return ValueError(result);
    return SetSingle(result,
                     addin::qnEntryPointTable.qn_LifeExp(qnNumberOr(Age, 0.0), names.first.c_str(), selectAge));
}

CXlOper* lxyImpl(CXlOper& result, const CXlOper& Age1, const CXlOper& Age2, const CXlOper& TableName1,
                 const CXlOper& TableName2, const CXlOper& SelectAge1, const CXlOper& SelectAge2) {
    Names names;
    if (qnOmittedOrError(Age1) || qnOmittedOrError(Age2) || !names.Read(TableName1, TableName2))
        return ValueError(result);
    const double l = addin::qnEntryPointTable.qn_lxy(qnNumberOr(Age1, 0.0), qnNumberOr(Age2, 0.0),
                                                     names.first.c_str(), names.second.c_str(),
                                                     JointSelectAge(SelectAge1), JointSelectAge(SelectAge2));
    return SetJoint(result, l, false);  // survivors on a radix of a million: never a probability
}

CXlOper* tpxyImpl(CXlOper& result, const CXlOper& Age1, const CXlOper& Age2, const CXlOper& Years,
                  const CXlOper& TableName1, const CXlOper& TableName2, const CXlOper& SelectAge1,
                  const CXlOper& SelectAge2) {
    return JointOverYears(result, Age1, Age2, Years, TableName1, TableName2, SelectAge1, SelectAge2,
                          addin::qnEntryPointTable.qn_tpxy);
}

CXlOper* tqxyImpl(CXlOper& result, const CXlOper& Age1, const CXlOper& Age2, const CXlOper& Years,
                  const CXlOper& TableName1, const CXlOper& TableName2, const CXlOper& SelectAge1,
                  const CXlOper& SelectAge2) {
    return JointOverYears(result, Age1, Age2, Years, TableName1, TableName2, SelectAge1, SelectAge2,
                          addin::qnEntryPointTable.qn_tqxy);
}

CXlOper* tpqxyImpl(CXlOper& result, const CXlOper& Age1, const CXlOper& Age2, const CXlOper& Years,
                   const CXlOper& TableName1, const CXlOper& TableName2, const CXlOper& SelectAge1,
                   const CXlOper& SelectAge2) {
    return JointOverYears(result, Age1, Age2, Years, TableName1, TableName2, SelectAge1, SelectAge2,
                          addin::qnEntryPointTable.qn_tpqxy);
}

CXlOper* JointLifeExpImpl(CXlOper& result, const CXlOper& Age1, const CXlOper& Age2, const CXlOper& TableName1,
                          const CXlOper& TableName2, const CXlOper& SelectAge1, const CXlOper& SelectAge2) {
    Names names;
    if (qnOmittedOrError(Age1) || qnOmittedOrError(Age2) || !names.Read(TableName1, TableName2))
        return ValueError(result);
    const double e = addin::qnEntryPointTable.qn_JointLifeExp(
        qnNumberOr(Age1, 0.0), qnNumberOr(Age2, 0.0), names.first.c_str(), names.second.c_str(),
        JointSelectAge(SelectAge1), JointSelectAge(SelectAge2));
    return SetJoint(result, e, false);
}

}  // namespace qn::worksheet::life

QN_WORKSHEET_FUNCTION(qx, qn::worksheet::life::kQxRow, qn::worksheet::life::qxImpl)
QN_WORKSHEET_FUNCTION(lx, qn::worksheet::life::kLxRow, qn::worksheet::life::lxImpl)
QN_WORKSHEET_FUNCTION(tpx, qn::worksheet::life::kTpxRow, qn::worksheet::life::tpxImpl)
QN_WORKSHEET_FUNCTION(tqx, qn::worksheet::life::kTqxRow, qn::worksheet::life::tqxImpl)
QN_WORKSHEET_FUNCTION(tpqx, qn::worksheet::life::kTpqxRow, qn::worksheet::life::tpqxImpl)
QN_WORKSHEET_FUNCTION(LifeExp, qn::worksheet::life::kLifeExpRow, qn::worksheet::life::LifeExpImpl)
QN_WORKSHEET_FUNCTION(lxy, qn::worksheet::life::kLxyRow, qn::worksheet::life::lxyImpl)
QN_WORKSHEET_FUNCTION(tpxy, qn::worksheet::life::kTpxyRow, qn::worksheet::life::tpxyImpl)
QN_WORKSHEET_FUNCTION(tqxy, qn::worksheet::life::kTqxyRow, qn::worksheet::life::tqxyImpl)
QN_WORKSHEET_FUNCTION(tpqxy, qn::worksheet::life::kTpqxyRow, qn::worksheet::life::tpqxyImpl)
QN_WORKSHEET_FUNCTION(JointLifeExp, qn::worksheet::life::kJointLifeExpRow,
                      qn::worksheet::life::JointLifeExpImpl)
