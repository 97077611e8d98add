// Import, change on the sheet, store, import again, as the administrator
// through the host: each of the five layouts comes back as the block that
// was stored. Then the name commands and the save command's refusals.
#include <cmath>

#include "tests/worksheet/commands/commands_host.h"

namespace {

using namespace commands_test;

CommandsHost& Host() { return CommandsHost::Get(true); }
Value Call(const char* name, std::vector<Value> args) { return Host().Call(name, std::move(args)); }

Value Sub(const Value& block, int r0, int c0, int rows, int cols) {
    std::vector<Value> items;
    for (int r = r0; r < r0 + rows; ++r)
        for (int c = c0; c < c0 + cols; ++c) items.push_back(block.items[static_cast<std::size_t>(r * block.cols + c)]);
    return Value::Array(rows, cols, std::move(items));
}
Value& Cell(Value& block, int r, int c) { return block.items[static_cast<std::size_t>(r * block.cols + c)]; }

// Two imported blocks agree everywhere but in their first row.
void ExpectSameBlock(const Value& got, const Value& want) {
    ASSERT_EQ(got.kind, Value::Kind::Multi) << got.ToText();
    ASSERT_EQ(got.rows, want.rows);
    ASSERT_EQ(got.cols, want.cols);
    for (int r = 1; r < got.rows; ++r)
        for (int c = 0; c < got.cols; ++c)
            EXPECT_EQ(got.items[static_cast<std::size_t>(r * got.cols + c)],
                      want.items[static_cast<std::size_t>(r * want.cols + c)])
                << "row " << r << " column " << c;
}

Value Import(const char* name) {
    Host().Sync();
    return Call("qnImportName", {T(name)});
}

TEST(ImportRoundTrip, UltimateTable) {
    Value block = Import("Standard Ultimate Life Table");
    ASSERT_EQ(block.kind, Value::Kind::Multi) << block.ToText();
    ASSERT_EQ(block.cols, 2);
    EXPECT_EQ(Cell(block, 0, 0).str.rfind(u"Created by ", 0), 0u);
    EXPECT_EQ(Cell(block, 10, 0), T("Age"));
    Cell(block, 1, 1) = T("Round Trip Ultimate");
    Cell(block, 12, 1) = N(0.00012345);
    ASSERT_EQ(Call("qnCreateTable", {Sub(block, 1, 0, 8, 2), Sub(block, 11, 0, block.rows - 11, 2), E()}), kTrue);
    ExpectSameBlock(Import("Round Trip Ultimate"), block);
}

TEST(ImportRoundTrip, SelectAndUltimateTable) {
    Value block = Import("Standard Select Life Table");
    ASSERT_EQ(block.kind, Value::Kind::Multi) << block.ToText();
    ASSERT_GT(block.cols, 3);
    EXPECT_EQ(Cell(block, 10, 2), T("SelectAge/SelectYear"));
    int selectRows = 0;
    while (11 + selectRows < block.rows && Cell(block, 11 + selectRows, 2).kind == Value::Kind::Num) ++selectRows;
    Cell(block, 1, 1) = T("Round Trip Select");
    Cell(block, 11, 3) = N(0.0001);
    ASSERT_EQ(Call("qnCreateTable", {Sub(block, 1, 0, 8, 2), Sub(block, 11, 0, block.rows - 11, 2),
                                     Sub(block, 10, 2, selectRows + 1, block.cols - 2)}),
              kTrue);
    ExpectSameBlock(Import("Round Trip Select"), block);
}

Value ScaleInfo(const char* title, const char* type) {
    return Block({{T("Scale Title"), T(title)}, {T("Type of Scale"), T(type)}, {T("Description"), T("About it")},
                  {T("Comments"), E()}, {T("Published Reference"), E()}, {T("Gender"), T("Female")}});
}

TEST(ImportRoundTrip, OneDimensionalScale) {
    ASSERT_EQ(Call("qnCreateScale", {ScaleInfo("Round Trip Scale A", "1D"),
                                     Block({{N(60), N(0.01)}, {N(61), N(0.011)}, {N(62), N(0.012)}, {N(63), N(0)}})}),
              kTrue);
    Value block = Import("Round Trip Scale A");
    ASSERT_EQ(block.kind, Value::Kind::Multi) << block.ToText();
    ASSERT_EQ(block.rows, 13);
    EXPECT_EQ(Cell(block, 12, 1), N(0));
    Cell(block, 1, 1) = T("Round Trip Scale B");
    Cell(block, 10, 1) = N(-0.02);
    ASSERT_EQ(Call("qnCreateScale", {Sub(block, 1, 0, 6, 2), Sub(block, 9, 0, 4, 2)}), kTrue);
    ExpectSameBlock(Import("Round Trip Scale B"), block);
}

TEST(ImportRoundTrip, TwoDimensionalScale) {
    std::vector<std::vector<Value>> rows = {{T("AGE/YEAR"), N(2020), N(2021), N(2022)}};
    for (int age = 50; age <= 53; ++age) rows.push_back({N(age), N(0.001 * age / 50), N(0.015), N(-0.001)});
    ASSERT_EQ(Call("qnCreateScale", {ScaleInfo("Round Trip Scale C", "2D"), Block(rows)}), kTrue);
    Value block = Import("Round Trip Scale C");
    ASSERT_EQ(block.kind, Value::Kind::Multi) << block.ToText();
    ASSERT_EQ(block.rows, 13);
    ASSERT_EQ(block.cols, 4);
    EXPECT_EQ(Cell(block, 8, 0), T("Age/Year"));
    Cell(block, 1, 1) = T("Round Trip Scale D");
    Cell(block, 11, 2) = N(0.2);
    ASSERT_EQ(Call("qnCreateScale", {Sub(block, 1, 0, 6, 2), Sub(block, 8, 0, 5, 4)}), kTrue);
    ExpectSameBlock(Import("Round Trip Scale D"), block);
}

// The save command's arguments for an imported group block.
std::vector<Value> SaveArguments(const Value& block) {
    const int n = [&] {
        int k = 0;
        while (k + 1 < block.cols && block.items[static_cast<std::size_t>(2 * block.cols + k + 1)].kind ==
                                         Value::Kind::Str &&
               !block.items[static_cast<std::size_t>(2 * block.cols + k + 1)].str.empty())
            ++k;
        return k;
    }();
    const int span = block.rows - n - 9;
    const double top = block.items[static_cast<std::size_t>(6 * block.cols)].num;
    const double bottom = block.items[static_cast<std::size_t>((6 + span) * block.cols)].num;
    const bool reversed = top > bottom;
    int values = 0;
    for (int r = 6; r <= 6 + span; ++r)
        for (int c = 1; c <= n; ++c)
            if (block.items[static_cast<std::size_t>(r * block.cols + c)].kind == Value::Kind::Num) ++values;
    const int base = 7 + span;
    std::vector<Value> comments = {block.items[static_cast<std::size_t>(base * block.cols)],
                                   block.items[static_cast<std::size_t>((base + 1) * block.cols)]};
    std::vector<Value> formats, widths;
    for (int j = 0; j <= n; ++j) {
        formats.push_back(block.items[static_cast<std::size_t>((base + j) * block.cols + 1)]);
        widths.push_back(block.items[static_cast<std::size_t>((base + j) * block.cols + 2)]);
        if (j > 0) comments.push_back(block.items[static_cast<std::size_t>((base + 1 + j) * block.cols)]);
    }
    const double earliest = std::min(top, bottom), latest = std::max(top, bottom);
    return {Sub(block, 1, 0, block.rows - 1, block.cols), N(reversed ? 1 : 0), N(earliest), N(latest),
            N(reversed ? 5 + span : 5), N(reversed ? 5 : 5 + span), N(n), N(values),
            Value::Array(static_cast<int>(comments.size()), 1, comments),
            Value::Array(static_cast<int>(formats.size()), 1, formats),
            Value::Array(static_cast<int>(widths.size()), 1, widths)};
}

TEST(ImportRoundTrip, ArrayGroup) {
    Value block = Import("US Annual Pension Limits");
    ASSERT_EQ(block.kind, Value::Kind::Multi) << block.ToText();
    // The sample groups name who saved them and when.
    EXPECT_EQ(Cell(block, 0, 0).str, u"Last saved by Quennex sample generator on Jan 1, 2025 @ 00:00:00.000 UTC");
    Cell(block, 1, 1) = T("Round Trip Limits");
    Cell(block, 7, 1) = N(123456);
    Cell(block, 3, 2) = E();  // a description left empty is stored empty
    ASSERT_EQ(Call("qnSaveArrayGroup", SaveArguments(block)), kTrue);
    Cell(block, 3, 2) = T("");
    ExpectSameBlock(Import("Round Trip Limits"), block);
}

TEST(ImportRoundTrip, ReversedArrayGroupWithAShortArray) {
    // Indexes 2020 (bottom) to 2023 (top); the second array starts in 2021.
    const Value sheet = Block({{T("Group Title"), T("Round Trip Reversed"), E()},
                               {T("Item Title"), T("First"), T("Second")},
                               {T("Description"), T("one"), E()},
                               {T("Published Reference"), E(), T("ref")},
                               {T("Year"), T("Values"), E()},
                               {N(2023), N(4), N(40)},
                               {N(2022), N(3), N(30)},
                               {N(2021), N(2), N(20)},
                               {N(2020), N(1), E()}});
    const Value comments = Block({{T("c0")}, {T("c1")}, {T("c2")}, {T("c3")}});
    const Value formats = Block({{T("0")}, {T("#,##0")}, {T("0.00")}});
    const Value widths = Block({{N(8)}, {N(10)}, {N(12)}});
    ASSERT_EQ(Call("qnSaveArrayGroup", {sheet, N(1), N(2020), N(2023), N(8), N(5), N(2), N(7), comments, formats,
                                        widths}),
              kTrue);
    Value block = Import("Round Trip Reversed");
    ASSERT_EQ(block.kind, Value::Kind::Multi) << block.ToText();
    ASSERT_EQ(block.rows, 14);
    EXPECT_EQ(Cell(block, 6, 0), N(2023));
    EXPECT_EQ(Cell(block, 9, 0), N(2020));
    EXPECT_EQ(Cell(block, 9, 2), T(""));
    EXPECT_EQ(Cell(block, 10, 0), T("c0"));
    EXPECT_EQ(Cell(block, 12, 1), T("0.00"));
    EXPECT_EQ(Cell(block, 12, 2), N(12));
    EXPECT_EQ(Cell(block, 13, 0), T("c3"));
    Cell(block, 1, 1) = T("Round Trip Reversed Again");
    Cell(block, 6, 1) = N(4.5);
    ASSERT_EQ(Call("qnSaveArrayGroup", SaveArguments(block)), kTrue);
    ExpectSameBlock(Import("Round Trip Reversed Again"), block);
}

TEST(NameCommands, ListAndDeleteNames) {
    const Value all = Call("qnGetDisplayNameList", {N(-1), T("")});
    ASSERT_EQ(all.kind, Value::Kind::Multi) << all.ToText();
    EXPECT_EQ(all.cols, 1);
    const Value groups = Call("qnGetDisplayNameList", {N(6), T("pension")});
    ASSERT_EQ(groups.kind, Value::Kind::Multi) << groups.ToText();
    EXPECT_EQ(groups.items, std::vector<Value>{T("US Annual Pension Limits")});
    EXPECT_EQ(Call("qnGetDisplayNameList", {N(7), T("")}), kFalse);
    EXPECT_EQ(Call("qnGetDisplayNameList", {N(0), T("no such name")}), kFalse);

    ASSERT_EQ(Call("qnCreateScale", {ScaleInfo("Scale To Delete", "1D"),
                                     Block({{N(60), N(0)}, {N(61), N(0)}, {N(62), N(0)}, {N(63), N(0)}})}),
              kTrue);
    Host().Sync();  // a new item joins the directory at the next synchronisation
    EXPECT_EQ(Call("qnGetDisplayNameList", {N(4), T("TO DELETE")}).items, std::vector<Value>{T("Scale To Delete")});
    Host().Control("clear");
    const std::vector<Value> refused[] = {
        {Block({{T("a")}, {N(2)}})},
        {Block({{T("a"), T("b")}})},
        {T(std::string(59, 'a').c_str())},
        {Value::Array(65, 1, std::vector<Value>(65, T("a")))},
        // The service would delete what it stores under U+FFFD instead.
        {Block({{T("Scale To Delete")}, {T(u"Lone" + std::u16string(1, char16_t{0xD800}) + u"Name")}})},
    };
    for (const auto& args : refused) EXPECT_EQ(Call("qnDeleteNames", args), kFalse);
    EXPECT_TRUE(Host().Operations().empty());
    ASSERT_EQ(Call("qnDeleteNames", {Block({{T("  Scale To Delete ")}})}), kTrue);
    EXPECT_EQ(Host().Operations(), std::vector<std::string>{"names-delete"});
    Host().Sync();
    EXPECT_EQ(Call("qnGetDisplayNameList", {N(4), T("to delete")}), kFalse);
    EXPECT_EQ(Call("qnImportName", {T("Scale To Delete")}), kFalse);
    EXPECT_EQ(Call("qnHasAdminRights", {}), kTrue);
}

TEST(ImportName, UnknownNamesAndSeriesGiveFalse) {
    EXPECT_EQ(Call("qnImportName", {T("No Such Table")}), kFalse);
    EXPECT_EQ(Call("qnImportName", {N(3)}), kFalse);
    const Value series = Call("qnGetDisplayNameList", {N(5), T("")});
    ASSERT_EQ(series.kind, Value::Kind::Multi) << series.ToText();
    EXPECT_EQ(Call("qnImportName", {series.items[0]}), kFalse);
}

TEST(SaveArrayGroup, RefusesWithItsMessages) {
    const Value sheet = Block({{T("Group Title"), T("Refused Group")},
                               {T("Item Title"), T("First")},
                               {T("Description"), E()},
                               {T("Published Reference"), E()},
                               {T("Year"), T("Values")},
                               {N(2020), N(1)},
                               {N(2021), E()},
                               {N(2022), N(3)}});
    const Value comments = Block({{T("")}, {T("")}, {T("")}});
    const Value formats = Block({{T("")}, {T("")}});
    const Value widths = Block({{N(0)}, {N(0)}});
    const auto save = [&](Value block, double reversed, double earliestRow, double latestRow, double values,
                          Value c) {
        return Call("qnSaveArrayGroup",
                    {block, N(reversed), N(2020), N(2022), N(earliestRow), N(latestRow), N(1), N(values), c, formats,
                     widths});
    };
    Value digits = sheet;
    Cell(digits, 0, 1) = T("2024");
    Value noTitle = sheet;
    Cell(noTitle, 1, 1) = N(5);
    Value notNumber = sheet;
    Cell(notNumber, 5, 1) = T("x");
    Value emptyColumn = sheet;
    Cell(emptyColumn, 5, 1) = E();
    Cell(emptyColumn, 7, 1) = E();
    Host().Control("clear");
    // The run stops at the empty cell: one value, not the two in the column.
    EXPECT_EQ(save(sheet, 0, 5, 7, 2, comments),
              T("Improper format of group array. The arrays hold 1 values, not 2."));
    EXPECT_EQ(save(digits, 0, 5, 7, 1, comments), T("Invalid group name"));
    EXPECT_EQ(save(noTitle, 0, 5, 7, 1, comments), T("Improper format of group array."));
    EXPECT_EQ(save(notNumber, 0, 5, 7, 1, comments), T("Unknown error prevented saving the group."));
    EXPECT_EQ(save(emptyColumn, 0, 5, 7, 1, comments), T("Improper format of group array."));
    EXPECT_EQ(save(emptyColumn, 1, 7, 5, 1, comments), T("Improper format of group array."));
    EXPECT_EQ(save(sheet, 0, 5, 9, 1, comments), T("Improper format of group array."));
    EXPECT_EQ(save(sheet, 0, 5, 7, 1, Block({{T("")}, {T("")}})), T("Improper format of group array."));
    EXPECT_TRUE(Host().Operations().empty());
}

// A group under a name another kind of item holds is refused by the
// service; the answer names that item as the directory lists it: a table,
// a scale or a series, one created since the last synchronisation once it
// is listed. Names match without regard to case or the blanks at their
// ends. Nothing is stored.
TEST(SaveArrayGroup, ANameAnotherItemHoldsIsNamedInTheAnswer) {
    std::vector<std::vector<Value>> table = {{T("Table Title"), T("Zw Fresh Termination")},
                                             {T("Type of Decrement"), T("Termination")},
                                             {T("Description"), T("")},
                                             {T("Comments"), T("")},
                                             {T("Published Reference"), T("")},
                                             {T("Gender"), T("Male")},
                                             {T("Table Year"), N(2026)},
                                             {T("Has Select Period?"), B(false)}};
    ASSERT_EQ(Call("qnCreateTable", {Block(table), Block({{N(60), N(0.1)}, {N(61), N(0.2)}, {N(62), N(0.3)},
                                                          {N(63), N(0.4)}}),
                                     Value::MissingArg()}),
              kTrue);
    const auto save = [&](const char* title) {
        const Value sheet = Block({{T("Group Title"), T(title)},
                                   {T("Item Title"), T("First")},
                                   {T("Description"), E()},
                                   {T("Published Reference"), E()},
                                   {T("Year"), T("Values")},
                                   {N(2020), N(1)}});
        return Call("qnSaveArrayGroup", {sheet, N(0), N(2020), N(2020), N(5), N(5), N(1), N(1),
                                         Block({{T("")}, {T("")}, {T("")}}), Block({{T("")}, {T("")}}),
                                         Block({{N(0)}, {N(0)}})});
    };
    struct Case {
        const char *title, *answer;
    } cases[] = {
        {"Standard Ultimate Life Table",
         "Invalid group name: \"Standard Ultimate Life Table\" is the name of a stored mortality table."},
        {"  standard SELECT life table ",
         "Invalid group name: \"standard SELECT life table\" is the name of a stored mortality table."},
        {"Standard Generational Table",
         "Invalid group name: \"Standard Generational Table\" is the name of a stored mortality table."},
        {"Zw Fresh Termination",
         "Invalid group name: \"Zw Fresh Termination\" is the name of a stored termination table."},
        {"Sample Improvement Scale",
         "Invalid group name: \"Sample Improvement Scale\" is the name of a stored mortality improvement scale."},
        {"SAMPLE YIELD CURVE",
         "Invalid group name: \"SAMPLE YIELD CURVE\" is the name of a stored interest rate series."},
    };
    const auto files = Host().ItemFiles();
    EXPECT_EQ(save("Zw Fresh Termination"), T("Unknown error prevented saving the group."));
    Host().Sync();
    for (const Case& c : cases) EXPECT_EQ(save(c.title), T(c.answer)) << c.title;
    EXPECT_EQ(Host().ItemFiles(), files);
    // A group's name is the group's to replace.
    EXPECT_EQ(save("Zw Saved Group"), kTrue);
    EXPECT_EQ(save("Zw Saved Group"), kTrue);
}

}  // namespace
