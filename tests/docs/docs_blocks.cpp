/*
 * Reads the fenced blocks of the Markdown pages under docs/, runs them through a DocsHost, and
 * compares what qnhost prints with what the page shows, word by word. A numeric word on the page
 * matches any printed number that rounds to it at the page's precision. FigureBook keeps the
 * program's full values for the page figures that matched, plus the numbers each page passes to
 * its blocks. Other checks use it to compare the prose's figures with those values. The README
 * helpers find a quoted figure by the exact words before it, in whitespace-normalised text.
 */
#include "tests/docs/docs_blocks.h"

#include <stdio.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "host/program/script.h"

namespace docs_test {

namespace fs = std::filesystem;

namespace {

// Any line starting with ``` toggles the block: an opening fence records "page:line" and the rest
// of the fence line as the info string. A closing fence's text is ignored. `open` is taken only
// after push_back and cleared before the next one, so reallocation never leaves it dangling. An
// unclosed block keeps its lines up to the end of the file.
std::vector<Block> BlocksOf(const fs::path& page) {
    std::ifstream in(page);
    std::vector<Block> blocks;
    Block* open = nullptr;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.rfind("```", 0) == 0) {
            if (open != nullptr) {
                open = nullptr;
            } else {
                blocks.push_back({page.filename().string() + ":" + std::to_string(number), line.substr(3), {}});
                open = &blocks.back();
            }
            continue;
        }
        if (open != nullptr) open->lines.push_back(line);
    }
    return blocks;
}

// Whether a value, rounded to the digits of a figure shown with half a
// unit of its last digit `half`, is that figure. The slack is two units of
// the last place of a double, what reading the numbers from text may cost,
// so that a wrong fifteenth digit still fails and a value just short of a
// rounding boundary (0.08010887499999994) matches only the figure it
// rounds to (0.08010887, not 0.08010888).
bool RoundsTo(double value, double shown, double half) {
    const double slack = 2 * std::numeric_limits<double>::epsilon() * std::fabs(shown);
    // The 1e-9 factor lets a value lying exactly half a unit away match, even after parsing noise.
    return std::fabs(value - shown) <= half * (1 + 1e-9) + slack;
}

// Lines must have the same number of words; words are paired by position.
bool LineMatches(const std::string& page, const std::string& printed) {
    const auto a = Words(page), b = Words(printed);
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!WordMatches(a[i], b[i])) return false;
    return true;
}

// The lines of a block that the page shows under its calls.
std::vector<std::string> ShownLines(const Block& b) {
    // Call lines and blank lines are dropped, so the remaining lines pair one-to-one with
    // RunBlock's non-blank output.
    std::vector<std::string> shown;
    for (const std::string& line : b.lines)
        if (line.rfind("> ", 0) != 0 && !Words(line).empty()) shown.push_back(line);
    return shown;
}

}  // namespace

