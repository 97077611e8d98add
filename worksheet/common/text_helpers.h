#pragma once
// Small routines shared by worksheet bodies of several families: trimming
// and upper-casing of wide text and readers of single cells of a table
// argument (the result array: exhibit_plumbing.h). The unsigned
// code set of enumerated arguments is qn::addin::qnCodeSet<unsigned short>
// (addin/code_set.h).
#include <cstdint>
#include <string>

#include "platform/toolkit/xloper.h"

// Space, tab, carriage return and line feed; nothing else (a non-breaking
// space is text).
constexpr bool qnIsTrimmedUnit(char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n';
}

// In place: the leading and trailing runs of those four units removed; text
// made only of them becomes empty.
void qnTrim(std::u16string& text);
// In place: lower-case letters mapped to upper case (surrogate pairs whole);
// the length never changes.
void qnToUpper(std::u16string& text);

// A text cell of a table argument. Empty (nil) cells and text that is empty
// after trimming give true with empty text and nonEmpty false; other text
// gives true with the trimmed text and nonEmpty true; a cell of any other
// kind gives false and leaves both outputs untouched.
bool qnReadTextCell(const CXlOper& cell, std::u16string& text, bool& nonEmpty);

// A cell that holds either an age or a date, measured from birthDate by
// calendar elapsed months: above 1096 a date (and its age), below 0 age 0 at
// the birth date, otherwise an age (and the date it is reached). False, with
// the outputs untouched, for an empty cell or one that is not a number.
bool qnReadAgeOrDateCell(const CXlOper& cell, std::int32_t birthDate, double& age, std::int32_t& date);
