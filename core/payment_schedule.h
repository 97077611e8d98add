#pragma once
// When one life's payments fall, how many there are, what the last one
// weighs and where they lie in the life's mortality table. Built from the age
// limits that the table reports; holds no table.
#include <cstdint>

struct qnPaymentSchedule {
    std::uint8_t error = 0;                  // arguments out of range; nothing else is valid
    std::uint8_t noDeferral = 0;             // the first payment period starts at the age
    std::uint8_t beyondEnd = 0;              // the age lies at or beyond the end of the table
    std::uint8_t firstPaymentBeyondEnd = 0;  // the first payment period starts at or beyond it
    std::uint8_t startBeyondEnd = 0;         // the start age lies at or beyond it
    std::int16_t m = 0;
    double period = 0.0;
    std::int16_t selectOffset = 0;
    double selectFraction = 0.0;
    std::int16_t ageIndex = 0;
    double ageFraction = 0.0;
    std::int16_t periodStartIndex = 0;
    double periodStartFraction = 0.0;
    std::int16_t startIndex = 0;
    double startFraction = 0.0;
    std::int16_t lastPaymentIndex = 0;
    double lastPaymentFraction = 0.0;
    std::int16_t endIndex = 0;
    double endFraction = 0.0;
    std::int32_t paymentCount = 0;  // G
    double lastWeight = 0.0;        // 1 = a full payment
    std::int16_t lastPaymentInCycle = 0;
    std::int16_t lastPaymentInYear = 0;
    double lastTimeBeforeEnd = 0.0;
    std::int32_t countBeforeEnd = 0;  // F
    double age = 0.0;
    double startAge = 0.0;
    double deferral = 0.0;
    double lastPaymentTime = 0.0;  // from the age: deferral + (G - 1) / m

    qnPaymentSchedule() = default;
    // A life on a table. Dimension 1 is an ultimate table; any other is read
    // as a select table in triangular form based on the whole select age.
    // Term 300 is whole life, cut at the end of the table.
    qnPaymentSchedule(double selectAge, double x, double s, double n, std::int32_t m, std::int16_t dimension,
                      std::int16_t firstAge, std::int16_t lastAge, std::int16_t firstSelectAge,
                      std::int16_t lastSelectAge, bool immediate);

    // A certain period: without a table on firstAge when selectAge is
    // negative (callers pass 0 and 30000), else on the select age.
    void InitCertain(double selectAge, double x, double s, double n, std::int32_t m, std::int16_t firstAge,
                     std::int16_t lastAge, bool immediate);

    // A pure annuity-certain: `years` from `deferral` on; no table, no end.
    void SetCertainOnly(double deferral, double years, std::int32_t m);

private:
    // Steps shared by every form once the base and the end are known.
    void Layout(double base, double x, double s, double n, std::int32_t m, double end, bool ultimateEnd,
                bool immediate);
    // Inlined into each per-processor copy of Layout, so that its
    // truncations are compiled for that processor.
    template <class Frequency>
    [[gnu::always_inline]] inline void LayoutWith(const Frequency& per, double base, double x, double s, double n,
                                                  double end, bool ultimateEnd, bool immediate);
};
