#include "valuation/request/number_text.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "valuation/model/json_internals.h"

// The library's shortest-digit search (Grisu2) redone step for step, so the
// digits are the library's: the same boundaries, the same cached powers
// (taken from the library itself), products rounded the same way, the same
// stopping and rounding rules. Only the arithmetic is cheaper: one 128-bit
// product instead of four 32-bit ones, the integral digits written at once
// instead of a division per digit by a variable power of ten (their count
// read off a table by the scale), the fractional digits four a step, the
// last digit's rounding counted at once, the cached power looked up by
// exponent, and the text laid out with fixed-size copies.
namespace zrval::projection {

namespace {

using std::uint32_t;
using std::uint64_t;

constexpr uint64_t powers_of_ten[18] = {1,
                                           10,
                                           100,
                                           1000,
                                           10000,
                                           100000,
                                           1000000,
                                           10000000,
                                           100000000,
                                           1000000000,
                                           10000000000,
                                           100000000000,
                                           1000000000000,
                                           10000000000000,
                                           100000000000000,
                                           1000000000000000,
                                           10000000000000000,
                                           100000000000000000};

constexpr char digit_pairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                               "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                               "8081828384858687888990919293949596979899";

// Rounded upper 64 bits of the product, ties up (the library's rounding).
inline uint64_t multiply_rounded(uint64_t a, uint64_t b) {
    const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
    return static_cast<uint64_t>(p >> 64) + (static_cast<uint64_t>(p) >> 63);
}

// The value and its rounding boundaries m- and m+, all with m+'s normalized
// binary exponent.
struct bounded {
    uint64_t w;
    uint64_t minus;
    uint64_t plus;
    int e;
};

inline bounded boundaries_of(double value) {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const uint64_t biased = bits >> 52;
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    const bool subnormal = biased == 0;
    const uint64_t f = subnormal ? fraction : fraction + (uint64_t{1} << 52);
    const int e = subnormal ? -1074 : static_cast<int>(biased) - 1075;
    const bool lower_closer = fraction == 0 && biased > 1;

    const uint64_t plus = 2 * f + 1;
    const int shift = std::countl_zero(plus);
    const int plus_e = e - 1 - shift;
    // m- lies half as far below when the value is a power of two.
    const uint64_t minus = lower_closer ? 4 * f - 1 : 2 * f - 1;
    const int minus_e = lower_closer ? e - 2 : e - 1;
    // v normalized has m+'s exponent (one bit fewer, one shift more).
    return {f << (shift + 1), minus << (minus_e - plus_e), plus << shift, plus_e};
}

// The decimal digit count of the integral part M+ >> s by table rather than
// from its bit length, so that it waits on no count of leading zeros: M+
// lies in [2^62 - 1, 2^64) (both factors of its product have their top bit
// set), so M+ >> s lies in [2^(62 - s) - 1, 2^(64 - s)), a factor of four.
// For each s: the fewest digits it can have and the powers of ten that add
// one more.
struct digit_count_bounds {
    std::uint8_t fewest;
    uint64_t one_more;
    uint64_t two_more;
};

constexpr auto digit_counts = [] {
    std::array<digit_count_bounds, 61> t{};
    for (int s = 32; s <= 60; ++s) {
        const uint64_t lowest = (uint64_t{1} << (62 - s)) - 1;
        int fewest = 1;
        while (lowest >= powers_of_ten[fewest]) ++fewest;
        t[static_cast<std::size_t>(s)] = {static_cast<std::uint8_t>(fewest), powers_of_ten[fewest],
                                          fewest + 1 < 18 ? powers_of_ten[fewest + 1] : ~uint64_t{0}};
    }
    return t;
}();

inline int decimal_digits(uint32_t integral, int shift) {
    const digit_count_bounds& b = digit_counts[static_cast<std::size_t>(shift)];
    return b.fewest + static_cast<int>(integral >= b.one_more) + static_cast<int>(integral >= b.two_more);
}

// Eight digits of n < 10^8 as characters, the first in the lowest byte:
// halves, quarters and single digits split in parallel lanes.
inline uint64_t eight_digits(uint32_t n) {
    const uint64_t halves = (n / 10000) | (static_cast<uint64_t>(n % 10000) << 32);
    const uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007FULL;
    const uint64_t quarters = hundreds | ((halves - hundreds * 100) << 16);
    const uint64_t tens = ((quarters * 103) >> 10) & 0x000F000F000F000FULL;
    return (tens | ((quarters - tens * 10) << 8)) | 0x3030303030303030ULL;
}

// Writes the k decimal digits of n so that they end at buffer + k, as ten
// digits with leading zeros: the 10 - k bytes before buffer are written too.
inline void write_integer(char* buffer, uint32_t n, int k) {
    const uint64_t low = eight_digits(n % 100000000);
    std::memcpy(buffer + k - 10, digit_pairs + 2 * (n / 100000000), 2);
    std::memcpy(buffer + k - 8, &low, 8);
}

// Steps the last digit down while that brings the digits closer to w.
inline void round_toward_w(char* buffer, int length, uint64_t dist, uint64_t delta, uint64_t rest, uint64_t ten_k) {
    while (rest < dist && delta - rest >= ten_k && (rest + ten_k < dist || dist - rest > rest + ten_k - dist)) {
        buffer[length - 1]--;
        rest += ten_k;
    }
}

// How many times round_toward_w steps when the step is 2^s, without its
// loop: it steps while rest stays within delta - 2^s and while
// 2 rest + 2^s < 2 dist, both counts a shift away. No overflow: after the
// fractional digits delta < 10 * 2^60.
inline int steps_toward_w(uint64_t dist, uint64_t delta, uint64_t rest, int shift) {
    const uint64_t within_delta = (delta - rest) >> shift;
    const uint64_t gap = dist - rest;
    const uint64_t closer = (gap + (uint64_t{1} << (shift - 1)) - 1) >> shift;
    const uint64_t steps = within_delta < closer ? within_delta : closer;
    return rest < dist ? static_cast<int>(steps) : 0;
}

struct decimal {
    int length;
    int exponent; // value = digits * 10^exponent
};

// The digits of M+ from the left until the number lies within [M-, M+].
decimal generate_digits(char* buffer, uint64_t minus, uint64_t w, uint64_t plus, int e, int exponent) {
    uint64_t delta = plus - minus;
    uint64_t dist = plus - w;
    const int shift = -e;
    const uint64_t one = uint64_t{1} << shift;
    const auto integral = static_cast<uint32_t>(plus >> shift);
    uint64_t fractional = plus & (one - 1);
    const int k = decimal_digits(integral, shift);
    write_integer(buffer, integral, k);

    if (fractional <= delta) {
        // Some of the integral digits suffice: the most trailing ones that
        // can go (what is left grows with every digit dropped).
        uint64_t rest = fractional;
        uint64_t low = 0;
        int dropped = 0;
        for (int n = 1; n < k; ++n) {
            low += static_cast<uint64_t>(buffer[k - n] - '0') * powers_of_ten[n - 1];
            const uint64_t wider = (low << shift) + fractional;
            if (wider > delta) break;
            rest = wider;
            dropped = n;
        }
        const int length = k - dropped;
        round_toward_w(buffer, length, dist, delta, rest, powers_of_ten[dropped] << shift);
        return {length, exponent + dropped};
    }

    // Four digits a step, each digit and remainder from its own product of
    // `fractional`, so the step waits on no chain of products. The library
    // stops after the first digit whose remainder is within delta (scaled
    // alike); once within, it stays within (the interval then holds a
    // multiple of every finer power of ten), so one test a step finds
    // whether it stops there, and the count of tests failed finds where.
    // Digits past the stop are written too; lay_out pads what it reads.
    const uint64_t mask = one - 1;
    int length = k;
    for (;;) {
        const uint64_t r1 = (fractional * 10) & mask;
        const uint64_t r2 = (fractional * 100) & mask;
        const uint64_t r3 = (fractional * 1000) & mask;
        const uint64_t r4 = (fractional * 10000) & mask;
        const auto digits = static_cast<uint32_t>((fractional * 10) >> shift) |
                            static_cast<uint32_t>((r1 * 10) >> shift) << 8 |
                            static_cast<uint32_t>((r2 * 10) >> shift) << 16 |
                            static_cast<uint32_t>((r3 * 10) >> shift) << 24;
        const uint32_t text = digits + 0x30303030u;
        std::memcpy(buffer + length, &text, 4);
        // delta * 10^i may wrap only where an earlier test already held.
        const bool first = r1 <= delta * 10;
        const bool second = first || r2 <= delta * 100;
        const bool third = second || r3 <= delta * 1000;
        if (third || r4 <= delta * 10000) {
            const int count = 4 - static_cast<int>(first) - static_cast<int>(second) - static_cast<int>(third);
            const uint64_t scale = powers_of_ten[count];
            length += count;
            fractional = (fractional * scale) & mask;
            delta *= scale;
            dist *= scale;
            break;
        }
        length += 4;
        fractional = r4;
        delta *= 10000;
        dist *= 10000;
    }
    buffer[length - 1] -= steps_toward_w(dist, delta, fractional, shift);
    return {length, exponent - (length - k)};
}

// The library's cached power for each binary exponent m+ can have
// ([-1137, 960]), looked up instead of computed: the library works out a
// table index from the exponent on every call.
struct cached_power_entry {
    uint64_t f;
    int e;
    int k;
};

constexpr int lowest_binary_exponent = -1137;
constexpr int highest_binary_exponent = 960;

const std::array<cached_power_entry, highest_binary_exponent - lowest_binary_exponent + 1>& cached_powers() {
    static const auto table = [] {
        std::array<cached_power_entry, highest_binary_exponent - lowest_binary_exponent + 1> t{};
        for (int e = lowest_binary_exponent; e <= highest_binary_exponent; ++e) {
            const auto c = json_internals::cached_power_for_binary_exponent(e);
            t[static_cast<std::size_t>(e - lowest_binary_exponent)] = {c.f, c.e, c.k};
        }
        return t;
    }();
    return table;
}

inline cached_power_entry cached_power_for(int e) {
    return cached_powers()[static_cast<std::size_t>(e - lowest_binary_exponent)];
}

decimal shortest_digits(char* buffer, double value) {
    const bounded b = boundaries_of(value);
    const cached_power_entry cached = cached_power_for(b.e);
    const int e = b.e + cached.e + 64;
    // The products are off by up to one unit: M- and M+ step inwards.
    return generate_digits(buffer, multiply_rounded(b.minus, cached.f) + 1, multiply_rounded(b.w, cached.f),
                           multiply_rounded(b.plus, cached.f) - 1, e, -cached.k);
}

char* write_exponent(char* out, int e) {
    *out++ = 'e';
    *out++ = e < 0 ? '-' : '+';
    auto k = static_cast<uint32_t>(e < 0 ? -e : e);
    if (k >= 100) {
        *out++ = static_cast<char>('0' + k / 100);
        k %= 100;
    }
    std::memcpy(out, digit_pairs + 2 * k, 2);
    return out + 2;
}

// Lays the digits out as the library does: fixed notation for values in
// [1e-5, 1e15), "e" notation otherwise. `digits` has room for 48.
char* lay_out(char* out, char* digits, int k, int exponent) {
    const int n = k + exponent; // the decimal point's place in the digits
    if (k <= n && n <= 15) {
        // A whole number: zeros from the last digit to the point.
        std::memset(digits + k, '0', 16);
        std::memcpy(out, digits, 16);
        out[n] = '.';
        out[n + 1] = '0';
        return out + n + 2;
    }
    if (0 < n && n <= 15) {
        std::memcpy(out, digits, 16);
        std::memcpy(out + n + 1, digits + n, 16);
        out[n] = '.';
        return out + k + 1;
    }
    if (-4 < n && n <= 0) {
        std::memcpy(out, "0.000000", 8);
        std::memcpy(out + 2 - n, digits, 24);
        return out + 2 - n + k;
    }
    out[0] = digits[0];
    if (k == 1) return write_exponent(out + 1, n - 1);
    out[1] = '.';
    std::memcpy(out + 2, digits + 1, 16);
    return write_exponent(out + 1 + k, n - 1);
}

} // namespace

char* write_number(char* out, double value) {
    if (std::signbit(value)) {
        value = -value;
        *out++ = '-';
    }
    if (value == 0) {
        std::memcpy(out, "0.0", 3);
        return out + 3;
    }
    // Room before the digits for the integral part's leading zeros.
    char text[64];
    std::memset(text, '0', sizeof text);
    char* digits = text + 16;
    const decimal d = shortest_digits(digits, value);
    return lay_out(out, digits, d.length, d.exponent);
}

} // namespace zrval::projection
