// Stored items made from the sheet as the administrator, through the host
// against the stand-in data service, and read back the way a user reads
// them (qx, qnTableInfo, qnImportName): short select periods, select ages
// below the ultimate ages, an array group's save date. Every refusal answers
// FALSE without a dialog and leaves the service's item files as they were.
#include <ctime>

#include "tests/worksheet/commands/commands_host.h"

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

// A select grid: the first select age, then each select age's rates.
Value SelectGrid(int firstAge, const std::vector<std::vector<double>>& rates) {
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
