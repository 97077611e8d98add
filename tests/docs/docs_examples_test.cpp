// The worked examples of the pages in docs/ are run, so that a page cannot
// show a value the system no longer gives. Two kinds of fenced blocks are
// examples:
//
//   ```qnhost                 calls in qnhost --script form, each after "> ",
//   > ax 65 1 0.05 "..."      then what qnhost prints for them
//   = ax(65,1,0.05,"...") = 13.54979
//   ```
//
//   (```qnhost admin blocks, run as the data service's administrator, are
//   the program docs_admin_examples_test.cpp's)
//
//   ```json valuation-request   a request to qn_offline_evaluate_json, then
//   {...}                       ```text valuation-answer with one line per
//   ```                         figure: a JSON pointer into the answer, "=",
//                               and the value, and/or ```text valuation-rows
//                               <pointer>: a header of member names and one
//                               line per row of the array at the pointer
//
// A qnhost block is run whole, as a reader would paste it into a script.
// The arithmetic written in the prose ("a × b ÷ c = d") is recomputed with
// the program's own values of the figures it works with, and every other
// figure of the prose must be one a block of its page shows or is given.
//
// The printed lines are compared word by word (runs of blanks are one). A
// number on the page matches the printed number rounded to the digits the
// page shows, so a page may round what qnhost prints; any other word must be
// the same. The links of the function reference into the conventions page
// must lead to one of its headings.
#include <dlfcn.h>
#include <stdio.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/docs/docs_blocks.h"

