#pragma once
// The workbook that the host's sheets belong to, as Excel names it to an
// add-in: CELL("filename") gives the folder, the workbook in square brackets
// and the sheet ("C:\Data\[Book1.xlsx]Sheet1", an empty text for a workbook
// never saved); the sheet-name query gives "[Book1.xlsx]Sheet1". Sheets are
// numbered from 0; an add-in sees sheet n as the sheet identifier n + 1.
#include <cstdint>
#include <string>
#include <vector>

namespace qn::host {

struct Workbook {
    // Folder of the saved workbook, ending with its separator; empty means
    // the folder of the loaded add-in.
    std::u16string folder;
    std::u16string name = u"Book1.xlsx";
    bool saved = true;
    std::vector<std::u16string> sheets = {u"Sheet1"};
};

// A sheet's name; the first sheet's for a number outside the workbook.
const std::u16string& SheetName(const Workbook& book, int sheet);
std::u16string CellFileName(const Workbook& book, const std::u16string& addinFolder, int sheet);
std::u16string SheetNameText(const Workbook& book, int sheet);

// Sheet identifiers as the C API carries them.
inline std::uintptr_t SheetId(int sheet) { return static_cast<std::uintptr_t>(sheet) + 1; }
inline int SheetOfId(std::uintptr_t id) { return id == 0 ? 0 : static_cast<int>(id - 1); }

// Excel's NOW: the local date-time of the current clock as a serial number.
double SerialNow();

}  // namespace qn::host