std::vector<Block> AllBlocks() {
    const char* source = std::getenv("QN_SOURCE_DIR");
    // EXPECT_NE records a failure but goes on, so without the variable callers get no blocks
    // rather than a crash.
    EXPECT_NE(source, nullptr) << "QN_SOURCE_DIR names the source folder";
    std::vector<fs::path> pages;
    if (source == nullptr) return {};
    for (const auto& entry : fs::directory_iterator(fs::path(source) / "docs"))
        if (entry.path().extension() == ".md") pages.push_back(entry.path());
    // directory_iterator gives no order, so pages are sorted for a stable block order.
    std::sort(pages.begin(), pages.end());
    std::vector<Block> blocks;
    for (const fs::path& page : pages)
        for (Block& b : BlocksOf(page)) blocks.push_back(std::move(b));
    return blocks;
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The first-character test refuses words such as "+5" or text that strtod would read from letters.
// A word with a thousands separator fails, because strtod stops at the comma, so callers pass
// FigureKey's form. Example: "1.50e-3" has mantissa "1.50", 2 decimals and exponent -3, so
// halfUnit = 0.5·10^-5 = 5e-6.
bool AsNumber(const std::string& word, double& value, double& halfUnit) {
    if (word.empty() || !(std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-' || word[0] == '.'))
        return false;
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    if (end != word.c_str() + word.size()) return false;
    const std::size_t e = word.find_first_of("eE");
    const std::string mantissa = word.substr(0, e);
    const std::size_t point = mantissa.find('.');
    const int decimals = point == std::string::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
    const int exponent = e == std::string::npos ? 0 : std::atoi(word.c_str() + e + 1);
    halfUnit = 0.5 * std::pow(10.0, exponent - decimals);
    return true;
}

// The half unit is taken from the page's word, so the page sets the precision. For example,
// "13.5498" matches a printed "13.54979" because the difference, 1e-5, is within 5e-5.
bool WordMatches(const std::string& page, const std::string& printed) {
    if (page == printed) return true;
    double shown = 0, half = 0, actual = 0, unused = 0;
    if (!AsNumber(page, shown, half) || !AsNumber(printed, actual, unused)) return false;
    return RoundsTo(actual, shown, half);
}

// The last colon separates the page name from the line number in `where`.
std::string PageOf(const Block& b) { return b.where.substr(0, b.where.rfind(':')); }

std::string FigureKey(const std::string& word) {
    std::string key;
    for (char c : word)
        if (c != ',') key += c;
    return key;
}

// A value already recorded for this figure is not added again, so Lookup's Several means genuinely
// different values.
void FigureBook::Record(const std::string& page, const std::string& figure, double value) {
    std::vector<double>& values = values_[{page, FigureKey(figure)}];
    if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(value);
}

FigureBook::Found FigureBook::Lookup(const std::string& page, const std::string& figure, double& value) const {
    const auto it = values_.find({page, FigureKey(figure)});
    if (it == values_.end()) return Found::None;
    const std::vector<double>& values = it->second;
    // `value` is set to the first recorded value even when the result is Several.
    value = values.front();
    for (double v : values)
        if (std::fabs(v - value) > 1e-12 * std::max(1.0, std::fabs(value))) return Found::Several;
    return Found::One;
}

bool FigureBook::Shows(const std::string& page, const std::string& figure) const {
    double shown = 0, half = 0;
    const std::string key = FigureKey(figure);
    if (!AsNumber(key, shown, half)) return false;
    // A whole number is one the program gives whole (a count, a benefit
    // truncated to the dollar), not a rounding: 3,823 is no figure of 3822.8.
    if (key.find_first_of(".eE") == std::string::npos) half = 0;
    // Keys are (page, figure) pairs in sorted order, so lower_bound with an empty figure lands on
    // the page's first entry. The loop stops at the next page. Both the value and the figure are
    // taken without sign.
    for (auto it = values_.lower_bound({page, std::string()}); it != values_.end() && it->first.first == page; ++it)
        for (double v : it->second)
            if (RoundsTo(std::fabs(v), std::fabs(shown), half))
                return true;
    return false;
}

void FigureBook::Give(const std::string& page, const std::string& number) {
    double value = 0, half = 0;
    // Only the absolute value is stored; a word that is not a number is dropped silently.
    if (AsNumber(FigureKey(number), value, half)) given_[page].push_back(std::fabs(value));
}

bool FigureBook::Given(const std::string& page, const std::string& figure) const {
    double value = 0, half = 0;
    const auto it = given_.find(page);
    if (it == given_.end() || !AsNumber(FigureKey(figure), value, half)) return false;
    // Parsed doubles are compared exactly, so "0.8333" and "0.83330" are the same number but
    // "0.833" is not.
    return std::find(it->second.begin(), it->second.end(), std::fabs(value)) != it->second.end();
}

std::vector<std::string> NumbersIn(const std::string& text) {
    std::vector<std::string> numbers;
    std::string run;
    // The appended blank flushes the last run. A point joins a run only after a digit, and a
    // trailing point is dropped: "x -1.5." gives "1.5", with no sign.
    for (char c : text + " ") {
        if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && !run.empty())) {
            run += c;
            continue;
        }
        while (!run.empty() && run.back() == '.') run.pop_back();
        if (!run.empty()) numbers.push_back(run);
        run.clear();
    }
    return numbers;
}

DocsHost::DocsHost(std::vector<std::string> serviceOptions) : service_(std::move(serviceOptions)) {
    // The logs folder under the service's home is created before the add-in loads.
    fs::create_directories(service_.home / "Quennel" / "logs");
    std::string problem;
    loaded_ = host_.Load(QN_XLL, &problem);
    EXPECT_TRUE(loaded_) << problem;
    // After a failed load, the clock is not shared and the host is not opened; Loaded() reports
    // the failure.
    if (!loaded_) return;
    // The manual clock is shared before Open, so opening and the RunFor(600) run against it.
    host_.ShareClock(&clock_);
    EXPECT_EQ(host_.Open(), 1);
    host_.RunFor(600);
}

DocsHost::~DocsHost() {
    // Unload is called only for a host that loaded.
    if (loaded_) host_.Unload();
}

std::string DocsHost::Run(const std::vector<std::string>& calls) {
    // Each call overwrites the same script file in the service's home.
    const fs::path script = service_.home / "example.txt";
    {
        std::ofstream out(script);
        for (const std::string& c : calls) out << c << "\n";
    }
    char* text = nullptr;
    std::size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    qn::host::RunScript(host_, script.string(), out);
    // open_memstream's buffer and size are valid only after fclose; the buffer is then owned here
    // and freed.
    std::fclose(out);
    std::string printed(text, size);
    std::free(text);
    return printed;
}

std::vector<std::string> CallsOf(const Block& b) {
    std::vector<std::string> calls;
    for (const std::string& line : b.lines)
        if (line.rfind("> ", 0) == 0) calls.push_back(line.substr(2));
    return calls;
}

std::vector<std::string> RunBlock(DocsHost& host, const Block& b) {
    std::vector<std::string> printed;
    // All of the block's lines go to the script, printed ones included.
    std::istringstream lines(host.Run(b.lines));
    for (std::string line; std::getline(lines, line);)
        if (!Words(line).empty()) printed.push_back(line);
    return printed;
}

void ExpectPrintedAsShown(const Block& b, const std::vector<std::string>& printed) {
    SCOPED_TRACE(b.where);
    // ASSERT returns from this function only, so other blocks are still checked.
    ASSERT_FALSE(CallsOf(b).empty()) << "a qnhost block without a call (\"> \" line)";
    const std::vector<std::string> shown = ShownLines(b);
    std::string all;
    for (const std::string& p : printed) all += p + "\n";
    // On a count mismatch, the whole output is shown and no line-by-line comparison is made.
    ASSERT_EQ(shown.size(), printed.size()) << "qnhost printed:\n" << all;
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_TRUE(LineMatches(shown[i], printed[i]))
            << "the page shows:\n  " << shown[i] << "\nqnhost printed:\n  " << printed[i];
}

void RecordFigures(const Block& b, const std::vector<std::string>& printed, FigureBook& book) {
    const std::vector<std::string> shown = ShownLines(b);
    // Blocks or lines whose shape differs are skipped silently; ExpectPrintedAsShown reports them.
    if (shown.size() != printed.size()) return;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const std::vector<std::string> page = Words(shown[i]), program = Words(printed[i]);
        if (page.size() != program.size()) continue;
        for (std::size_t k = 0; k < page.size(); ++k) {
            double value = 0, half = 0, unused = 0;
            if (AsNumber(page[k], unused, half) && AsNumber(program[k], value, half) &&
                WordMatches(page[k], program[k]))
                book.Record(PageOf(b), page[k], value);
        }
    }
}

