// qnUserName, one of the signed-in user's names, and qnRand, a uniform
// random number from the core's generator.
#include <array>
#include <cmath>

#include "addin/code_set.h"
#include "addin/entry_points.h"
#include "addin/worksheet_entry.h"
#include "worksheet/utility/utility_rows.h"

namespace qn::worksheet::utility {
namespace {

constexpr std::size_t kNameUnits = 128;

CXlOper* qnUserNameImpl(CXlOper& result, short nameType) {
    addin::CodeSetOf<kQnUserNameRow, addin::ArgIndex(kQnUserNameRow, u"nameType")>().Check(nameType, "nameType");
    std::array<char16_t, kNameUnits> buffer{};
    if (addin::qnEntryPointTable.qnUserName(buffer.data(), nameType, false) == 0) buffer[0] = u'\0';
    buffer.back() = u'\0';
    return &result.SetString(buffer.data());
}

// A number in [0, 1): the generator's scaling can round its largest draws
// up to exactly 1, which is taken as the largest number below 1.
double qnRandImpl() {
    const double r = addin::qnEntryPointTable.qnUniformRand();
    return r < 1.0 ? r : std::nextafter(1.0, 0.0);
}

}  // namespace
}  // namespace qn::worksheet::utility

QN_WORKSHEET_FUNCTION(qnUserName, qn::worksheet::utility::kQnUserNameRow, qn::worksheet::utility::qnUserNameImpl)
QN_WORKSHEET_FUNCTION(qnRand, qn::worksheet::utility::kQnRandRow, qn::worksheet::utility::qnRandImpl)