namespace {

namespace fs = std::filesystem;
using docs_test::AllBlocks;
using docs_test::AsNumber;
using docs_test::Block;
using docs_test::FigureBook;
using docs_test::PageOf;
using docs_test::Words;
using docs_test::WordMatches;
using nlohmann::json;

// The blocks that may follow a request: ```text valuation-answer, figures
// by JSON pointer, and ```text valuation-rows <pointer>, a table of the rows
// of the array at the pointer.
bool IsAnswerBlock(const Block& b) {
    return b.info == "text valuation-answer" || b.info.rfind("text valuation-rows /", 0) == 0;
}

// A request block and the answer blocks that follow it.
struct RequestRun {
    Block request;
    std::vector<Block> answers;
    json answer;
};

// A size the function reference states: "`<call>` fills N rows", and the
// rows the call fills (-1 when it shows no #N/A below its exhibit).
struct StatedSize {
    std::string page, call;
    int stated = 0, filled = -1;
};

// Every "`<call>` fills N rows" of the pages, in qnhost --script form.
std::vector<StatedSize> StatedSizes() {
    std::vector<StatedSize> sizes;
    const char* source = std::getenv("QN_SOURCE_DIR");
    if (source == nullptr) return sizes;
    const std::regex stated("`([^`]+)` fills ([0-9]+) rows");
    for (const auto& entry : fs::directory_iterator(fs::path(source) / "docs")) {
        if (entry.path().extension() != ".md") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string page = text.str();
        for (std::sregex_iterator m(page.begin(), page.end(), stated), end; m != end; ++m)
            sizes.push_back({entry.path().filename().string(), (*m)[1], std::stoi((*m)[2])});
    }
    return sizes;
}

// The rows an exhibit fills: entered over a whole column, an exhibit of two
// or more columns is its own size (its padded size is past the bound), and
// the rest of the column shows #N/A.
int RowsFilled(docs_test::DocsHost& host, const std::string& call) {
    const std::string printed = host.Run({"@R1C1:R1048576C1 " + call});
    std::smatch m;
    static const std::regex below(R"(\(#N/A in rows ([0-9]+)-1048576\))");
    return std::regex_search(printed, m, below) ? std::stoi(m[1]) - 1 : -1;
}

// What the program gives for every example of the pages, run once for all
// the tests of this program: the add-in keeps its log-in, and so its role,
// for the life of the process, so there is one host a program.
struct PagesRun {
    bool loaded = false;
    std::vector<std::pair<Block, std::vector<std::string>>> hostBlocks;  // each with what qnhost printed
    std::vector<RequestRun> requests;
    std::string problem;  // why the requests could not be run
    FigureBook book;      // the full values of the figures the blocks show
    std::map<std::string, std::string> readme;  // what the README's sources give, by the words before each
    std::vector<StatedSize> sizes;              // the sizes the pages state, with what the calls fill
};

// A figure of the answer against the page's word for it, and the value of
// a number that matches.
bool ValueMatches(const json& value, const std::string& shown) {
    double number = 0, half = 0;
    if (value.is_number() && AsNumber(shown, number, half)) return WordMatches(shown, json(value.get<double>()).dump());
    return value == json::parse(shown, nullptr, false);
}

// Each "<pointer> = <value>" line of an answer block.
std::vector<std::pair<std::string, std::string>> FigureLines(const Block& b) {
    std::vector<std::pair<std::string, std::string>> lines;
    for (const std::string& line : b.lines) {
        if (Words(line).empty()) continue;
        const std::size_t eq = line.find(" = ");
        lines.emplace_back(eq == std::string::npos ? line : line.substr(0, eq),
                           eq == std::string::npos ? std::string() : line.substr(eq + 3));
    }
    return lines;
}

// The rows block's array and, for each line after its header of member
// names, the row whose first member has the line's first value.
struct RowsTable {
    std::vector<std::string> header;
    std::vector<std::pair<std::vector<std::string>, const json*>> lines;
};

RowsTable RowsOf(const json& answer, const Block& b) {
    RowsTable table;
    const json::json_pointer pointer(b.info.substr(std::string("text valuation-rows ").size()));
    const json* rows = answer.contains(pointer) && answer.at(pointer).is_array() ? &answer.at(pointer) : nullptr;
    for (const std::string& line : b.lines) {
        const std::vector<std::string> words = Words(line);
        if (words.empty()) continue;
        if (table.header.empty()) {
            table.header = words;
            continue;
        }
        const json* row = nullptr;
        if (rows != nullptr)
            for (const json& r : *rows)
                if (r.contains(table.header[0]) && WordMatches(words[0], r.at(table.header[0]).dump())) row = &r;
        table.lines.emplace_back(words, row);
    }
    return table;
}

// The numbers of an answer block that match the answer, with the answer's
// values.
void RecordAnswerFigures(const json& answer, const Block& b, FigureBook& book) {
    const auto record = [&](const json& value, const std::string& shown) {
        double number = 0, half = 0;
        if (value.is_number() && AsNumber(shown, number, half) && ValueMatches(value, shown))
            book.Record(PageOf(b), shown, value.get<double>());
    };
    if (b.info == "text valuation-answer") {
        for (const auto& [pointer, shown] : FigureLines(b)) {
            if (shown.empty() || pointer.empty() || pointer[0] != '/') continue;
            const json::json_pointer at(pointer);
            if (answer.contains(at)) record(answer.at(at), shown);
        }
        return;
    }
    const RowsTable table = RowsOf(answer, b);
    for (const auto& [words, row] : table.lines) {
        if (row == nullptr || words.size() != table.header.size()) continue;
        for (std::size_t c = 0; c < words.size(); ++c)
            if (row->contains(table.header[c])) record(row->at(table.header[c]), words[c]);
    }
}

const PagesRun& RunPages() {
    static const PagesRun run = [] {
        PagesRun r;
        const std::vector<Block> blocks = AllBlocks();
        {
            docs_test::DocsHost host;
            r.loaded = host.Loaded();
            if (r.loaded)
                for (const Block& b : blocks)
                    if (b.info == "qnhost") {
                        r.hostBlocks.emplace_back(b, docs_test::RunBlock(host, b));
                        docs_test::RecordFigures(b, r.hostBlocks.back().second, r.book);
                    }
            if (r.loaded) {
                r.sizes = StatedSizes();
                for (StatedSize& size : r.sizes) size.filled = RowsFilled(host, size.call);
            }
            if (r.loaded)
                for (const docs_test::ReadmeSource& s : docs_test::ReadmeSources())
                    if (s.from == docs_test::ReadmeSource::From::Call)
                        r.readme[s.before] = docs_test::PrintedValue(host.Run({s.what}));
        }
        // What the pages give their blocks: the calls' arguments, the
        // requests' members, and all that a ```qnhost admin block shows
        // (its own program checks that against the program).
        for (const Block& b : blocks) {
            const bool calls = b.info == "qnhost";
            if (!calls && b.info != "qnhost admin" && b.info != "json valuation-request") continue;
            for (const std::string& line : b.lines)
                if (!calls || line.rfind("> ", 0) == 0)
                    for (const std::string& n : docs_test::NumbersIn(line)) r.book.Give(PageOf(b), n);
        }
        void* library = dlopen(QN_XLL, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            r.problem = dlerror();
            return r;
        }
        using Evaluate = char* (*)(const char*);
        using Release = void (*)(char*);
        const auto evaluate = reinterpret_cast<Evaluate>(dlsym(library, "qn_offline_evaluate_json"));
        const auto release = reinterpret_cast<Release>(dlsym(library, "qn_offline_free"));
        if (evaluate == nullptr || release == nullptr) r.problem = "the JSON pair is not exported";
        for (std::size_t i = 0; i < blocks.size() && r.problem.empty(); ++i) {
            if (blocks[i].info != "json valuation-request") continue;
            RequestRun q{blocks[i], {}, json()};
            for (std::size_t k = i + 1; k < blocks.size() && IsAnswerBlock(blocks[k]); ++k)
                q.answers.push_back(blocks[k]);
            std::string request;
            for (const std::string& line : blocks[i].lines) request += line + "\n";
            if (char* text = evaluate(request.c_str())) {
                q.answer = json::parse(text, nullptr, false);
                release(text);
            }
            for (const Block& a : q.answers) RecordAnswerFigures(q.answer, a, r.book);
            r.requests.push_back(std::move(q));
        }
        if (r.problem.empty()) {  // the README's worked plan
            std::ifstream in(fs::path(std::getenv("QN_SOURCE_DIR")) / "examples" / "plan.json");
            std::stringstream request;
            request << in.rdbuf();
            json answer;
            if (char* text = evaluate(request.str().c_str())) {
                answer = json::parse(text, nullptr, false);
                release(text);
            }
            for (const docs_test::ReadmeSource& s : docs_test::ReadmeSources()) {
                if (s.from != docs_test::ReadmeSource::From::Plan) continue;
                const json::json_pointer at(s.what);
                r.readme[s.before] = answer.is_object() && answer.contains(at) ? answer.at(at).dump() : "(none)";
            }
        }
        dlclose(library);
        return r;
    }();
    return run;
}

TEST(DocsExamples, WorksheetCallsPrintWhatThePagesShow) {
    const PagesRun& run = RunPages();
    ASSERT_TRUE(run.loaded);
    ASSERT_FALSE(run.hostBlocks.empty()) << "no ```qnhost blocks found in docs/";
    for (const auto& [block, printed] : run.hostBlocks) docs_test::ExpectPrintedAsShown(block, printed);
}

// Each size the pages state for an example call ("`axn 65 3 1 0.05 … 2`
// fills 8 rows", as the function reference gives one for every life and
// insurance exhibit) is the size of the exhibit that call fills.
TEST(DocsExamples, EachStatedExhibitSizeIsWhatItsCallFills) {
    const PagesRun& run = RunPages();
    ASSERT_TRUE(run.loaded);
    for (const StatedSize& size : run.sizes)
        EXPECT_EQ(size.filled, size.stated) << size.page << ": `" << size.call << "` fills " << size.stated
                                            << " rows, says the page";
    RecordProperty("stated_sizes", static_cast<int>(run.sizes.size()));
    EXPECT_GT(run.sizes.size(), 50u) << "the function reference's size lines were not found";
}

// A figure of the answer against the page's word for it.
void ExpectValue(const json& value, const std::string& shown, const std::string& what) {
    double number = 0, half = 0;
    if (value.is_number() && AsNumber(shown, number, half)) {
        EXPECT_TRUE(ValueMatches(value, shown)) << what << ": " << value.dump();
    } else {
        EXPECT_EQ(value, json::parse(shown)) << what;
    }
}

// One line a figure: a JSON pointer into the answer, " = ", the value.
void ExpectFigures(const json& answer, const Block& b) {
    for (const auto& [pointer, shown] : FigureLines(b)) {
        const std::string line = pointer + " = " + shown;
        ASSERT_FALSE(shown.empty()) << "an answer line is \"<pointer> = <value>\": " << pointer;
        ASSERT_TRUE(answer.contains(json::json_pointer(pointer)))
            << line << "\nanswer: " << answer.dump().substr(0, 2000);
        ExpectValue(answer.at(json::json_pointer(pointer)), shown, line);
    }
}

// A header line of member names, then one line a row: the row of the array
// whose first member has the line's first value, each further value that
// row's member of its column.
void ExpectRows(const json& answer, const Block& b) {
    const json::json_pointer pointer(b.info.substr(std::string("text valuation-rows ").size()));
    ASSERT_TRUE(answer.contains(pointer)) << b.info;
    ASSERT_TRUE(answer.at(pointer).is_array()) << b.info;
    const RowsTable table = RowsOf(answer, b);
    for (const auto& [words, row] : table.lines) {
        ASSERT_EQ(words.size(), table.header.size()) << words[0];
        ASSERT_NE(row, nullptr) << "no row with " << table.header[0] << " " << words[0];
        for (std::size_t c = 1; c < table.header.size(); ++c) {
            ASSERT_TRUE(row->contains(table.header[c])) << table.header[c];
            ExpectValue(row->at(table.header[c]), words[c],
                        table.header[0] + " " + words[0] + ", " + table.header[c]);
        }
    }
    EXPECT_GT(table.lines.size(), 0u) << b.info;
}

TEST(DocsExamples, ValuationRequestsAnswerWhatThePagesShow) {
    const PagesRun& run = RunPages();
    ASSERT_TRUE(run.problem.empty()) << run.problem;
    EXPECT_GT(run.requests.size(), 0u) << "no ```json valuation-request blocks found in docs/";
    for (const RequestRun& q : run.requests) {
        SCOPED_TRACE(q.request.where);
        ASSERT_FALSE(q.answers.empty()) << "a request must be followed by its answer";
        ASSERT_TRUE(q.answer.is_object()) << "the engine gave no JSON answer";
        for (const Block& a : q.answers) {
            SCOPED_TRACE(a.where);
            if (a.info == "text valuation-answer") ExpectFigures(q.answer, a);
            else ExpectRows(q.answer, a);
        }
    }
}

// ---------------------------------------------------------------- hand checks
//
// The prose shows its arithmetic: "60,600 × 71,941.97 ÷ 22,935.42 =
// 190,085.18". Every such expression made of numbers, + − × ÷ / ^,
// superscript powers, ln( ) and parentheses, followed by "=" and a number,
// is evaluated, and the number shown must be its value rounded to the
// digits shown, so that a wrong last digit fails. An operand that is the
// figure an earlier expression of the page shows stands for that
// expression's full value (1.061208 after "1.02³ = 1.061208"); else one
// that a block of the same page shows with the same digits stands for the
// program's full value (8.633602 for the 8.63360234934316 qnhost printed);
// else it stands for itself (12, 0.17, 1.02: an input or a count; so does a
// figure that only a ```qnhost admin block shows: that block runs in the
// other program, which checks the figure as the block writes it). An
// operand that the page's blocks show for several different values is
// refused: the page must write it with more digits. So is one with a
// decimal point and five or more significant digits that stands for
// itself, unless the page gives it to a block or a value a block shows
// rounds to it: such an operand is a figure of the program, and a wrong
// last digit of it may move the expression's value by less than the last
// digit of the figure shown ((945,797.34 + 940,203.28) ÷ 2 = 943,000.31
// holds with 945,797.35 too). Shorter operands and whole numbers are
// inputs and counts (12, 0.17, 1.05, 1,500, 174,762 rows), whose every
// digit moves the value.

struct HandCheck {
    std::string expression, shown;
    double value = 0;
    bool holds = false;
    std::string why;  // what is wrong, when it does not hold
};

// The full values an operand may stand for: the blocks' figures, then the
// earlier expressions' (by the figure they show).
struct Operands {
    const FigureBook* book = nullptr;
    std::string page;
    std::map<std::string, double> earlier;
};

std::u32string Decoded(const std::string& utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        char32_t code = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k) code = (code << 6) | (utf8[i + k] & 0x3F);
        out.push_back(code);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

int SuperscriptDigit(char32_t c) {
    if (c == U'⁰') return 0;
    if (c == U'¹') return 1;
    if (c == U'²') return 2;
    if (c == U'³') return 3;
    if (c >= U'⁴' && c <= U'⁹') return static_cast<int>(c - U'⁴') + 4;
    return -1;
}

// The significant digits a number is written with: "0.00084140" 5,
// "945,797.34" 8; a whole number's trailing zeros are not ("1,000" 1).
int SignificantDigits(const std::string& written) {
    std::string digits;
    bool point = false;
    for (char c : written) {
        if (c == '.') point = true;
        else if (std::isdigit(static_cast<unsigned char>(c)) && !(digits.empty() && c == '0')) digits += c;
    }
    if (!point)
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
    return static_cast<int>(digits.size());
}

bool IsExpressionChar(char32_t c) {
    return (c >= U'0' && c <= U'9') || SuperscriptDigit(c) >= 0 ||
           std::u32string_view(U".,()+-−×÷/^% ").find(c) != std::u32string_view::npos;
}

// A recursive-descent reading of one expression; fails on anything else.
class HandExpression {
public:
    HandExpression(std::u32string_view text, const Operands* operands) : text_(text), operands_(operands) {}

