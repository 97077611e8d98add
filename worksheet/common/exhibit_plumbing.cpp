#include "worksheet/common/exhibit_plumbing.h"

#include "addin/entry_points.h"
#include "platform/excel/xlapi.h"
#include "platform/toolkit/exceptions.h"

void qnExhibitSizeText(CXlOper& result, int rows, int columns) {
    char16_t text[QN_EXHIBIT_SIZE_UNITS] = {};
    qn::addin::qnEntryPointTable.qn_ExhibitSizeStr(rows, columns, text);
    result.SetString(text);
}

void qnAllocResultArray(CXlOper& result, int rows, int columns, const CXlOper& fill,
                        const CXlNumberRows& numbers) {
    if (!result.AllocArray(rows, columns, fill, numbers)) throw CXlErrorException(xlerrValue);
}
