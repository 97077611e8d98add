// The write commands as an ordinary user: each answers FALSE, shows no
// dialog, and sends nothing, whatever its arguments.
#include "tests/worksheet/commands/commands_host.h"

namespace {

using namespace commands_test;

CommandsHost& Host() { return CommandsHost::Get(false); }

TEST(UserCommands, WriteCommandsAreRefusedWithoutADialog) {
    const Value info = Block({{T("Table Title"), T("User Table")}, {T("Type of Decrement"), T("TERMINATION")},
                              {T("Description"), E()}, {T("Comments"), E()}, {T("Published Reference"), E()},
                              {T("Gender"), T("MALE")}, {T("Table Year"), N(2020)},
                              {T("Has Select Period?"), B(false)}});
    const Value ultimate = Block({{N(20), N(0.1)}, {N(21), N(0.1)}, {N(22), N(0.1)}, {N(23), N(0.1)}});
    const Value scaleInfo = Block({{T("Scale Title"), T("User Scale")}, {T("Type of Scale"), T("1D")},
                                   {T("Description"), E()}, {T("Comments"), E()}, {T("Published Reference"), E()},
                                   {T("Gender"), T("MALE")}});
    const Value seriesInfo = Block({{T("Interest Series Title"), T("User Series")}, {T("Description"), E()},
                                    {T("Comments"), E()}, {T("Published Reference"), E()},
                                    {T("Earliest Date"), N(45000)}, {T("Latest Date"), N(46000)},
                                    {T("Average Rates Per Entry"), N(1)}, {T("Days Between Entries"), N(30)}});
    struct Case {
        const char* command;
        std::vector<Value> args;
    } cases[] = {
        {"qnCreateTable", {info, ultimate, E()}},
        {"qnCreateScale", {scaleInfo, ultimate}},
        {"qnCreateSeries", {seriesInfo}},
        {"qnAddRates", {T("US Treasury Spot"), Block({{N(45200), N(0.03)}}), N(0)}},
        {"qnDeleteRates", {T("US Treasury Spot"), N(45200)}},
        // Nonsense arguments get the same answer: the rights come first.
        {"qnCreateTable", {N(1), N(2), N(3)}},
    };
    Host().Control("clear");
    const auto files = Host().ItemFiles();
    for (const Case& c : cases) {
        const std::size_t before = Host().Host().Alerts().size();
        EXPECT_EQ(Host().Call(c.command, c.args), kFalse) << c.command;
        EXPECT_EQ(Host().Host().Alerts().size(), before) << c.command;
    }
    for (const std::string& op : Host().Operations())
        EXPECT_TRUE(op.find("write") == std::string::npos && op.find("create") == std::string::npos &&
                    op.find("delete") == std::string::npos)
            << op;
    EXPECT_EQ(Host().ChangedItemFiles(files), std::vector<std::string>{});
}

}  // namespace

namespace {

using namespace commands_test;

TEST(UserCommands, ReadingCommandsWorkAndWritingOnesAreRefused) {
    EXPECT_EQ(Host().Call("qnHasAdminRights", {}), kFalse);
    const Value names = Host().Call("qnGetDisplayNameList", {N(0), T("standard")});
    ASSERT_EQ(names.kind, Value::Kind::Multi) << names.ToText();
    const Value table = Host().Call("qnImportName", {T("Standard Ultimate Life Table")});
    ASSERT_EQ(table.kind, Value::Kind::Multi) << table.ToText();
    EXPECT_EQ(table.rows, 101 + 11);
    Host().Control("clear");
    EXPECT_EQ(Host().Call("qnDeleteNames", {T("Standard Ultimate Life Table")}), kFalse);
    const Value group = Block({{T("Group Title"), T("User Group")}, {T("Item Title"), T("First")},
                               {T("Description"), E()}, {T("Published Reference"), E()},
                               {T("Year"), T("Values")}, {N(2020), N(1)}});
    EXPECT_EQ(Host().Call("qnSaveArrayGroup", {group, N(0), N(2020), N(2020), N(5), N(5), N(1), N(1),
                                               Block({{T("")}, {T("")}, {T("")}}), Block({{T("")}, {T("")}}),
                                               Block({{N(0)}, {N(0)}})}),
              T("Unknown error prevented saving the group."));
    for (const std::string& op : Host().Operations())
        EXPECT_TRUE(op.find("write") == std::string::npos && op.find("delete") == std::string::npos) << op;
    EXPECT_EQ(Host().Call("qnImportName", {T("Standard Ultimate Life Table")}), table);
}

}  // namespace
