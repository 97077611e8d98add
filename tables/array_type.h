#pragma once
// Root of every table class of the store: dimension, kind, year, gender and
// the four fills that answer lookups outside a table's ranges, plus the
// virtual operations through which the rest of the system reads, writes,
// combines and projects tables without knowing their form.
#include <cstdint>
#include <memory>

// Failure codes of the table store. Table operations throw them as bare
// 32-bit integers (qnThrow); callers rely only on the code.
inline constexpr std::int32_t qnErrMemory = 0x6000;          // memory exhausted
inline constexpr std::int32_t qnErrIndex = 0xD000;           // outside the table, unset fill, unknown kind
inline constexpr std::int32_t qnErrNotImplemented = 0xC0000; // operation not offered by the class
inline constexpr std::int32_t qnErrNotValid = 0xF0000;       // not valid for the kind, clone failed, bad values
inline constexpr std::int32_t qnErrRecordDimension = 0xF000; // unknown or malformed record
inline constexpr std::int32_t qnErrEmptyRange = 0xE000;      // empty generational range
inline constexpr std::int32_t qnErrOperator = 0xE0000;       // unknown operator
inline constexpr std::int32_t qnErrParserPool = 0xB000;      // parser pool exhausted
inline constexpr std::int32_t qnErrDimension = 0x4000;       // dimension not supported
inline constexpr std::int32_t qnErrSelectRates = 0x2000;     // select/triangular rates not supported here
inline constexpr std::int32_t qnErrSurvivorshipDimension = 0x100000;
inline constexpr std::int32_t qnErrToken = 0x8000;           // wrong collection token

[[noreturn]] void qnThrow(std::int32_t code);

// Table kind codes.
inline constexpr std::int16_t qnKindMortality = 2644;
inline constexpr std::int16_t qnKindRetirement = 2645;
inline constexpr std::int16_t qnKindTermination = 2646;
inline constexpr std::int16_t qnKindDisability = 2647;
inline constexpr std::int16_t qnKindFactor = 15018;
inline constexpr std::int16_t qnKindScale = 19186;
inline constexpr std::int16_t qnKindAdjustment = 25175;
inline constexpr std::int16_t qnKindNumber = 3810;

// Gender codes.
inline constexpr std::int16_t qnGenderUnknown = 0;
inline constexpr std::int16_t qnGenderMale = 1;
inline constexpr std::int16_t qnGenderFemale = 2;
inline constexpr std::int16_t qnGenderUnisex = 3;
inline constexpr std::int16_t qnGenderCalculated = 4;
inline constexpr std::int16_t qnGenderOther = 5;

// A decrement kind has every bit of 0x0A54; every decrement test uses this
// bit test, never a range.
constexpr bool qnIsDecrementKind(int kind) { return (kind & 0x0A54) == 0x0A54; }
// True for the kind whose last age is certain (q = 1): mortality only. A
// table of every other decrement kind (retirement, termination, disability)
// reads its stored last rate as it stands, in every form it takes and
// through every expression; an expression over a mortality table keeps the
// certain last age. Finalize and the conversions to the triangular form ask
// this and nothing else.
constexpr bool qnIsLastAgeCertain(int kind) { return kind == qnKindMortality; }
// True for the kinds whose validity rules are known (decrements, factor,
// scale, adjustment).
bool qnIsKnownKind(int kind);
// Display text of a kind ("Mortality", ..., "Unknown").
const char* qnKindText(int kind);

// Marks a fill as unset: a lookup that would answer with it throws 0xD000.
inline constexpr std::int32_t qnFillUnset = -987654321;

// Rounds half away from zero to n decimals (n may be negative).
double qnRoundTo(double x, std::int16_t n);

class qnArrayType {
public:
    qnArrayType() = default;
    qnArrayType(const qnArrayType&) = default;
    qnArrayType& operator=(const qnArrayType&) = delete;
    virtual ~qnArrayType();

