#pragma once
// One value per age (qnUltimateArray; also the one-axis improvement scale
// and the survivorship array of an ultimate table) and ultimate values plus
// select runs by issue age (qnSelectandUltimateArray).
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tables/array_type.h"

class qnUltimateArray : public qnArrayType {
public:
    // Values all 0.0; kind, year and gender 0; fills unset. An empty range
    // (last below first) holds no values.
    qnUltimateArray(std::int16_t firstAge, std::int16_t lastAge);
    // The same with lastAge - firstAge + 1 values copied from the caller.
    qnUltimateArray(std::int16_t firstAge, std::int16_t lastAge, const double* values);
    qnUltimateArray(const qnUltimateArray&) = default;

    std::unique_ptr<qnArrayType> Clone() const override;
    bool IsValidAge(std::int16_t age) const override;
    bool HasAgeRange() const override { return true; }
    std::int16_t FirstAge() const override { return firstAge_; }
    std::int16_t LastAge() const override { return lastAge_; }
    double Value(std::int16_t age) const override;
    double ValueAt(std::int16_t row, std::int16_t column) const override;
    void SetValue(std::int16_t age, double value) override;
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
    double RateAt(std::int16_t age, std::int16_t year) const override;
    double ImprovementFactor(std::int16_t age, std::int16_t from, std::int16_t to) const override;

    // Non-virtual readers for the calculation path.
    double* Data() { return values_.data(); }
    const double* Data() const { return values_.data(); }
    std::size_t Count() const { return values_.size(); }
    std::int16_t GetFirstAge() const { return firstAge_; }
    std::int16_t GetLastAge() const { return lastAge_; }
    // Values at ages a, a+1, a+2 (fills apply outside the range).
    void Values3(std::int16_t age, double out[3]) const;
    void Values2(std::int16_t age, double out[2]) const;

    // Survivorship queries on an array of l values; positions are an index
    // from the first age and a fraction within that year of age.
    double InterpolateAt(int i, double f) const;
    double SurvivalProbability(int i, double f, int j, double g) const;
    double DeferredDeathProbability(int i, double f, int j, double g) const;
    double LifeExpectancy(int i, double f) const;
    double TimeToSurvivalFraction(int i, double f, double p) const;

private:
    double At(int index) const {  // survivorship beyond either end reads 0
        return index >= 0 && static_cast<std::size_t>(index) < values_.size() ? values_[index] : 0.0;
    }
    double ValueWide(int age) const;

    std::int16_t firstAge_;
    std::int16_t lastAge_;
    std::vector<double> values_;
};

class qnSelectandUltimateArray : public qnArrayType {
public:
    // Ultimate and select values 0.0; lengths and offsets copied, one per
    // issue age. Throws 0xD000 when a row's offset and length run outside
    // the select values or a length is negative.
    qnSelectandUltimateArray(std::int16_t firstAge, std::int16_t lastAge, std::int16_t firstRow,
                             std::int16_t lastRow, const std::int16_t* lengths,
                             const std::int32_t* offsets);
    // The same with every array copied.
    qnSelectandUltimateArray(std::int16_t firstAge, std::int16_t lastAge, const double* ultimate,
                             std::int16_t firstRow, std::int16_t lastRow, const std::int16_t* lengths,
                             const std::int32_t* offsets, const double* select);
    qnSelectandUltimateArray(const qnSelectandUltimateArray&) = default;

    bool IsValidAge(std::int16_t age) const override;
    bool IsValidRow(std::int16_t row) const override;
    bool HasAgeRange() const override { return true; }
    std::int16_t FirstAge() const override { return firstAge_; }
    std::int16_t LastAge() const override { return lastAge_; }
    bool HasRowRange() const override { return true; }
    std::int16_t FirstRow() const override { return firstRow_; }
    std::int16_t LastRow() const override { return lastRow_; }
    std::int32_t RowLength(std::int16_t row) const override;
    double Value(std::int16_t age) const override;
    double ValueAt(std::int16_t row, std::int16_t column) const override;
    void SetValue(std::int16_t age, double value) override;
    void SetValueAt(std::int16_t row, std::int16_t column, double value) override;
    void Add(double x) override;
    void Subtract(double x) override;
    void Multiply(double x) override;
    void Divide(double x) override;
    void Power(double x) override;
    void ShiftAges(std::int16_t n) override;
    void Round(std::int16_t n) override;
    void Finalize() override;
    void Negate() override;
    // Slots after the base's: the same as SetValue and SetValueAt.
    virtual void SetUltimateValue(std::int16_t age, double value) { SetValue(age, value); }
    virtual void SetSelectValue(std::int16_t row, std::int16_t column, double value) {
        SetValueAt(row, column, value);
    }

    std::int32_t MaxSelectLength() const;
    std::int32_t SelectCount() const { return static_cast<std::int32_t>(select_.size()); }
    // Select values of one issue age; throws 0xD000 outside the select range.
    std::span<const double> SelectValues(std::int16_t row) const;
    std::span<const std::int16_t> Lengths() const { return lengths_; }
    std::span<const std::int32_t> Offsets() const { return offsets_; }
    std::span<const double> UltimateValues() const { return ultimate_; }
    std::span<const double> AllSelectValues() const { return select_; }
    std::int32_t BlockBytes() const;
    void Values3(std::int16_t row, std::int16_t column, double out[3]) const;

private:
    template <class F> void ForEachValue(F f);
    int RowCount() const { return lastRow_ >= firstRow_ ? lastRow_ - firstRow_ + 1 : 0; }
    double UltimateWide(int age) const;
    double ValueAtWide(int row, int column) const;

    std::int16_t firstAge_;
    std::int16_t lastAge_;
    std::int16_t firstRow_;
    std::int16_t lastRow_;
    std::vector<double> ultimate_;
    std::vector<double> select_;
    std::vector<std::int32_t> offsets_;
    std::vector<std::int16_t> lengths_;
};
