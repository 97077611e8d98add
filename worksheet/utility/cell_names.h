#pragma once
// The parts of the names Excel gives a reference: CELL("filename") writes
// the folder, the workbook in square brackets and the sheet
// ("C:\Data\[Book1.xlsx]Sheet1"); the sheet-name query writes the bracketed
// workbook and the sheet ("[Book1.xlsx]Sheet1"). Texts without brackets are
// taken as holding no workbook part.
#include <string>
#include <string_view>

namespace qn::worksheet::utility {

// Folder and workbook file name: "C:\Data\Book1.xlsx". A text without a
// bracketed workbook comes back unchanged.
std::string WorkbookPathOf(std::string_view fileName);
// The workbook name between the last brackets; empty without brackets.
std::string WorkbookNameOf(std::string_view sheetName);
// The sheet name after the last "]"; the whole text without brackets.
std::string SheetNameOf(std::string_view sheetName);
// A1-style address without dollar signs of 0-based rows and columns:
// "B3", or "B3:D7" for a range.
std::string A1Address(int rowFirst, int colFirst, int rowLast, int colLast);

}  // namespace qn::worksheet::utility
