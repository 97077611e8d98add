// qnhost runs a script of worksheet calls, each from its calling range, and
// prints them like a small workbook.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string RunCommand(const std::string& command) {
    std::string out;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
    return out;
}

TEST(QnhostScript, CallsRunFromTheirRangesInOrder) {
    const fs::path folder = fs::temp_directory_path() / ("qn_script_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path script = folder / "calls.txt";
    std::ofstream(script) << "# a comment line\n"
                             "\n"
                             "ShellTestThrow 42\n"
                             "@R1C1:R30C6 ShellTestCaller\n"
                             "ShellTestCaller\n"
                             "ShellTestMix \"two words\" 1.5 2 3 TRUE \"x y\"\n";
    const std::string out =
        RunCommand("LOCALAPPDATA='" + folder.string() + "' '" QNHOST "' '" QN_SHELL_TEST_ADDIN "' --script '" +
            script.string() + "' --caller @R2C3:R4C5 --call ShellTestCaller 2>&1");
    fs::remove_all(folder);
    EXPECT_NE(out.find("= ShellTestThrow(42) = 42\n"
                       "@R1C1:R30C6 ShellTestCaller() = \"30x6\"\n"
                       "= ShellTestCaller() = \"1x1\"\n"
                       "= ShellTestMix(\"two words\",1.5,2,3,TRUE,\"x y\") = \"two words|1.500000|2|3|T|x y\"\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("call ShellTestCaller() = \"3x3\"\n"), std::string::npos) << out;
}

}  // namespace
