// Response numbers are written by our own printer; callers compare response
// texts, so it must give the library's text for every double, byte for byte.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "valuation/model/json_internals.h"
#include "valuation/request/number_text.h"

namespace zv = zrval::projection;

namespace {

constexpr char guard = '\x5a';

std::string library_text(double x) {
    char buffer[64];
    return std::string(buffer, zv::json_internals::library_number_text(buffer, buffer + sizeof buffer, x));
}

// Our text, checked to stay within the room it may use.
std::string our_text(double x) {
    char buffer[zv::number_text_room + 8];
    std::memset(buffer, guard, sizeof buffer);
    const char* end = zv::write_number(buffer, x);
    for (std::size_t i = zv::number_text_room; i < sizeof buffer; ++i)
        if (buffer[i] != guard) return "wrote past its room";
    return std::string(static_cast<const char*>(buffer), end);
}

// The first difference, or empty when all agree.
template <typename Next>
std::string first_difference(std::size_t count, Next next) {
    for (std::size_t i = 0; i < count; ++i) {
        const double x = next();
        if (!std::isfinite(x)) continue;
        const std::string ours = our_text(x);
        const std::string theirs = library_text(x);
        if (ours != theirs) {
            char bits[32];
            std::snprintf(bits, sizeof bits, "%016llx", static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(x)));
            return std::string(bits) + ": " + ours + " instead of " + theirs;
        }
    }
    return {};
}

std::string first_difference(const std::vector<double>& values) {
    std::size_t i = 0;
    return first_difference(values.size(), [&] { return values[i++]; });
}

// A value with its neighbours on both sides, and the negatives of all three.
void add_with_neighbours(std::vector<double>& values, double x) {
    for (double y : {x, std::nextafter(x, 0.0), std::nextafter(x, std::numeric_limits<double>::infinity())})
        values.insert(values.end(), {y, -y});
}

TEST(NumberText, EdgeValuesMatchTheLibrary) {
    using limits = std::numeric_limits<double>;
    std::vector<double> values = {0.0, -0.0, limits::denorm_min(), limits::min(), limits::max(), limits::epsilon()};
    add_with_neighbours(values, std::bit_cast<double>(std::uint64_t{0x000FFFFFFFFFFFFF})); // largest subnormal
    for (int e = -1074; e <= 1023; ++e) add_with_neighbours(values, std::ldexp(1.0, e));
    for (int e = -323; e <= 308; ++e) add_with_neighbours(values, std::strtod(("1e" + std::to_string(e)).c_str(), nullptr));
    // Whole numbers, halves and the places where fixed notation ends.
    for (int i = 0; i <= 200000; ++i) values.insert(values.end(), {double(i), i + 0.5, i / 1000.0});
    for (double x : {1e-5, 9.9999e-6, 1.00001e-5, 1e-4, 1e15, 1e16, 999999999999999.9, 9.999999999999998e14,
                     1e14 + 0.5, 123456789012345.6, 1234567890123456.0, 9007199254740992.0, 9007199254740993.0,
                     4294967295.0, 4294967296.0, 0.1, 0.2, 0.3, 1.0 / 3, 2.0 / 3, 5e-324, 2.2250738585072009e-308})
        add_with_neighbours(values, x);
    EXPECT_EQ(first_difference(values), "");
}

// A value and its text as the library writes it, spelled out; both
// printers must give it, and its negative with a '-' in front.
struct spelled_out {
    double value;
    const char* text;
};

template <std::size_t N>
void expect_spelled_out(const spelled_out (&cases)[N]) {
    for (const spelled_out& c : cases) {
        EXPECT_EQ(our_text(c.value), c.text);
        EXPECT_EQ(library_text(c.value), c.text);
        EXPECT_EQ(our_text(-c.value), std::string("-") + c.text);
    }
}

// Where the fixed notation's layout changes: one digit after the point, the
// most digits there can be, zeros right after the point or before the last
// digit, the last digit stepped toward the value, and whole numbers. The
// texts are the library's, spelled out so a change on either side shows.
TEST(NumberText, FixedNotationBoundariesMatchTheLibrary) {
    const spelled_out cases[] = {{0.5, "0.5"},
                                 {123.4, "123.4"},
                                 {499.97395087050086, "499.97395087050086"},
                                 {498.3425071795863, "498.3425071795863"},
                                 {0.1 + 0.2, "0.30000000000000004"},
                                 {1.0000000000000002, "1.0000000000000002"},
                                 {7.000000000000001, "7.000000000000001"},
                                 {100.00000000000001, "100.00000000000001"},
                                 {100.001, "100.001"},
                                 {0.00012, "0.00012"},
                                 {0.00010000000000000002, "0.00010000000000000002"},
                                 {0.0001, "0.0001"},
                                 {0.009999999999999998, "0.009999999999999998"},
                                 {1e-5, "1e-05"},
                                 {12345.678900000001, "12345.6789"},
                                 {1500.0, "1500.0"},
                                 {999999999999999.0, "999999999999999.0"}};
    expect_spelled_out(cases);
}

