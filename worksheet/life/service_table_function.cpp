// qnServiceTable: one employee's service table under a multiple-decrement
// model, shown in one of three layouts.
#include <optional>

#include "addin/code_set.h"
#include "addin/entry_points.h"
#include "addin/worksheet_entry.h"
#include "platform/entry/kept_until_unload.h"
#include "platform/toolkit/caller.h"
#include "platform/toolkit/convert.h"
#include "worksheet/common/operands.h"
#include "worksheet/life/population_rows.h"
#include "worksheet/life/service_table_functions.h"
#include "worksheet/life/service_table_inputs.h"
#include "worksheet/life/service_table_layouts.h"
#include "worksheet/life/service_table_model.h"

namespace qn::worksheet::life {
namespace {

namespace p = qn::worksheet::life;
using addin::ArgIndex;
using addin::CodeSetOf;

constexpr char16_t kTableErrorText[] = u"Error accessing tables";
constexpr char16_t kTooManyPeriodsText[] =
    u"Too many periods from the valuation age to the final age.  At most 150 periods are allowed.";

constexpr int kOptionFlags = XLA_DEFAULT_ZERO | XLA_DEFAULT_EMPTY;
constexpr int kSpacingFlags = kOptionFlags | XLA_DEFAULT_NONNUMERIC | XLA_DEFAULT_BLANK;

struct Options {
    short timing = 0;
    unsigned short typeOfTables = 0, layout = 0, spacing = 1;
};

Options ReadOptions(const CXlOper& timing, const CXlOper& typeOfTables, const CXlOper& request,
                    const CXlOper& modelSize) {
    // Kept through an exit: calls on other threads may still convert with it.
    static qn::entry::KeptUntilUnload<const CScalarConvertParams<short>> timingParams{
        "DecrementTiming", kOptionFlags, 0};
    static qn::entry::KeptUntilUnload<const CScalarConvertParams<unsigned short>> typeParams{
        "TypeOfTables", kOptionFlags, 0};
    static qn::entry::KeptUntilUnload<const CScalarConvertParams<unsigned short>> requestParams{
        "Request", kOptionFlags, 0};
    static qn::entry::KeptUntilUnload<const CScalarConvertParams<unsigned short>> spacingParams{
        "DecrementModelSize", kSpacingFlags, 1};
    Options options;
    options.timing = timingParams->Convert(timing);
    CodeSetOf<p::kQnServiceTableRow, ArgIndex(p::kQnServiceTableRow, u"DecrementTiming")>().Check(
        options.timing, "DecrementTiming");
    options.typeOfTables = typeParams->Convert(typeOfTables);
    CodeSetOf<p::kQnServiceTableRow, ArgIndex(p::kQnServiceTableRow, u"TypeOfTables")>().Check(
        options.typeOfTables, "TypeOfTables");
    options.layout = requestParams->Convert(request);
    CodeSetOf<p::kQnServiceTableRow, ArgIndex(p::kQnServiceTableRow, u"Request")>().Check(options.layout,
                                                                                           "Request");
    options.spacing = spacingParams->Convert(modelSize);
    if (options.spacing == 0) options.spacing = 1;
    if (options.spacing > 128) options.spacing = 128;
    return options;
}

double CoreRate(double age, double years, const char16_t* table, double valuationAge, double hireAge) {
    return addin::qnEntryPointTable.qn_etqx(age, years, table, valuationAge, hireAge);
}

CXlOper* Message(CXlOper& result, const char16_t* text) {
    result.SetString(text);
    return &result;
}

CXlOper* Build(CXlOper& result, const ServiceArguments& args, const Options& options) {
    ServiceRequest request;
    if (const char16_t* message = qnReadServiceArguments(args, request)) return Message(result, message);
    request.inputs.timing = options.timing;
    request.inputs.typeOfTables = options.typeOfTables;
    ServiceTable table;
    switch (qnBuildServiceTable(request.inputs, request.specs, &CoreRate, table)) {
    case ModelStatus::kTooManyPeriods: return Message(result, kTooManyPeriodsText);
    case ModelStatus::kTableError: return Message(result, kTableErrorText);
    case ModelStatus::kOk: break;
    }
    std::optional<MonteCarloPick> pick;
    if (request.u) pick = qnPickOutcome(request.inputs, request.specs, table, *request.u);
    ServiceLayoutInput layout{request, table, pick, options.layout, options.spacing};
    if (!XlGetCallerDims(layout.callerRows, layout.callerColumns)) layout.callerRows = layout.callerColumns = 1;
    qnWriteServiceLayout(result, layout);
    return &result;
}

}  // namespace

CXlOper* qnServiceTableImpl(CXlOper& result, const CXlOper& InputRange, const CXlOper& ValuationDate,
                            const CXlOper& DOBorValAge, const CXlOper& DOHorHireAge, const CXlOper& Gender,
                            const CXlOper& DecrementTiming, const CXlOper& TypeOfTables,
                            const CXlOper& DelayDecrements, const CXlOper& UniformRand, const CXlOper& Request,
                            const CXlOper& DecrementModelSize) {
    const Options options = ReadOptions(DecrementTiming, TypeOfTables, Request, DecrementModelSize);
    const CXlOper valuationDate = qnCoercedValue(ValuationDate), birth = qnCoercedValue(DOBorValAge);
    const CXlOper hire = qnCoercedValue(DOHorHireAge), gender = qnCoercedValue(Gender);
    const CXlOper delay = qnCoercedValue(DelayDecrements), uniform = qnCoercedValue(UniformRand);
    const ServiceArguments args{InputRange, valuationDate, birth, hire, gender, delay, uniform};
    return Build(result, args, options);
}

}  // namespace qn::worksheet::life

QN_WORKSHEET_FUNCTION(qnServiceTable, qn::worksheet::life::kQnServiceTableRow,
                      qn::worksheet::life::qnServiceTableImpl)