    bool Evaluate(double& value) {
        if (!Sum(value)) return false;
        Blanks();
        return at_ == text_.size() && operators_ > 0;
    }
    // An operand the blocks show for several values, if any.
    const std::string& Ambiguous() const { return ambiguous_; }
    // The operands that stood for themselves, as written.
    const std::vector<std::string>& Standalone() const { return standalone_; }

private:
    void Blanks() {
        while (at_ < text_.size() && text_[at_] == U' ') ++at_;
    }
    bool Next(std::u32string_view any) {
        Blanks();
        if (at_ < text_.size() && any.find(text_[at_]) != std::u32string_view::npos) return true;
        return false;
    }
    bool Sum(double& v) {
        if (!Product(v)) return false;
        while (Next(U"+-−")) {
            const bool plus = text_[at_++] == U'+';
            double r = 0;
            if (!Product(r)) return false;
            v = plus ? v + r : v - r;
            ++operators_;
        }
        return true;
    }
    // A "%" takes a hundredth of the product before it: 24 × 5/9 % is
    // 24 × 5 ÷ 9 ÷ 100.
    void Percent(double& v) {
        while (Next(U"%")) {
            ++at_;
            v *= 0.01;
        }
    }
    bool Product(double& v) {
        if (!Raised(v)) return false;
        Percent(v);
        while (Next(U"×÷/")) {
            const bool times = text_[at_++] == U'×';
            double r = 0;
            if (!Raised(r)) return false;
            v = times ? v * r : v / r;
            Percent(v);
            ++operators_;
        }
        return true;
    }
    bool Raised(double& v) {
        if (!Atom(v)) return false;
        if (at_ < text_.size() && SuperscriptDigit(text_[at_]) >= 0) {
            double n = 0;
            while (at_ < text_.size() && SuperscriptDigit(text_[at_]) >= 0) n = 10 * n + SuperscriptDigit(text_[at_++]);
            v = std::pow(v, n);
            ++operators_;
        } else if (Next(U"^")) {
            ++at_;
            double e = 0;
            if (!Atom(e)) return false;
            v = std::pow(v, e);
            ++operators_;
        }
        return true;
    }
    bool Atom(double& v) {
        Blanks();
        if (text_.substr(at_, 3) == U"ln(") {
            at_ += 2;
            if (!Atom(v)) return false;
            v = std::log(v);
            return true;
        }
        if (Next(U"-−")) {
            ++at_;
            if (!Atom(v)) return false;
            v = -v;
            return true;
        }
        if (Next(U"(")) {
            ++at_;
            if (!Sum(v) || !Next(U")")) return false;
            ++at_;
            return true;
        }
        std::string digits;
        bool point = false;
        while (at_ < text_.size()) {
            const char32_t c = text_[at_];
            if (c >= U'0' && c <= U'9') {
                digits += static_cast<char>(c);
            } else if (c == U'.' && !point) {
                digits += '.';
                point = true;
            } else if (c != U',') {
                break;
            }
            ++at_;
        }
        if (digits.empty() || digits == ".") return false;
        v = std::strtod(digits.c_str(), nullptr);
        if (operands_ != nullptr) FullValue(digits, v);
        return true;
    }
    // The value an operand written so stands for.
    void FullValue(const std::string& digits, double& v) {
        const auto it = operands_->earlier.find(digits);
        if (it != operands_->earlier.end()) {
            v = it->second;
            return;
        }
        double full = 0;
        if (operands_->book != nullptr) {
            switch (operands_->book->Lookup(operands_->page, digits, full)) {
                case FigureBook::Found::One: v = full; return;
                case FigureBook::Found::Several: ambiguous_ = digits; return;
                case FigureBook::Found::None: break;
            }
            if (operands_->book->Lookup(operands_->page, "-" + digits, full) == FigureBook::Found::One) {
                v = -full;
                return;
            }
        }
        standalone_.push_back(digits);
    }

    std::u32string_view text_;
    const Operands* operands_;
    std::size_t at_ = 0;
    int operators_ = 0;
    std::string ambiguous_;
    std::vector<std::string> standalone_;
};

// The prose of a page, a paragraph a text (fenced blocks left out).
std::vector<std::string> Paragraphs(const fs::path& page) {
    std::ifstream in(page);
    std::vector<std::string> paragraphs(1);
    bool fenced = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("```", 0) == 0) {
            fenced = !fenced;
            continue;
        }
        if (fenced) continue;
        if (Words(line).empty()) paragraphs.emplace_back();
        else paragraphs.back() += " " + line.substr(line.find_first_not_of(" \t"));
    }
    return paragraphs;
}