void ExpectBlocksPrintAsShown(const std::string& kind, DocsHost& host) {
    std::vector<Block> blocks;
    // Blocks are moved out of AllBlocks' temporary; only exact info-string matches are kept.
    for (Block& b : AllBlocks())
        if (b.info == kind) blocks.push_back(std::move(b));
    ASSERT_FALSE(blocks.empty()) << "no ```" << kind << " blocks found in docs/";
    for (const Block& b : blocks) ExpectPrintedAsShown(b, RunBlock(host, b));
}

const std::vector<ReadmeSource>& ReadmeSources() {
    using From = ReadmeSource::From;
    // Each `before` must match ReadmeText's single-blank form, trailing blank included, and occur
    // exactly once.
    static const std::vector<ReadmeSource> sources = {
        {"At age 65 it prints ä = ", From::Call, "ax 65 1 0.05 \"Standard Ultimate Life Table\""},
        {"and A = ", From::Call, "AAx 65 1 0.05 \"Standard Ultimate Life Table\""},
        {"(ä65 at 5% = ", From::AdminCall, "ax 65 1 0.05 \"Demo Makeham Mortality\""},
        {"| present value of future benefits | ", From::Plan, "/result/summary/pvfb"},
        {"| entry-age normal accrued liability | ", From::Plan, "/result/summary/eanAccruedLiability"},
        {"| entry-age normal cost | ", From::Plan, "/result/summary/eanNormalCost"},
        {"| projected-unit-credit accrued liability | ", From::Plan, "/result/summary/pucAccruedLiability"},
        {"| projected-unit-credit normal cost | ", From::Plan, "/result/summary/pucNormalCost"},
    };
    return sources;
}

