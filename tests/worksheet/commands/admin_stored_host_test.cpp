// Stored items made from the sheet as the administrator, through the host
// against the stand-in data service, and read back the way a user reads
// them (qx, qnTableInfo, qnImportName): short select periods, select ages
// below the ultimate ages, an array group's save date, the last age of each
// decrement type in every form, and a decrement table's last year through
// survival and service tables, expressions over a replaced item. Every
// refusal answers FALSE without a dialog and leaves the service's item files
// as they were.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <random>
#include <string>

#include "tests/worksheet/commands/commands_host.h"
#include "tests/worksheet/commands/decrement_tables.h"

namespace {

using namespace commands_test;

CommandsHost& Host() { return CommandsHost::Get(true); }
Value Call(const char* name, std::vector<Value> args) { return Host().Call(name, std::move(args)); }

Value TableInfo(const char* title, const Value& year, bool select) {
    return Block({{T("Table Title"), T(title)},
                  {T("Type of Decrement"), T("Termination")},
                  {T("Description"), T("d")},
                  {T("Comments"), T("c")},
                  {T("Published Reference"), T("r")},
                  {T("Gender"), T("male")},
                  {T("Table Year"), year},
                  {T("Has Select Period?"), B(select)}});
}

// Ages 60 to 65 with rates 0.1 to 0.6.
Value Ultimate6065() {
    std::vector<std::vector<Value>> rows;
    for (int age = 60; age <= 65; ++age) rows.push_back({N(age), N(0.1 * (age - 59))});
    return Block(rows);
}

// Two cells agree; an empty cell and an empty text count as the same.
bool SameCell(const Value& a, const Value& b) {
    const auto blank = [](const Value& v) { return v.kind == Value::Kind::Nil || (v.kind == Value::Kind::Str && v.str.empty()); };
    return (blank(a) && blank(b)) || a == b;
}

Value Cell(const Value& block, int r, int c) { return block.items[static_cast<std::size_t>(r * block.cols + c)]; }

// Select tables the sheet rules allow, each created, then read back value by
// value through qx, qnTableInfo and qnImportName.
TEST(AdminStoredItems, SelectTablesReadBackAsGiven) {
    struct Case {
        const char* title;
        int firstSelectAge;
        std::vector<std::vector<double>> select;
        int infoFirstAge, infoLastAge;
    } cases[] = {
        {"Sel Two", 60, {{0.01, 0.02}, {0.04, 0.05}}, 60, 65},
        {"Sel Three", 60, {{0.01, 0.02}, {0.04, 0.05}, {0.07}}, 60, 65},
        {"Sel Four", 60, {{0.01}, {0.02}, {0.03}, {0.04}}, 60, 65},
        // Select ages from below the first ultimate age run on into it.
        {"Sel Below", 57, {{0.01, 0.02, 0.03}, {0.04, 0.05, 0.06}, {0.07, 0.08}, {0.09}}, 60, 65},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const Value grid = SelectGrid(c.firstSelectAge, c.select);
        ASSERT_EQ(Call("qnCreateTable", {TableInfo(c.title, N(2021), true), Ultimate6065(), grid}), kTrue);
        Host().Sync();
        const int lastSelectAge = c.firstSelectAge + static_cast<int>(c.select.size()) - 1;
        for (std::size_t k = 0; k < c.select.size(); ++k) {
            const int selectAge = c.firstSelectAge + static_cast<int>(k);
            for (std::size_t t = 0; t < c.select[k].size(); ++t)
                EXPECT_EQ(Call("qx", {N(selectAge + static_cast<double>(t)), T(c.title), N(selectAge)}),
                          N(c.select[k][t]))
                    << selectAge << "+" << t;
            // Past its select rates an age takes the ultimate rate.
            const double attained = selectAge + static_cast<double>(c.select[k].size());
            if (attained <= 65) {
                EXPECT_EQ(Call("qx", {N(attained), T(c.title), N(selectAge)}), N(0.1 * (attained - 59)));
            }
        }
        EXPECT_EQ(Call("qnTableInfo", {T(c.title), N(0)}), T(c.title));
        EXPECT_EQ(Call("qnTableInfo", {T(c.title), N(10)}), kTrue);
        EXPECT_EQ(Call("qnTableInfo", {T(c.title), N(11)}), N(c.infoFirstAge));
        EXPECT_EQ(Call("qnTableInfo", {T(c.title), N(12)}), N(c.infoLastAge));
        EXPECT_EQ(Call("qnTableInfo", {T(c.title), N(13)}), N(c.firstSelectAge));
        EXPECT_EQ(Call("qnTableInfo", {T(c.title), N(14)}), N(lastSelectAge));

        const Value block = Call("qnImportName", {T(c.title)});
        ASSERT_EQ(block.kind, Value::Kind::Multi) << block.ToText();
        ASSERT_GE(block.rows, 10 + grid.rows);
        ASSERT_EQ(block.cols, 2 + grid.cols);
        for (int r = 0; r < grid.rows; ++r)
            for (int col = 0; col < grid.cols; ++col)
                EXPECT_TRUE(SameCell(Cell(block, 10 + r, 2 + col), Cell(grid, r, col)))
                    << "row " << r << " column " << col << ": " << Cell(block, 10 + r, 2 + col).ToText();
        for (int age = 60; age <= 65; ++age) EXPECT_EQ(Cell(block, 11 + age - 60, 1), N(0.1 * (age - 59))) << age;
    }
}

// Checks the sheet rules ask for, each refused with FALSE, no dialog,
// nothing sent and the item files untouched.
TEST(AdminStoredItems, RefusedCommandsWriteNothingAndShowNothing) {
    const auto scaleInfo = [](const char* title, const char* type) {
        return Block({{T("Scale Title"), T(title)}, {T("Type of Scale"), T(type)}, {T("Description"), E()},
                      {T("Comments"), E()}, {T("Published Reference"), E()}, {T("Gender"), T("MALE")}});
    };
    std::vector<std::vector<Value>> ultimateGap;
    for (int age = 60; age <= 65; ++age) ultimateGap.push_back({N(age), age == 62 ? E() : N(0.1)});
    struct Case {
        const char* what;
        const char* command;
        std::vector<Value> args;
    } cases[] = {
        {"empty ultimate rate", "qnCreateTable", {TableInfo("Refused A", N(2021), false), Block(ultimateGap), E()}},
        {"empty text as an ultimate rate", "qnCreateTable",
         {TableInfo("Refused A", N(2021), false),
          Block({{N(60), N(0.1)}, {N(61), T("")}, {N(62), N(0.1)}, {N(63), N(0.1)}}), E()}},
        {"table year as text", "qnCreateTable", {TableInfo("Refused A", T("2020"), false), Ultimate6065(), E()}},
        {"ultimate age as text", "qnCreateTable",
         {TableInfo("Refused A", N(2021), false),
          Block({{N(60), N(0.1)}, {T("61"), N(0.1)}, {N(62), N(0.1)}, {N(63), N(0.1)}}), E()}},
        // Select ages below the ultimate ages that leave ages without a rate.
        {"select rates that stop short of the ultimate ages", "qnCreateTable",
         {TableInfo("Refused A", N(2021), true), Ultimate6065(), SelectGrid(55, {{0.01, 0.02}, {0.03, 0.04}})}},
        {"select ages that stop short of the ultimate ages", "qnCreateTable",
         {TableInfo("Refused A", N(2021), true), Ultimate6065(),
          SelectGrid(55, {{0.01, 0.01, 0.01, 0.01, 0.01}, {0.01, 0.01, 0.01, 0.01, 0.01}})}},
        {"empty one-axis scale rate", "qnCreateScale",
         {scaleInfo("Refused S", "1D"), Block({{N(60), N(0.01)}, {N(61), E()}, {N(62), N(0.01)}, {N(63), N(0.01)}})}},
        {"empty two-axis scale rate", "qnCreateScale",
         {scaleInfo("Refused S", "2D"),
          Block({{T("AGE/YEAR"), N(2020), N(2021)}, {N(60), N(0.01), N(0.01)}, {N(61), N(0.01), E()},
                 {N(62), N(0.01), N(0.01)}, {N(63), N(0.01), N(0.01)}})}},
        {"name with an operator", "qnCreateTable", {TableInfo("Refused-A", N(2021), false), Ultimate6065(), E()}},
        {"name with a dot", "qnCreateScale",
         {scaleInfo("MP.2021", "1D"), Block({{N(60), N(0)}, {N(61), N(0)}, {N(62), N(0)}, {N(63), N(0)}})}},
    };
    Host().Sync();
    const auto before = Host().ItemFiles();
    for (const Case& c : cases) {
        Host().Control("clear");
        const std::size_t alerts = Host().Host().Alerts().size();
        EXPECT_EQ(Call(c.command, c.args), kFalse) << c.what;
        EXPECT_EQ(Host().Host().Alerts().size(), alerts) << c.what;
        EXPECT_TRUE(Host().Operations().empty()) << c.what;
    }
    EXPECT_EQ(Host().ChangedItemFiles(before), std::vector<std::string>{});
}

// The pair: a termination table with and without a select period,
// both reading their stored last rate 0.5 (as the table without select
// period always did), directly and through an expression.
TEST(AdminStoredItems, TerminationTableReadsItsStoredLastRateWithOrWithoutSelectPeriod) {
    const std::vector<double> q = {0.1, 0.2, 0.3, 0.4, 0.5};
    ASSERT_EQ(Call("qnCreateTable", {DecrementInfo("ZuTerSel", "Termination", 2020, true), Rates(60, q),
                                     SelectGrid(60, {{0.05, 0.06}, {0.07, 0.08}, {0.09}})}),
              kTrue);
    ASSERT_EQ(Call("qnCreateTable", {DecrementInfo("ZuTerNo", "Termination", 2020, false), Rates(60, q), E()}), kTrue);
    Host().Sync();
    for (const char* name : {"ZuTerSel", "ZuTerNo"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Call("qx", {N(64), T(name)}), N(0.5));
        const Value p = Call("tpx", {N(63), N(1.5), T(name)});
        ASSERT_EQ(p.kind, Value::Kind::Num) << p.ToText();
        EXPECT_NEAR(p.num, 0.45, 1e-15);
    }
    EXPECT_EQ(Call("qx", {N(64), T("ZuTerNo * 1")}), N(0.5));
    EXPECT_EQ(Call("qx", {N(64), T("ZuTerNo * 0.5")}), N(0.25));
    EXPECT_EQ(Call("qx", {N(64), T("ZuTerSel * 0.5")}), N(0.25));
}

// Random tables of every decrement type, some with a select period whose
// last select age reaches the last age: the last age reads the stored rate
// (select or ultimate, by the select age) in every form, directly, through
// expressions that scale or combine the table, and projected by a scale of
// zero improvement; a mortality table's last age is certain in every form.
TEST(AdminStoredItems, EveryDecrementTypeButMortalityReadsItsStoredLastRateInEveryForm) {
    ASSERT_TRUE(CreateZeroScale("Zu Zero Scale"));
    struct Table {
        std::string name;
        bool mortality;
        int first, last, firstSelect = -1;
        std::vector<double> q;
        std::vector<std::vector<double>> select;
        // The stored rate at an age for a select age (the ultimate rate
        // outside the select ages and past a select age's rates).
        double Rate(int selectAge, int age) const {
            const int k = selectAge - firstSelect;
            if (firstSelect >= 0 && k >= 0 && k < static_cast<int>(select.size()) &&
                age - selectAge < static_cast<int>(select[static_cast<std::size_t>(k)].size()))
                return select[static_cast<std::size_t>(k)][static_cast<std::size_t>(age - selectAge)];
            return q[static_cast<std::size_t>(age - first)];
        }
        double LastRate(int selectAge) const { return Rate(selectAge, last); }
    };
    const char* kinds[] = {"Mortality", "Retirement", "Termination", "Disability"};
    std::mt19937 random(118);
    const auto uniform = [&](double lo, double hi) {
        return std::round(std::uniform_real_distribution<double>(lo, hi)(random) * 1e4) / 1e4;
    };
    const auto whole = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    std::vector<Table> tables;
    for (int n = 0; n < 16; ++n) {
        Table t;
        const char* kind = kinds[n % 4];
        t.name = std::string("Zu Last ") + static_cast<char>('A' + n);
        t.mortality = n % 4 == 0;
        t.first = whole(20, 100);
        t.last = t.first + whole(3, 12);
        for (int age = t.first; age < t.last; ++age) t.q.push_back(uniform(0.0, 0.6));
        t.q.push_back(t.mortality ? 1.0 : uniform(0.0001, 0.9999));
        const bool select = n % 8 >= 4;
        if (select) {
            // Two to four select ages, the last of them the table's last age.
            t.firstSelect = std::max(t.first, t.last - whole(1, 3));
            const int years = whole(1, 3);
            for (int age = t.firstSelect; age <= t.last; ++age) {
                t.select.emplace_back();
                for (int y = 0; y < years && age + y <= t.last; ++y) t.select.back().push_back(uniform(0.0, 0.6));
            }
        }
        ASSERT_EQ(Call("qnCreateTable", {DecrementInfo(t.name, kind, 2020, select), Rates(t.first, t.q),
                                         select ? SelectGrid(t.firstSelect, t.select) : E()}),
                  kTrue)
            << t.name;
        tables.push_back(t);
    }
    Host().Sync();
    for (const Table& t : tables) {
        SCOPED_TRACE(t.name);
        // Select ages: none (the ultimate table), else one below the select
        // ages when there is one, and each select age.
        std::vector<int> selectAges;
        if (t.firstSelect < 0) {
            selectAges.push_back(-1);
        } else {
            if (t.firstSelect > t.first) selectAges.push_back(t.first);
            for (int age = t.firstSelect; age <= t.last; ++age) selectAges.push_back(age);
        }
        struct Form {
            std::string text;
            double factor;
        };
        std::vector<Form> forms = {{t.name, 1.0},
                                   {t.name + " * 1", 1.0},
                                   {t.name + " * 0.5", 0.5},
                                   {"0.5 * " + t.name, 0.5},
                                   {t.name + " * 0.5 + " + t.name + " * 0.5", 1.0}};
        if (t.firstSelect < 0) {
            forms.push_back({t.name + " ^ Zu Zero Scale", 1.0});
            forms.push_back({t.name + " -> Zu Zero Scale ( 2030 )", 1.0});
            forms.push_back({t.name + " -> Zu Zero Scale ( 2030+ )", 1.0});
        }
        for (const Form& form : forms) {
            for (const int s : selectAges) {
                const double expected = t.mortality ? 1.0 : form.factor * t.LastRate(s);
                std::vector<Value> args = {N(t.last), T(form.text.c_str())};
                if (s >= 0) args.push_back(N(s));
                EXPECT_EQ(Call("qx", args), N(expected)) << form.text << " select age " << s;
            }
        }
        // From the age before the last, half a year into the last age
        // (selected at that age, the default): a whole year's survival, then
        // half the last age's rate.
        const int age = t.last - 1;
        const Value p = Call("tpx", {N(age), N(1.5), T(t.name.c_str())});
        ASSERT_EQ(p.kind, Value::Kind::Num) << p.ToText();
        EXPECT_NEAR(p.num, (1.0 - t.Rate(age, age)) * (1.0 - 0.5 * (t.mortality ? 1.0 : t.Rate(age, t.last))), 1e-14);
    }
}

// A termination table, ages 60 to 64 with q64 = 0.5, read through
// survival: the lives at 64 leave at the stored rate over the year to 65,
// evenly within it, and those left at 65 leave within the next year.
TEST(AdminStoredItems, TerminationTableLosesHalfItsLivesInItsLastYear) {
    ASSERT_EQ(Call("qnCreateTable", {DecrementInfo("ZuTerNo", "Termination", 2020, false),
                                     Rates(60, {0.1, 0.2, 0.3, 0.4, 0.5}), E()}),
              kTrue);
    Host().Sync();
    const auto number = [](const Value& v) {
        EXPECT_EQ(v.kind, Value::Kind::Num) << v.ToText();
        return v.num;
    };
    EXPECT_NEAR(number(Call("tpx", {N(64), N(1), T("ZuTerNo")})), 0.5, 1e-15);
    EXPECT_NEAR(number(Call("tqx", {N(64), N(1), T("ZuTerNo")})), 0.5, 1e-15);
    EXPECT_NEAR(number(Call("tpx", {N(63), N(2), T("ZuTerNo")})), 0.3, 1e-15);
    EXPECT_NEAR(number(Call("lx", {N(65), T("ZuTerNo")})), 151200, 1e-8);
    EXPECT_NEAR(number(Call("ax", {N(63), N(1), N(0), T("ZuTerNo")})), 1.9, 1e-14);
    EXPECT_NEAR(number(Call("tqx", {N(64), N(1), T("ZuTerNo * 0.5")})), 0.25, 1e-15);
    EXPECT_EQ(Call("qx", {N(64), T("ZuTerNo")}), N(0.5));
    EXPECT_EQ(Call("qx", {N(65), T("ZuTerNo")}), N(1));
    // Half-way through the year after the last age half of those at 65 are
    // left; at 66 nobody.
    EXPECT_NEAR(number(Call("tpx", {N(65), N(0.5), T("ZuTerNo")})), 0.5, 1e-15);
    EXPECT_NEAR(number(Call("lx", {N(65.5), T("ZuTerNo")})), 75600, 1e-8);
    EXPECT_EQ(number(Call("lx", {N(66), T("ZuTerNo")})), 0);
    // The expectation agrees with the survival: (1 + 0.6) / 2 + (0.6 + 0.3)
    // / 2 + 0.3 / 2 years from 63, half a year from 65.
    EXPECT_NEAR(number(Call("LifeExp", {N(63), T("ZuTerNo")})), 1.4, 1e-14);
    EXPECT_NEAR(number(Call("LifeExp", {N(65), T("ZuTerNo")})), 0.5, 1e-14);
    EXPECT_EQ(number(Call("LifeExp", {N(66), T("ZuTerNo")})), 0);

    auto* cTpx = Host().Export<decltype(qn_tpx)>("qn_tpx");
    auto* cTqx = Host().Export<decltype(qn_tqx)>("qn_tqx");
    auto* cEtqx = Host().Export<decltype(qn_etqx)>("qn_etqx");
    auto* cLx = Host().Export<decltype(qn_lx)>("qn_lx");
    EXPECT_NEAR(cTpx(64, 1, u"ZuTerNo", -1), 0.5, 1e-15);
    EXPECT_NEAR(cTqx(64, 1, u"ZuTerNo", -1), 0.5, 1e-15);
    EXPECT_NEAR(cEtqx(64, 1, u"ZuTerNo", -1, -1), 0.5, 1e-15);
    EXPECT_NEAR(cEtqx(64, 1, u"ZuTerNo * 0.5", -1, -1), 0.25, 1e-15);
    EXPECT_NEAR(cLx(65, u"ZuTerNo", -1), 151200, 1e-8);
    // The one-year rates from 63: the stored ones, then 1 from 65.
    double q[5] = {};
    ASSERT_TRUE(Host().Export<decltype(qn_PopulateST)>("qn_PopulateST")(0, 63, 66, u"ZuTerNo", q));
    const double rates[5] = {0.4, 0.5, 1, 1, 1};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(q[i], rates[i], 1e-15) << 63 + i;
    // A schedule from 65.5 still finds lives (field 1, beyond the end, 0);
    // from 66 it does not.
    auto* schedule = Host().Export<decltype(qn_PeriodPaymentVars)>("qn_PeriodPaymentVars");
    auto* release = Host().Export<decltype(qn_FreeArray)>("qn_FreeArray");
    for (const double age : {65.5, 66.0}) {
        double* fields = schedule(age, age, 1, 1, u"ZuTerNo", -1);
        ASSERT_NE(fields, nullptr);
        EXPECT_EQ(fields[1], age < 66 ? 0 : 1) << age;
        release(fields);
    }
    // The table's own ages are as stored: 60 to 64.
    EXPECT_EQ(Call("qnTableInfo", {T("ZuTerNo"), N(12)}), N(64));
    std::int32_t rows = 0, columns = 0;
    double* l = Host().Export<decltype(qn_lxArray)>("qn_lxArray")(u"ZuTerNo", &rows, &columns);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(rows, 5);
    EXPECT_EQ(columns, 1);
    EXPECT_NEAR(l[4], 1e6 * 0.9 * 0.8 * 0.7 * 0.6, 1e-8);
    release(l);
    // With a select period too: survival across the last year, and the
    // square of l values by select age as stored.
    ASSERT_EQ(Call("qnCreateTable", {DecrementInfo("ZuTerSel", "Termination", 2020, true),
                                     Rates(60, {0.1, 0.2, 0.3, 0.4, 0.5}),
                                     SelectGrid(60, {{0.05, 0.06}, {0.07, 0.08}, {0.09}})}),
              kTrue);
    Host().Sync();
    EXPECT_NEAR(number(Call("tpx", {N(64), N(1), T("ZuTerSel"), N(63)})), 0.5, 1e-15);
    EXPECT_NEAR(number(Call("tpx", {N(63), N(2.5), T("ZuTerSel"), N(62)})), (1 - 0.4) * 0.5 * 0.5, 1e-15);
    l = Host().Export<decltype(qn_lxArray)>("qn_lxArray")(u"ZuTerSel", &rows, &columns);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(rows, 5);
    EXPECT_EQ(columns, 5);
    release(l);

    // As the termination of a service table to 65: quitting at 63 and 64
    // at the stored rates leaves 0.294487125216988 in service at 65.
    std::vector<Value> input;
    const char* titles[] = {"Final", "Retirement(3)", "Retirement(2)", "Retirement(1)", "Termination", "Disability",
                            "Death"};
    for (int r = 0; r < 7; ++r) {
        const Value table = r == 4 ? T("ZuTerNo") : r == 6 ? T("Standard Ultimate Life Table") : E();
        input.insert(input.end(), {T(titles[r]), r == 0 ? T("At 65") : r == 4 ? T("Quit") : r == 6 ? T("Death") : E(),
                                   r == 0 ? N(65) : E(), table, table});
    }
    const Value lines = Call("qnServiceTable", {Value::Array(7, 5, input), N(45658), N(63), N(40), T("M"), N(1),
                                                N(1), Value::MissingArg(), Value::MissingArg(), N(1)});
    ASSERT_EQ(lines.kind, Value::Kind::Multi) << lines.ToText();
    ASSERT_EQ(lines.cols, 6);
    ASSERT_GE(lines.rows, 2);
    EXPECT_EQ(Cell(lines, 1, 0), T("At 65"));
    EXPECT_NEAR(Cell(lines, 1, 5).num, 0.294487125216988, 1e-15);
}

// Random tables of every decrement type, last rate below 1 and 1, with and
// without select period, read across their last year (and the year after)
// directly and through expressions: tpx, tqx, lx, LifeExp and ax agree with
// the valuation from the pages' words.
TEST(AdminStoredItems, EveryReaderAgreesOnADecrementTablesLastYear) {
    ASSERT_TRUE(CreateZeroScale("Zu Final Zero"));
    const char* kinds[] = {"Mortality", "Retirement", "Termination", "Disability"};
    std::mt19937 random(1251);
    std::vector<LastYearTable> tables;
    for (int n = 0; n < 24; ++n) {
        const std::string name = std::string("Zu Final Year ") + static_cast<char>('A' + n);
        tables.push_back(RandomLastYearTable(random, name, kinds[n % 4], n % 8 >= 4, n % 16 >= 8));
    }
    Host().Sync();
    const auto near = [](const Value& v, double expected, double tolerance) {
        return v.kind == Value::Kind::Num && std::fabs(v.num - expected) <= tolerance * std::max(1.0, std::fabs(expected));
    };
    for (const LastYearTable& t : tables) {
        SCOPED_TRACE(t.name);
        struct Form {
            std::string text;
            double factor;
            bool triangular = false;
        };
        std::vector<Form> forms = {{t.name, 1.0}, {t.name + " * 0.5", 0.5}, {"0.5 * " + t.name, 0.5},
                                   {t.name + " * 0.5 + " + t.name + " * 0.5", 1.0}};
        // Projected by a scale of no improvement, statically and by
        // generation: the triangular form, read from the first age as the
        // selection age (a selection at the age itself would blend rows).
        if (t.firstSelect < 0) {
            forms.push_back({t.name + " ^ Zu Final Zero", 1.0, true});
            forms.push_back({t.name + " -> Zu Final Zero ( 2030+ )", 1.0, true});
        }
        // Whole select ages up to the last age; none for a table without.
        std::vector<int> origins;
        if (t.firstSelect < 0) {
            origins.push_back(t.first);
        } else {
            for (int s = std::max(t.first, t.last - 3); s <= t.last; ++s) origins.push_back(s);
        }
        for (const Form& form : forms) {
            for (const int origin : origins) {
                for (int k = 0; k < 6; ++k) {
                    // The whole ages from the year before the last to the
                    // end, then any two ages between.
                    const double lo = std::max<double>(origin, t.last - 1);
                    const double x = k < 4 ? std::max<double>(origin, t.last - 1 + k)
                                           : std::uniform_real_distribution<double>(lo, t.last + 2.5)(random);
                    const double y = k == 5 ? 0.0 : std::uniform_real_distribution<double>(0.01, 3.0)(random);
                    std::vector<Value> tail = {T(form.text.c_str())};
                    if (t.firstSelect >= 0 || form.triangular) tail.push_back(N(origin));
                    const auto args = [&](std::vector<Value> head) {
                        head.insert(head.end(), tail.begin(), tail.end());
                        return head;
                    };
                    const double p = t.Tpx(origin, form.factor, x, y);
                    const std::string where = form.text + " from " + std::to_string(origin) + " at " +
                                              std::to_string(x) + " for " + std::to_string(y);
                    const Value tpx = Call("tpx", args({N(x), N(y)}));
                    EXPECT_TRUE(near(tpx, p, 1e-12)) << where << ": tpx " << tpx.ToText() << " against " << p;
                    const Value tqx = Call("tqx", args({N(x), N(y)}));
                    EXPECT_TRUE(near(tqx, 1.0 - p, 1e-12)) << where << ": tqx " << tqx.ToText();
                    const double l = 1e6 * t.L(origin, form.factor, x);
                    const Value lx = Call("lx", args({N(x)}));
                    EXPECT_TRUE(near(lx, l, 1e-12)) << where << ": lx " << lx.ToText() << " against " << l;
                    const double e = t.LifeExp(origin, form.factor, x);
                    const Value life = Call("LifeExp", args({N(x)}));
                    EXPECT_TRUE(near(life, e, 1e-12)) << where << ": LifeExp " << life.ToText() << " against " << e;
                    // ax takes its select age after the table, as the others.
                    const double a = t.Ax(origin, form.factor, x, 0.05);
                    const Value ax = Call("ax", args({N(x), N(1), N(0.05)}));
                    EXPECT_TRUE(near(ax, a, 1e-12)) << where << ": ax " << ax.ToText() << " against " << a;
                }
            }
        }
    }
}

// Random service tables of members near the last age of their tables
// (termination or retirement, disability and death; last rates below 1 and
// 1; with and without select period), in every timing and type of tables:
// no line's probability is below 0, and the lines add up to 1.
TEST(AdminStoredItems, ServiceTablesNearATablesLastAgeHaveNoLineBelowZero) {
    std::mt19937 random(1252);
    std::vector<LastYearTable> retTerm, disability, mortality;
    for (int n = 0; n < 8; ++n)
        retTerm.push_back(RandomLastYearTable(random, std::string("Zu Svc Leave ") + static_cast<char>('A' + n),
                                              n % 2 ? "Retirement" : "Termination", n % 4 >= 2, n >= 4));
    for (int n = 0; n < 4; ++n)
        disability.push_back(RandomLastYearTable(random, std::string("Zu Svc Disabled ") + static_cast<char>('A' + n),
                                                 "Disability", n % 2 == 1, n >= 2));
    for (int n = 0; n < 2; ++n)
        mortality.push_back(RandomLastYearTable(random, std::string("Zu Svc Death ") + static_cast<char>('A' + n),
                                                "Mortality", true, n == 1));
    Host().Sync();
    const auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    const char* titles[] = {"Final", "Retirement(3)", "Retirement(2)", "Retirement(1)", "Termination", "Disability",
                            "Death"};
    for (int c = 0; c < 160; ++c) {
        const LastYearTable& leave = retTerm[pick(retTerm.size())];
        // Other tables join when they cover the ages read.
        const auto covers = [&](const LastYearTable& t) { return t.first <= leave.last - 2; };
        const LastYearTable* early = &retTerm[pick(retTerm.size())];
        if (!covers(*early) || pick(2) == 0) early = nullptr;
        const int timing = static_cast<int>(pick(4)) - 1;
        const int type = static_cast<int>(pick(3));
        const LastYearTable* disabled = &disability[pick(disability.size())];
        // Under type 2 a disability rate beside a high leaving rate can leave
        // its square root without a value (not a number, as the page says);
        // type 2 is read without one.
        if (!covers(*disabled) || pick(3) == 0 || type == 2) disabled = nullptr;
        const LastYearTable* dies = &mortality[pick(mortality.size())];
        if (!covers(*dies) || pick(3) == 0) dies = nullptr;
        int firstAge = leave.first;
        for (const LastYearTable* t : {early, disabled, dies})
            if (t != nullptr) firstAge = std::max(firstAge, t->first);
        const double valuation = uniform(std::max<double>(firstAge + 1, leave.last - 3), leave.last + 1.5);
        const double hire = uniform(firstAge, valuation - 0.5);
        const double final = valuation + uniform(0.2, 4.5);
        std::vector<Value> input;
        for (int r = 0; r < 7; ++r) {
            Value label = E(), age = E(), table = E();
            if (r == 0) {
                label = T("At the final age");
                age = N(final);
            } else if (r == 3 && early != nullptr) {
                label = T("Early");
                age = N(uniform(valuation, final));
                table = T(early->name.c_str());
            } else if (r == 4) {
                label = T("Quit");
                table = T(leave.name.c_str());
            } else if (r == 5 && disabled != nullptr) {
                label = T("Disabled");
                table = T(disabled->name.c_str());
            } else if (r == 6) {
                label = T("Death");
                table = dies != nullptr ? T(dies->name.c_str()) : T("Standard Ultimate Life Table");
            }
            input.insert(input.end(), {T(titles[r]), label, age, table, table});
        }
        const std::string what = leave.name + " from " + std::to_string(valuation) + " (hired at " +
                                 std::to_string(hire) + ") to " + std::to_string(final) + ", timing " +
                                 std::to_string(timing) + ", type " + std::to_string(type) +
                                 (early ? ", early by " + early->name : "") +
                                 (disabled ? ", disabled by " + disabled->name : "") +
                                 ", dying by " + (dies ? dies->name : "the sample table");
        const Value lines = Call("qnServiceTable", {Value::Array(7, 5, input), N(45658), N(valuation), N(hire),
                                                    T("M"), N(timing), N(type), Value::MissingArg(),
                                                    Value::MissingArg(), N(1)});
        ASSERT_EQ(lines.kind, Value::Kind::Multi) << what << ": " << lines.ToText();
        ASSERT_EQ(lines.cols, 6) << what;
        double sum = 0.0;
        for (int r = 1; r < lines.rows; ++r) {
            const Value p = Cell(lines, r, 5);
            ASSERT_EQ(p.kind, Value::Kind::Num) << what;
            EXPECT_GE(p.num, 0.0) << what << ": " << Cell(lines, r, 0).ToText() << " on " << Cell(lines, r, 1).ToText();
            sum += p.num;
        }
        EXPECT_NEAR(sum, 1.0, 1e-12) << what;
    }
}

// Tables built from an item (expressions, projections) follow the item
// when it is written again, at once, without a synchronisation, through the
// worksheet and the C exports alike.
TEST(AdminStoredItems, ExpressionsAndProjectionsReadAReplacedItemAtOnce) {
    const auto create = [](const char* name, int year, const std::vector<double>& q) {
        ASSERT_EQ(Call("qnCreateTable", {DecrementInfo(name, "Mortality", year, false), Rates(60, q), E()}), kTrue);
    };
    const auto scale = [](double rate) {
        std::vector<std::vector<Value>> rows;
        for (int age = 60; age <= 63; ++age) rows.push_back({N(age), N(rate)});
        ASSERT_EQ(Call("qnCreateScale", {Block({{T("Scale Title"), T("ZSc2")}, {T("Type of Scale"), T("1D")},
                                                {T("Description"), E()}, {T("Comments"), E()},
                                                {T("Published Reference"), E()}, {T("Gender"), T("Unisex")}}),
                                         Block(rows)}),
                  kTrue);
    };
    const auto number = [](const Value& v) {
        EXPECT_EQ(v.kind, Value::Kind::Num) << v.ToText();
        return v.num;
    };
    auto* cQx = Host().Export<decltype(qn_qx)>("qn_qx");
    auto* cAx = Host().Export<decltype(qn_ax)>("qn_ax");
    create("ZStale", 2020, {0.1, 0.2, 0.5, 1.0});
    create("ZSt2", 2020, {0.1, 0.2, 0.5, 1.0});
    scale(0.1);
    Host().Sync();
    const char* projected = "ZSt2 -> ZSc2 ( 2030 )";
    EXPECT_EQ(Call("qx", {N(60), T("ZStale")}), N(0.1));
    EXPECT_EQ(Call("qx", {N(60), T("ZStale * 1")}), N(0.1));
    EXPECT_EQ(Call("qx", {N(60), T("ZStale * 0.5")}), N(0.05));
    EXPECT_NEAR(number(Call("ax", {N(60), N(1), N(0.05), T("ZStale * 1")})), 2.82118561710398, 1e-13);
    EXPECT_NEAR(number(Call("qx", {N(60), T(projected)})), 0.1 * std::pow(0.9, 10), 1e-15);
    EXPECT_EQ(cQx(60, u"ZStale * 0.5", -1), 0.05);
    EXPECT_NEAR(cAx(60, 1, 0.05, u"ZStale * 1", -1, 0, false, nullptr), 2.82118561710398, 1e-13);

    create("ZStale", 2020, {0.3, 0.4, 0.5, 1.0});
    EXPECT_EQ(Call("qx", {N(60), T("ZStale")}), N(0.3));
    EXPECT_EQ(Call("qx", {N(60), T("ZStale * 1")}), N(0.3));
    EXPECT_EQ(Call("qx", {N(60), T("ZStale * 0.5")}), N(0.15));
    EXPECT_NEAR(number(Call("ax", {N(60), N(1), N(0.05), T("ZStale * 1")})), 2.22902494331066, 1e-13);
    EXPECT_EQ(cQx(60, u"ZStale * 0.5", -1), 0.15);
    EXPECT_NEAR(cAx(60, 1, 0.05, u"ZStale * 1", -1, 0, false, nullptr), 2.22902494331066, 1e-13);

    scale(0.05);
    EXPECT_NEAR(number(Call("qx", {N(60), T(projected)})), 0.1 * std::pow(0.95, 10), 1e-15);
    create("ZSt2", 2020, {0.2, 0.2, 0.5, 1.0});
    EXPECT_NEAR(number(Call("qx", {N(60), T(projected)})), 0.2 * std::pow(0.95, 10), 1e-15);
    EXPECT_NEAR(cQx(60, u"ZSt2 -> ZSc2 ( 2030 )", -1), 0.2 * std::pow(0.95, 10), 1e-15);
}

std::string UtcDay(std::time_t t) {
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%b %-d, %Y @ ", &tm);
    return text;
}

// The service stamps the time of the save; the import shows it.
TEST(AdminStoredItems, ArrayGroupShowsWhenItWasSaved) {
    const Value group = Block({{T("Group Title"), T("Saved Group"), E()},
                               {T("Item Title"), T("First"), T("Second")},
                               {T("Description"), E(), E()},
                               {T("Published Reference"), E(), E()},
                               {T("Year"), T("Values"), E()},
                               {N(2020), N(1), N(10)},
                               {N(2021), N(2), N(20)}});
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(Call("qnSaveArrayGroup", {group, N(0), N(2020), N(2021), N(5), N(6), N(2), N(4),
                                        Block({{T("")}, {T("")}, {T("")}, {T("")}}),
                                        Block({{T("")}, {T("")}, {T("")}}), Block({{N(0)}, {N(0)}, {N(0)}})}),
              kTrue);
    const std::time_t after = std::time(nullptr);
    Host().Sync();
    const Value block = Call("qnImportName", {T("Saved Group")});
    ASSERT_EQ(block.kind, Value::Kind::Multi) << block.ToText();
    const std::string first = Cell(block, 0, 0).ToText();
    EXPECT_EQ(first.find("1970"), std::string::npos) << first;
    const std::size_t on = first.find(" on ");
    ASSERT_NE(on, std::string::npos) << first;
    const std::string saved = first.substr(on + 4);
    EXPECT_TRUE(saved.rfind(UtcDay(before), 0) == 0 || saved.rfind(UtcDay(after), 0) == 0) << first;
    EXPECT_EQ(Cell(block, 1, 1), T("Saved Group"));
    EXPECT_EQ(Cell(block, 7, 2), N(20));
}

}  // namespace
