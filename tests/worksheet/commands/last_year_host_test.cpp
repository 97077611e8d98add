// A decrement table's last year read from inside it, made from the sheet as
// the administrator: random retirement, termination and disability tables
// (last rates below 1 and 1, with and without select period, and select
// tables of which one row alone leaves lives past the last age), through
// every form a table takes (the table, a multiple, projections static and
// by generation) and every reader, on the sheet and through the C exports,
// against the survival the pages give.
#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/worksheet/commands/commands_host.h"
#include "tests/worksheet/commands/decrement_tables.h"

namespace {

using namespace commands_test;

CommandsHost& Host() { return CommandsHost::Get(true); }
Value Call(const char* name, std::vector<Value> args) { return Host().Call(name, std::move(args)); }

// The shapes of table the last year is read on.
enum Shape {
    kUltimateBelowOne,   // no select period, q_L below 1
    kUltimateOne,        // no select period, q_L = 1
    kSelectBelowOne,     // select period, every rate at L below 1
    kSelectOne,          // select period, every rate at L 1
    kSelectOneRowLeaves, // select period, q_L = 1 but for the last select age's row
    kShapes
};

LastYearTable MadeTable(std::mt19937& random, const std::string& name, const char* kind, int shape) {
    const bool belowOne = shape == kUltimateBelowOne || shape == kSelectBelowOne;
    LastYearTable t = RandomUltimateRates(random, name, kind, !belowOne);
    if (shape >= kSelectBelowOne) {
        // The row that alone leaves lives ends at L, from L or from L - 1.
        const int lastSelect = shape == kSelectOneRowLeaves ? t.last - RandomWhole(random, 0, 1) : t.last;
        t.firstSelect = std::max(t.first, lastSelect - RandomWhole(random, 1, 3));
        const int years = RandomWhole(random, 1, 3);
        for (int age = t.firstSelect; age <= lastSelect; ++age) {
            const bool leaves = belowOne || (shape == kSelectOneRowLeaves && age == lastSelect);
            const int length = shape == kSelectOneRowLeaves && age == lastSelect ? t.last - age + 1 : years;
            t.select.emplace_back();
            for (int y = 0; y < length && age + y <= t.last; ++y)
                t.select.back().push_back(age + y < t.last ? RandomRate(random, 0.0, 0.6)
                                          : leaves         ? RandomRate(random, 0.0001, 0.9999)
                                                           : 1.0);
        }
    }
    CreateLastYearTable(t);
    return t;
}

// `count` tables of every shape, the three kinds in turn, named by the stem
// and a letter, created and synchronised.
std::vector<LastYearTable> MadeTables(std::mt19937& random, const std::string& stem, int count) {
    const char* kinds[] = {"Retirement", "Termination", "Disability"};
    std::vector<LastYearTable> tables;
    for (int n = 0; n < count; ++n)
        tables.push_back(MadeTable(random, stem + static_cast<char>('A' + n), kinds[n % 3], n % kShapes));
    Host().Sync();
    return tables;
}

struct Form {
    std::string text;
    double factor;
    bool triangular;  // read by select row (select tables, projections by generation)
};

// Where a read starts: the age, and the whole select age whose row it reads
// (-1: none given, the age itself selected now).
struct Start {
    double x;
    int selectAge;
};

bool Near(const Value& v, double expected, double tolerance = 1e-12) {
    return v.kind == Value::Kind::Num && std::fabs(v.num - expected) <= tolerance * std::max(1.0, std::fabs(expected));
}

TEST(LastYear, EveryFormAndReaderAgreesFromInsideTheLastYear) {
    ASSERT_TRUE(CreateZeroScale("Zv Zero Scale"));
    std::mt19937 random(1321);
    const std::vector<LastYearTable> tables = MadeTables(random, "Zv Year After ", 15);
    auto* cTpx = Host().Export<decltype(qn_tpx)>("qn_tpx");
    auto* cTqx = Host().Export<decltype(qn_tqx)>("qn_tqx");
    auto* cEtqx = Host().Export<decltype(qn_etqx)>("qn_etqx");
    auto* cTpqx = Host().Export<decltype(qn_tpqx)>("qn_tpqx");
    auto* cLx = Host().Export<decltype(qn_lx)>("qn_lx");
    auto* cLifeExp = Host().Export<decltype(qn_LifeExp)>("qn_LifeExp");
    auto* cAx = Host().Export<decltype(qn_ax)>("qn_ax");
    auto* cAAx = Host().Export<decltype(qn_AAx)>("qn_AAx");
    auto* cTpxy = Host().Export<decltype(qn_tpxy)>("qn_tpxy");
    auto* cSolve = Host().Export<decltype(qn_tpxSolve)>("qn_tpxSolve");
    const auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    for (const LastYearTable& t : tables) {
        SCOPED_TRACE(t.name);
        std::vector<Form> forms;
        if (t.firstSelect < 0) {
            forms = {{t.name, 1.0, false},
                     {t.name + " * 0.5", 0.5, false},
                     {t.name + " -> Zv Zero Scale ( 2030 )", 1.0, false},
                     {t.name + " -> Zv Zero Scale ( 2030+ )", 1.0, true},
                     {t.name + " ^ Zv Zero Scale", 1.0, true}};
        } else {
            forms = {{t.name, 1.0, true}, {t.name + " * 0.5", 0.5, true}};
        }
        for (const Form& form : forms) {
            const std::u16string wide(form.text.begin(), form.text.end());
            // The whole ages from the year before the last to the one after
            // the year after it, then ages between.
            std::vector<double> ages;
            for (int k = -1; k <= 2; ++k) ages.push_back(t.last + k);
            for (int k = 0; k < 4; ++k) ages.push_back(uniform(t.last - 1, t.last + 2.5));
            std::vector<Start> starts;
            for (const double x : ages) {
                // A form without select rows reads from its first age. A
                // row read at the age itself blends the rows of the whole
                // ages either side of a fractional age; the pages give its
                // survival where both rows are one life's: a whole age, a
                // projection of one ultimate table past its last age, and
                // the rows of L + 1 and L + 2 (nobody) on a select table.
                const bool whole = x == std::floor(x);
                if (!form.triangular) {
                    starts.push_back({x, -1});
                    continue;
                }
                if (whole || x >= t.last + (t.firstSelect < 0 ? 0 : 1)) starts.push_back({x, -1});
                const int lowest = std::max(t.first, t.firstSelect);
                const int highest = std::min(static_cast<int>(std::floor(x)), t.last + 1);
                const int selectAge =
                    std::uniform_int_distribution<int>(std::max(lowest, highest - 3), highest)(random);
                starts.push_back({x, selectAge});
            }
            for (const Start& s : starts) {
                const int origin = !form.triangular ? t.first : s.selectAge >= 0 ? s.selectAge
                                                                                  : static_cast<int>(std::floor(s.x));
                const double x = s.x;
                const double y = uniform(0.01, 2.5);
                const double select = s.selectAge;
                const auto args = [&](std::vector<Value> head, std::vector<Value> tail = {}) {
                    head.push_back(T(form.text.c_str()));
                    head.push_back(s.selectAge >= 0 ? N(select) : Value::MissingArg());
                    head.insert(head.end(), tail.begin(), tail.end());
                    return head;
                };
                const std::string where = form.text + " at " + std::to_string(x) + " selected at " +
                                          std::to_string(s.selectAge) + " for " + std::to_string(y);
                const double p = t.Tpx(origin, form.factor, x, y);
                const double pq = t.Tpqx(origin, form.factor, x, y);
                const double l = 1e6 * t.L(origin, form.factor, x);
                const double e = t.LifeExp(origin, form.factor, x);
                const double a = t.Ax(origin, form.factor, x, 0.05);
                const double a12 = t.Ax(origin, form.factor, x, 0.03, 12);
                const double ins = t.Insurance(origin, form.factor, x, 0.05);
                const double ins4 = t.Insurance(origin, form.factor, x, 0.04, 4);
                // A second life of the same form, read at its own age.
                const double x2 = std::floor(uniform(t.last - 1, t.last + 2));
                const int origin2 = form.triangular ? static_cast<int>(x2) : t.first;
                const double pp = p * t.Tpx(origin2, form.factor, x2, y);
                struct Check {
                    const char* reader;
                    std::function<Value()> call;
                    double expected;
                };
                const auto number = [](double v) { return N(v); };
                const double cSelect = s.selectAge >= 0 ? select : -1.0;
                const std::vector<Check> checks = {
                    {"tpx", [&] { return Call("tpx", args({N(x), N(y)})); }, p},
                    {"tqx", [&] { return Call("tqx", args({N(x), N(y)})); }, 1.0 - p},
                    {"tpqx", [&] { return Call("tpqx", args({N(x), N(y)})); }, pq},
                    {"LifeExp", [&] { return Call("LifeExp", args({N(x)})); }, e},
                    {"ax", [&] { return Call("ax", args({N(x), N(1), N(0.05)})); }, a},
                    {"ax monthly", [&] { return Call("ax", args({N(x), N(12), N(0.03)})); }, a12},
                    {"AAx", [&] { return Call("AAx", args({N(x), N(1), N(0.05)})); }, ins},
                    {"AAx quarterly", [&] { return Call("AAx", args({N(x), N(4), N(0.04)})); }, ins4},
                    {"tpxy",
                     [&] {
                         return Call("tpxy", {N(x), N(x2), N(y), T(form.text.c_str()), T(form.text.c_str()),
                                              s.selectAge >= 0 ? N(select) : Value::MissingArg(), Value::MissingArg()});
                     },
                     pp},
                    {"qn_tpx", [&] { return number(cTpx(x, y, wide.c_str(), cSelect)); }, p},
                    {"qn_tqx", [&] { return number(cTqx(x, y, wide.c_str(), cSelect)); }, 1.0 - p},
                    {"qn_etqx", [&] { return number(cEtqx(x, y, wide.c_str(), cSelect, cSelect)); }, 1.0 - p},
                    {"qn_tpqx", [&] { return number(cTpqx(x, y, wide.c_str(), cSelect)); }, pq},
                    {"qn_LifeExp", [&] { return number(cLifeExp(x, wide.c_str(), cSelect)); }, e},
                    {"qn_ax", [&] { return number(cAx(x, 12, 0.03, wide.c_str(), cSelect, 0.0, false, nullptr)); },
                     a12},
                    {"qn_AAx", [&] { return number(cAAx(x, 1, 0.05, wide.c_str(), cSelect, 0.0, nullptr)); }, ins},
                    {"qn_tpxy", [&] { return number(cTpxy(x, x2, y, wide.c_str(), wide.c_str(), cSelect, -1)); }, pp},
                };
                for (const Check& c : checks) {
                    const Value v = c.call();
                    EXPECT_TRUE(Near(v, c.expected)) << where << ": " << c.reader << " " << v.ToText() << " against "
                                                     << c.expected;
                }
                // The survival solve answers when the survival falls to a
                // probability (nobody left: at once).
                const double target = uniform(0.01, 0.99);
                const bool anybody = t.L(origin, form.factor, x) > 0.0;
                const Value solved = Call("tpx", args({N(x), N(target)}, {N(1)}));
                const double cSolved = cSolve(x, target, wide.c_str(), cSelect);
                for (const double years : {solved.kind == Value::Kind::Num ? solved.num : -1.0, cSolved})
                    EXPECT_NEAR(anybody ? t.Tpx(origin, form.factor, x, years) : years, anybody ? target : 0.0, 1e-12)
                        << where << ": solved for " << target << " in " << years;
                // l counts its radix from the selection age on a form read by
                // select row, where a fractional age selected now blends two
                // rows: only a whole one is the pages' own.
                if (!form.triangular || s.selectAge >= 0 || x == std::floor(x)) {
                    EXPECT_TRUE(Near(Call("lx", args({N(x)})), l)) << where << ": lx against " << l;
                    EXPECT_TRUE(Near(N(cLx(x, wide.c_str(), cSelect)), l)) << where << ": qn_lx against " << l;
                }
            }
        }
    }
}

// The rows of an exhibit entered over a whole column: an exhibit of two
// columns or more is then its own size.
int RowsFilled(const char* function, std::vector<Value> args) {
    qn::host::Host::SetCallerRange(0, 0, 1048575, 0);
    const Value v = Host().Host().Call(std::string_view(function), args).value;
    qn::host::Host::SetCaller(0, 0);
    return v.kind == Value::Kind::Multi ? v.rows : -1;
}

// The sizes the function reference gives the life and insurance exhibits,
// on decrement tables whose last year leaves lives and on those whose does
// not: from a whole age x, payments for life fill ω - x + 5 rows by year
// (ω - x + 4 paid at the end of each year, from below ω), cover for life ω - x + 5, ω
// being the last age or the one after it for a table whose last rate leaves
// lives; a select table or a projection by generation lists one row more,
// at the table's end. A term's closing row, a period after its last payment,
// is listed unless it would reach the end of its table, ω + 1 (a select
// table or a projection by generation lists a row at its end too); then the
// payments to the end are listed alone.
TEST(LastYear, ExhibitsFillTheRowsTheFunctionReferenceGives) {
    ASSERT_TRUE(CreateZeroScale("Zv Exhibit Zero"));
    std::mt19937 random(1326);
    const std::vector<LastYearTable> tables = MadeTables(random, "Zv Exhibit ", 10);
    const Value missing = Value::MissingArg();
    for (const LastYearTable& t : tables) {
        std::vector<Form> forms = {{t.name, 1.0, t.firstSelect >= 0}, {t.name + " * 0.5", 0.5, t.firstSelect >= 0}};
        if (t.firstSelect < 0) forms.push_back({t.name + " -> Zv Exhibit Zero ( 2030+ )", 1.0, true});
        for (const Form& form : forms) {
            const int omega = t.LeavesLivesPastLast(form.factor) ? t.last + 1 : t.last;
            const int more = form.triangular ? 1 : 0;
            const Value table = T(form.text.c_str());
            for (int x = std::max(t.first, t.last - 4); x <= omega; ++x) {
                const std::string where = form.text + " from " + std::to_string(x);
                EXPECT_EQ(RowsFilled("ax", {N(x), N(1), N(0.05), table, missing, missing, missing, missing, N(2)}),
                          omega - x + 5 + more)
                    << where;
                if (x < omega) {
                    EXPECT_EQ(RowsFilled("ax", {N(x), N(1), N(0.05), table, missing, missing, B(true), missing, N(2)}),
                              omega - x + 4 + more)
                        << where << ", paid at the end of each year";
                }
                EXPECT_EQ(RowsFilled("AAx", {N(x), N(1), N(0.05), table, missing, missing, missing, N(2)}),
                          omega - x + 5 + more)
                    << where << ", cover";
                const int years = std::uniform_int_distribution<int>(1, 5)(random);
                // Listed: the payments before the end (at it too on a form
                // read by select row), and the closing row where it is.
                const int end = omega + 1;
                const bool closing = form.triangular ? x + years <= end : x + years < end;
                const int payments = std::min(years, end - x + more);
                EXPECT_EQ(RowsFilled("axn", {N(x), N(years), N(1), N(0.05), table, missing, missing, missing,
                                             missing, N(1)}),
                          3 + payments + (closing ? 1 : 0))
                    << where << " for " << years << " years";
            }
        }
    }
}

}  // namespace
