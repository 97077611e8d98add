#pragma once
// Decrement tables made from the sheet as the administrator, and their
// survival as the pages word it, for the tests that read a table's last
// year through every form and reader.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/worksheet/commands/commands_host.h"

namespace commands_test {

// A select grid: the first select age, then each select age's rates.
inline Value SelectGrid(int firstAge, const std::vector<std::vector<double>>& rates) {
    std::size_t years = 0;
    for (const auto& row : rates) years = std::max(years, row.size());
    std::vector<std::vector<Value>> rows = {{T("SelectAge/SelectYear")}};
    for (std::size_t t = 0; t < years; ++t) rows[0].push_back(N(static_cast<double>(t)));
    for (std::size_t k = 0; k < rates.size(); ++k) {
        std::vector<Value> row = {N(firstAge + static_cast<double>(k))};
        for (std::size_t t = 0; t < years; ++t) row.push_back(t < rates[k].size() ? N(rates[k][t]) : E());
        rows.push_back(row);
    }
    return Block(rows);
}

inline Value DecrementInfo(const std::string& title, const char* type, int year, bool select) {
    return Block({{T("Table Title"), T(title.c_str())},
                  {T("Type of Decrement"), T(type)},
                  {T("Description"), E()},
                  {T("Comments"), E()},
                  {T("Published Reference"), E()},
                  {T("Gender"), T("Unisex")},
                  {T("Table Year"), N(year)},
                  {T("Has Select Period?"), B(select)}});
}

inline Value Rates(int firstAge, const std::vector<double>& q) {
    std::vector<std::vector<Value>> rows;
    for (std::size_t k = 0; k < q.size(); ++k) rows.push_back({N(firstAge + static_cast<double>(k)), N(q[k])});
    return Block(rows);
}

// A decrement table's survival as the pages word it: l at whole ages along
// the select row (radix 1,000,000 at the selection age, or at the first age
// of a table without select period), the lives at the last age L
// decremented by q_L over the year to L + 1, the rate 1 from L + 1, and a
// straight line between whole ages. Nobody is left at L + 2; a life
// selected at L + 1 is there only when the table leaves lives at L + 1.
struct LastYearTable {
    std::string name;
    const char* kind = "Termination";
    int first = 0, last = 0, firstSelect = -1;
    std::vector<double> q;
    std::vector<std::vector<double>> select;

    bool Mortality() const { return std::string(kind) == "Mortality"; }
    double Rate(int selectAge, int age) const {
        if (age > last) return 1.0;
        const int k = selectAge - firstSelect;
        if (firstSelect >= 0 && k >= 0 && k < static_cast<int>(select.size()) &&
            age - selectAge < static_cast<int>(select[static_cast<std::size_t>(k)].size()))
            return select[static_cast<std::size_t>(k)][static_cast<std::size_t>(age - selectAge)];
        return q[static_cast<std::size_t>(age - first)];
    }
    // The rate read on the row of `origin` with every rate scaled by
    // `factor`: 1 from L + 1, and at L for a mortality table.
    double FormRate(int origin, double factor, int age) const {
        return (Mortality() && age == last) || age > last ? 1.0 : std::min(1.0, factor * Rate(origin, age));
    }
    // l at a whole age on the row of `origin`, from 1 at the origin.
    double Whole(int origin, double factor, int age) const {
        double l = 1.0;
        for (int y = origin; y < age; ++y) l *= 1.0 - FormRate(origin, factor, y);
        return l;
    }
    // Whether any row (a select age, or an age of the ultimate table) leaves
    // lives at L + 1.
    bool LeavesLivesPastLast(double factor) const {
        const int lowest = firstSelect >= 0 ? std::min(first, firstSelect) : first;
        for (int origin = lowest; origin <= last; ++origin)
            if (Whole(origin, factor, last + 1) > 0.0) return true;
        return false;
    }
    // l at an age for the row of `origin` (a whole age) with every rate
    // scaled by `factor`; a mortality table's last rate stays 1.
    double L(int origin, double factor, double age) const {
        if (origin > last + 1 || (origin == last + 1 && !LeavesLivesPastLast(factor))) return 0.0;
        const int a = static_cast<int>(std::floor(age));
        const double f = age - a;
        return (1.0 - f) * Whole(origin, factor, a) + f * Whole(origin, factor, a + 1);
    }
    double Tpx(int origin, double factor, double x, double t) const {
        const double lx = L(origin, factor, x);
        return lx > 0.0 ? L(origin, factor, x + t) / lx : 0.0;
    }
    // Surviving t years, then leaving within the year after.
    double Tpqx(int origin, double factor, double x, double t) const {
        const double lx = L(origin, factor, x);
        return lx > 0.0 ? (L(origin, factor, x + t) - L(origin, factor, x + t + 1.0)) / lx : 0.0;
    }
    // The integral of l from x on, a trapezoid per stretch between whole ages.
    double LifeExp(int origin, double factor, double x) const {
        const double lx = L(origin, factor, x);
        if (lx == 0.0) return 0.0;
        double sum = 0.0, from = x;
        while (from < last + 3) {
            const double to = std::floor(from) + 1.0;
            sum += (to - from) * (L(origin, factor, from) + L(origin, factor, to)) / 2.0;
            from = to;
        }
        return sum / lx;
    }
    // 1 a year for life in m payments at the start of each period.
    double Ax(int origin, double factor, double x, double interest, int m = 1) const {
        const double lx = L(origin, factor, x);
        if (lx == 0.0) return 0.0;
        double sum = 0.0;
        for (int k = 0; x + static_cast<double>(k) / m < last + 3; ++k)
            sum += L(origin, factor, x + static_cast<double>(k) / m) / lx /
                   std::pow(1.0 + interest, static_cast<double>(k) / m) / m;
        return sum;
    }
    // 1 paid at the end of the 1/m of a year in which the life leaves.
    double Insurance(int origin, double factor, double x, double interest, int m = 1) const {
        const double lx = L(origin, factor, x);
        if (lx == 0.0) return 0.0;
        double sum = 0.0;
        for (int k = 0; x + static_cast<double>(k) / m < last + 3; ++k)
            sum += (L(origin, factor, x + static_cast<double>(k) / m) -
                    L(origin, factor, x + static_cast<double>(k + 1) / m)) /
                   lx / std::pow(1.0 + interest, static_cast<double>(k + 1) / m);
        return sum;
    }
};

// A rate drawn at random, to four decimals, and a whole number.
inline double RandomRate(std::mt19937& random, double lo, double hi) {
    return std::round(std::uniform_real_distribution<double>(lo, hi)(random) * 1e4) / 1e4;
}
inline int RandomWhole(std::mt19937& random, int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random);
}