// Which characters of a paragraph are `code` or ``code`` (to the same run
// of backticks).
std::vector<bool> CodeMask(const std::u32string& text) {
    std::vector<bool> code(text.size(), false);
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != U'`') {
            ++i;
            continue;
        }
        std::size_t n = 0;
        while (i + n < text.size() && text[i + n] == U'`') ++n;
        const std::size_t close = text.find(std::u32string(n, U'`'), i + n);
        const std::size_t end = close == std::u32string::npos ? text.size() : close + n;
        for (std::size_t k = i; k < end; ++k) code[k] = true;
        i = end;
    }
    return code;
}

// The number written from `at` (digits, points, thousands separators, and
// a "%" right after it), without a full stop after it; its end.
std::size_t NumberEnd(const std::u32string& text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && ((text[end] >= U'0' && text[end] <= U'9') || text[end] == U'.' ||
                                 (text[end] == U',' && end + 1 < text.size() && text[end + 1] >= U'0' &&
                                  text[end + 1] <= U'9')))
        ++end;
    while (end > at && text[end - 1] == U'.') --end;  // a full stop
    if (end > at && end < text.size() && text[end] == U'%') ++end;
    return end;
}

// The text in UTF-8, as the page writes it (×, − and ÷ included), for the
// checks and their messages.
std::string Encoded(std::u32string_view text) {
    std::string out;
    for (char32_t ch : text) {
        if (ch < 0x80) {
            out += static_cast<char>(ch);
        } else if (ch < 0x800) {
            out += static_cast<char>(0xC0 | (ch >> 6));
            out += static_cast<char>(0x80 | (ch & 0x3F));
        } else if (ch < 0x10000) {
            out += static_cast<char>(0xE0 | (ch >> 12));
            out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (ch & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (ch >> 18));
            out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (ch & 0x3F));
        }
    }
    return out;
}

// A figure shown after "=" as the page writes it ("13.33%" included): its
// value and half a unit of its last digit.
void ShownValue(const std::string& shown, double& value, double& half) {
    std::string figure = docs_test::FigureKey(shown);
    const bool percent = !figure.empty() && figure.back() == '%';
    if (percent) figure.pop_back();
    AsNumber(figure, value, half);
    if (percent) {
        value /= 100;
        half /= 100;
    }
}

bool IsLetter(char32_t c) {
    return c < 0x80 ? std::isalpha(static_cast<int>(c)) != 0 : SuperscriptDigit(c) < 0 && c != U'×' && c != U'÷' && c != U'−';
}

// "=" written with no blank on one side and a number beside it ("=4.735546",
// "4.735545=4.735546"), outside `code`: not read as arithmetic, so refused.
// A name glued to it is a setting, not arithmetic ("Default=12", as help
// texts write one).
std::vector<HandCheck> UnspacedEquals(const std::u32string& text) {
    const std::vector<bool> code = CodeMask(text);
    std::vector<HandCheck> refused;
    for (std::size_t eq = 0; eq < text.size(); ++eq) {
        if (text[eq] != U'=' || code[eq]) continue;
        const bool blankBefore = eq > 0 && text[eq - 1] == U' ', blankAfter = eq + 1 < text.size() && text[eq + 1] == U' ';
        if (blankBefore && blankAfter) continue;
        if (eq > 0 && text[eq - 1] != U')' && IsLetter(text[eq - 1])) continue;
        std::size_t at = eq + 1;
        while (at < text.size() && text[at] == U' ') ++at;
        const std::size_t end = NumberEnd(text, at);
        if (end == at) continue;
        std::size_t begin = eq;
        while (begin > 0 && text[begin - 1] == U' ') --begin;
        while (begin > 0 && text[begin - 1] != U' ') --begin;
        HandCheck c;
        c.expression = Encoded(text.substr(begin, eq - begin));
        c.shown = Encoded(text.substr(at, end - at));
        c.why = "\"" + Encoded(text.substr(begin, end - begin)) +
                "\": arithmetic is read as \"<expression> = <figure>\", with a blank on each side of \"=\"; "
                "write it so, or put it in `code`";
        refused.push_back(c);
    }
    return refused;
}

// Every "expression = number" of a paragraph; the figures it shows join the
// operands' earlier expressions. An "=" without a blank on each side that
// has a number beside it is refused.
std::vector<HandCheck> HandChecksOf(const std::string& paragraph, Operands& operands) {
    const std::u32string text = Decoded(paragraph);
    std::vector<HandCheck> checks = UnspacedEquals(text);
    for (std::size_t eq = text.find(U" = "); eq != std::u32string::npos; eq = text.find(U" = ", eq + 1)) {
        // The expression: back from "=" over its characters, but not over a
        // list's ", ".
        std::size_t begin = eq;
        while (begin > 0) {
            if (begin >= 2 && text[begin] == U'(' && text[begin - 1] == U'n' && text[begin - 2] == U'l') {
                begin -= 2;  // ln(
                continue;
            }
            if (!IsExpressionChar(text[begin - 1]) || (text[begin - 1] == U',' && text[begin] == U' ')) break;
            --begin;
        }
        while (begin < eq && (text[begin] == U' ' || text[begin] == U',')) ++begin;
        // One glued to a word ("q65", "v⁵") is part of that word.
        if (begin == eq || (begin > 0 && text[begin - 1] != U' ' && text[begin - 1] != U'(')) continue;
        // The number shown after "=" (a percentage is its hundredth).
        const std::size_t end = NumberEnd(text, eq + 3);
        if (end == eq + 3) continue;
        const std::u32string written = text.substr(begin, eq - begin);
        HandExpression expression(written, &operands);
        double value = 0;
        if (!expression.Evaluate(value)) continue;
        HandCheck c;
        c.expression = Encoded(written);
        c.shown = Encoded(text.substr(eq + 3, end - eq - 3));
        c.value = value;
        double shown = 0, half = 0;
        const std::string figure = docs_test::FigureKey(c.shown);
        ShownValue(c.shown, shown, half);
        c.holds = std::fabs(value - shown) <= half * (1 + 1e-9) + 1e-12 * std::fabs(shown);
        std::string loose;  // an operand of the program's that stands for itself
        for (const std::string& d : expression.Standalone())
            if (d.find('.') != std::string::npos && SignificantDigits(d) >= 5 && operands.book != nullptr &&
                !operands.book->Shows(operands.page, d) && !operands.book->Given(operands.page, d))
                loose = d;
        if (!expression.Ambiguous().empty()) {
            c.holds = false;
            c.why = expression.Ambiguous() + " is shown for several values: write it with more digits";
        } else if (!loose.empty()) {
            c.holds = false;
            c.why = loose + " is shown by no block of the page, given to none and worked out by no earlier expression";
        } else if (!c.holds) {
            char text_value[40];
            std::snprintf(text_value, sizeof text_value, "%.15g", value);
            c.why = std::string("the figures give ") + text_value;
        }
        operands.earlier[figure] = value;
        checks.push_back(c);
    }
    return checks;
}

