// FinalAvgComp2 through the host: assumptions by name and by position, the
// checks and their messages, a short salary history averaged end to end,
// and the exhibit's layout with and without a bonus.
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <utility>

#include "runtime/serial_date.h"
#include "tests/worksheet/limits/limits_host.h"

namespace {

using namespace limits_test;

constexpr double kDob = 29221;       // 1 Jan 1980
constexpr double kDoh = 43831;       // 1 Jan 2020
constexpr double kEarnings = 45657;  // 31 Dec 2024
constexpr double kDot = 45658;       // 1 Jan 2025

// The assumptions as two columns of names and values.
Value Assumptions(const Items& changes = {}) {
    Items items = {{"DOB", N(kDob)},     {"DOH", N(kDoh)},          {"EarningsAsOf", N(kEarnings)},
                   {"ValuationDate", N(kDot)}, {"DOT", N(kDot)}, {"AveragePeriod", N(3)},
                   {"LookbackPeriod", N(5)},   {"AverageType", T("CalendarYears")}};
    for (const auto& [name, value] : changes) items[name] = value;
    return NamedItems(items);
}

// 60000 from 2020, rising to 75000 in 2024 (years read as 1 January).
Value Salaries() {
    return Value::Array(5, 2, {N(2020), N(60000), N(2021), N(63000), N(2022), N(66000), N(2023), N(70000),
                               N(2024), N(75000)});
}

Value Final(const Value& assumptions, const Value& salaries, const Value& bonuses, int request) {
    return LimitsHost::Get().Call("FinalAvgComp2", {assumptions, salaries, bonuses, N(request)});
}

const Value& At(const Value& array, int row, int column) {
    return array.items.at(static_cast<std::size_t>(row * array.cols + column));
}

TEST(FinalAvgComp2Function, AveragesAShortSalaryHistory) {
    // The best three calendar years: (66000 + 70000 + 75000) / 3.
    const Value v = Final(Assumptions(), Salaries(), Value::MissingArg(), 0);
    ASSERT_EQ(v.kind, Value::Kind::Num) << v.ToText();
    EXPECT_NEAR(v.num, 211000.0 / 3, 1e-6);
    // 36 months by month: the same three years.
    EXPECT_NEAR(Final(Assumptions({{"AverageType", T(" months ")}, {"AveragePeriod", N(36)},
                                   {"LookbackPeriod", N(60)}}),
                      Salaries(), Value::MissingArg(), 0).num,
                211000.0 / 3, 1e-6);
    // No averaging: the salary rate at termination.
    EXPECT_EQ(Final(Assumptions({{"AverageType", T("NONE")}}), Salaries(), Value::MissingArg(), 0), N(75000));
}

TEST(FinalAvgComp2Function, AssumptionsByPosition) {
    std::vector<Value> cells = {N(kDob), N(kDoh), N(kEarnings), N(kDot), N(kDot)};
    for (int i = 5; i < 17; ++i) cells.push_back(Value::Empty());
    cells.insert(cells.end(), {N(3), N(5), T("CALENDARYEARS")});
    const Value v = Final(Value::Array(20, 1, cells), Salaries(), Value::MissingArg(), 0);
    EXPECT_NEAR(v.num, 211000.0 / 3, 1e-6) << v.ToText();
}

TEST(FinalAvgComp2Function, BonusHistoryAddsToTheAverage) {
    // A 10000 bonus paid in March 2024 lifts 2024 to 85000.
    const Value bonuses = Value::Array(1, 2, {N(45352), N(10000)});
    const Value v = Final(Assumptions({{"AveragePeriod", N(1)}}), Salaries(), bonuses, 0);
    EXPECT_NEAR(v.num, 85000.0, 1e-6) << v.ToText();
}

TEST(FinalAvgComp2Function, EveryCheckAnswersItsMessage) {
    const Value salaries = Salaries();
    const Value none = Value::MissingArg();
    struct Case {
        Value assumptions, salary, bonus;
        const char* message;
    } cases[] = {
        {Assumptions(), Value::Empty(), none, "No salary history provided."},
        {Assumptions({{"PastTargetBonus", N(0.1)}, {"BonusAllocationMethod", T("Weekly")}}), salaries, none,
         "Invalid bonus allocation method."},
        {Assumptions({{"PastTargetBonus", N(0.1)}, {"BonusCalcMethod", T("x")}}), salaries, none,
         "Invalid bonus calculation method."},
        {Assumptions({{"AverageType", T("Weeks")}}), salaries, none, "Invalid averaging type."},
        {Assumptions({{"DOT", N(kDoh)}}), salaries, none, "Date of termination must be greater than date of hire."},
        {Assumptions({{"AveragePeriod", N(0)}}), salaries, none,
         "AveragePeriod must be at least 1 and LookbackPeriod must be greater than or equal to AveragePeriod."},
        {Assumptions({{"Apply401a17Limits", Value::Boolean(true)}, {"Consecutive", Value::Boolean(false)},
                      {"AverageType", T("Months")}}),
         salaries, none,
         "Cannot calculate a monthly limited compensation average that is non-consecutive.  It is unclear exactly "
         "how that would work -- please let us know if you understand how to do it."},
        {Assumptions({{"DOB", N(kDoh + 1)}}), salaries, none, "Invalid dates -- check to ensure DOB < DOH < DOT"},
        {Assumptions({{"SSDOC", N(kDot - 1)}}), salaries, none, "Invalid dates -- check to ensure DOB < DOH < DOT"},
        {Assumptions(), Value::Array(1, 3, {N(2020), N(1), N(2)}), none,
         "Salary history should have two columns and at least 1 item."},
        {Assumptions(), Value::Array(2, 2, {N(2020), N(1), N(1850), N(2)}), none,
         "Invalid salary history year or date in row 2"},
        {Assumptions(), Value::Array(2, 2, {N(2021), N(1), N(2020), N(2)}), none,
         "Salary history dates must be ordered earlier to later and not precede DOH."},
        {Assumptions(), Value::Array(1, 2, {N(kDoh - 1), N(1)}), none,
         "Salary history dates must be ordered earlier to later and not precede DOH."},
        {Assumptions(), Value::Array(1, 2, {N(2025), N(1)}), none,
         "No salary history precedes the earnings as of date."},
        {Assumptions(), salaries, Value::Array(1, 1, {N(2020)}),
         "Bonus history should have two columns and at least 1 item, or be missing."},
        {Assumptions(), salaries, Value::Array(1, 2, {T("soon"), N(1)}), "Invalid bonus history year or date in row 1"},
        {Assumptions(), salaries, Value::Array(2, 2, {N(2022), N(1), N(2021), N(1)}),
         "Bonus history dates must be ordered earlier to later and not precede DOH."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(Final(c.assumptions, c.salary, c.bonus, 1), T(c.message));
    }
    // Request 0 answers #VALUE! but for the two messages that are always text.
    EXPECT_EQ(Final(cases[3].assumptions, salaries, none, 0), kValueError);
    EXPECT_EQ(Final(cases[4].assumptions, salaries, none, 0), T(cases[4].message));
    EXPECT_EQ(Final(cases[6].assumptions, salaries, none, -1), T(cases[6].message));
    // Hired on the day of birth: accepted.
    EXPECT_NEAR(Final(Assumptions({{"DOB", N(kDoh)}}), salaries, none, 0).num, 211000.0 / 3, 1e-6);
}

// A look-back shorter than the average is widened to the average: the best
// three of the last three calendar years, whatever shorter look-back is given.
TEST(FinalAvgComp2Function, AShortLookbackIsWidenedToTheAverage) {
    for (int lookback : {-5, 1, 2, 3}) {
        SCOPED_TRACE(lookback);
        const Value v = Final(Assumptions({{"LookbackPeriod", N(lookback)}}), Salaries(), Value::MissingArg(), 0);
        ASSERT_EQ(v.kind, Value::Kind::Num) << v.ToText();
        EXPECT_NEAR(v.num, 211000.0 / 3, 1e-6);
    }
}

// An assumption the reader cannot convert leaves the body by a toolkit
// exception; the row's failure answer is #VALUE!, whatever the request.
TEST(FinalAvgComp2Function, AnUnreadableAssumptionAnswersValue) {
    std::vector<Value> byPosition = {N(kDob), N(kDoh), N(kEarnings), N(kDot)};  // no DOT, which has no default
    const Value cases[] = {
        Assumptions({{"DOB", N(3e9)}}),          // a date out of range
        Assumptions({{"DOH", T("soon")}}),       // not a number
        Assumptions({{"LawYear", N(1e12)}}),     // past the whole numbers
        Value::Array(4, 1, byPosition),
    };
    for (const Value& assumptions : cases) {
        SCOPED_TRACE(assumptions.ToText());
        for (int request : {0, 1}) EXPECT_EQ(Final(assumptions, Salaries(), Value::MissingArg(), request), kValueError);
    }
}

// Every date member is a date (1 to 2958465, as every function reads one):
// serials around both ends of the range, for each of the five dates.
TEST(FinalAvgComp2Function, DateMembersAreDates) {
    const char* names[] = {"DOB", "DOH", "EarningsAsOf", "ValuationDate", "DOT", "SSDOC"};
    for (double v : {-5.0, 0.0, 0.5, 2958466.0, 3000000.0, 1e9}) {
        for (const char* name : names) {
            EXPECT_EQ(Final(Assumptions({{name, N(v)}}), Salaries(), Value::MissingArg(), 0), kValueError)
                << name << ' ' << v;
        }
    }
    // At the top of the range the dates still read (a termination on
    // 31 December 9999 answers its average), and SSDOC's -1 is "not given".
    EXPECT_NEAR(Final(Assumptions({{"SSDOC", N(-1)}}), Salaries(), Value::MissingArg(), 0).num, 211000.0 / 3, 1e-6);
    EXPECT_EQ(Final(Assumptions({{"ValuationDate", N(2958465)}}), Salaries(), Value::MissingArg(), 0).kind,
              Value::Kind::Num);
}

// Each member is read with its own row's flags: FutureTargetBonus takes its
// default 0 for any text that is no number, as its row says, where
// PastTargetBonus (whose row gives no such flag) refuses one.
TEST(FinalAvgComp2Function, MembersAreReadWithTheirRowsFlags) {
    const Value salaries = Value::Array(3, 2, {N(2020), N(60000), N(2021), N(63000), N(2022), N(66000)});
    const auto call = [&](const Value& future, int request = 0) {
        return Final(Assumptions({{"DOB", N(29221)}, {"DOH", N(43831)}, {"EarningsAsOf", N(44926)},
                                  {"ValuationDate", N(44927)}, {"DOT", N(45854)}, {"AveragePeriod", N(3)},
                                  {"LookbackPeriod", N(5)}, {"PastTargetBonus", N(0.1)},
                                  {"FutureTargetBonus", future}}),
                     salaries, Value::MissingArg(), request);
    };
    EXPECT_EQ(call(N(0)), N(69100));
    EXPECT_EQ(call(T("")), N(69100));
    EXPECT_EQ(call(T("n/a")), N(69100));
    EXPECT_EQ(call(T("n/a"), 1).kind, Value::Kind::Multi);
    EXPECT_EQ(Final(Assumptions({{"PastTargetBonus", T("n/a")}}), Salaries(), Value::MissingArg(), 0), kValueError);
}

// A member's text that reads as a number is that number, in every member
// that takes a number, a date or a truth value, whatever flags its row
// gives; any other text counts as the row says: not given where the row
// lists "any text" (FutureTargetBonus), else #VALUE!. Each member takes a
// value that moves the answer of a member with a bonus, a raise month and
// look-back of its own; its text forms, bare, padded and with an exponent,
// answer what the number does.
TEST(FinalAvgComp2Function, ANumberTypedAsTextIsThatNumberInEveryMember) {
    const Value salaries = Value::Array(3, 2, {N(2020), N(60000), N(2021), N(63000), N(2022), N(66000)});
    const Items member = {{"DOB", N(29221)},           {"DOH", N(43831)},         {"EarningsAsOf", N(44926)},
                          {"ValuationDate", N(44927)}, {"DOT", N(45854)},         {"AveragePeriod", N(3)},
                          {"LookbackPeriod", N(5)},    {"PastTargetBonus", N(0.1)}};
    const auto call = [&](const char* name, const Value& value) {
        Items changed = member;
        changed[name] = value;
        return Final(Assumptions(changed), salaries, Value::MissingArg(), 0);
    };
    // A bonus member: 74,700 with a future bonus of 15%, 69,100 without.
    EXPECT_EQ(call("FutureTargetBonus", N(0.15)), N(74700));
    EXPECT_EQ(call("FutureTargetBonus", T("0.15")), N(74700));
    EXPECT_EQ(call("FutureTargetBonus", T(" 0.15 ")), N(74700));
    EXPECT_EQ(call("FutureTargetBonus", T("n/a")), N(69100));

    struct Case {
        const char* name;
        double number;
        const char* text;
        bool anyTextNotGiven;  // the row lists "any text" among its defaults
    };
    const Case cases[] = {
        {"DOB", 29587, "29587", false},
        {"DOH", 43800, "43800", false},
        {"EarningsAsOf", 45291, "45291", false},
        {"ValuationDate", 45000, "45000", false},
        {"DOT", 45900, "45900", false},
        {"CPI", 0.02, "0.02", false},
        {"NAWI", 0.03, "3E-2", false},
        {"LawYear", 2020, "2020", false},
        {"BackwardSalaryScale", 0.02, "0.02", false},
        {"ForwardSalaryScale", 0.05, "0.05", false},
        {"RaiseMonth", 7, "7", false},
        {"PastTargetBonus", 0.2, "0.2", false},
        {"FutureTargetBonus", 0.15, "1.5e-1", true},
        {"FutureTargetBonus", 0, "0", true},
        {"MonthBonusPaid", 3, "3", false},
        {"PlanYearStartMonth", 4, "4", false},
        {"AveragePeriod", 2, "2", false},
        {"LookbackPeriod", 2, "2.0", false},
        {"Consecutive", 0, "0", false},
        {"WholeMonthsOrYears", 1, "1", false},
        {"Apply401a17Limits", 1, "1", false},
        {"SSDOC", 46000, "46000", false},
    };
    // The member as it stands has no FutureTargetBonus: not given.
    const Value notGiven = Final(Assumptions(member), salaries, Value::MissingArg(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Value byNumber = call(c.name, N(c.number));
        EXPECT_EQ(byNumber.kind, Value::Kind::Num) << byNumber.ToText();
        EXPECT_EQ(call(c.name, T(c.text)), byNumber) << c.text;
        EXPECT_EQ(call(c.name, T((std::string(" ") + c.text + "\t ").c_str())), byNumber) << c.text;
        EXPECT_EQ(call(c.name, T("n/a")), c.anyTextNotGiven ? notGiven : kValueError);
    }
}

// A truth-value member's word, TRUE or FALSE in any case, is read with the
// blanks a number typed as text may carry (spaces and tabs around it): it
// answers what the number 1 or 0 with the same blanks answers, and a blank
// that a number does not take (a line feed, a carriage return) answers
// #VALUE! in both. Each member moves the answer of this member: the best 2
// of the last 4 calendar years, leaving on 16 July 2025.
TEST(FinalAvgComp2Function, ATruthWordIsTrimmedAsANumberIs) {
    const Value salaries = Value::Array(6, 2, {N(2020), N(60000), N(2021), N(63000), N(2022), N(400000), N(2023),
                                               N(66000), N(2024), N(70000), N(2025), N(900000)});
    const auto call = [&](const char* name, const Value& value) {
        return Final(Assumptions({{"EarningsAsOf", N(45838)}, {"ValuationDate", N(45839)}, {"DOT", N(45854)},
                                  {"AveragePeriod", N(2)}, {"LookbackPeriod", N(4)}, {name, value}}),
                     salaries, Value::MissingArg(), 0);
    };
    struct Blanks {
        const char *before, *after;
    } const blanks[] = {{"", ""}, {" ", ""}, {"", " "}, {"  ", "\t"}, {"\t", "\t "}, {" \t ", "  "}};
    struct Word {
        const char *word, *number;
        bool value;
    } const words[] = {{"TRUE", "1", true}, {"true", "1", true}, {"True", "1", true},
                       {"FALSE", "0", false}, {"false", "0", false}, {"fAlSe", "0", false}};
    for (const char* name : {"Consecutive", "WholeMonthsOrYears", "Apply401a17Limits"}) {
        SCOPED_TRACE(name);
        const Value yes = call(name, Value::Boolean(true)), no = call(name, Value::Boolean(false));
        ASSERT_EQ(yes.kind, Value::Kind::Num) << yes.ToText();
        ASSERT_NE(yes, no);
        for (const Word& w : words) {
            for (const Blanks& b : blanks) {
                const std::string word = std::string(b.before) + w.word + b.after;
                const std::string number = std::string(b.before) + w.number + b.after;
                EXPECT_EQ(call(name, T(word.c_str())), w.value ? yes : no) << '"' << word << '"';
                EXPECT_EQ(call(name, T(number.c_str())), w.value ? yes : no) << '"' << number << '"';
            }
            for (const char* other : {"\n", "\r", "\r\n"}) {
                const std::string word = std::string(" ") + w.word + other;
                const std::string number = std::string(" ") + w.number + other;
                EXPECT_EQ(call(name, T(word.c_str())), kValueError) << '"' << word << '"';
                EXPECT_EQ(call(name, T(number.c_str())), kValueError) << '"' << number << '"';
            }
        }
        for (const char* notAWord : {"TRUE FALSE", "T", "yes", " ", "\t", "TRUE0", "1 TRUE"})
            EXPECT_EQ(call(name, T(notAWord)), kValueError) << '"' << notAWord << '"';
    }
}

// A short career, one with fewer whole periods than are averaged, is
// averaged over its whole service; from AveragePeriod whole periods on the
// part period counts as a period, the higher of the averages without and
// with it being the answer.
TEST(FinalAvgComp2Function, AShortCareerIsAveragedOverItsWholeService) {
    const Value salaries = Value::Array(6, 2, {N(2020), N(60000), N(2021), N(63000), N(2022), N(66000), N(2023),
                                               N(70000), N(2024), N(75000), N(2025), N(240000)});
    const auto years = [&](int average) {
        return Final(Assumptions({{"EarningsAsOf", N(45838)}, {"ValuationDate", N(45839)}, {"DOT", N(45839)},
                                  {"AveragePeriod", N(average)}, {"LookbackPeriod", N(6)}}),
                     salaries, Value::MissingArg(), 0);
    };
    // Five whole years and the part year 2025 (six months of 240,000):
    // asked for six or nine, the five and a half years' pay over 5.5 years.
    EXPECT_NEAR(years(6).num, (60000.0 + 63000 + 66000 + 70000 + 75000 + 120000) / 5.5, 1e-6);
    EXPECT_NEAR(years(9).num, years(6).num, 1e-6);
    EXPECT_NEAR(years(5).num, (63000.0 + 66000 + 70000 + 75000 + 120000) / 5, 1e-6);
    // Leaving on 2 January 2025 (pay of 2025 not yet on the history: 75,000
    // a year), six asked for: five years and a day of January, 1/372 of a
    // year.
    const Value early = Final(Assumptions({{"ValuationDate", N(45659)}, {"DOT", N(45659)}, {"AveragePeriod", N(6)},
                                           {"LookbackPeriod", N(6)}}),
                              salaries, Value::MissingArg(), 0);
    EXPECT_NEAR(early.num, (60000.0 + 63000 + 66000 + 70000 + 75000 + 75000.0 / 372) / (5 + 1.0 / 372), 1e-6)
        << early.ToText();
    // Months: six of 10,000 and 15 days of July's 100,000.
    const auto months = [&](int average) {
        return Final(Assumptions({{"DOH", N(45658)}, {"EarningsAsOf", N(45853)}, {"ValuationDate", N(45854)},
                                  {"DOT", N(45854)}, {"AverageType", T("Months")}, {"AveragePeriod", N(average)},
                                  {"LookbackPeriod", N(average)}}),
                     Value::Array(2, 2, {N(45658), N(120000), N(45839), N(1200000)}), Value::MissingArg(), 0);
    };
    const double july = 100000.0 * 15 / 31;
    EXPECT_NEAR(months(7).num, (60000.0 + july) / (6 + 15.0 / 31) * 12, 1e-6);
    EXPECT_NEAR(months(6).num, (50000.0 + july) / 6 * 12, 1e-6);
}

// A level-pay member's final average is the rate of pay, whatever the days
// of hire and termination, under every AverageType: a career with fewer
// whole periods than AveragePeriod averages its pay over its service,
// annualised. So no answer of level pay moves by more than a day's pay when
// DOH or DOT moves by a day. Random members,
// fixed seed: hires and terminations on any day from 1990 to 2040, careers
// from a day to 40 years (most of them short), every AverageType, averages
// and look-backs of any length, consecutive or not, whole periods only or
// not.
TEST(FinalAvgComp2Function, ALevelPayMembersAverageIsItsRateOfPay) {
    std::mt19937 random(20261219);
    const auto whole = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const char* const types[] = {"None", "Months", "Years", "CalendarYears", "PlanYears"};
    int noWholePeriod = 0;
    for (int member = 0; member < 400; ++member) {
        const double rate = whole(100, 5000000) / 10.0;
        const int doh = whole(qnDateSerial(1, 1, 1990), qnDateSerial(31, 12, 2040));
        const int band = whole(0, 2);
        const int days = band == 0 ? whole(1, 62) : band == 1 ? whole(63, 800) : whole(801, 14610);
        const char* type = types[member % std::size(types)];
        const bool byMonth = std::string(type) == "Months";
        const int average = byMonth ? whole(1, 60) : whole(1, 5);
        const Items changes = {{"AverageType", T(type)},
                               {"AveragePeriod", N(average)},
                               {"LookbackPeriod", N(average + whole(0, byMonth ? 60 : 5))},
                               {"PlanYearStartMonth", N(whole(1, 12))},
                               {"Consecutive", Value::Boolean(whole(0, 1) == 1)},
                               {"WholeMonthsOrYears", Value::Boolean(whole(0, 3) == 0)}};
        const auto answer = [&](int hire, int leave) {
            Items items = changes;
            items["DOB"] = N(hire - 9000);
            items["DOH"] = N(hire);
            items["EarningsAsOf"] = N(hire);
            items["ValuationDate"] = N(leave);
            items["DOT"] = N(leave);
            return Final(Assumptions(items), Value::Array(1, 2, {N(hire), N(rate)}), Value::MissingArg(), 0);
        };
        const int dot = doh + days;
        SCOPED_TRACE(testing::Message() << type << " " << average << ", hired " << doh << ", leaving " << dot
                                        << ", " << rate << " a year");
        noWholePeriod += days < (byMonth ? 62 : 366);
        const double dayPay = rate / 336.0;  // the most a day earns: a twelfth of the rate over 28 days
        const Value v = answer(doh, dot);
        ASSERT_EQ(v.kind, Value::Kind::Num) << v.ToText();
        EXPECT_NEAR(v.num, rate, 1e-9 * rate);
        const std::pair<int, int> moved[] = {{doh - 1, dot}, {doh + 1, dot}, {doh, dot - 1}, {doh, dot + 1}};
        for (const auto& [hire, leave] : moved) {
            if (leave <= hire) continue;
            const Value w = answer(hire, leave);
            ASSERT_EQ(w.kind, Value::Kind::Num) << "hired " << hire << ", leaving " << leave << ": " << w.ToText();
            EXPECT_LE(std::fabs(w.num - v.num), dayPay) << "hired " << hire << ", leaving " << leave;
        }
    }
    EXPECT_GT(noWholePeriod, 100);
}

// A career with no whole period and a raise: its pay over its service,
// annualised. Hired 15 July 2024 at 120,000, 240,000 from January, leaving
// 16 July 2025: 17 days of July and five months at 10,000 a month, six
// months and 15 days of July at 20,000, over 5 17/31 + 6 15/31 months.
TEST(FinalAvgComp2Function, ACareerWithNoWholePeriodAveragesItsPayOverItsService) {
    const double pay = 10000.0 * (5 + 17.0 / 31) + 20000.0 * (6 + 15.0 / 31);
    const double months = 5 + 17.0 / 31 + 6 + 15.0 / 31;
    for (const char* type : {"CalendarYears", "Years", "PlanYears"}) {
        const Value v = Final(Assumptions({{"DOH", N(45488)},
                                           {"EarningsAsOf", N(45658)},
                                           {"ValuationDate", N(45854)},
                                           {"DOT", N(45854)},
                                           {"AveragePeriod", N(1)},
                                           {"LookbackPeriod", N(1)},
                                           {"AverageType", T(type)}}),
                              Value::Array(2, 2, {N(45488), N(120000), N(45658), N(240000)}), Value::MissingArg(),
                              0);
        EXPECT_NEAR(v.num, pay / months * 12, 1e-6) << type << ": " << v.ToText();
    }
    // Limited, it is held to the limit of the plan year its service starts
    // in, as a period is: hired 15 December 2024 and leaving 10 January
    // 2025, 345,000 (the limit of 2024 under the 2026 law, where 2025's is
    // 350,000), in every AverageType that has periods.
    for (const char* type : {"Months", "CalendarYears", "Years", "PlanYears"}) {
        const Value v = Final(Assumptions({{"DOH", N(45641)},
                                           {"EarningsAsOf", N(45641)},
                                           {"ValuationDate", N(45667)},
                                           {"DOT", N(45667)},
                                           {"AveragePeriod", N(1)},
                                           {"LookbackPeriod", N(1)},
                                           {"AverageType", T(type)},
                                           {"Apply401a17Limits", Value::Boolean(true)},
                                           {"LawYear", N(2026)}}),
                              Value::Array(1, 2, {N(45641), N(900000)}), Value::MissingArg(), 0);
        EXPECT_EQ(v, N(345000)) << type;
    }
}

TEST(FinalAvgComp2Function, RowsPastTheEarningsDateOrABlankAreIgnored) {
    const Value salaries = Value::Array(3, 2, {N(2020), N(60000), Value::Empty(), N(0), T("junk"), N(0)});
    EXPECT_NEAR(Final(Assumptions(), salaries, Value::MissingArg(), 0).num, 60000.0, 1e-6);
}

// `rows` history rows, one a day from hire.
Value DailyRows(int rows) {
    std::vector<Value> cells;
    for (int i = 0; i < rows; ++i) cells.push_back(N(kDoh + i)), cells.push_back(N(1000));
    return Value::Array(rows, 2, cells);
}

TEST(FinalAvgComp2Function, ProjectionCapacities) {
    // A schedule holds 256 entries: the rows (here from hire, so none is
    // added before them) and the closing entry at termination. 128 plan
    // years hold at most 1536 months, within the 2048 the months hold.
    const std::int32_t hired = qnDateSerial(1, 1, 1950);
    auto career = [hired](int lastYear) {
        const double dot = qnDateSerial(1, 1, lastYear + 1);
        return Assumptions({{"DOB", N(qnDateSerial(1, 1, 1930))}, {"DOH", N(hired)}, {"EarningsAsOf", N(dot - 1)},
                            {"ValuationDate", N(dot)}, {"DOT", N(dot)}});
    };
    const Value careerSalary = Value::Array(1, 2, {N(1950), N(50000)});
    const Value none = Value::MissingArg();
    struct Case {
        const char* what;
        Value assumptions, salary, bonus;
        bool fits;
    } cases[] = {
        {"255 salary rows", Assumptions(), DailyRows(255), none, true},
        {"256 salary rows", Assumptions(), DailyRows(256), none, false},
        {"300 salary rows", Assumptions(), DailyRows(300), none, false},
        {"255 bonus rows", Assumptions(), Salaries(), DailyRows(255), true},
        {"256 bonus rows", Assumptions(), Salaries(), DailyRows(256), false},
        {"128 plan years", career(2076), careerSalary, none, true},
        {"129 plan years", career(2077), careerSalary, none, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Value v = Final(c.assumptions, c.salary, c.bonus, 0);
        if (c.fits) EXPECT_EQ(v.kind, Value::Kind::Num) << v.ToText();
        else EXPECT_EQ(v, kValueError);
    }
}

TEST(FinalAvgComp2Function, CompensationLimitCapsEachYearOnce) {
    // Hired 2020, leaving 1 January 2025, best 3 of the last 5 years under
    // the limits of 2022 to 2024: 305,000, 330,000 and 345,000.
    const Value salary = Value::Array(1, 2, {N(2020), N(240000)});
    const Value marchBonuses = Value::Array(4, 2, {N(44256), N(90000), N(44621), N(90000), N(44986), N(90000),
                                                   N(45352), N(90000)});
    // 300,000 rising to 420,000 on 1 July 2024: 360,000 paid in 2024.
    const Value raise = Value::Array(2, 2, {N(2020), N(300000), N(45474), N(420000)});
    struct Case {
        const char* what;
        Value salary, bonus;
        double average;
        int limitColumn;
    } cases[] = {
        {"a 90,000 bonus each March", salary, marchBonuses, (305000.0 + 330000.0 + 330000.0) / 3, 18},
        {"a raise in July", raise, Value::MissingArg(), (300000.0 + 300000.0 + 345000.0) / 3, 11},
    };
    for (const char* type : {"Years", "PlanYears", "CalendarYears"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(type) + ", " + c.what);
            const Value assumptions = Assumptions({{"LawYear", N(2026)}, {"Apply401a17Limits", Value::Boolean(true)},
                                                   {"AverageType", T(type)}, {"MonthBonusPaid", N(3)}});
            const Value v = Final(assumptions, c.salary, c.bonus, 0);
            EXPECT_NEAR(v.num, c.average, 1e-6) << v.ToText();
            // The exhibit shows the limit the 2024 pay was held to.
            const Value x = Final(assumptions, c.salary, c.bonus, 1);
            ASSERT_EQ(x.kind, Value::Kind::Multi) << x.ToText();
            EXPECT_EQ(At(x, 6 + 4, c.limitColumn), N(345000));
        }
    }
}

TEST(FinalAvgComp2Function, RequestsWithoutALayoutAndTheReplacedFunction) {
    for (int request : {2, -1, -2}) EXPECT_EQ(Final(Assumptions(), Salaries(), Value::MissingArg(), request), kValueError);
    EXPECT_EQ(Final(Assumptions(), Salaries(), Value::MissingArg(), 5), kValueError);
    // The replaced function is taken out of the registrations when the add-in opens.
    EXPECT_EQ(LimitsHost::Get().Call("FinalAvgComp", {Assumptions(), Salaries(), Value::MissingArg(), N(0)}),
              Value::Error(xlerrName));
}

TEST(FinalAvgComp2Function, ExhibitWithoutABonus) {
    const Value x = Final(Assumptions({{"Apply401a17Limits", Value::Boolean(true)}}), Salaries(),
                          Value::MissingArg(), 1);
    ASSERT_EQ(x.kind, Value::Kind::Multi) << x.ToText();
    EXPECT_EQ(x.rows, 1500);
    EXPECT_EQ(x.cols, 20);
    EXPECT_EQ(At(x, 0, 0), T("Salary & Bonus History"));
    EXPECT_EQ(At(x, 7, 0), T("DOT"));
    EXPECT_EQ(At(x, 7, 1), N(kDot));
    EXPECT_EQ(At(x, 14, 0), T(""));  // no bonus group
    EXPECT_EQ(At(x, 6, 3), N(kDoh));
    EXPECT_EQ(At(x, 6, 4), N(60000));
    EXPECT_EQ(At(x, 11, 3), N(kDot));  // the final entry at DOT with 0
    EXPECT_EQ(At(x, 11, 4), N(0));
    EXPECT_EQ(At(x, 5, 6), T("Month"));
    EXPECT_EQ(At(x, 6, 6), N(kDoh));
    EXPECT_NEAR(At(x, 6, 7).num, 5000.0, 1e-6);
    EXPECT_EQ(At(x, 4, 9), T("Plan Year"));
    EXPECT_EQ(At(x, 6, 9), N(2020));
    EXPECT_NEAR(At(x, 10, 10).num, 75000.0, 1e-6);
    EXPECT_EQ(At(x, 5, 11), T("Limit"));
    // The 2024 limit as projected from the default law year, 2015.
    EXPECT_EQ(At(x, 10, 11), LimitsHost::Get().Call("CompLimit", {N(2015), N(2024), N(0)}));
}

TEST(FinalAvgComp2Function, ExhibitWithABonus) {
    const Value x = Final(Assumptions({{"FutureTargetBonus", N(0.1)}, {"PastTargetBonus", N(0.1)},
                                       {"MonthBonusPaid", N(3)}, {"Apply401a17Limits", Value::Boolean(true)}}),
                          Salaries(), Value::MissingArg(), 1);
    ASSERT_EQ(x.kind, Value::Kind::Multi) << x.ToText();
    EXPECT_EQ(At(x, 14, 0), T("Bonus Assumptions:"));
    EXPECT_EQ(At(x, 18, 1), T("UsePriorCalendarYearSalary"));
    EXPECT_EQ(At(x, 5, 6), T("Date Paid"));
    EXPECT_EQ(At(x, 5, 9), T("Month"));
    EXPECT_EQ(At(x, 5, 11), T("Paid"));
    EXPECT_EQ(At(x, 6, 14), N(2020));
    EXPECT_EQ(At(x, 5, 17), T("Total"));
    EXPECT_EQ(At(x, 5, 18), T("Limit"));
    // March 2021: a tenth of 2020's 60000.
    EXPECT_NEAR(At(x, 6 + 14, 11).num, 6000.0, 1e-6);
    EXPECT_NEAR(At(x, 7, 16).num, 6000.0, 1e-6);
    EXPECT_NEAR(At(x, 7, 17).num, 69000.0, 1e-6);
}

}  // namespace