    std::int16_t GetDimension() const { return dimension_; }
    void SetDimension(std::int16_t d) { dimension_ = d; }
    std::int16_t GetKind() const { return kind_; }
    // Stores the kind, then resets the four fills to the kind's defaults.
    void SetKind(std::int16_t kind);
    std::int16_t GetYear() const { return year_; }
    void SetYear(std::int16_t year) { year_ = year; }
    std::int16_t GetGender() const { return gender_; }
    void SetGender(std::int16_t gender) { gender_ = gender; }
    void SetFillValues(std::int32_t lowAge, std::int32_t highAge, std::int32_t lowCell, std::int32_t highCell);
    void SetAgeFills(std::int32_t lowAge, std::int32_t highAge);
    void SetCellFills(std::int32_t lowCell, std::int32_t highCell);
    // The fills as doubles; each throws 0xD000 when its fill is unset.
    double LowAgeFill() const;
    double HighAgeFill() const;
    double LowCellFill() const;
    double HighCellFill() const;
    std::int32_t RawLowAgeFill() const { return lowAgeFill_; }
    std::int32_t RawHighAgeFill() const { return highAgeFill_; }
    std::int32_t RawLowCellFill() const { return lowCellFill_; }
    std::int32_t RawHighCellFill() const { return highCellFill_; }

    virtual std::int16_t CurrentYear() const;
    virtual bool HasCurrentYear() const;
    virtual void SetCurrentYear(std::int16_t year);
    // A new copy owned by the caller, or null when the class cannot be cloned.
    virtual std::unique_ptr<qnArrayType> Clone() const;
    virtual bool IsValidAge(std::int16_t age) const;
    virtual bool IsValidRow(std::int16_t row) const;
    virtual bool HasAgeRange() const;
    virtual std::int16_t FirstAge() const;
    virtual std::int16_t LastAge() const;
    virtual bool HasRowRange() const;
    virtual std::int16_t FirstRow() const;
    virtual std::int16_t LastRow() const;
    virtual std::int32_t RowLength(std::int16_t row) const;
    virtual double ValueAt(std::int16_t row, std::int16_t column) const;
    virtual double Value(std::int16_t age) const;
    virtual void SetValueAt(std::int16_t row, std::int16_t column, double value);
    virtual void SetValue(std::int16_t age, double value);
    virtual void Add(double x);
    virtual void Subtract(double x);
    virtual void Multiply(double x);
    virtual void Divide(double x);
    virtual void Power(double x);
    // The value at age a becomes the old value at age a + n.
    virtual void ShiftAges(std::int16_t n);
    virtual void Round(std::int16_t n);
    virtual bool Project(const qnArrayType& scale, std::int16_t year);
    // Clamps rates into [0, 1] and, for a kind whose last age is certain
    // (qnIsLastAgeCertain), sets it to 1 (the base does nothing). The decrement classes refuse a table holding a NaN or an
    // infinite value (0xF0000): such values come from a zero divisor or a
    // broken scale and must not pass the clamp as rates.
    virtual void Finalize();
    virtual void Negate();
    virtual double RateAt(std::int16_t age, std::int16_t year) const;
    virtual double ImprovementFactor(std::int16_t age, std::int16_t from, std::int16_t to) const;

    // Applies one expression operator with a number to a table in place.
    static void ApplyOperator(qnArrayType& table, double x, char op);
    static void ApplyOperator(qnArrayType& table, std::int32_t x, char op);

protected:
    std::int16_t dimension_ = 0;
    std::int16_t kind_ = 0;
    std::int16_t year_ = 0;
    std::int16_t gender_ = 0;
    std::int32_t lowAgeFill_ = qnFillUnset;
    std::int32_t highAgeFill_ = qnFillUnset;
    std::int32_t lowCellFill_ = qnFillUnset;
    std::int32_t highCellFill_ = qnFillUnset;
};

// Shared helpers of the concrete classes.
namespace qn::tables::detail {
// Clamps into [0, 1]; throws 0xF0000 on NaN or infinity.
double ClampRate(double v);
// Converts a truncated double to a 16-bit count, saturating.
std::int16_t SaturateInt16(double x);
}  // namespace qn::tables::detail
