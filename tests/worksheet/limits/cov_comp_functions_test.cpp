// CovComp and CovCompTable through the host. The 2005 figures are those of
// the IRS covered compensation table for 2005 (Rev. Rul. 2005-72); those of
// 2024 and 2025 were computed apart from the system, as the average of the
// published wage bases of each 35-year period.
#include <limits>

#include "tests/worksheet/limits/limits_host.h"

namespace {

using namespace limits_test;

Value Call(const char* name, std::vector<Value> args) { return LimitsHost::Get().Call(name, std::move(args)); }

const Value& At(const Value& array, int row, int column) {
    return array.items.at(static_cast<std::size_t>(row * array.cols + column));
}

struct TableRow {
    int birth;
    double unrounded, table1, table2, table3;
};

TEST(CoveredCompensationFunctions, PublishedAndRecomputedTables) {
    struct Year {
        int year;
        std::vector<TableRow> rows;
    } years[] = {
        {2005, {{1920, 12280, 12000, 12276, 12000}, {1940, 48700, 48600, 48696, 48000},
                {1950, 69411, 69600, 69408, 69000}, {1960, 83854, 84000, 83844, 84000},
                {1970, 89854, 90000, 89844, 90000}}},
        {2024, {{1955, 91886, 91800, 91884, 93000}, {1960, 108497, 108600, 108492, 108000},
                {1965, 123797, 123600, 123792, 123000}, {1970, 136954, 136800, 136944, 138000},
                {1991, 168600, 168600, 168600, 168600}}},
        {2025, {{1960, 109140, 109200, 109140, 108000}, {1965, 125511, 125400, 125508, 126000},
                {1970, 139740, 139800, 139740, 141000}}},
    };
    for (const Year& y : years) {
        for (const TableRow& r : y.rows) {
            SCOPED_TRACE(std::to_string(y.year) + " born " + std::to_string(r.birth));
            const double want[] = {r.unrounded, r.table1, r.table2, r.table3};
            for (int type = 0; type < 4; ++type)
                EXPECT_EQ(Call("CovComp", {N(2026), N(y.year), N(0.03), N(r.birth), N(type)}), N(want[type]));
        }
    }
    // A date of birth counts by its year; an omitted Request is unrounded.
    EXPECT_EQ(Call("CovComp", {N(2026), N(2025), N(0.03), N(21916)}), N(109140));
}

TEST(CoveredCompensationFunctions, ExhibitOfOnePerson) {
    const Value exhibit = Call("CovComp", {N(2026), N(2025), N(0.03), N(1960), N(4)});
    ASSERT_EQ(exhibit.kind, Value::Kind::Multi) << exhibit.ToText();
    ASSERT_EQ(exhibit.rows, 60);
    ASSERT_EQ(exhibit.cols, 2);
    EXPECT_EQ(At(exhibit, 0, 0), T("Covered Compensation Detail"));
    EXPECT_EQ(At(exhibit, 9, 1), N(67));
    EXPECT_EQ(At(exhibit, 12, 1), N(1993));
    EXPECT_EQ(At(exhibit, 13, 1), N(2027));
    EXPECT_EQ(At(exhibit, 15, 1), N(176100));
    EXPECT_EQ(At(exhibit, 18, 1), N(109140));
    EXPECT_EQ(At(exhibit, 21, 1), N(108000));
    EXPECT_EQ(At(exhibit, 25, 0), N(1993));
    EXPECT_EQ(At(exhibit, 25, 1), N(57600));   // 1993's own base
    EXPECT_EQ(At(exhibit, 56, 1), N(168600));  // 2024's
    EXPECT_EQ(At(exhibit, 57, 1), N(176100));  // from the calculation year on: its base
    EXPECT_EQ(At(exhibit, 59, 0), N(2027));
    EXPECT_EQ(At(exhibit, 59, 1), N(176100));
}

TEST(CoveredCompensationFunctions, TableByYearOfBirth) {
    const Value table = LimitsHost::Get().CallOver(5, 7, "CovCompTable", {N(2026), N(2024), N(0.03)});
    ASSERT_EQ(table.kind, Value::Kind::Multi) << table.ToText();
    // 1991 or later (the first whose 35 years start in 2024) down to 1906.
    ASSERT_EQ(table.rows, 1991 - 1906 + 7);
    EXPECT_EQ(At(table, 6, 0), T("1991 or later"));
    for (int column = 3; column < 7; ++column) EXPECT_EQ(At(table, 6, column), N(168600));
    const int row1960 = 6 + (1991 - 1960);
    EXPECT_EQ(At(table, row1960, 0), N(1960));
    EXPECT_EQ(At(table, row1960, 1), N(67));
    EXPECT_EQ(At(table, row1960, 2), N(2027));
    EXPECT_EQ(At(table, row1960, 3), N(108497));
    EXPECT_EQ(At(table, row1960, 4), N(108600));
    EXPECT_EQ(At(table, row1960, 5), N(108492));
    EXPECT_EQ(At(table, row1960, 6), N(108000));
    EXPECT_EQ(At(table, table.rows - 1, 0), N(1906));
    EXPECT_EQ(At(table, 0, 6), N(2026));

    const Value recent = LimitsHost::Get().CallOver(5, 7, "CovCompTable", {N(2026), N(2024), N(0.03), N(1985)});
    ASSERT_EQ(recent.kind, Value::Kind::Multi);
    EXPECT_EQ(recent.rows, 1991 - 1985 + 7);
}

// From 2193 on the birth is a serial date, held to 1..2958465 like every
// date argument; below it a year.
TEST(CoveredCompensationFunctions, ABirthSerialIsADate) {
    for (double v : {2958466.0, 2958466.9, 3000000.0, 1e8, 2147483647.0}) {
        for (int request : {0, 4})
            EXPECT_EQ(Call("CovComp", {N(2026), N(2026), N(0.03), N(v), N(request)}), kValueError) << v;
    }
    // A birth on 15 June 1963 and its year give the same covered compensation.
    EXPECT_EQ(Call("CovComp", {N(2026), N(2026), N(0.03), N(23177), N(0)}),
              Call("CovComp", {N(2026), N(2026), N(0.03), N(1963), N(0)}));
}

TEST(CoveredCompensationFunctions, RefusedInputs) {
    EXPECT_EQ(Call("CovComp", {N(2026), N(2025), N(0.03), N(1900), N(0)}), kValueError);  // before 1937
    EXPECT_EQ(Call("CovComp", {N(2026), N(2025), N(0.03), N(1960), N(5)}), kValueError);
    EXPECT_EQ(Call("CovCompTable", {N(2026), N(2024), N(0.03), N(1995)}), kValueError);  // later than 1991
    // A wage increase no cell holds, handed straight to the entry, is not
    // written into the table's assumptions.
    constexpr double kInf = std::numeric_limits<double>::infinity();
    for (double increase : {std::numeric_limits<double>::quiet_NaN(), kInf, -kInf})
        EXPECT_EQ(LimitsHost::Get().CallOver(5, 7, "CovCompTable", {N(2026), N(2026), N(increase)}), kValueError)
            << increase;
    qn::host::Host::SetCallerOutsideCells();
    EXPECT_EQ(LimitsHost::Get().Host().Call(std::string_view("CovCompTable"), {N(2026), N(2024), N(0.03)}).value,
              kNotAvailable);
    qn::host::Host::SetCaller(0, 0);
}

}  // namespace
