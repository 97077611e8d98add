// qnhost runs a script of worksheet calls, each from its calling range, and
// prints them like a small workbook; it explains itself with --help.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/core/exports_service.h"
#include "tests/run_command.h"

namespace {

namespace fs = std::filesystem;

using qn::testing::Finished;
using qn::testing::RunCommand;

// Runs qnhost over the test add-in with a script of `calls` (and any
// further actions), its per-user files in a scratch folder; the output.
std::string RunScript(const std::string& tag, const std::string& calls, const std::string& moreActions = "") {
    const fs::path folder = fs::temp_directory_path() / (tag + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path script = folder / "calls.txt";
    std::ofstream(script) << calls;
    const std::string out = RunCommand("LOCALAPPDATA='" + folder.string() + "' '" QNHOST "' '" QN_SHELL_TEST_ADDIN
                                       "' --script '" + script.string() + "'" + moreActions + " 2>&1")
                                .out;
    fs::remove_all(folder);
    return out;
}

TEST(QnhostScript, HelpPrintsTheUsageInsteadOfLoadingAnything) {
    for (const std::string args : {"--help", "-h", "'" QN_SHELL_TEST_ADDIN "' --run 600 --help"}) {
        const Finished run = RunCommand("'" QNHOST "' " + args + " 2>&1");
        EXPECT_EQ(run.status, 0) << args;
        EXPECT_EQ(run.out.rfind("usage: qnhost <add-in>", 0), 0u) << run.out;
        EXPECT_EQ(run.out.find("xlAutoOpen ="), std::string::npos) << run.out;  // nothing loaded
        for (const char* told : {"--run MS", "#VALUE!", "--wizard NAME", "allowed values", "--summary", "2026-01-01"})
            EXPECT_NE(run.out.find(told), std::string::npos) << told;
    }
    // No add-in before the actions: a usage error, not an attempt to load "--list".
    for (const std::string args : {"", "--list"}) {
        const Finished run = RunCommand("'" QNHOST "' " + args + " 2>&1");
        EXPECT_EQ(run.status, 2) << args;
        EXPECT_NE(run.out.find("qnhost --help"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("cannot load"), std::string::npos) << run.out;
    }
}

TEST(QnhostScript, DatesAndRangesReadAsOnASheet) {
    const std::string out = RunScript("qn_script_dates_",
                                      "Age 1960-03-15 2026-01-01 5\n"
                                      "@R1C1:R2C1 qnSkip {10;20;30;40;50;60} 2 1 0\n"
                                      "@R1C1:R3C2 qnOrient {1,\"two\";3,4} TRUE TRUE FALSE 2\n"
                                      "@R1C1:R1C3 Age 1960-03-15 2026-01-01 5\n");
    EXPECT_NE(out.find("= Age(21990,46023,5) = 65\n"
                       "@R1C1:R2C1 qnSkip({10;20;30;40;50;60},2,1,0) =\n"  // cut to two rows
                       "     10\n"
                       "     30\n"
                       "@R1C1:R3C2 qnOrient({1,\"two\";3,4},TRUE,TRUE,FALSE,2) =\n"  // padded as Excel pads
                       "     4  two\n"
                       "     3  1\n"
                       "     (#N/A in row 3)\n"
                       "@R1C1:R1C3 Age(21990,46023,5) = 65\n"),  // one value fills the range
              std::string::npos)
        << out;
}

TEST(QnhostScript, CallsRunFromTheirRangesInOrder) {
    const std::string out = RunScript("qn_script_",
                                      "# a comment line\n"
                                      "\n"
                                      "ShellTestThrow 42\n"
                                      "@R1C1:R30C6 ShellTestCaller\n"
                                      "ShellTestCaller\n"
                                      "ShellTestMix \"two words\" 1.5 2 3 TRUE \"x y\"\n",
                                      " --caller @R2C3:R4C5 --call ShellTestCaller");
    EXPECT_NE(out.find("= ShellTestThrow(42) = 42\n"
                       "@R1C1:R30C6 ShellTestCaller() = \"30x6\"\n"
                       "= ShellTestCaller() = \"1x1\"\n"
                       "= ShellTestMix(\"two words\",1.5,2,3,TRUE,\"x y\") = \"two words|1.500000|2|3|T|x y\"\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("call ShellTestCaller() = \"3x3\"\n"), std::string::npos) << out;
}

// A block copied from the documentation, calls after "> " and the printed
// lines under them, runs its calls alone: the printed lines are not calls.
TEST(QnhostScript, ATranscriptRunsOnlyItsPromptedLines) {
    const std::string out = RunScript("qn_script_transcript_",
                                      "> ShellTestThrow 42\n"
                                      "= ShellTestThrow(42) = 42\n"
                                      "> @R1C1:R30C6 ShellTestCaller\n"
                                      "@R1C1:R30C6 ShellTestCaller() = \"30x6\"\n"
                                      "     1  2\n"
                                      "ShellTestCaller\n");
    EXPECT_NE(out.find("= ShellTestThrow(42) = 42\n"
                       "@R1C1:R30C6 ShellTestCaller() = \"30x6\"\n"
                       "xlAutoClose"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("#NAME?"), std::string::npos) << out;
    EXPECT_EQ(out.find("\"1x1\""), std::string::npos) << out;  // the unprompted line is not run
}

TEST(QnhostScript, AWholeSheetRangeShowsTheResultAndHowFarTheRestRuns) {
    // The core binds against the sample service on the first timer tick.
    exports_test::SampleService samples;
    const fs::path script = samples.home / "calls.txt";
    std::ofstream(script) << "@R1C1:R1048576C16384 qnSortV {3,1;1,2;2,3} 0 1\n"
                          << "@R1C1:R1048576C1 qnStack {1,2;3,4}\n";
    const Finished run = RunCommand("'" QNHOST "' '" QN_SHELL_TEST_ADDIN
                                    "' --run 600 --caller @R1C1:R1048576C16384 --call qnSortV '{3,1;1,2;2,3}' 0 1"
                                    " --script '" + script.string() + "' 2>&1");
    EXPECT_EQ(run.status, 0) << run.out;
    const std::string shown = "({3,1;1,2;2,3},0,1) =\n"
                              "     1  2\n"
                              "     2  3\n"
                              "     3  1\n"
                              "     (#N/A in columns 3-16384; #N/A in rows 4-1048576)\n";
    EXPECT_NE(run.out.find("call qnSortV" + shown), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("@R1C1:R1048576C16384 qnSortV" + shown), std::string::npos) << run.out;
    // A column the add-in pads with empty texts to the range's height.
    EXPECT_NE(run.out.find("@R1C1:R1048576C1 qnStack({1,2;3,4}) =\n"
                           "     1\n"
                           "     3\n"
                           "     2\n"
                           "     4\n"
                           "     (rows 5-1048576 empty)\n"
                           "xlAutoClose"),
              std::string::npos)
        << run.out;
}

}  // namespace
