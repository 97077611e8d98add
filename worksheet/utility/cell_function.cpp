// qnCell: where a referenced cell or range lives: its workbook's path and
// name, its sheet's name, or its address.
#include "addin/code_set.h"
#include "addin/worksheet_entry.h"
#include "platform/toolkit/caller.h"
#include "worksheet/utility/cell_names.h"
#include "worksheet/utility/cells.h"
#include "worksheet/utility/utility_rows.h"

namespace qn::worksheet::utility {
namespace {

enum CellInfo : short { kWorkbookPath = 1, kWorkbookName = 2, kWorksheetName = 3, kAddress = 4 };

// Not a text answer from Excel.
constexpr int kNotText = 32;

// Excel's CELL("filename", reference) as 8-bit text: 0 and the text, the
// Excel call's failure code, or kNotText.
int qnCellFileName(std::string& text, const CXlOper& reference) {
    CXlOper answer;
    const int rc = answer.Excel(xlfCell, CXlOper("filename"), reference);
    if (rc != xlretSuccess) return rc;
    if (!answer.IsString()) return kNotText;
    text = answer.GetStringA();
    return 0;
}

// Excel's sheet-name text of a reference ("[Book1.xlsx]Sheet1"), or false.
bool SheetNameText(std::string& text, const CXlOper& reference) {
    CXlOper answer;
    if (answer.Excel(xlSheetNm, reference) != xlretSuccess || !answer.IsString()) return false;
    text = answer.GetStringA();
    return true;
}

CXlOper* qnCellImpl(CXlOper& result, const CXlOper& sourceRange, short Info, const CXlOper& cellAddr) {
    addin::CodeSetOf<kQnCellRow, addin::ArgIndex(kQnCellRow, u"Info")>().Check(Info, "Info");
    if (cellAddr.IsError()) return &result.SetError(cellAddr.GetError());
    if (!sourceRange.IsRef()) return &result.SetError(xlerrRef);
    std::string text;
    switch (Info) {
        case kWorkbookPath:
            if (qnCellFileName(text, sourceRange) != 0) return &result.SetError(xlerrRef);
            result.SetStringA(WorkbookPathOf(text));
            return &result;
        case kAddress: {
            XLREF12 area{};
            if (!XlGetReferenceArea(sourceRange, area)) return &result.SetError(xlerrRef);
            result.SetStringA(A1Address(area.rwFirst, area.colFirst, area.rwLast, area.colLast));
            return &result;
        }
        default:
            if (!SheetNameText(text, sourceRange)) return &result.SetError(xlerrRef);
            result.SetStringA(Info == kWorkbookName ? WorkbookNameOf(text) : SheetNameOf(text));
            return &result;
    }
}

}  // namespace
}  // namespace qn::worksheet::utility

QN_WORKSHEET_FUNCTION(qnCell, qn::worksheet::utility::kQnCellRow, qn::worksheet::utility::qnCellImpl)
