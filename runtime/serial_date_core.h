#pragma once
// Inline core of the serial-date conversions, shared by the date library's
// own sources so that the measures and searches stay free of calls on their
// hot path. Not for use outside runtime/.
#include <cstdint>

#include "runtime/serial_date.h"

namespace qn::runtime::detail {

using i64 = std::int64_t;

// Julian day number of a Gregorian date (Fliegel and Van Flandern). Every
// division truncates toward zero, which is what makes months 0, 13, 14 and
// negative months land on the neighbouring years.
constexpr i64 julianDay(i64 day, i64 month, i64 year) {
    const i64 a = (month - 14) / 12;
    return (1461 * (year + 4800 + a)) / 4 + (367 * (month - 2 - 12 * a)) / 12 -
           (3 * ((year + 4900 + a) / 100)) / 4 + day - 32075;
}

// Julian day 2415080 is 1 March 1900: from there on the serial runs one day
// ahead of the calendar because of the phantom 29 February 1900.
constexpr i64 kFirstMarch1900 = 2415080;

constexpr i64 serialOf(i64 day, i64 month, i64 year) {
    if (day == 29 && month == 2 && year == 1900) return qnPhantomLeapDay;
    const i64 jdn = julianDay(day, month, year);
    return jdn >= kFirstMarch1900 ? jdn - 2415019 : jdn - 2415020;
}

struct Dmy {
    i64 d, m, y;
};

constexpr Dmy dmyOf(i64 serial) {
    if (serial == qnPhantomLeapDay) return {29, 2, 1900};
    i64 l = serial + 2415019 + (serial < qnPhantomLeapDay ? 1 : 0) + 68569;
    const i64 n = (4 * l) / 146097;
    l = l - (146097 * n + 3) / 4;
    const i64 i = (4000 * (l + 1)) / 1461001;
    l = l - (1461 * i) / 4 + 31;
    const i64 j = (80 * l) / 2447;
    const i64 d = l - (2447 * j) / 80;
    l = j / 11;
    const i64 m = j + 2 - 12 * l;
    const i64 y = 100 * (n - 49) + i + l;
    return {d, m, y};
}

constexpr bool leap(i64 y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

constexpr i64 monthLength(i64 m, i64 y) {
    switch (m) {
    case 2: return leap(y) ? 29 : 28;
    case 4: case 6: case 9: case 11: return 30;
    default: return 31;
    }
}

// The date moved by years and months (a day above 28 clamped to the target
// month's length), then by days as a plain count, in 64 bits: moves of any
// 32-bit size give the serial they reach, not one wrapped back into range.
constexpr i64 addYearsMonthsDays(i64 serial, i64 years, i64 months, i64 days) {
    const Dmy t = dmyOf(serial);
    // Month index counted from year 0, moved with floor division so that
    // negative moves land in the right year.
    const i64 index = t.y * 12 + (t.m - 1) + years * 12 + months;
    i64 y = index / 12;
    i64 m0 = index % 12;
    if (m0 < 0) {
        m0 += 12;
        --y;
    }
    const i64 m = m0 + 1;
    i64 d = t.d;
    if (d > 28) {
        const i64 len = monthLength(m, y);
        if (d > len) d = len;
    }
    return serialOf(d, m, y) + days;
}

}  // namespace qn::runtime::detail
