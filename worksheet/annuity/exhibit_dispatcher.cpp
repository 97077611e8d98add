#include "addin/pooled_detail.h"
#include "platform/toolkit/caller.h"
#include "worksheet/annuity/detail_exhibit.h"
#include "worksheet/annuity/exhibit_array.h"

namespace qn::worksheet::annuity {
namespace {

constexpr double kFailureValue = -2147483587.0;

#define QN_TITLES(suffix)                                                                                        \
    {                                                                                                            \
        u"vn" suffix, u"ac" suffix, u"nac" suffix, u"nEx" suffix, u"ax" suffix, u"axn" suffix, u"nax" suffix,    \
            u"mnax" suffix, u"axc" suffix, u"axnc" suffix, u"naxc" suffix, u"mnaxc" suffix, u"nExy" suffix,      \
            u"axy" suffix, u"naxy" suffix, u"axyn" suffix, u"mnaxy" suffix, u"axyc" suffix, u"axync" suffix,     \
            u"naxyc" suffix, u"mnaxyc" suffix, u"LSA" suffix, u"nLSA" suffix, u"LSAn" suffix, u"mnLSA" suffix,   \
            u"LSAc" suffix, u"LSAnc" suffix, u"nLSAc" suffix, u"mnLSAc" suffix, u"AAx" suffix, u"AAxn" suffix,   \
            u"nAAx" suffix, u"mnAAx" suffix, u"AAxy" suffix, u"AAxyn" suffix, u"nAAxy" suffix, u"mnAAxy" suffix, \
            u"LSI" suffix, u"LSIn" suffix, u"nLSI" suffix, u"mnLSI" suffix                                       \
    }

const char16_t* const qnDetailExhibitTitles[3][kExhibitKinds] = {
    QN_TITLES(" (By Payment)"), QN_TITLES(" (By Year)"), QN_TITLES(" (By Quarter)")};
#undef QN_TITLES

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
    if (kind <= 2) return nullptr;
    if (kind <= 11) return &kSingleLifeColumns;
    if (kind <= 20) return &kJointLifeColumns;
    if (kind <= 28) return &kJointSurvivorColumns;
    if (kind <= 32) return &kLifeInsuranceColumns;
    if (kind <= 36) return &kJointLifeInsuranceColumns;
    return &kLastSurvivorInsuranceColumns;
}

const char16_t* qnDetailExhibitTitle(std::int32_t kind, std::int16_t request) {
    if (request < 1 || request > 3 || kind < 0 || kind >= kExhibitKinds) return u"";
    return qnDetailExhibitTitles[request - 1][kind];
}

CXlOper* qnShowDetailExhibit(std::int32_t kind, std::int16_t request, qnDetailRecord* detail, double value,
                             CXlOper& result, const qnRateSchedule* interest, std::int32_t frequency) {
    if (detail == nullptr) {
        result.SetError(kExhibitErrorValue);
        return nullptr;
    }
    // Given back to the pool once, whichever way the exhibit ends.
    const qn::addin::PooledDetail held(detail);
    // The kind is checked before it selects anything.
    if (value == kFailureValue || kind < 0 || kind >= kExhibitKinds) return CXlOper::RetError(kExhibitErrorValue);
    // Rows the record claims beyond its block would be read past its end.
    if (detail->rowCount < 0 || detail->valuesPerRow <= 0 ||
        detail->rowCount > qnDetailRowCapacity(detail, detail->valuesPerRow))
        return CXlOper::RetError(kExhibitErrorValue);
    int rows = 0, columns = 0;
    if (!XlGetCallerDims(rows, columns)) rows = columns = 0;
    Render(kind, qnDetailExhibitTitle(kind, request), rows, columns, request, held.get(), value, result, interest,
           frequency);
    return nullptr;
}

}  // namespace qn::worksheet::annuity
