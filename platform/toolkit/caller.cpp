#include "platform/toolkit/caller.h"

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
