#pragma once
// The worksheet_call fuzzer's world, shared with the test of its seeds:
// Quennex.xll loaded in the stand-in host, bound to the stand-in data
// service with its sample tables, every function registered through its _12
// entry and, under "<name>@4", its _4 twin. Run reads one input line:
//
//   [4|12] [@R1C1:R2C2 | @cmd] NAME ARG...
//
// The interface (default 12), the calling range (default one cell; "@cmd":
// not from cells), the function (a registered name, or any other word picks
// one by its hash) and the arguments as the host reads them (numbers,
// TRUE/FALSE, errors, @missing, @empty, "texts", {arrays}, @R1C1 references),
// plus "~N", the N-th of the hostile values, and "[RxC:S]", an R x C array
// (up to 200 x 200) of hostile values from the S-th on. A line "C NAME
// ARG..." calls a C export that takes a deferral directly (the rows are in
// the .cpp), its arguments numbers, "~N" or a table name in quotes.
//
// A calling range is cut at its top left corner to at most kMostCallingCells
// cells, and so that padding it past the largest block among the arguments
// stays within that many too. Results fill the range they are entered in
// with empty texts, up to a whole column of 1,048,576 cells: a documented
// path that takes seconds under the sanitizers and, in the long runs' three
// seconds for an input, would read as a hang. What a range larger than the
// padding bound does is for the functions' own tests.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "platform/win/clock.h"
#include "tests/core/exports_service.h"

namespace qn::fuzz {

// The most cells of a calling range the harness sets: a whole row of the
// sheet, or a column of that many cells.
inline constexpr std::int64_t kMostCallingCells = 16384;

// What one line did.
struct WorksheetCallOutcome {
    std::u16string function;    // the function called ("@4" for the _4 twin)
    bool named = false;         // the line named it, not its hash
    bool made = false;          // a call was made (a _4 line needs a _4 entry)
    std::int64_t callingCells = 1;  // cells of the range the call came from (0: not from cells)
    qn::host::CallResult result;  // result.called: the arguments converted
};

class WorksheetCallFixture {
public:
    // Aborts with the reason when the add-in cannot be loaded and opened.
    explicit WorksheetCallFixture(const std::string& xllPath);
    WorksheetCallFixture(const WorksheetCallFixture&) = delete;
    WorksheetCallFixture& operator=(const WorksheetCallFixture&) = delete;

    WorksheetCallOutcome Run(std::string_view line);

    // The sample tables and the per-user folder; the service itself ends
    // with this process.
    void RemoveFolders();

private:
    std::u16string Pick(const std::string& word, bool* named) const;

    std::string xllPath_;
    exports_test::SampleService service_;  // the sample tables and a per-user folder
    qn::win::ManualClock clock_;
    qn::win::ScopedClock scoped_{clock_};
    qn::host::Host host_;
    std::vector<std::u16string> functions_;
};

}  // namespace qn::fuzz
