#pragma once
// Bodies of the functions whose calculation is not built yet. Their rows are
// not registered, so Excel is not offered them; a direct call of the entry
// answers #VALUE!.
#include <cstddef>
#include <utility>

#include "platform/excel/xlapi.h"
#include "platform/toolkit/xloper.h"

namespace qn::worksheet::annuity {

template <std::size_t N, class = std::make_index_sequence<N>>
struct PendingBody;

// N operand arguments.
template <std::size_t N, std::size_t... I>
struct PendingBody<N, std::index_sequence<I...>> {
    template <std::size_t>
    using Operand = const CXlOper&;
    static CXlOper* Body(CXlOper& result, Operand<I>...) {
        result.SetError(xlerrValue);
        return &result;
    }
};

// ReversionAnnuity's arguments: eleven numbers, the payments a year, the
// benefit schedule, the rate, the two tables and the any-spouse flag.
CXlOper* ReversionAnnuityImpl(CXlOper& result, double, double, double, double, double, double, double, double,
                              double, double, double, short, const CXlOper&, double, const CXlOper&,
                              const CXlOper&, bool);

}  // namespace qn::worksheet::annuity
