#include "worksheet/life/date_arguments.h"

#include "addin/entry_points.h"
#include "platform/entry/kept_until_unload.h"
#include "platform/toolkit/convert.h"
#include "runtime/serial_date.h"
#include "worksheet/common/operands.h"

namespace qn::worksheet::life {

bool ValidDate(double value, std::int32_t& serial) noexcept { return qnIsValidSerial(&value, &serial); }

bool ValueDate(const CXlOper& value, std::int32_t& serial) noexcept {
    if (qnOmitted(value)) return false;
    return ValidDate(qnWholeOr(value, 0), serial);
}

namespace {

std::int32_t MethodArg(const CXlOper& argument, const CScalarConvertParams<short>& params,
                       const std::atomic<std::int32_t>& fallback) {
    const short method = params.Convert(argument);
    return method == -1 ? static_cast<short>(fallback.load()) : method;
}

}  // namespace

std::int32_t AgeMethodArg(const CXlOper& argument) {
    // Kept through an exit: calls on other threads may still convert with it.
    static qn::entry::KeptUntilUnload<const CScalarConvertParams<short>> params{
        "AgeMethod", XLA_DEFAULT_EMPTY | XLA_DEFAULT_BLANK, -1};
    return MethodArg(argument, *params, addin::DefaultAgeMethod);
}

std::int32_t ServiceMethodArg(const CXlOper& argument) {
    // Kept through an exit: calls on other threads may still convert with it.
    static qn::entry::KeptUntilUnload<const CScalarConvertParams<short>> params{
        "ServiceMethod", XLA_DEFAULT_EMPTY | XLA_DEFAULT_BLANK, -1};
    return MethodArg(argument, *params, addin::DefaultServiceMethod);
}

CXlOper* SetFoundDate(CXlOper& result, std::int32_t serial) {
    if (!qnIsDate(serial)) return ValueError(result);
    result.SetNum(serial);
    return &result;
}

CXlOper* SetFoundIntegerDate(CXlOper& result, std::int32_t serial) {
    if (!qnIsDate(serial)) return ValueError(result);
    result.SetInt(serial);
    return &result;
}

CXlOper* ValueError(CXlOper& result) {
    result.SetError(xlerrValue);
    return &result;
}

}  // namespace qn::worksheet::life
