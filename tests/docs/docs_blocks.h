#pragma once
// The fenced blocks of the pages in docs/ and the stand-in host that runs
// their worksheet calls, shared by the programs that check the pages.
#include <filesystem>
#include <map>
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

// The page a block is on ("conventions.md").
std::string PageOf(const Block& b);

// A number as the prose and the blocks write it, thousands separators left
// out: "71,941.97" and "71941.97" are the same figure.
std::string FigureKey(const std::string& word);

// The program's full values of the figures the blocks of the pages show,
// by page and by the figure as the page writes it, so that the prose can
// work with what the program gave rather than with the rounded figure.
class FigureBook {
public:
    void Record(const std::string& page, const std::string& figure, double value);

    enum class Found { None, One, Several };
    // The value behind a figure of the page: One when every value recorded
    // for it is the same, Several when they differ.
    Found Lookup(const std::string& page, const std::string& figure, double& value) const;

    // Whether a value recorded for the page, rounded to the digits the
    // figure shows, is the figure (signs left aside), whatever digits the
    // block showed it with: "3,176.90" for a printed 3176.9. A whole number
    // must be a value itself: "3,823" is not 3822.8.
    bool Shows(const std::string& page, const std::string& figure) const;

    // A number the page gives to its blocks (an argument of a call, a
    // member of a request) or that a block another program checks shows,
    // as it is written there.
    void Give(const std::string& page, const std::string& number);
    bool Given(const std::string& page, const std::string& figure) const;

private:
    std::map<std::pair<std::string, std::string>, std::vector<double>> values_;
    std::map<std::string, std::vector<double>> given_;
};

// The unsigned numbers written in a block's text: runs of digits and
// points, so "{60,0.1;61,0.2}" gives 60, 0.1, 61 and 0.2.
std::vector<std::string> NumbersIn(const std::string& text);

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

// The calls of a block ("> " lines).
std::vector<std::string> CallsOf(const Block& b);

// What the host prints for the block run whole, as a reader would paste it
// into a script (qnhost runs the lines after "> " and skips the printed
// ones): its lines that are not blank.
std::vector<std::string> RunBlock(DocsHost& host, const Block& b);

// The printed lines are what the page shows under the block's calls.
void ExpectPrintedAsShown(const Block& b, const std::vector<std::string>& printed);

// Each number the block shows that matches the printed one, with the
// printed value.
void RecordFigures(const Block& b, const std::vector<std::string>& printed, FigureBook& book);

// Every block whose info string is `kind`, run whole through the host,
// prints what the page shows under its calls.
void ExpectBlocksPrintAsShown(const std::string& kind, DocsHost& host);

// A figure the README quotes from a program it shows, found by the words
// written right before it, and where the figure comes from.
struct ReadmeSource {
    enum class From {
        Call,       // a worksheet call, run as an ordinary user
        AdminCall,  // a worksheet call run as the administrator after the
                    // table commands of examples/table-commands.txt
        Plan,       // a JSON pointer into the answer to examples/plan.json
    };
    const char* before;
    From from;
    const char* what;
};

// Every figure the README quotes from the programs.
const std::vector<ReadmeSource>& ReadmeSources();

// The value a short percentage of the pages' prose states ("disability
// 0.5%", "2.8% for 2025"), found by the words written right before it on
// its page: the first line of the page's examples (a call, a line it
// prints, a request or answer line) that holds a text, or of a file of the
// sources when one is named, one of whose numbers is the percentage's
// hundredth.
struct ShortFigureSource {
    const char* page;
    const char* before;
    const char* line;
    const char* file = nullptr;  // from the source folder
};

// Every short percentage of the pages that no arithmetic works out.
const std::vector<ShortFigureSource>& ShortFigureSources();

// The README's text, its lines joined and runs of blanks made one.
std::string ReadmeText();

// The figure written right after `before` in the text: empty, with the
// reason in `problem`, unless the words are there exactly once and a number
// follows them.
std::string FigureAfter(const std::string& text, const std::string& before, std::string& problem);

// The last word qnhost prints for a call: its value.
std::string PrintedValue(const std::string& printed);

}  // namespace docs_test
