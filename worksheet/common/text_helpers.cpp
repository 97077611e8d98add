#include "worksheet/common/text_helpers.h"

#include "platform/excel/xlapi.h"
#include "platform/toolkit/exceptions.h"
#include "runtime/age_service.h"
#include "runtime/date_search.h"
#include "runtime/text.h"
#include "worksheet/common/operands.h"

void qnTrim(std::u16string& text) {
    std::size_t end = text.size();
    while (end > 0 && qnIsTrimmedUnit(text[end - 1])) --end;
    text.erase(end);
    std::size_t first = 0;
    while (first < text.size() && qnIsTrimmedUnit(text[first])) ++first;
    text.erase(0, first);
}

void qnToUpper(std::u16string& text) { text = qnUpperCased(text); }

bool qnReadTextCell(const CXlOper& cell, std::u16string& text, bool& nonEmpty) {
    if (!cell.IsNil()) {
        if (!cell.IsString()) return false;
        std::u16string value = cell.ToWString();
        qnTrim(value);
        if (!value.empty()) {
            text = std::move(value);
            nonEmpty = true;
            return true;
        }
    }
    text.clear();
    nonEmpty = false;
    return true;
}

bool qnReadAgeOrDateCell(const CXlOper& cell, std::int32_t birthDate, double& age, std::int32_t& date) {
    if (cell.IsNil() || !cell.IsNumber()) return false;
    bool ok = false;
    const double x = cell.ToDouble(&ok);
    if (x > 1096) {
        // Beyond the last serial the date is not one; keep the truncation defined.
        date = qnWholeSaturated(x);
        age = qnAgeByMethod(birthDate, date, qnAgeCalendarElapsedMonths);
    } else if (x < 0) {
        age = 0;
        date = birthDate;
    } else {
        age = x;
        date = qnDateOfAge(birthDate, qnAgeCalendarElapsedMonths, x);
    }
    return true;
}
