#include <iterator>

#include "addin/pooled_detail.h"
#include "platform/toolkit/caller.h"
#include "worksheet/annuity/detail_exhibit.h"
#include "worksheet/annuity/exhibit_array.h"

namespace qn::worksheet::annuity {
namespace {

constexpr double kFailureValue = -2147483587.0;

// The titles of each kind, per Request 1..3, from the one list of kinds.
#define QN_BY_PAYMENT(name) u"" #name " (By Payment)",
#define QN_BY_YEAR(name) u"" #name " (By Year)",
#define QN_BY_QUARTER(name) u"" #name " (By Quarter)",
const char16_t* const kByPayment[] = {QN_EXHIBIT_KINDS(QN_BY_PAYMENT)};
const char16_t* const kByYear[] = {QN_EXHIBIT_KINDS(QN_BY_YEAR)};
const char16_t* const kByQuarter[] = {QN_EXHIBIT_KINDS(QN_BY_QUARTER)};
#undef QN_BY_PAYMENT
#undef QN_BY_YEAR
#undef QN_BY_QUARTER
static_assert(std::size(kByPayment) == kExhibitKinds && std::size(kByYear) == kExhibitKinds &&
              std::size(kByQuarter) == kExhibitKinds);
const char16_t* const* const qnDetailExhibitTitles[3] = {kByPayment, kByYear, kByQuarter};

// Calls the renderer of the kind (0..40, checked by the caller); only the
// insurance layouts read the frequency.
void Render(std::int32_t kind, const char16_t* title, int rows, int columns, std::int16_t request,
            qnDetailRecord* d, double value, CXlOper& result, const qnRateSchedule* interest,
            std::int32_t frequency) {
    const LifeColumns* layout = qnLifeColumnsOfKind(kind);
    if (layout == nullptr) return qnCertainAnnuityExhibit(title, rows, columns, request, d, value, result, interest);
    qnLifeExhibit(*layout, title, rows, columns, request, d, value, result, interest,
                  layout->insurance ? frequency : 0);
}

}  // namespace

const LifeColumns* qnLifeColumnsOfKind(std::int32_t kind) {
    // Each band ends with the last form of its family.
    if (kind <= KindCode(ExhibitKind::nac)) return nullptr;
    if (kind <= KindCode(ExhibitKind::mnaxc)) return &kSingleLifeColumns;
    if (kind <= KindCode(ExhibitKind::mnaxyc)) return &kJointLifeColumns;
    if (kind <= KindCode(ExhibitKind::mnLSAc)) return &kJointSurvivorColumns;
    if (kind <= KindCode(ExhibitKind::mnAAx)) return &kLifeInsuranceColumns;
    if (kind <= KindCode(ExhibitKind::mnAAxy)) return &kJointLifeInsuranceColumns;
    return &kLastSurvivorInsuranceColumns;
}

const char16_t* qnDetailExhibitTitle(std::int32_t kind, std::int16_t request) {
    if (request < 1 || request > 3 || kind < 0 || kind >= kExhibitKinds) return u"";
    return qnDetailExhibitTitles[request - 1][kind];
}

CXlOper* qnShowDetailExhibit(std::int32_t kind, std::int16_t request, qnDetailRecord* detail, double value,
                             CXlOper& result, const qnRateSchedule* interest, std::int32_t frequency) {
    if (detail == nullptr) {
        result.SetError(xlerrValue);
        return nullptr;
    }
    // Given back to the pool once, whichever way the exhibit ends.
    const qn::addin::PooledDetail held(detail);
    // The kind is checked before it selects anything.
    if (value == kFailureValue || kind < 0 || kind >= kExhibitKinds) return &result.SetError(xlerrValue);
    // Rows the record claims beyond its block would be read past its end.
    if (detail->rowCount < 0 || detail->valuesPerRow <= 0 ||
        detail->rowCount > qnDetailRowCapacity(detail, detail->valuesPerRow))
        return &result.SetError(xlerrValue);
    int rows = 0, columns = 0;
    if (!XlGetCallerDims(rows, columns)) rows = columns = 0;
    Render(kind, qnDetailExhibitTitle(kind, request), rows, columns, request, held.get(), value, result, interest,
           frequency);
    return nullptr;
}

}  // namespace qn::worksheet::annuity