TEST(DocsHandChecks, TheProsesArithmeticGivesTheFiguresItShows) {
    const char* source = std::getenv("QN_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const PagesRun& run = RunPages();
    ASSERT_TRUE(run.loaded);
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(source) / "docs")) {
        if (entry.path().extension() != ".md") continue;
        Operands operands{&run.book, entry.path().filename().string(), {}};
        for (const std::string& paragraph : Paragraphs(entry.path()))
            for (const HandCheck& c : HandChecksOf(paragraph, operands)) {
                ++checked;
                EXPECT_TRUE(c.holds) << entry.path().filename().string() << ": " << c.expression << " = " << c.shown
                                     << ": " << c.why;
            }
    }
    RecordProperty("hand_checks", checked);
    EXPECT_GT(checked, 20);
}

// Slips of the kind the check is for, and the forms it must read: each
// paragraph with the values its page's blocks give its figures.
TEST(DocsHandChecks, ReadsTheFormsOfThePages) {
    struct Figure {
        const char* shown;
        double value;
    };
    const struct {
        const char* paragraph;
        std::vector<Figure> figures;
        std::vector<bool> holds;  // each check's, in order
    } cases[] = {
        {"for 2027: 60,600 × 71,941.97 ÷ 22,935.42 = 190,085.18, so",
         {{"71,941.97", 71941.97}, {"22935.42", 22935.42}},
         {true}},
        {"for 2027: 60,600 × 71,941.97 ÷ 22,935.42 = 190,085.40, so",
         {{"71,941.97", 71941.97}, {"22935.42", 22935.42}},
         {false}},
        {"(`vn 10 0.05 0.03` = 1.03¹⁰ / 1.05¹⁰ = 0.82505)", {}, {true}},
        {"P = 1,000 × 1.05^(−2) = 907.03.", {}, {true}},
        {"So 1 + 1/1.04 + 1/1.06² + 1/1.06³ = 3.69115, and", {}, {true}},
        {"with q65 = 0.00591465 and α(12) = 1.000197, ä62 − ä65:62 = 2.25973", {}, {}},
        // Rounded figures: their difference is 2.25972, the program's 2.25973.
        {"payments, 13.92238 − 11.66266 = 2.25973, whatever",
         {{"13.92238", 13.9223840252779}, {"11.66266", 11.6626557291263}},
         {true}},
        {"payments, 13.92238 − 11.66266 = 2.25972, whatever",
         {{"13.92238", 13.9223840252779}, {"11.66266", 11.6626557291263}},
         {false}},
        // The last digit: the rounded operands would allow 8.711135 too.
        {"`nEx 56 12`, give 8.633602 + 0.17 × 0.456070 = 8.711134.",
         {{"8.633602", 8.63360234934316}, {"0.456070", 0.456069788376345}},
         {true}},
        {"`nEx 56 12`, give 8.633602 + 0.17 × 0.456070 = 8.711135.",
         {{"8.633602", 8.63360234934316}, {"0.456070", 0.456069788376345}},
         {false}},
        // An earlier expression's figure is its full value.
        {"carries 1.02³ = 1.061208 of it: 12 × 1,500 ÷ 1.061208 × 14.605628 = 247,737.77.",
         {{"14.605628", 14.6056281784882}},
         {true, true}},
        {"carries 1.02³ = 1.061208 of it: 12 × 1,500 ÷ 1.061208 × 14.605628 = 247,737.78.",
         {{"14.605628", 14.6056281784882}},
         {true, false}},
        // A figure shown for two values cannot be recomputed.
        {"so 2 × 0.5 = 1.", {{"0.5", 0.5}, {"0.5", 0.49}}, {false}},
        // An operand with a point and five or more digits that no block
        // shows: a slip in its last digit moves the sum by no more than half
        // a cent, so the operand itself must be the block's.
        {"l65.5 = (945,797.34 + 940,203.28) ÷ 2 = 943,000.31.",
         {{"945797.34", 945797.343975599}, {"940203.28", 940203.281795506}},
         {true}},
        {"l65.5 = (945,797.33 + 940,203.28) ÷ 2 = 943,000.31.",
         {{"945797.34", 945797.343975599}, {"940203.28", 940203.281795506}},
         {false}},
        {"l65.5 = (945,797.34 + 940,203.28) ÷ 2 = 943,000.31.", {}, {false}},
        // One a block shows with other digits (1.00667 printed, 1.0066667
        // written) is the block's.
        {"3,822.80 × 1.0066667 = 3,848.29", {{"3822.8", 3822.8}, {"1.00667", 1.00666666666667}}, {true}},
        // Natural logarithms, and an operand an earlier expression works out.
        {"μ_R = −ln(2^(−51)) = 35.35051 and μ_Q = −ln(1 − 0.01/12) = 0.00083368", {}, {true, true}},
        {"μ_R = −ln(2^(−51)) = 35.35052", {}, {false}},
        {"Q = (0.01/12) ÷ (1 − 11 × 0.01/12) = 0.00084104, μ_Q = −ln(1 − 0.00084104) = 0.00084140; so "
         "0.08010887 × 0.00084140 ÷ (35.35051 + 0.00084140) = 0.0000019067",
         {{"0.08010887", 0.08010887499999994}, {"35.35051", 35.350506}},
         {true, true, true}},
        {"μ_Q = −ln(1 − 0.00084104) = 0.00084140", {}, {false}},
        // A percentage: "%" takes a hundredth of the product before it, and
        // a figure shown with "%" is its hundredth.
        {"early: a reduction of 24 × 5/9 % = 13.33%, a factor", {}, {true}},
        {"early: a reduction of 24 × 5/9 % = 13.34%, a factor", {}, {false}},
        {"the engine's figure is 69,277.07 ÷ 68,191.85 − 1 = 1.6% more.",
         {{"69,277.07", 69277.0731}, {"68191.85", 68191.8506}},
         {true}},
        {"the engine's figure is 69,277.07 ÷ 68,191.85 − 1 = 1.7% more.",
         {{"69,277.07", 69277.0731}, {"68191.85", 68191.8506}},
         {false}},
        // A count the page recomputes.
        {"began 10 months ago for 46 months: 46 − 10 = 36 payments are left", {}, {true}},
        {"began 10 months ago for 46 months: 46 − 10 = 37 payments are left", {}, {false}},
        {"months 0 to 40 are behind, 40 + 1 = 41 of them, and the next", {}, {true}},
        {"months 0 to 40 are behind, 40 + 1 = 40 of them, and the next", {}, {false}},
        // "=" without a blank on one side is refused; in `code` it is not
        // arithmetic at all.
        {"where code −1 gives 14,400 × 4.735545 =68,191.85, so", {}, {false}},
        {"where code −1 gives 4.735545=4.735545, so", {}, {false}},
        {"where code −1 gives 1.02³=1.061208, so", {}, {false}},
        // A name glued to "=" is a setting, as help texts write one.
        {"Number of rows (Default=12). Rows=13, Columns=2", {}, {}},
        {"Entered as `=-10/12` and `=46/12` it is worth 2.778590.", {}, {}},
    };
    for (const auto& c : cases) {
        FigureBook book;
        for (const Figure& f : c.figures) book.Record("page.md", f.shown, f.value);
        Operands operands{&book, "page.md", {}};
        const std::vector<HandCheck> checks = HandChecksOf(c.paragraph, operands);
        ASSERT_EQ(checks.size(), c.holds.size()) << c.paragraph;
        for (std::size_t i = 0; i < checks.size(); ++i)
            EXPECT_EQ(checks[i].holds, c.holds[i]) << c.paragraph << "\n" << checks[i].why;
    }
    // The refusal says what to write.
    Operands none{nullptr, "page.md", {}};
    const std::vector<HandCheck> refused = HandChecksOf("gives 14,400 × 4.735545 =68,191.85, so", none);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].shown, "68,191.85");
    EXPECT_NE(refused[0].why.find("a blank on each side of \"=\""), std::string::npos) << refused[0].why;
    // A failed check quotes its expression as the page writes it.
    const std::vector<HandCheck> quoted = HandChecksOf("so 12 × (1 − 0.5) ÷ 2 = 3.5, not", none);
    ASSERT_EQ(quoted.size(), 1u);
    EXPECT_FALSE(quoted[0].holds);
    EXPECT_EQ(quoted[0].expression, "12 × (1 − 0.5) ÷ 2");
}

