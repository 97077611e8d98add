// The ```qnhost admin blocks of the pages in docs/: worksheet calls run as
// the data service's administrator, for whom alone the table commands
// write. Each block is run whole and what qnhost prints is compared with the
// page as for the ```qnhost blocks (docs_examples_test.cpp). A program of
// its own, since the add-in keeps the role of its first log-in for the life
// of the process.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/docs/docs_blocks.h"

namespace {

// One host for the program's tests, in the order they are written: the
// README's table is created after the pages' blocks have run, so that no
// block sees it.
class DocsAdmin : public ::testing::Test {
protected:
    static void SetUpTestSuite() { host_ = new docs_test::DocsHost({"--role", "admin"}); }
    static void TearDownTestSuite() {
        delete host_;
        host_ = nullptr;
    }
    static docs_test::DocsHost* host_;
};
docs_test::DocsHost* DocsAdmin::host_ = nullptr;

TEST_F(DocsAdmin, AdministratorCallsPrintWhatThePagesShow) {
    docs_test::DocsHost& host = *host_;
    ASSERT_TRUE(host.Loaded());
    docs_test::ExpectBlocksPrintAsShown("qnhost admin", host);
}

// The README's figures of a table the main job creates as the
// administrator: examples/table-commands.txt is run, the directory read
// again (AboutQN), and the figure's call made on the new table.
TEST_F(DocsAdmin, ReadmeFiguresOfTheCreatedTableAreWhatTheCallsGive) {
    docs_test::DocsHost& host = *host_;
    ASSERT_TRUE(host.Loaded());
    std::vector<std::string> commands;
    std::ifstream in(std::filesystem::path(std::getenv("QN_SOURCE_DIR")) / "examples" / "table-commands.txt");
    for (std::string line; std::getline(in, line);) commands.push_back(line);
    ASSERT_FALSE(commands.empty());
    commands.push_back("AboutQN");
    host.Run(commands);
    const std::string text = docs_test::ReadmeText();
    int checked = 0;
    for (const docs_test::ReadmeSource& s : docs_test::ReadmeSources()) {
        if (s.from != docs_test::ReadmeSource::From::AdminCall) continue;
        std::string problem;
        const std::string figure = docs_test::FigureAfter(text, s.before, problem);
        ASSERT_TRUE(problem.empty()) << problem;
        const std::string given = docs_test::PrintedValue(host.Run({s.what}));
        EXPECT_TRUE(docs_test::WordMatches(docs_test::FigureKey(figure), given))
            << "README.md: \"" << s.before << figure << "\", but " << s.what << " gives " << given;
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

}  // namespace