// A table's ultimate rates at random: 4 to 13 ages from 20 to 100 at
// rates up to 0.6, the last rate 1 or below it (always 1 for mortality).
inline LastYearTable RandomUltimateRates(std::mt19937& random, const std::string& name, const char* kind,
                                         bool lastRateOne) {
    LastYearTable t;
    t.name = name;
    t.kind = kind;
    t.first = RandomWhole(random, 20, 100);
    t.last = t.first + RandomWhole(random, 3, 12);
    for (int age = t.first; age < t.last; ++age) t.q.push_back(RandomRate(random, 0.0, 0.6));
    t.q.push_back(t.Mortality() || lastRateOne ? 1.0 : RandomRate(random, 0.0001, 0.9999));
    return t;
}

// Creates the table from the sheet as the administrator.
inline void CreateLastYearTable(const LastYearTable& t) {
    const bool select = t.firstSelect >= 0;
    EXPECT_EQ(CommandsHost::Get(true).Call("qnCreateTable", {DecrementInfo(t.name, t.kind, 2020, select),
                                                             Rates(t.first, t.q),
                                                             select ? SelectGrid(t.firstSelect, t.select) : E()}),
              kTrue)
        << t.name;
}

inline LastYearTable RandomLastYearTable(std::mt19937& random, const std::string& name, const char* kind,
                                         bool lastRateOne, bool select) {
    LastYearTable t = RandomUltimateRates(random, name, kind, lastRateOne);
    if (select) {
        t.firstSelect = std::max(t.first, t.last - RandomWhole(random, 1, 3));
        const int years = RandomWhole(random, 1, 3);
        for (int age = t.firstSelect; age <= t.last; ++age) {
            t.select.emplace_back();
            for (int y = 0; y < years && age + y <= t.last; ++y)
                t.select.back().push_back(age + y == t.last && lastRateOne ? 1.0 : RandomRate(random, 0.0, 0.6));
        }
    }
    CreateLastYearTable(t);
    return t;
}

// A one-axis improvement scale of 0 at every age, which projects a table
// onto itself; true when created.
inline bool CreateZeroScale(const char* title) {
    std::vector<std::vector<Value>> zero;
    for (int age = 0; age <= 148; ++age) zero.push_back({N(age), N(0)});
    return CommandsHost::Get(true).Call(
               "qnCreateScale", {Block({{T("Scale Title"), T(title)}, {T("Type of Scale"), T("1D")},
                                        {T("Description"), E()}, {T("Comments"), E()},
                                        {T("Published Reference"), E()}, {T("Gender"), T("Unisex")}}),
                                 Block(zero)}) == kTrue;
}

}  // namespace commands_test
