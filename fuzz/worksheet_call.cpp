// Every registered worksheet function called the way Excel calls it:
// Quennex.xll loaded in the stand-in host, bound to the stand-in data
// service with its sample tables, and called through its _12 entry or its _4
// twin. An input is one line in the host's script syntax (see
// worksheet_call_fixture.h):
//
//   [4|12] [@R1C1:R2C2 | @cmd] NAME ARG...
//
// Any crash, sanitizer report or slow call (in the long runs of
// scripts/fuzz.sh, three seconds for an input under the sanitizers) is a
// finding. QN_FUZZ_VERBOSE names the function of each call and its time.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/worksheet_call_fixture.h"

namespace {

qn::fuzz::WorksheetCallFixture* fixture = nullptr;
bool verbose = false;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The sample tables' generator is found through the source tree.
    ::setenv("QN_SOURCE_DIR", QN_SOURCE_DIR, 0);
    verbose = std::getenv("QN_FUZZ_VERBOSE") != nullptr;
    // Never unloaded, as Excel keeps an add-in to the end: what the add-in
    // holds for the life of the process stays reachable, so only memory a
    // call loses counts as a leak.
    fixture = new qn::fuzz::WorksheetCallFixture(QN_XLL);
    std::atexit([] { fixture->RemoveFolders(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto start = std::chrono::steady_clock::now();
    const qn::fuzz::WorksheetCallOutcome outcome =
        fixture->Run(std::string_view(reinterpret_cast<const char*>(data), size));
    if (verbose && outcome.made)
        std::fprintf(stderr, "call %s %.1f ms\n", std::string(outcome.function.begin(), outcome.function.end()).c_str(),
                     std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    return 0;
}
