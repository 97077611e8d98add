#pragma once
// The option arguments of the annuity and insurance functions: a value that
// is not a 16-bit whole number raises the toolkit's conversion exception,
// which the entry turns into #VALUE!. Missing, empty cells and empty texts give 0.
#include <cstdint>

#include "platform/toolkit/convert.h"

namespace qn::worksheet::annuity {

inline std::int16_t RequestOption(const CXlOper& request) {
    static const CScalarConvertParams<short> converter("Request", XLA_DEFAULT_EMPTY | XLA_DEFAULT_BLANK, 0);
    return converter.Convert(request);
}

inline std::int16_t DeferralCodeOption(const CXlOper& code) {
    static const CScalarConvertParams<short> converter("DeferredMortalityAssumption",
                                                       XLA_DEFAULT_EMPTY | XLA_DEFAULT_BLANK, 0);
    return converter.Convert(code);
}

}  // namespace qn::worksheet::annuity
