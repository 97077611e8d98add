#pragma once
// What the tests of ages a rounding away share: the random arguments a
// sheet holds (whole ages, the month grid, a month typed to 15 digits,
// hundredths, any number, a table's ends), an age moved by whole roundings,
// the answers of both faces in one form, and the tally of one family's
// calls with the jumps it found.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "host/host.h"
#include "include/quennex.h"

namespace agestest {

using qn::host::Value;

// The first age of both sample tables (and the select table's first select
// age), their last age and the end of their last year.
inline constexpr double kFirstAge = 20.0, kLastAge = 120.0, kEnd = 121.0;

// `age` moved by `k` roundings (ulps), up for k above 0, down below it.
inline double Moved(double age, int k) {
    for (int i = 0; i < std::abs(k); ++i) age = std::nextafter(age, k > 0 ? INFINITY : -INFINITY);
    return age;
}

// The number a cell shows of x with 15 significant digits, read back.
inline double Typed15(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", x);
    return std::strtod(text, nullptr);
}

struct Random {
    explicit Random(std::uint64_t seed) : rng(seed) {}
    std::mt19937_64 rng;

    double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }
    int Whole(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool Chance(double p) { return Uniform(0.0, 1.0) < p; }
    template <class T, std::size_t N>
    T Pick(const T (&choices)[N]) {
        return choices[Whole(0, static_cast<int>(N) - 1)];
    }

    // A number from lo to hi in one of the forms a sheet holds.
    double Grid(double lo, double hi) {
        const int months = Whole(static_cast<int>(std::ceil(lo * 12)), static_cast<int>(std::floor(hi * 12)));
        switch (Whole(0, 4)) {
            case 0: return std::floor(months / 12.0) >= lo ? std::floor(months / 12.0) : std::ceil(lo);
            case 1: return months / 12.0;
            case 2: return Typed15(months / 12.0);
            case 3: return Whole(static_cast<int>(std::ceil(lo * 100)), static_cast<int>(std::floor(hi * 100))) / 100.0;
            default: return Uniform(lo, hi);
        }
    }
    // An age on the sample tables: mostly working and retired ages, a tenth
    // at the tables' ends (the first age, the last, the end of the last
    // year) and a tenth in the last twenty years.
    double Age() {
        const int kind = Whole(0, 9);
        if (kind == 0) {
            const double ends[] = {kFirstAge, kFirstAge, kLastAge, kEnd, kFirstAge + 1.0 / 12};
            return Pick(ends);
        }
        if (kind == 1) return Grid(100.0, 119.5);
        return Grid(kFirstAge, 95.0);
    }
    // A select age for a life of `age`: -1 (the age), the age itself, the
    // end of a select period (two years) before it, the first or the last
    // select ages, or any age before it.
    double Select(double age, bool selectTable) {
        if (!selectTable) return Chance(0.8) ? -1.0 : age;
        const int kind = Whole(0, 7);
        if (kind == 0) return -1.0;
        if (kind == 1) return age;
        if (kind == 2 && age - 2.0 >= kFirstAge) return age - 2.0;
        if (kind == 3) return kFirstAge;
        if (kind == 4 && age >= 100.0) return Chance(0.5) ? 100.0 : 101.0;
        const double back = Grid(0.0, 12.0);
        return age - back >= kFirstAge ? age - back : kFirstAge;
    }
    // Years of a term, a certain period or a survival: the forms above,
    // none, many, or exactly to the end of the table from `age`.
    double Years(double age) {
        const int kind = Whole(0, 9);
        if (kind == 0) return 0.0;
        if (kind == 1) return 200.0;
        if (kind == 2 && age < kEnd) return kEnd - age;
        return Grid(0.0, 40.0);
    }
    // A deferral for a life of `age`: none, ahead, exactly to the end of the
    // table, or a contract in force that began in the past.
    double Deferral(double age) {
        const int kind = Whole(0, 5);
        if (kind == 0) return 0.0;
        if (kind <= 2) return Grid(0.0, 30.0);
        if (kind == 3 && age < kEnd) return kEnd - age;
        return -Grid(1.0 / 12, 20.0);
    }
};

// One face's answer: a number, an array, or a refusal (#VALUE! on the
// sheet; the failure value or a negative survival code from C).
struct Answer {
    enum class Kind { Number, Array, Refused } kind = Kind::Refused;
    std::vector<double> numbers;
    std::vector<std::string> texts;  // an array's texts, cell by cell ("" for numbers)
    int rows = 0, cols = 0;