const std::vector<ShortFigureSource>& ShortFigureSources() {
    // Built once; SourceOf matches `before` against the end of the text before a prose figure.
    static const std::vector<ShortFigureSource> sources = {
        // The rates of the calls' interest arguments.
        {"conventions.md", "for 12.17 years from 56 at ", "> mnax 56 0 12.17 1 0.063 "},
        {"conventions.md", "the spot rates 3%, ", R"(> nax 60 2 12 {"@";2;0.03;0.035;0.04;0.045;0.05})"},
        {"conventions.md", "the spot rates 3%, 3.5%, 4%, ", R"(> nax 60 2 12 {"@";2;0.03;0.035;0.04;0.045;0.05})"},
        {"conventions.md", "Segment rates of ", "> nax 55 10 12 {0,0.045;5,0.052;20,0.058}"},
        {"conventions.md", "Segment rates of 4.5%, ", "> nax 55 10 12 {0,0.045;5,0.052;20,0.058}"},
        {"conventions.md", "Segment rates of 4.5%, 5.2% and ", "> nax 55 10 12 {0,0.045;5,0.052;20,0.058}"},
        // The cost-of-living increases the maximum benefit's exhibits apply.
        {"conventions.md", "increases of 1990 to 2025 (", "2025           0.028"},
        {"conventions.md", "The increases of 2020 to 2023, ", "2020       0.013"},
        {"conventions.md", "The increases of 2020 to 2023, 1.3%, ", "2021       0.059"},
        {"conventions.md", "The increases of 2020 to 2023, 1.3%, 5.9%, ", "2022       0.087"},
        {"conventions.md", "The increases of 2020 to 2023, 1.3%, 5.9%, 8.7% and ", "2023       0.032"},
        {"conventions.md", "the increase of 2025 is the published ", "2025           0.028"},
        {"conventions.md", "those of 2026 to 2029 are `CPI`, ", "2026           0.025"},
        {"conventions.md", "that of 2025 stays ", "2025           0.028"},
        // The delayed-retirement credits, from the rule's own table.
        {"conventions.md", "1933, 1934 | ", "{1934, 0.055}", "worksheet/limits/ss_dates.cpp"},
        {"conventions.md", "1937, 1938 | ", "{1938, 0.065}", "worksheet/limits/ss_dates.cpp"},
        {"conventions.md", "1941, 1942 | ", "{1942, 0.075}", "worksheet/limits/ss_dates.cpp"},
        {"conventions.md", "births in 1942 earn ", "{1942, 0.075}", "worksheet/limits/ss_dates.cpp"},
        // The valuation requests' tables and formulas.
        {"valuation-json.md", "a benefit of ", R"("formula": "return 0.015 * EE.Salary)", "examples/plan.json"},
        {"valuation-json.md", "with a pension of ", "return 0.015 * fap * Current.ExitService;"},
        {"valuation-json.md", "termination 2%, disability ",
         R"({"id": "disability", "axis": "Age", "keys": [0], "values": [0.005])"},
        {"valuation-json.md", "paid on retirement only, is ", R"("formula": "return 0.015 * EE.Salary)"},
        {"valuation-json.md", "on a curve of 3% at 0 years, ",
         R"({"id": "curve", "axis": "Duration", "keys": [0, 10, 30], "values": [0.03, 0.045, 0.05])"},
    };
    return sources;
}

std::string ReadmeText() {
    const char* source = std::getenv("QN_SOURCE_DIR");
    if (source == nullptr) return {};
    std::ifstream in(fs::path(source) / "README.md");
    std::string text;
    for (std::string line; std::getline(in, line);)
        for (const std::string& w : Words(line)) text += w + " ";
    return text;
}

std::string FigureAfter(const std::string& text, const std::string& before, std::string& problem) {
    const std::size_t at = text.find(before);
    if (at == std::string::npos) {
        problem = "the README no longer has \"" + before + "\"";
        return {};
    }
    // Searching again from at + 1 also catches an overlapping second occurrence.
    if (text.find(before, at + 1) != std::string::npos) {
        problem = "the README has \"" + before + "\" more than once";
        return {};
    }
    std::size_t end = at + before.size();
    // A point or comma is taken only when a digit follows it. So "13.54979." stops before the full
    // stop, and "71,941.97" keeps its separator.
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) ||
                                 ((text[end] == '.' || text[end] == ',') && end + 1 < text.size() &&
                                  std::isdigit(static_cast<unsigned char>(text[end + 1])))))
        ++end;
    std::string figure = text.substr(at + before.size(), end - at - before.size());
    if (figure.empty()) problem = "no number follows \"" + before + "\" in the README";
    return figure;
}

std::string PrintedValue(const std::string& printed) {
    const std::vector<std::string> words = Words(printed);
    // Empty when nothing was printed; otherwise the last word, which WordMatches then compares.
    return words.empty() ? std::string() : words.back();
}

}  // namespace docs_test
