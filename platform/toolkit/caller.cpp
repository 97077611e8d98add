#include "platform/toolkit/caller.h"

namespace {

template <class Oper>
bool FirstArea(const Oper& oper, XLREF12& area) {
    switch (oper.xltype & xltypeMask) {
        case xltypeSRef: {
            const auto& r = oper.val.sref.ref;
            area = {r.rwFirst, r.rwLast, r.colFirst, r.colLast};
            return true;
        }
        case xltypeRef: {
            const auto* m = oper.val.mref.lpmref;
            if (m == nullptr || m->count < 1) return false;
            const auto& r = m->reftbl[0];
            area = {r.rwFirst, r.rwLast, r.colFirst, r.colLast};
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

bool XlGetCallerDims(int& rows, int& columns) {
    try {
        CXlOper caller;
        if (caller.Excel(xlfCaller) != xlretSuccess) return false;
        const XLOPER12* value = caller.Get12();
        if (!value) return false;
        const XLREF12* area = nullptr;
        if (caller.GetType() == xltypeSRef) area = &value->val.sref.ref;
        else if (caller.GetType() == xltypeRef && value->val.mref.lpmref && value->val.mref.lpmref->count > 0)
            area = &value->val.mref.lpmref->reftbl[0];
        if (!area) return false;
        rows = area->rwLast - area->rwFirst + 1;
        columns = area->colLast - area->colFirst + 1;
        return true;
    } catch (...) {
        return false;
    }
}

bool XlGetReferenceArea(const CXlOper& reference, XLREF12& area) {
    if (const XLOPER12* x = reference.Get12()) return FirstArea(*x, area);
    if (const XLOPER* x = reference.Get4()) return FirstArea(*x, area);
    return false;
}