    static Answer Refused() { return {}; }
    static Answer Number(double x) {
        Answer a;
        a.kind = Kind::Number;
        a.numbers = {x};
        return a;
    }
    // A C answer: refused for the failure value and the negative codes.
    static Answer FromC(double x) { return x == QN_FAILURE_VALUE || x < 0.0 ? Refused() : Number(x); }
    static Answer FromSheet(const Value& v) {
        if (v.kind == Value::Kind::Num) return Number(v.num);
        if (v.kind != Value::Kind::Multi) return Refused();
        Answer a;
        a.kind = Kind::Array;
        a.rows = v.rows;
        a.cols = v.cols;
        for (const Value& x : v.items) {
            a.numbers.push_back(x.kind == Value::Kind::Num ? x.num : 0.0);
            a.texts.push_back(x.kind == Value::Kind::Num ? std::string() : x.ToText());
        }
        return a;
    }
    std::string Text() const {
        if (kind == Kind::Refused) return "refused";
        char text[48];
        std::snprintf(text, sizeof text, "%.17g", numbers.empty() ? 0.0 : numbers.front());
        return kind == Kind::Number ? text : std::to_string(rows) + "x" + std::to_string(cols) + " from " + text;
    }
};

// Within 1e-12 relative to `scale` (at least the number itself), or
// `floor` absolute.
inline bool Close(double a, double b, double scale = 0.0, double floor = 1e-15) {
    return std::fabs(a - b) <= std::max(1e-12 * std::max(std::fabs(a), scale), floor);
}

// An exhibit's cell may be the difference of two survivals near 1 (the
// deaths of a period, their present value), which carries their roundings,
// a few of 2.2e-16 each, however small the cell: its floor.
inline constexpr double kCellFloor = 1e-14;

// An array's cells are held to the scale of their column, the largest
// number in it: a probability, a payment or a value of a later year, made
// from numbers of that size, carries their roundings.
inline std::vector<double> ColumnScales(const Answer& a) {
    std::vector<double> scales(a.numbers.size(), 0.0);
    if (a.kind != Answer::Kind::Array || a.cols <= 0) return scales;
    std::vector<double> largest(static_cast<std::size_t>(a.cols), 0.0);
    for (std::size_t i = 0; i < a.numbers.size(); ++i)
        largest[i % a.cols] = std::max(largest[i % a.cols], std::fabs(a.numbers[i]));
    for (std::size_t i = 0; i < a.numbers.size(); ++i) scales[i] = largest[i % a.cols];
    return scales;
}

inline bool Agree(const Answer& a, const Answer& b) {
    if (a.kind != b.kind || a.rows != b.rows || a.cols != b.cols || a.numbers.size() != b.numbers.size() ||
        a.texts != b.texts)
        return false;
    const std::vector<double> scales = ColumnScales(a);
    for (std::size_t i = 0; i < a.numbers.size(); ++i)
        if (!Close(a.numbers[i], b.numbers[i], scales[i], kCellFloor)) return false;
    return true;
}

// Where two answers of one shape part: the first cell that does.
inline std::string FirstDifference(const Answer& a, const Answer& b) {
    if (a.kind != Answer::Kind::Array || a.rows != b.rows || a.cols != b.cols) return "";
    const std::vector<double> scales = ColumnScales(a);
    for (std::size_t i = 0; i < a.numbers.size(); ++i)
        if (a.texts[i] != b.texts[i] || !Close(a.numbers[i], b.numbers[i], scales[i], kCellFloor)) {
            char text[96];
            std::snprintf(text, sizeof text, " (cell %zu: %.17g -> %.17g)", i, a.numbers[i], b.numbers[i]);
            return text;
        }
    return "";
}

inline std::string ArgumentsText(const std::vector<double>& args) {
    std::string out;
    char text[32];
    for (double x : args) {
        std::snprintf(text, sizeof text, "%s%.17g", out.empty() ? "" : " ", x);
        out += text;
    }
    return out;
}

// One family's calls: how many, and the jumps, the first few described.
class Tally {
public:
    explicit Tally(std::string family) : family_(std::move(family)) {}
    ~Tally() {
        std::printf("%-24s %6d calls, %7d with an age moved, %d jumps\n", family_.c_str(), calls_, moved_, jumps_);
        if (jumps_ > 0) ADD_FAILURE() << family_ << ": " << jumps_ << " of " << moved_ << " moved calls jump" << shown_;
    }
    void Call() { ++calls_; }
    // A moved call: the answers of the call and of its twin with argument
    // `index` moved by `k` roundings.
    void Moved(const char* face, const std::vector<double>& args, std::size_t index, int k, const Answer& at,
               const Answer& moved) {
        ++moved_;
        if (Agree(at, moved)) return;
        if (++jumps_ <= 6)
            shown_ += "\n  " + std::string(face) + " (" + ArgumentsText(args) + ") argument " +
                      std::to_string(index + 1) + " moved " + std::to_string(k) + ": " + at.Text() + " -> " +
                      moved.Text() + FirstDifference(at, moved);
    }
    int Jumps() const { return jumps_; }

private:
    std::string family_, shown_;
    int calls_ = 0, moved_ = 0, jumps_ = 0;
};

// Each argument at `ages` moved one to four roundings either way: one
// rounding and a random two to four, up and down.
template <class Face>
void MoveEachAge(Random& random, Tally& tally, const char* face, const std::vector<double>& args,
                 const std::vector<std::size_t>& ages, Face&& call) {
    tally.Call();
    const Answer at = call(args);
    for (std::size_t index : ages)
        for (int k : {1, -1, random.Whole(2, 4), -random.Whole(2, 4)}) {
            std::vector<double> moved = args;
            moved[index] = Moved(args[index], k);
            tally.Moved(face, args, index, k, at, call(moved));
        }
}

}  // namespace agestest
