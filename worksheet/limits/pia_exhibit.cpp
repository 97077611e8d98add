#include "worksheet/limits/pia_exhibit.h"

#include <string>

#include "platform/toolkit/xloper.h"
#include "worksheet/limits/ss_series.h"

namespace qn::worksheet::limits {
namespace {

struct Label {
    int row;
    int column;
    std::u16string_view text;
};

constexpr Label kLabels[] = {
    {0, 0, u"Primary Insurance\nAmount (PIA)"},
    {1, 0, u"Assumptions:"}, {2, 0, u"Law Year"}, {3, 0, u"CPI"}, {4, 0, u"Nat'l Avg Wage Increases"},
    {5, 0, u"Post-Termination Earnings"},
    {7, 0, u"Important Dates:"}, {8, 0, u"Date of Birth"}, {9, 0, u"Date of Termination"},
    {10, 0, u"Earliest SS Entitlement"}, {11, 0, u"Earliest Commencement"}, {12, 0, u"Actual Commencement"},
    {13, 0, u"SS NR Date"},
    {15, 0, u"Important Ages:"}, {16, 0, u"Termination Age"}, {17, 0, u"SS Commencement Age"},
    {18, 0, u"SS Normal Retirement Age"},
    {20, 0, u"AIME Calculation:"}, {21, 0, u"AIME Included Years"}, {22, 0, u"Earnings Indexed to Year"},
    {23, 0, u"Total Indexed Earnings"}, {24, 0, u"AIME"}, {25, 0, u"(see columns below)"},
    {1, 3, u"Bend Points:"}, {2, 3, u"Year Attains 62"}, {4, 3, u"NAW in 1977"}, {5, 3, u"BP 1 in 1979"},
    {7, 3, u"BP 2 in 1979"},
    {10, 3, u"Pre-COLA PIA:"}, {11, 3, u"AIME < BP1"}, {12, 3, u"AIME BP1 to BP2"}, {13, 3, u"AIME > BP2"},
    {14, 3, u"PIA Before COLA"},
    {16, 3, u"Final PIA:"}, {17, 3, u"Post-COLA PIA"}, {18, 3, u"Early ret adj"}, {19, 3, u"Delayed ret adj"},
    {20, 3, u"PIA (monthly)"}, {21, 3, u"PIA (annual)"},
    {1, 6, u"Apply COLAs:"}, {2, 6, u"Pre-COLA PIA"}, {4, 6, u"Year"}, {4, 7, u"COLA"}, {4, 8, u"Adjusted PIA"},
    {27, 1, u"Age on"}, {27, 2, u"Taxable"}, {27, 3, u"Worker"}, {27, 4, u"Limited"}, {27, 5, u"National"},
    {27, 6, u"Indexing"}, {27, 7, u"Indexed"}, {27, 8, u"Highest"},
    {28, 0, u"Year"}, {28, 1, u"Birthday"}, {28, 2, u"Wage Base"}, {28, 3, u"Earnings"}, {28, 4, u"Earnings"},
    {28, 5, u"Average Wage"}, {28, 6, u"Factor"}, {28, 7, u"Earnings"}, {28, 8, u"Earnings"},
};

struct BaseValue {
    int row;
    int column;
    double value;
};

constexpr BaseValue kBaseValues[] = {
    {4, 4, kBendPointBaseWage}, {5, 4, kFirstBendPoint1979}, {7, 4, kSecondBendPoint1979},
    {11, 5, 0.9},               {12, 5, 0.32},               {13, 5, 0.15},
};

}  // namespace

void qnPIAExhibit(CXlOper& result) {
    for (const Label& l : kLabels) result.Cell(l.row, l.column).SetString(l.text);
    for (const BaseValue& b : kBaseValues) result.Cell(b.row, b.column).SetNum(b.value);
}

void PIAExhibitWriter::Number(int row, int column, double value) const {
    if (exhibit_) exhibit_->Cell(row, column).SetNum(value);
}

void PIAExhibitWriter::Integer(int row, int column, std::int32_t value) const {
    if (exhibit_) exhibit_->Cell(row, column).SetInt(value);
}

void PIAExhibitWriter::Text(int row, int column, std::u16string_view text) const {
    if (exhibit_) exhibit_->Cell(row, column).SetString(text);
}

void PIAExhibitWriter::LabelWithYear(int row, int column, std::u16string_view prefix, std::int32_t year) const {
    if (!exhibit_) return;
    std::u16string text(prefix);
    for (char c : std::to_string(year)) text.push_back(static_cast<char16_t>(c));
    exhibit_->Cell(row, column).SetString(text);
}

}  // namespace qn::worksheet::limits
