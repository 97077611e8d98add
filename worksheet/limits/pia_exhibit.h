// Where the primary insurance amount's exhibit puts things: the labels
// (written by qnPIAExhibit) and a writer through which the computation
// fills in its values as it goes. Rows and columns count from 0.
#pragma once

#include <cstdint>
#include <string_view>

class CXlOper;

namespace qn::worksheet::limits {

inline constexpr int kPIAExhibitColumns = 9;
// The earnings table: one row per earnings year from this row on.
inline constexpr int kPIAFirstEarningsRow = 29;
// The cost-of-living table: year y + 62 at this row.
inline constexpr int kPIAFirstCOLARow = 5;

// Writes every fixed label and base value of the exhibit.
void qnPIAExhibit(CXlOper& result);

// Writes into the exhibit when there is one, and does nothing otherwise. A
// cell outside the array throws the toolkit's out-of-range exception.
class PIAExhibitWriter {
public:
    explicit PIAExhibitWriter(CXlOper* exhibit) : exhibit_(exhibit) {}
    bool Active() const { return exhibit_ != nullptr; }
    void Number(int row, int column, double value) const;
    void Integer(int row, int column, std::int32_t value) const;
    void Text(int row, int column, std::u16string_view text) const;
    // A label followed by a year, as "NAW in 2020".
    void LabelWithYear(int row, int column, std::u16string_view prefix, std::int32_t year) const;

private:
    CXlOper* exhibit_;
};

}  // namespace qn::worksheet::limits