// Both sides of where "e" notation starts and ends, the smallest and the
// largest doubles, and fixed texts with one digit after the point, the most
// integral digits (ten), or zeros inside the fractional digits.
TEST(NumberText, NotationEdgesMatchTheLibrary) {
    const spelled_out cases[] = {{1e-5, "1e-05"},
                                 {9.999999999999999e-06, "9.999999999999999e-06"},
                                 {1.0000000000000003e-05, "1.0000000000000003e-05"},
                                 {2.5e-5, "2.5e-05"},
                                 {1e15, "1e+15"},
                                 {999999999999999.9, "999999999999999.9"},
                                 {1.0000000000000001e+15, "1.0000000000000001e+15"},
                                 {9007199254740992.0, "9.007199254740992e+15"},
                                 {1e21, "1e+21"},
                                 {1.5e300, "1.5e+300"},
                                 {5e-324, "5e-324"},
                                 {2.2250738585072014e-308, "2.2250738585072014e-308"},
                                 {2.225073858507201e-308, "2.225073858507201e-308"},
                                 {1.7976931348623157e+308, "1.7976931348623157e+308"},
                                 {123456.5, "123456.5"},
                                 {4294967295.5, "4294967295.5"},
                                 {123456789.12345678, "123456789.12345678"},
                                 {1234567.0000000002, "1234567.0000000002"},
                                 {3.0000000000000004, "3.0000000000000004"},
                                 {0.000123456789012345, "0.000123456789012345"}};
    expect_spelled_out(cases);
}

// Where the integral part gains a digit: near every power of ten (where
// the scaled value's integral part reaches one) and every power of two
// (where the scale changes), up to sixteen ulps either side.
TEST(NumberText, DigitCountBoundariesMatchTheLibrary) {
    std::vector<double> values;
    auto add_ulps = [&](double x) {
        const auto bits = std::bit_cast<std::uint64_t>(x);
        for (std::uint64_t ulps = 0; ulps <= 16; ++ulps) {
            values.push_back(std::bit_cast<double>(bits + ulps));
            if (bits > ulps) values.push_back(std::bit_cast<double>(bits - ulps));
        }
    };
    for (int e = -323; e <= 308; ++e) add_ulps(std::strtod(("1e" + std::to_string(e)).c_str(), nullptr));
    for (int e = -1022; e <= 1023; ++e) add_ulps(std::ldexp(1.0, e));
    EXPECT_EQ(first_difference(values), "");
}

// A few ulps either side of short decimals the library prints in few
// digits: there the last digit is often stepped down toward the value, and
// the number of digits changes from one neighbour to the next.
TEST(NumberText, ValuesNearShortDecimalsMatchTheLibrary) {
    std::vector<double> values;
    for (int n = 1; n < 1000; ++n)
        for (int e = -9; e <= 17; ++e) {
            const double x = std::strtod((std::to_string(n) + "e" + std::to_string(e)).c_str(), nullptr);
            const auto bits = std::bit_cast<std::uint64_t>(x);
            for (std::uint64_t ulps = 1; ulps <= 4; ++ulps)
                values.insert(values.end(), {std::bit_cast<double>(bits - ulps), std::bit_cast<double>(bits + ulps)});
        }
    EXPECT_EQ(first_difference(values), "");
}

TEST(NumberText, RandomBitPatternsMatchTheLibrary) {
    std::mt19937_64 bits(20261213);
    EXPECT_EQ(first_difference(3000000, [&] { return std::bit_cast<double>(bits()); }), "");
}

// Values the response rows hold: amounts in the hundreds and thousands, some
// to the cent, probabilities, discounted values and growth factors.
TEST(NumberText, TypicalMagnitudesMatchTheLibrary) {
    std::mt19937_64 source(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> kind(0, 3);
    EXPECT_EQ(first_difference(1500000,
                               [&] {
                                   const double u = unit(source);
                                   switch (kind(source)) {
                                   case 0: return u;
                                   case 1: return std::round(u * 1e8) / 100.0;
                                   case 2: return 500.0 * std::pow(1.025, u * 20.0) * std::pow(1.04, -u * 20.0);
                                   default: return u * std::pow(10.0, std::floor(unit(source) * 40.0 - 20.0));
                                   }
                               }),
              "");
}

} // namespace