// ---------------------------------------------------------------- prose figures
//
// A figure the prose shows outside its arithmetic ("The value, 2.778557, is
// off in its fifth digit") must be one the page's blocks show: a value a
// block printed or answered for a figure it shows, rounded to the digits
// the prose shows ("3,176.90" for an exhibit's 3176.9), or a number the page
// gives a block (an argument, a member of a request), or else a figure the
// page's arithmetic works with or works out. A figure is a number written
// with a decimal point or thousands separators and at least three
// significant digits. Whole numbers without separators (years, serial
// dates, ages, counts), numbers of one or two significant digits and
// powers of two (inputs, limits and counts: 0.99, 1,000 years, 65,536
// dates, 1,048,576 cells), percentages, what `code` holds and a number
// glued to a word (q65, l65.5, 1.05^) are not.

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// A character that makes a number next to it part of a word: a letter
// (α, ä, the combining ring of e̊ included), a digit, "_".
bool IsWordChar(char32_t c) {
    if (c < 0x80) return std::isalnum(static_cast<int>(c)) || c == U'_';
    return std::u32string_view(U"−×÷–—“”‘’…≤≥ \u00A0").find(c) == std::u32string_view::npos;
}

// A whole number that is a power of two (1,024, 65,536).
bool PowerOfTwo(const std::string& written) {
    const std::string key = docs_test::FigureKey(written);
    if (key.find('.') != std::string::npos) return false;
    const unsigned long long n = std::strtoull(key.c_str(), nullptr, 10);
    return n > 0 && (n & (n - 1)) == 0;
}

// A figure of a paragraph as written, and the paragraph's text before it.
struct ProseFigure {
    std::string written;
    std::string before;
};

// The figures of a paragraph, in order.
std::vector<ProseFigure> ProseFiguresWhere(const std::string& paragraph) {
    const std::u32string text = Decoded(paragraph);
    std::vector<ProseFigure> figures;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == U'`') {  // `code` or ``code``: to the same run of backticks
            std::size_t n = 0;
            while (i + n < text.size() && text[i + n] == U'`') ++n;
            const std::size_t close = text.find(std::u32string(n, U'`'), i + n);
            i = close == std::u32string::npos ? text.size() : close + n;
            continue;
        }
        if (!IsDigit(text[i])) {
            ++i;
            continue;
        }
        const bool glued = i > 0 && (IsWordChar(text[i - 1]) || text[i - 1] == U'.');
        std::size_t end = i;
        bool figure = false;
        while (end < text.size()) {
            if (IsDigit(text[end])) {
                ++end;
            } else if (text[end] == U'.' && end + 1 < text.size() && IsDigit(text[end + 1])) {
                figure = true;
                ++end;
            } else if (text[end] == U',' && end + 3 < text.size() && IsDigit(text[end + 1]) &&
                       IsDigit(text[end + 2]) && IsDigit(text[end + 3]) &&
                       (end + 4 == text.size() || !IsDigit(text[end + 4]))) {
                figure = true;
                ++end;
            } else {
                break;
            }
        }
        const bool gluedAfter = end < text.size() && (IsWordChar(text[end]) || SuperscriptDigit(text[end]) >= 0 ||
                                                      text[end] == U'%' || text[end] == U'^');
        std::string written;  // digits, points and commas
        for (std::size_t k = i; k < end; ++k) written += static_cast<char>(text[k]);
        const bool percent = end < text.size() && text[end] == U'%' &&
                             (end + 1 == text.size() || !IsWordChar(text[end + 1]));
        if (percent && !glued && written.find('.') != std::string::npos)
            figures.push_back({written + "%", Encoded(text.substr(0, i))});
        else if (figure && !glued && !gluedAfter && SignificantDigits(written) >= 3 && !PowerOfTwo(written))
            figures.push_back({written, Encoded(text.substr(0, i))});
        i = end;
    }
    return figures;
}

std::vector<std::string> ProseFigures(const std::string& paragraph) {
    std::vector<std::string> written;
    for (const ProseFigure& f : ProseFiguresWhere(paragraph)) written.push_back(f.written);
    return written;
}

// A number written without separators, its point moved two places to the
// left: "2.8" gives "0.028", "13.33" "0.1333", "150" "1.50".
std::string Hundredth(const std::string& written) {
    std::string digits = written;
    std::size_t point = digits.find('.');
    if (point == std::string::npos) point = digits.size();
    digits.erase(point, point < digits.size() ? 1 : 0);
    std::string whole = digits.substr(0, point), fraction = digits.substr(point);
    while (whole.size() < 3) whole.insert(0, "0");
    fraction = whole.substr(whole.size() - 2) + fraction;
    whole.erase(whole.size() - 2);
    while (whole.size() > 1 && whole[0] == '0') whole.erase(0, 1);
    return whole + "." + fraction;
}

// Whether a figure of the prose is one the blocks show or give, or one the
// arithmetic of its paragraph (`worked`) or an earlier one works with.
bool Tied(const std::string& figure, const std::set<std::string>& worked, const Operands& operands) {
    const std::string key = docs_test::FigureKey(figure);
    if (worked.count(key) > 0 || operands.earlier.count(key) > 0) return true;
    // A percentage is its hundredth, with the digits it shows: 2.8% is 0.028.
    const std::string value = key.back() == '%' ? Hundredth(key.substr(0, key.size() - 1)) : figure;
    return operands.book->Shows(operands.page, value) || operands.book->Given(operands.page, value);
}

// The figures a paragraph's arithmetic works with and works out.
std::set<std::string> Worked(const std::vector<HandCheck>& checks) {
    std::set<std::string> worked;
    for (const HandCheck& c : checks) {
        worked.insert(docs_test::FigureKey(c.shown));
        for (const std::string& n : docs_test::NumbersIn(docs_test::FigureKey(c.expression))) worked.insert(n);
    }
    return worked;
}

// A percentage of one or two significant digits ("0.5%", "2.8%"). Rounded
// to so few digits it would be tied by many values of its page (0.0058333
// rounds to 0.6%, and an argument 0.025 of another call is 2.5%), so unless
// the arithmetic works it out it is tied only to the value it states: the
// line of a block that its entry of ShortFigureSources() names.
bool ShortPercentage(const std::string& figure) {
    return !figure.empty() && figure.back() == '%' && SignificantDigits(figure.substr(0, figure.size() - 1)) <= 2;
}

bool WorkedOut(const std::string& figure, const std::set<std::string>& worked, const Operands& operands) {
    const std::string key = docs_test::FigureKey(figure);
    return worked.count(key) > 0 || operands.earlier.count(key) > 0;
}

