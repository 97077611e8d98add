#pragma once
// The families of ages a rounding away through the stand-in host: random
// calls of a family built from its arguments' slots, each age moved on the
// sheet and on the C export, and a service table's member.
#include <cstring>
#include <string>
#include <vector>

#include "tests/worksheet/ages/age_moves.h"
#include "tests/worksheet/annuity/annuity_host_fixture.h"

namespace agestest {

using annuitytest::SharedHost;
using Args = std::vector<double>;

template <class F>
inline F Export(const char* name) {
    const F f = SharedHost().Export<F>(name);
    EXPECT_NE(f, nullptr) << name;
    return f;
}

inline const char16_t* Table(double which) {
    return which == 0 ? u"Standard Ultimate Life Table" : u"Standard Select Life Table";
}
inline const char* NarrowTable(double which) {
    return which == 0 ? "Standard Ultimate Life Table" : "Standard Select Life Table";
}
inline std::int16_t I16(double x) { return static_cast<std::int16_t>(x); }
inline std::int32_t I32(double x) { return static_cast<std::int32_t>(x); }
inline bool B(double x) { return x != 0; }
// An interest schedule of one flat rate, for the forms with no flat-rate
// export.
inline const qnRateSchedule* Flat(double rate) {
    thread_local qnRateSchedule segment;
    segment = {0.0, rate, 1.0, 0.0};
    return &segment;
}

// A C export called with the arguments `a` (the sheet's order, tables as 0
// for the ultimate table and 1 for the select one).
#define QN_C(fn, ...)                                                      \
    [](const Args& a) {                                                    \
        static const auto f = Export<decltype(&::fn)>(#fn);                \
        return Answer::FromC(f(__VA_ARGS__));                              \
    }

// One family: its sheet name (null: C only), its arguments as slot letters
// in the sheet's order (which is the C export's), its C face (null: sheet
// only) and what the sheet takes after them.
//   A, B  ages of lives 1 and 2        S, T  their select ages (-1: the age)
//   L, M  their tables                 y     years (term, certain, survival)
//   d     a deferral (negative: in force)  p  payments a year
//   i     interest                     c, o  cost of living (o: none)
//   b     in arrear                    m, k, w  deferral mortality codes of
//   f     a share continued            one life, a certain form, two lives
//   q     a survival probability       n     a count of years
//   D, H  dates of birth and hire      V     a valuation date
//   G     a target service             e, v  age and service methods
//   P     target points (age and service)
//   X     a date of selection          W     the valuation date
inline constexpr double kValuationDate = 45658;  // 1 January 2025
using Face = Answer (*)(const Args&);
struct Family {
    const char* name;
    const char* sheet;
    const char* slots;
    Face c;
    std::vector<Value> tail = {};
};

class AgesARoundingAway : public ::testing::Test {
protected:
    annuitytest::AnnuityHost& h = SharedHost();

    Answer Sheet(const Family& f, const Args& a) {
        std::vector<Value> values;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const char slot = f.slots[i];
            if (slot == 'L' || slot == 'M')
                values.push_back(Value::Text(std::u16string(Table(a[i]))));
            else if (slot == 'b')
                values.push_back(Value::Boolean(B(a[i])));
            else
                values.push_back(Value::Number(a[i]));
        }
        values.insert(values.end(), f.tail.begin(), f.tail.end());
        return Answer::FromSheet(h.Call(f.sheet, values));
    }

    // `calls` random calls of the family, every age of each moved on both
    // faces.
    void Run(const Family& f, int calls, std::uint64_t seed) {
        Random r(seed);
        Tally tally(f.name);
        for (int n = 0; n < calls; ++n) {
            const bool select[2] = {r.Chance(0.5), r.Chance(0.5)};
            const double age[2] = {r.Age(), r.Age()};
            Args a;
            std::vector<std::size_t> ages;
            for (const char* s = f.slots; *s != '\0'; ++s) {
                const int life = *s == 'B' || *s == 'T' || *s == 'M' ? 1 : 0;
                double x = 0.0;
                switch (*s) {
                    case 'A': case 'B': x = age[life]; break;
                    case 'S': case 'T': x = r.Select(age[life], select[life]); break;
                    case 'L': case 'M': x = select[life] ? 1.0 : 0.0; break;
                    case 'y': x = r.Years(age[r.Whole(0, 1)]); break;
                    case 'd': x = r.Deferral(age[r.Whole(0, 1)]); break;
                    case 'p': { const int ppy[] = {1, 2, 4, 12, 12, 13}; x = r.Pick(ppy); break; }
                    case 'i': { const double rate[] = {0.05, 0.03, 0.0, 0.07}; x = r.Pick(rate); break; }
                    case 'c': x = r.Chance(0.3) ? 0.02 : 0.0; break;
                    case 'b': x = r.Chance(0.5); break;
                    case 'm': x = r.Whole(0, 1); break;
                    case 'k': x = r.Whole(-1, 1); break;
                    case 'w': x = r.Whole(-2, 1); break;
                    case 'f': { const double share[] = {1.0, 0.5, 0.75, 0.0}; x = r.Pick(share); break; }
                    case 'q': x = r.Uniform(0.05, 0.95); break;
                    case 'n': x = r.Whole(1, 40); break;
                    case 'D': x = r.Whole(18000, 36000); break;
                    case 'H': x = a[0] + r.Whole(18 * 365, 40 * 365); break;
                    case 'V': x = r.Whole(40000, 47000); break;
                    case 'G': x = r.Grid(0.0, 30.0); break;
                    case 'P': x = r.Grid(50.0, 100.0); break;
                    case 'e': x = r.Whole(0, 7); break;
                    case 'v': x = r.Whole(0, 12); break;
                    case 'X': x = kValuationDate - r.Whole(0, static_cast<int>((age[0] - kFirstAge) * 365)); break;
                    case 'W': x = kValuationDate; break;
                    default: break;  // 'o', 'z': 0
                }
                if (std::strchr("AB", *s) != nullptr || (std::strchr("ST", *s) != nullptr && x != -1.0))
                    ages.push_back(a.size());
                a.push_back(x);
            }
            if (f.sheet != nullptr)
                MoveEachAge(r, tally, "sheet", a, ages, [&](const Args& m) { return Sheet(f, m); });
            if (f.c != nullptr) MoveEachAge(r, tally, "C", a, ages, f.c);
        }
    }
};

// A service table's member: valuation age, hire age, final age,
// retirements (1) to (3) (0: none), decrement timing, kind of tables and
// the death table (0 ultimate, 1 select, selected at hire).
inline Args RandomMember(Random& r, std::vector<std::size_t>& retirements) {
    const double val = r.Grid(30.0, 64.0);
    Args a = {val, std::max(18.0, val - r.Grid(0.0, 20.0)), val + r.Grid(1.0, 10.0), 0, 0, 0,
              static_cast<double>(r.Whole(-1, 2)), static_cast<double>(r.Whole(0, 2)), r.Chance(0.3) ? 1.0 : 0.0};
    for (int k = 0, count = r.Whole(0, 3); k < count; ++k) {
        a[3 + k] = r.Grid(std::max(val - 2.0, k == 0 ? 18.0 : a[2 + k]), a[2]);
        retirements.push_back(static_cast<std::size_t>(3 + k));
    }
    return a;
}

inline Answer ServiceTable(const Args& m) {
    const auto text = [](const char* t) { return Value::Text(std::string_view(t)); };
    const auto row = [&](const char* name, const char* shown, double age, const char* table) {
        const bool given = shown[0] != '\0', rated = given && table[0] != '\0';
        return std::vector<Value>{text(name), given ? text(shown) : Value::Empty(),
                                  age > 0 ? Value::Number(age) : Value::Empty(),
                                  rated ? text(table) : Value::Empty(), rated ? text(table) : Value::Empty()};
    };
    const char* death = m[8] != 0 ? "Standard Select Life Table" : "Standard Ultimate Life Table";
    const std::vector<Value> rows[] = {
        row("Final", "At the end", m[2], ""),
        row("Retirement(3)", m[5] > 0 ? "Late" : "", m[5], "Standard Ultimate Life Table * 3"),
        row("Retirement(2)", m[4] > 0 ? "Normal" : "", m[4], "Standard Ultimate Life Table * 8"),
        row("Retirement(1)", m[3] > 0 ? "Early" : "", m[3], "Standard Ultimate Life Table * 5"),
        row("Termination", "Quit", 0, "Standard Ultimate Life Table * 2"),
        row("Disability", "Disabled", 0, "Standard Ultimate Life Table * 0.5"),
        row("Death", "Death", 0, death)};
    std::vector<Value> cells;
    for (const auto& one : rows) cells.insert(cells.end(), one.begin(), one.end());
    return Answer::FromSheet(SharedHost().Call(
        "qnServiceTable", {Value::Array(7, 5, cells), Value::Number(kValuationDate), Value::Number(m[0]),
                           Value::Number(m[1]), text("M"), Value::Number(m[6]), Value::Number(m[7]),
                           Value::MissingArg(), Value::MissingArg(), Value::Number(1)}));
}

}  // namespace agestest
