#include "worksheet/limits/caller_range.h"

#include "platform/excel/xlapi.h"
#include "platform/toolkit/xloper.h"

namespace qn::worksheet::limits {

std::optional<CallerSize> CallerDims() {
    CXlOper caller;
    if (caller.Excel(xlfCaller) != xlretSuccess) return std::nullopt;
    const XLOPER12* x = caller.Get12();
    if (x == nullptr) return std::nullopt;
    const XLREF12* ref = nullptr;
    if ((x->xltype & 0x0FFF) == xltypeSRef) ref = &x->val.sref.ref;
    else if ((x->xltype & 0x0FFF) == xltypeRef && x->val.mref.lpmref && x->val.mref.lpmref->count > 0)
        ref = &x->val.mref.lpmref->reftbl[0];
    if (ref == nullptr) return std::nullopt;
    return CallerSize{ref->rwLast - ref->rwFirst + 1, ref->colLast - ref->colFirst + 1};
}

}  // namespace qn::worksheet::limits
