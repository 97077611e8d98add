#pragma once
// Runs a shell command for tests of the programs (qnhost, the demos): what it
// printed on stdout and its exit status.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace qn::testing {

struct Finished {
    std::string out;
    int status = -1;  // -1: did not exit normally
};

inline Finished RunCommand(const std::string& command) {
    Finished run;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) run.out += buffer;
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace qn::testing
