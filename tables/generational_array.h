#pragma once
// Triangular tables: one row per age at a base calendar year, and in each
// row one cell per later year until the row reaches the last age. Row r,
// column t holds the rate for age r + t in year (base year + t). The
// survivorship layout adds one cell before the first row and one closing
// cell after every row.
#include <cstdint>
#include <memory>
#include <vector>

#include "tables/array_type.h"

class qnSelectandUltimateArray;
class qnUltimateArray;

struct qnSurvivorshipLayout {};

class qnGenerationalArray : public qnArrayType {
public:
    // Plain layout; throws 0xE000 when lastRow is below firstRow.
    qnGenerationalArray(std::int16_t firstRow, std::int16_t lastRow);
    // Survivorship layout.
    qnGenerationalArray(std::int16_t firstRow, std::int16_t lastRow, qnSurvivorshipLayout);
    qnGenerationalArray(const qnGenerationalArray&) = default;

    std::int16_t CurrentYear() const override;
    bool HasCurrentYear() const override { return yearSet_; }
    void SetCurrentYear(std::int16_t year) override;
    bool IsValidRow(std::int16_t row) const override;
    bool HasRowRange() const override { return true; }
    std::int16_t FirstRow() const override { return firstRow_; }
    std::int16_t LastRow() const override { return lastRow_; }
    std::int32_t RowLength(std::int16_t row) const override;
    double ValueAt(std::int16_t row, std::int16_t column) const override;
    void SetValueAt(std::int16_t row, std::int16_t column, double value) override;
    void Add(double x) override;
    void Subtract(double x) override;
    void Multiply(double x) override;
    void Divide(double x) override;
    void Power(double x) override;
    void ShiftAges(std::int16_t n) override;
    void Round(std::int16_t n) override;
    bool Project(const qnArrayType& scale, std::int16_t year) override;
    void Finalize() override;
    void Negate() override;
    // Slot after the base's: the same as SetValueAt.
    virtual void SetCell(std::int16_t row, std::int16_t column, double value) {
        SetValueAt(row, column, value);
    }

    bool IsSurvivorshipLayout() const { return survivorship_; }
    double* Cells() { return cells_.data(); }
    const double* Cells() const { return cells_.data(); }
    std::int32_t CellCount() const { return static_cast<std::int32_t>(cells_.size()); }
    std::int32_t BlockBytes() const { return 8 * CellCount() + 4 * static_cast<std::int32_t>(offsets_.size()); }
    // Index of a row's first cell; the row must be in range.
    std::int32_t RowOffset(int row) const { return offsets_[static_cast<std::size_t>(row - firstRow_)]; }
    // Cells of one row; throws 0xD000 outside the row range.
    double* RowCells(std::int16_t row);
    const double* RowCells(std::int16_t row) const;
    const double* RowCellsUnchecked(std::int16_t row) const { return cells_.data() + RowOffset(row); }
    // False with both pointers null when row is below the first row or
    // row + 1 above the last; otherwise the row's first cell and the cell
    // just before row + 1 (the closing cell in the survivorship layout).
    bool RowBounds(std::int16_t row, const double*& first, const double*& closing) const;
    void Values2(std::int16_t row, std::int16_t column, double out[2]) const;
    void SetNoProjection(bool on) { noProjection_ = on; }
    bool GetNoProjection() const { return noProjection_; }
    void SetMarked(bool on) { marked_ = on; }
    bool GetMarked() const { return marked_; }

    // Survivorship queries, triangular form: row r counted from the first
    // row, select fraction c, positions as column index and fraction.
    double InterpolateAt(int r, double c, int i, double f) const;
    double SurvivalProbability(int r, double c, int i, double f, int j, double g) const;
    double DeferredDeathProbability(int r, double c, int i, double f, int j, double g) const;
    double LifeExpectancy(int r, double c, int i, double f) const;
    double TimeToSurvivalFraction(int r, double c, int i, double f, double p) const;
    // The closing cell of row r (counted from the first row); -1.0 outside.
    double GetRowLastValue(int r) const;

private:
    void Build(std::int16_t firstRow, std::int16_t lastRow, bool survivorship);
    template <class F> void ForEachRowCell(F f);
    double ValueAtWide(int row, int column) const;

    // Reads of one survivorship row pair for the queries.
    struct Blend;

    bool yearSet_ = false;
    std::int16_t currentYear_ = 0;
    std::int16_t firstRow_ = 0;
    std::int16_t lastRow_ = 0;
    bool survivorship_ = false;
    bool marked_ = false;
    bool noProjection_ = false;
    std::vector<double> cells_;
    std::vector<std::int32_t> offsets_;
};

// Triangular form of a select-and-ultimate table over the union of its age
// and issue-age ranges, of the table's decrement kind (2644 for any other).
// The last cell of every row is 1.0 for a kind whose last age is certain
// (qnIsLastAgeCertain) and the table's own rate at that age otherwise.
std::unique_ptr<qnGenerationalArray> qnSelectToGenerational(const qnSelectandUltimateArray& table);
std::unique_ptr<qnGenerationalArray> qnUltimateToGenerational(const qnUltimateArray& table);
