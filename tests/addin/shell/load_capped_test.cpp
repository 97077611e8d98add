// The add-in loaded by the stand-in host with the address space capped, from
// too little for the libraries to map to enough for the whole run (open,
// the start-up task, a call, close): at every cap the host loads and runs,
// or reports that it could not (the loader's error, the add-in refusing to
// attach or open, its own memory running out), and exits. Memory that runs
// out while the library's initialisers run must not end the host.
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/run_command.h"

namespace {

namespace fs = std::filesystem;

using qn::testing::Finished;
using qn::testing::RunCommand;

// qnhost under a cap of `kib` KiB (ulimit -v), its per-user files in a
// scratch folder, with the actions given.
Finished RunCapped(long kib, const std::string& actions, const fs::path& folder) {
    return RunCommand("ulimit -v " + std::to_string(kib) + "; LOCALAPPDATA='" + folder.string() + "' timeout -k 5 60 '" +
                      QNHOST "' '" QN_XLL "' " + actions + " 2>&1");
}

bool Ran(const Finished& run) { return run.status == 0 && run.out.find("\nunloaded\n") != std::string::npos; }

// The ways a run may stop short, each an exit of its own.
bool StoppedShort(const Finished& run) {
    if (run.status != 1) return false;
    for (const char* told : {"qnhost: cannot load", "the add-in refused to attach", "qnhost: out of memory",
                             "xlAutoOpen = 0"})
        if (run.out.find(told) != std::string::npos) return true;
    return false;
}

TEST(LoadCapped, EveryCapRunsOrStopsShortAndNoneEndsTheHost) {
    const fs::path folder = fs::temp_directory_path() / ("qn-load-capped-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // The least address space in which the add-in loads, opens and closes,
    // to 64 KiB: it depends on the libraries of the machine.
    long low = 8 * 1024, high = 1024 * 1024;
    ASSERT_TRUE(Ran(RunCapped(high, "", folder))) << "the add-in does not load under a cap of 1 GiB";
    while (high - low > 64) {
        const long middle = (low + high) / 2;
        (Ran(RunCapped(middle, "", folder)) ? high : low) = middle;
    }
    // From well below that (the libraries cannot all map) to above it, with
    // the start-up task and a call, as Excel would run them.
    const std::string actions = "--run 600 --call ax 65 12 0.05 \"Standard Ultimate Life Table\"";
    int shortRuns = 0;
    for (long kib = high - 3072; kib <= high + 2048; kib += 256) {
        const Finished run = RunCapped(kib, actions, folder);
        SCOPED_TRACE(std::to_string(kib) + " KiB: status " + std::to_string(run.status) + "\n" + run.out);
        EXPECT_TRUE(Ran(run) || StoppedShort(run));
        shortRuns += StoppedShort(run) ? 1 : 0;
    }
    EXPECT_GT(shortRuns, 0) << "no cap made memory run out while the add-in loaded";
    EXPECT_TRUE(Ran(RunCapped(high + 8192, actions, folder)));
    fs::remove_all(folder);
}

}  // namespace
