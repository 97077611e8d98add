#pragma once
// Improvement scales over ages and calendar years (qnScale2D) and scales
// computed on demand from one or two other scales, an age shift and a list
// of pending scalar operations (qnComputedScale).
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "tables/array_type.h"

// Optional block of a stored two-axis scale; the store carries it unread.
struct qnScaleExtension {
    std::int16_t flag = 0;
    std::int16_t first = -1;
    std::int16_t second = -1;
    double third = 0.0;
};

class qnScale2D : public qnArrayType {
public:
    // Rates age-major: the rate of age a in year y is at
    // (a - firstAge) * years + (y - firstYear). Null values gives zeros.
    qnScale2D(std::int16_t firstAge, std::int16_t lastAge, std::int16_t firstYear, std::int16_t lastYear,
              const double* values = nullptr);
    qnScale2D(const qnScale2D&) = default;

    std::unique_ptr<qnArrayType> Clone() const override;
    bool IsValidRow(std::int16_t row) const override { return row >= 0; }
    bool HasRowRange() const override { return true; }
    std::int16_t FirstRow() const override { return firstAge_; }
    std::int16_t LastRow() const override { return lastAge_; }
    std::int32_t RowLength([[maybe_unused]] std::int16_t row) const override { return YearCount(); }
    double ValueAt(std::int16_t age, std::int16_t year) const override;
    double RateAt(std::int16_t age, std::int16_t year) const override;
    double ImprovementFactor(std::int16_t age, std::int16_t from, std::int16_t to) const override;
    // Slot after the base's: stores a rate inside the ranges, else nothing.
    virtual void SetCell(std::int16_t age, std::int16_t year, double value);

    bool HasValues() const { return !values_.empty(); }
    const std::vector<double>& Values() const { return values_; }
    std::int16_t GetFirstAge() const { return firstAge_; }
    std::int16_t GetLastAge() const { return lastAge_; }
    std::int16_t GetFirstYear() const { return firstYear_; }
    std::int16_t GetLastYear() const { return lastYear_; }
    std::int32_t YearCount() const { return lastYear_ >= firstYear_ ? lastYear_ - firstYear_ + 1 : 0; }
    std::int32_t AgeCount() const { return lastAge_ >= firstAge_ ? lastAge_ - firstAge_ + 1 : 0; }
    const qnScaleExtension& Extension() const { return extension_; }
    void SetExtension(const qnScaleExtension& e) { extension_ = e; }

private:
    double Stored(int age, int year) const;  // age in range; year clamped

    std::int16_t firstAge_;
    std::int16_t lastAge_;
    std::int16_t firstYear_;
    std::int16_t lastYear_;
    std::vector<double> values_;
    qnScaleExtension extension_;
};

class qnComputedScale : public qnArrayType {
public:
    // Clones the base (and the second when given); an operand that cannot be
    // cloned (not a scale) is refused with 0xF0000.
    qnComputedScale(const qnArrayType& base, const qnArrayType* second, char combine);
    qnComputedScale(const qnComputedScale& other);

    std::unique_ptr<qnArrayType> Clone() const override;
    bool IsValidAge(std::int16_t age) const override { return age >= 0; }
    bool IsValidRow(std::int16_t row) const override { return row >= 0; }
    bool HasAgeRange() const override { return dimension_ == 1; }
    bool HasRowRange() const override { return dimension_ == 5; }
    std::int16_t FirstAge() const override { return firstAge_; }
    std::int16_t LastAge() const override { return lastAge_; }
    std::int16_t FirstRow() const override { return firstAge_; }
    std::int16_t LastRow() const override { return lastAge_; }
    double ValueAt(std::int16_t age, std::int16_t year) const override { return RateAt(age, year); }
    double Value(std::int16_t age) const override { return RateAt(age, 2000); }
    void Add(double x) override { pending_.emplace_back('+', x); }
    void Subtract(double x) override { pending_.emplace_back('-', x); }
    void Multiply(double x) override { pending_.emplace_back('*', x); }
    void Divide(double x) override { pending_.emplace_back('/', x); }
    void Power(double x) override { pending_.emplace_back('^', x); }
    void Round(std::int16_t n) override { pending_.emplace_back('|', static_cast<double>(n)); }
    void Negate() override { Multiply(-1.0); }
    void ShiftAges(std::int16_t n) override;
    void Finalize() override;
    double RateAt(std::int16_t age, std::int16_t year) const override;
    // Refused (0xF0000) when a two-axis operand would be read for a year
    // before 1900, where it answers its -9999 sentinel instead of a rate,
    // and whenever the product is not a finite number.
    double ImprovementFactor(std::int16_t age, std::int16_t from, std::int16_t to) const override;

    std::int16_t Shift() const { return shift_; }
    char Combine() const { return combine_; }
    const std::vector<std::pair<char, double>>& Pending() const { return pending_; }

private:
    std::unique_ptr<qnArrayType> base_;
    std::unique_ptr<qnArrayType> second_;
    char combine_;
    std::int16_t firstAge_ = 0;
    std::int16_t lastAge_ = 0;
    std::int16_t shift_ = 0;
    std::vector<std::pair<char, double>> pending_;
};
