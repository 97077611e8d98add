#pragma once
// The fenced blocks of the pages in docs/ and the stand-in host that runs
// their worksheet calls, shared by the programs that check the pages.
#include <filesystem>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/win/clock.h"
#include "tests/core/exports_service.h"

namespace docs_test {

struct Block {
    std::string where;  // page:line of the opening fence
    std::string info;   // the fence's info string
    std::vector<std::string> lines;
};

// Every fenced block of every page in docs/, pages in name order.
std::vector<Block> AllBlocks();

// The words of a line: runs of blanks are one.
std::vector<std::string> Words(const std::string& line);

// A whole word that reads as a number, with half a unit of the last digit
// it shows (its exponent taken into account).
bool AsNumber(const std::string& word, double& value, double& halfUnit);

// The page's word against the printed one: the same word, or a number that
// the printed number rounds to.
bool WordMatches(const std::string& page, const std::string& printed);

// Quennex.xll in the stand-in host, bound, against the sample tables of a
// service started with these options (its role, for one). The add-in keeps
// its log-in, and so its role, for the life of the process: one host a
// program.
class DocsHost {
public:
    explicit DocsHost(std::vector<std::string> serviceOptions = {});
    ~DocsHost();
    DocsHost(const DocsHost&) = delete;
    DocsHost& operator=(const DocsHost&) = delete;
    bool Loaded() const { return loaded_; }

    // What qnhost --script prints for a script of these lines.
    std::string Run(const std::vector<std::string>& calls);

private:
    exports_test::SampleService service_;
    qn::win::ManualClock clock_;
    qn::win::ScopedClock scoped_{clock_};
    qn::host::Host host_;
    bool loaded_ = false;
};

// Every block whose info string is `kind`, run whole through the host,
// prints what the page shows under its calls.
void ExpectBlocksPrintAsShown(const std::string& kind, DocsHost& host);

}  // namespace docs_test