// Whether a line of a block holds the percentage's value: one of its
// numbers is its hundredth, not merely one that rounds to it (0.0058333 is
// no 0.6%).
bool LineStates(const std::string& figure, const std::string& line) {
    const std::string key = docs_test::FigureKey(figure);
    const double value = std::strtod(Hundredth(key.substr(0, key.size() - 1)).c_str(), nullptr);
    for (const std::string& n : docs_test::NumbersIn(line))
        if (std::fabs(std::strtod(n.c_str(), nullptr) - value) <= 1e-12 * value) return true;
    return false;
}

// The entry of ShortFigureSources() for a figure of the page: the one
// whose words end the text before it.
const docs_test::ShortFigureSource* SourceOf(const std::string& page, const ProseFigure& f) {
    for (const docs_test::ShortFigureSource& s : docs_test::ShortFigureSources()) {
        const std::string before = s.before;
        if (page == s.page && f.before.size() >= before.size() &&
            f.before.compare(f.before.size() - before.size(), before.size(), before) == 0)
            return &s;
    }
    return nullptr;
}

// The line a source names: the first line holding its text of the file it
// names (from the source folder), else of the page's blocks that the
// programs check (calls and what they print, requests and their answers).
// Empty when there is none.
std::string SourceLine(const std::vector<Block>& blocks, const docs_test::ShortFigureSource& s) {
    if (s.file != nullptr) {
        std::ifstream in(fs::path(std::getenv("QN_SOURCE_DIR")) / s.file);
        for (std::string line; std::getline(in, line);)
            if (line.find(s.line) != std::string::npos) return line;
        return {};
    }
    for (const Block& b : blocks) {
        const bool checked = b.info == "qnhost" || b.info == "qnhost admin" || b.info == "json valuation-request" ||
                             IsAnswerBlock(b);
        if (!checked || PageOf(b) != s.page) continue;
        for (const std::string& line : b.lines)
            if (line.find(s.line) != std::string::npos) return line;
    }
    return {};
}

TEST(DocsProseFigures, EachShortPercentageIsTheValueItStates) {
    const char* source = std::getenv("QN_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::vector<Block> blocks = AllBlocks();
    std::set<const docs_test::ShortFigureSource*> used;
    int figures = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(source) / "docs")) {
        if (entry.path().extension() != ".md") continue;
        const std::string page = entry.path().filename().string();
        Operands operands{nullptr, page, {}};
        for (const std::string& paragraph : Paragraphs(entry.path())) {
            const std::set<std::string> worked = Worked(HandChecksOf(paragraph, operands));
            for (const ProseFigure& f : ProseFiguresWhere(paragraph)) {
                if (!ShortPercentage(f.written) || WorkedOut(f.written, worked, operands)) continue;
                ++figures;
                const std::string context = f.before.substr(f.before.size() - std::min<std::size_t>(40, f.before.size()));
                const docs_test::ShortFigureSource* s = SourceOf(page, f);
                EXPECT_NE(s, nullptr) << page << ": \"…" << context << f.written
                                      << "\" has no source: give it one in ShortFigureSources() "
                                         "(tests/docs/docs_blocks.cpp)";
                if (s == nullptr) continue;
                used.insert(s);
                const std::string line = SourceLine(blocks, *s);
                EXPECT_FALSE(line.empty()) << page << ": the source of " << f.written << ", \"" << s->line << "\", is in no line of "
                                           << (s->file != nullptr ? s->file : "the page's examples");
                if (!line.empty()) {
                    EXPECT_TRUE(LineStates(f.written, line))
                        << page << ": \"…" << context << f.written << "\", but its source says\n  " << line;
                }
            }
        }
    }
    for (const docs_test::ShortFigureSource& s : docs_test::ShortFigureSources())
        EXPECT_TRUE(used.count(&s)) << s.page << ": no short percentage follows \"" << s.before << "\"";
    EXPECT_GT(figures, 0);
}

// The value a short percentage states ties it; its neighbours' do not.
TEST(DocsProseFigures, AShortPercentageIsTiedByItsOwnLineOnly) {
    const struct {
        const char* figure;
        const char* line;
        bool states;
    } cases[] = {
        {"0.5%", R"({"id": "disability", "axis": "Age", "keys": [0], "values": [0.005]})", true},
        {"0.6%", R"({"id": "disability", "axis": "Age", "keys": [0], "values": [0.005]})", false},
        {"0.6%", "X = 0.0058333", false},
        {"2.8%", "2025           0.028  4190.5", true},
        {"2.5%", "2025           0.028  4190.5", false},
        {"0.90%", "0.009", true},
    };
    for (const auto& c : cases) EXPECT_EQ(LineStates(c.figure, c.line), c.states) << c.figure << " by " << c.line;
    for (const char* shortOne : {"0.5%", "2.8%", "0.90%", "5.0%"}) EXPECT_TRUE(ShortPercentage(shortOne)) << shortOne;
    for (const char* longer : {"13.33%", "1.25%", "2.8", "0.0058"}) EXPECT_FALSE(ShortPercentage(longer)) << longer;
    // The words before the figure find its source.
    const std::vector<ProseFigure> found = ProseFiguresWhere("termination 2%, disability 0.5%, mortality 1%");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].written, "0.5%");
    EXPECT_EQ(found[0].before, "termination 2%, disability ");
}

TEST(DocsProseFigures, EachFigureIsOneTheBlocksShowOrTheArithmeticWorksOut) {
    const char* source = std::getenv("QN_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const PagesRun& run = RunPages();
    ASSERT_TRUE(run.loaded);
    ASSERT_TRUE(run.problem.empty()) << run.problem;
    int figures = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(source) / "docs")) {
        if (entry.path().extension() != ".md") continue;
        const std::string page = entry.path().filename().string();
        Operands operands{&run.book, page, {}};
        for (const std::string& paragraph : Paragraphs(entry.path())) {
            const std::set<std::string> worked = Worked(HandChecksOf(paragraph, operands));
            for (const std::string& figure : ProseFigures(paragraph)) {
                if (ShortPercentage(figure) && !WorkedOut(figure, worked, operands)) continue;  // by its source
                ++figures;
                EXPECT_TRUE(Tied(figure, worked, operands))
                    << page << ": " << figure << " is shown by no block of the page and is no figure of its arithmetic";
            }
        }
    }
    RecordProperty("prose_figures", figures);
    EXPECT_GT(figures, 50);
}

