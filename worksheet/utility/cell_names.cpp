#include "worksheet/utility/cell_names.h"

namespace qn::worksheet::utility {
namespace {

// Positions of the last "[" and the last "]", when they enclose something.
struct Brackets {
    std::size_t open = std::string_view::npos;
    std::size_t close = std::string_view::npos;
    bool found = false;
};

Brackets LastBrackets(std::string_view text) {
    Brackets b;
    b.open = text.rfind('[');
    b.close = text.rfind(']');
    b.found = b.open != std::string_view::npos && b.close != std::string_view::npos && b.open < b.close;
    return b;
}

std::string ColumnLetters(int column) {
    std::string letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters;
}

std::string CellAddress(int row, int column) { return ColumnLetters(column) + std::to_string(row + 1); }

}  // namespace

std::string WorkbookPathOf(std::string_view fileName) {
    const Brackets b = LastBrackets(fileName);
    if (!b.found) return std::string(fileName);
    std::string path(fileName.substr(0, b.open));
    path += fileName.substr(b.open + 1, b.close - b.open - 1);
    return path;
}

std::string WorkbookNameOf(std::string_view sheetName) {
    const Brackets b = LastBrackets(sheetName);
    if (!b.found) return {};
    return std::string(sheetName.substr(b.open + 1, b.close - b.open - 1));
}

std::string SheetNameOf(std::string_view sheetName) {
    const Brackets b = LastBrackets(sheetName);
    if (!b.found) return std::string(sheetName);
    return std::string(sheetName.substr(b.close + 1));
}

std::string A1Address(int rowFirst, int colFirst, int rowLast, int colLast) {
    std::string address = CellAddress(rowFirst, colFirst);
    if (rowLast != rowFirst || colLast != colFirst) address += ":" + CellAddress(rowLast, colLast);
    return address;
}

}  // namespace qn::worksheet::utility