// What counts as a figure, and what ties one: each paragraph with the
// values its page's blocks give its figures and the numbers it gives them.
TEST(DocsProseFigures, ReadsTheFiguresOfAParagraphAndTiesThem) {
    const struct {
        const char* paragraph;
        std::vector<std::string> figures;  // as ProseFigures reads them
    } reads[] = {
        {"The value, 2.778557, is off in its fifth digit.", {"2.778557"}},
        {"With q65 = 0.00591465: l65.5 = 943,000.31 and ½p65.5 too.", {"0.00591465", "943,000.31"}},
        {"Taken out 5.25 years ago (2.8% for 2025), valued 1 January 2025 (45658).", {"5.25", "2.8%"}},
        // Percentages with a point are figures; whole ones are inputs.
        {"at 5% and 4.5%, 13.33% less, 1.6% more, 0.90%; 24 × 5/9 % and `2.5%`", {"4.5%", "13.33%", "1.6%", "0.90%"}},
        // Inputs, limits and counts.
        {"rates within −0.99 to 0.99, 1 to 65,536 dates, 1,000 years, 0.0001 early, 3,072 bytes", {"3,072"}},
        {"`ax 65 1 0.05` gives 13.54979; none of ``! ` 1.25`` but 1.25.", {"13.54979", "1.25"}},
        {"2020's (960 and 5,785, not 2032's 1,535 and 9,253).", {"5,785", "1,535", "9,253"}},
        {"themselves (1, 1.02, 1.0404, …), by 1.05^(2 + t), α(12) 1.000197, e̊ 22.74208",
         {"1.02", "1.0404", "1.000197", "22.74208"}},
    };
    for (const auto& c : reads) EXPECT_EQ(ProseFigures(c.paragraph), c.figures) << c.paragraph;

    FigureBook book;
    book.Record("page.md", "13.08595", 13.0859514787854);
    book.Record("page.md", "3176.9", 3176.9);
    book.Give("page.md", "0.8333");
    book.Record("page.md", "5.65175451526476", 5.65175451526476);
    book.Record("page.md", "0.08010887", 0.08010887499999994);
    book.Give("page.md", "0.028");
    book.Give("page.md", "4.735545");
    const struct {
        const char* paragraph;
        std::vector<bool> tied;  // each figure's, in order
    } ties[] = {
        // More digits than the block shows, or fewer: the printed value rounds to it.
        {"it is 13.085951 at 65, 13.086 to three places", {true, true}},
        {"it is 13.085952 at 65", {false}},
        {"the PIA from 3,176.90, not 3,176.91", {true, false}},
        {"entered as −0.8333, not −0.8334", {true, false}},
        // The fifteenth digit counts, and a value just short of a rounding
        // boundary rounds one way only.
        {"the factor 5.65175451526476, not 5.65175451526477", {true, false}},
        {"active 0.08010887, not 0.08010888", {true, false}},
        // A whole number is a whole value of the program's, not a rounding:
        // truncated or rounded, a whole 3,176 or 3,177 needs its own source.
        {"a PIA of 3,176.90, 3,176 or 3,177 a month", {true, false, false}},
        // A figure the arithmetic works out or with, here or earlier.
        {"so 1.02 × 1.02 = 1.0404, and 1.0404 again", {true, true, true, true}},
        {"12 × 0.0833 = 0.9996, so 0.9996 of a payment", {true, true, true}},
        {"so 0.9997 of a payment", {false}},
        // A percentage is its hundredth, to the digits it shows.
        {"the increase of 2025 (2.8%), not 2.9%", {true, false}},
        {"the increase of 2025, 2.80%, not 2.81%", {true, false}},
        {"so 24 × 5/9 % = 13.33%, and 13.33% again, not 13.3%", {true, true, false}},
        // A refused "=" is reported as such, not as a figure no block shows.
        {"gives 4.735545 =68,191.85", {true, true}},
    };
    Operands operands{&book, "page.md", {}};
    for (const auto& c : ties) {
        const std::set<std::string> worked = Worked(HandChecksOf(c.paragraph, operands));
        const std::vector<std::string> figures = ProseFigures(c.paragraph);
        ASSERT_EQ(figures.size(), c.tied.size()) << c.paragraph;
        for (std::size_t i = 0; i < figures.size(); ++i)
            EXPECT_EQ(Tied(figures[i], worked, operands), c.tied[i]) << c.paragraph << ": " << figures[i];
    }
}

// ---------------------------------------------------------------- the README
//
// The README quotes what the programs it shows print: the calculation
// demo's ä and A, the Makeham table's ä65 (the administrator's program checks
// that one), the worked plan's liabilities. Each is found by the words
// written before it and must be what its source gives, rounded to the digits
// shown; and every figure of the sections that quote results must be one of
// them.

TEST(DocsReadme, EachQuotedFigureIsWhatItsSourceGives) {
    const PagesRun& run = RunPages();
    ASSERT_TRUE(run.loaded);
    ASSERT_TRUE(run.problem.empty()) << run.problem;
    const std::string text = docs_test::ReadmeText();
    ASSERT_FALSE(text.empty()) << "README.md not read";
    for (const docs_test::ReadmeSource& s : docs_test::ReadmeSources()) {
        if (s.from == docs_test::ReadmeSource::From::AdminCall) continue;
        std::string problem;
        const std::string figure = docs_test::FigureAfter(text, s.before, problem);
        EXPECT_TRUE(problem.empty()) << problem;
        if (!problem.empty()) continue;
        const std::string given = run.readme.at(s.before);
        EXPECT_TRUE(WordMatches(docs_test::FigureKey(figure), given))
            << "README.md: \"" << s.before << figure << "\", but " << s.what << " gives " << given;
    }
}

// The paragraphs of the README's sections with these headings.
std::vector<std::string> ReadmeParagraphs(const std::set<std::string>& headings) {
    const char* source = std::getenv("QN_SOURCE_DIR");
    std::vector<std::string> paragraphs(1);
    if (source == nullptr) return paragraphs;
    std::ifstream in(fs::path(source) / "README.md");
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## ", 0) == 0) {
            inside = headings.count(line.substr(3)) > 0;
            paragraphs.emplace_back();
            continue;
        }
        if (!inside) continue;
        if (Words(line).empty()) paragraphs.emplace_back();
        else paragraphs.back() += " " + line.substr(line.find_first_not_of(" \t"));
    }
    return paragraphs;
}

TEST(DocsReadme, EveryFigureOfTheQuotedResultsHasASource) {
    const std::string text = docs_test::ReadmeText();
    std::set<std::string> sourced;
    for (const docs_test::ReadmeSource& s : docs_test::ReadmeSources()) {
        std::string problem;
        sourced.insert(docs_test::FigureKey(docs_test::FigureAfter(text, s.before, problem)));
    }
    int figures = 0;
    for (const std::string& paragraph :
         ReadmeParagraphs({"What the main job shows", "The valuation engine's JSON"}))
        for (const std::string& figure : ProseFigures(paragraph)) {
            if (figure.back() == '%') continue;  // the plans' inputs (1.5% × salary × service)
            ++figures;
            EXPECT_TRUE(sourced.count(docs_test::FigureKey(figure)))
                << "README.md: " << figure << " is quoted from no program: give it its source in ReadmeSources() "
                << "(tests/docs/docs_blocks.cpp)";
        }
    EXPECT_GT(figures, 0);
}

// The anchor a Markdown viewer gives a heading: lower case, blanks as "-",
// other punctuation dropped.
std::string Anchor(const std::string& heading) {
    std::string anchor;
    for (char c : heading) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u)) anchor += static_cast<char>(std::tolower(u));
        else if (c == ' ' || c == '-' || c == '_') anchor += c == ' ' ? '-' : c;
        else if (u >= 0x80) anchor += c;
    }
    return anchor;
}

TEST(DocsLinks, EveryLinkIntoTheConventionsLeadsToAHeading) {
    const char* source = std::getenv("QN_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::set<std::string> anchors;
    std::ifstream conventions(fs::path(source) / "docs" / "conventions.md");
    for (std::string line; std::getline(conventions, line);)
        if (line.rfind("## ", 0) == 0) anchors.insert(Anchor(line.substr(3)));
    std::ifstream functions(fs::path(source) / "docs" / "functions.md");
    std::stringstream text;
    text << functions.rdbuf();
    const std::string page = text.str();
    const std::regex link(R"(\(conventions\.md#([^)]+)\))");
    int links = 0;
    for (std::sregex_iterator m(page.begin(), page.end(), link), end; m != end; ++m, ++links)
        EXPECT_TRUE(anchors.count((*m)[1])) << "functions.md links to a section conventions.md lacks: " << (*m)[1];
    EXPECT_GT(links, 0);
}

}  // namespace
