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
// The arithmetic written in the prose ("a × b ÷ c = d") is recomputed.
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
using docs_test::Words;
using docs_test::WordMatches;
using nlohmann::json;

TEST(DocsExamples, WorksheetCallsPrintWhatThePagesShow) {
    docs_test::DocsHost host;
    ASSERT_TRUE(host.Loaded());
    docs_test::ExpectBlocksPrintAsShown("qnhost", host);
}

// The blocks that may follow a request: ```text valuation-answer, figures
// by JSON pointer, and ```text valuation-rows <pointer>, a table of the rows
// of the array at the pointer.
bool IsAnswerBlock(const Block& b) {
    return b.info == "text valuation-answer" || b.info.rfind("text valuation-rows /", 0) == 0;
}

// A figure of the answer against the page's word for it.
void ExpectValue(const json& value, const std::string& shown, const std::string& what) {
    double number = 0, half = 0;
    if (value.is_number() && AsNumber(shown, number, half)) {
        EXPECT_TRUE(WordMatches(shown, json(value.get<double>()).dump())) << what << ": " << value.dump();
    } else {
        EXPECT_EQ(value, json::parse(shown)) << what;
    }
}

// One line a figure: a JSON pointer into the answer, " = ", the value.
void ExpectFigures(const json& answer, const Block& b) {
    for (const std::string& line : b.lines) {
        if (Words(line).empty()) continue;
        const std::size_t eq = line.find(" = ");
        ASSERT_NE(eq, std::string::npos) << "an answer line is \"<pointer> = <value>\": " << line;
        const json::json_pointer pointer(line.substr(0, eq));
        ASSERT_TRUE(answer.contains(pointer)) << line << "\nanswer: " << answer.dump().substr(0, 2000);
        ExpectValue(answer.at(pointer), line.substr(eq + 3), line);
    }
}

// A header line of member names, then one line a row: the row of the array
// whose first member has the line's first value, each further value that
// row's member of its column.
void ExpectRows(const json& answer, const Block& b) {
    const json::json_pointer pointer(b.info.substr(std::string("text valuation-rows ").size()));
    ASSERT_TRUE(answer.contains(pointer)) << b.info;
    const json& rows = answer.at(pointer);
    ASSERT_TRUE(rows.is_array()) << b.info;
    std::vector<std::string> header;
    int shown = 0;
    for (const std::string& line : b.lines) {
        const std::vector<std::string> words = Words(line);
        if (words.empty()) continue;
        if (header.empty()) {
            header = words;
            continue;
        }
        ASSERT_EQ(words.size(), header.size()) << line;
        const json* row = nullptr;
        for (const json& r : rows)
            if (r.contains(header[0]) && WordMatches(words[0], r.at(header[0]).dump())) row = &r;
        ASSERT_NE(row, nullptr) << "no row with " << header[0] << " " << words[0];
        for (std::size_t c = 1; c < header.size(); ++c) {
            ASSERT_TRUE(row->contains(header[c])) << header[c];
            ExpectValue(row->at(header[c]), words[c], header[0] + " " + words[0] + ", " + header[c]);
        }
        ++shown;
    }
    EXPECT_GT(shown, 0) << b.info;
}

TEST(DocsExamples, ValuationRequestsAnswerWhatThePagesShow) {
    const std::vector<Block> blocks = AllBlocks();
    int requests = 0;
    void* library = dlopen(QN_XLL, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    using Evaluate = char* (*)(const char*);
    using Release = void (*)(char*);
    const auto evaluate = reinterpret_cast<Evaluate>(dlsym(library, "qn_offline_evaluate_json"));
    const auto release = reinterpret_cast<Release>(dlsym(library, "qn_offline_free"));
    ASSERT_TRUE(evaluate != nullptr && release != nullptr);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].info != "json valuation-request") continue;
        ++requests;
        SCOPED_TRACE(blocks[i].where);
        ASSERT_LT(i + 1, blocks.size());
        ASSERT_TRUE(IsAnswerBlock(blocks[i + 1])) << "a request must be followed by its answer";
        std::string request;
        for (const std::string& line : blocks[i].lines) request += line + "\n";
        char* text = evaluate(request.c_str());
        ASSERT_NE(text, nullptr);
        const json answer = json::parse(text);
        release(text);
        for (std::size_t k = i + 1; k < blocks.size() && IsAnswerBlock(blocks[k]); ++k) {
            SCOPED_TRACE(blocks[k].where);
            if (blocks[k].info == "text valuation-answer") ExpectFigures(answer, blocks[k]);
            else ExpectRows(answer, blocks[k]);
        }
    }
    EXPECT_GT(requests, 0) << "no ```json valuation-request blocks found in docs/";
    dlclose(library);
}

// ---------------------------------------------------------------- hand checks
//
// The prose shows its arithmetic: "60,600 × 71,941.97 ÷ 22,935.42 =
// 190,085.18". Every such expression made of numbers, + − × ÷ / ^,
// superscript powers and parentheses, followed by "=" and a number, is
// evaluated. A number with a decimal point may be rounded, so it stands for
// the interval of half a unit of its last digit either side; a whole number
// is exact. The interval of the expression must meet that of the number the
// page shows.

struct Interval {
    double lo = 0, hi = 0;
};

Interval operator+(Interval a, Interval b) { return {a.lo + b.lo, a.hi + b.hi}; }
Interval operator-(Interval a, Interval b) { return {a.lo - b.hi, a.hi - b.lo}; }
Interval Corners(Interval a, Interval b, double (*f)(double, double)) {
    const double c[] = {f(a.lo, b.lo), f(a.lo, b.hi), f(a.hi, b.lo), f(a.hi, b.hi)};
    return {*std::min_element(c, c + 4), *std::max_element(c, c + 4)};
}
Interval operator*(Interval a, Interval b) { return Corners(a, b, [](double x, double y) { return x * y; }); }
Interval operator/(Interval a, Interval b) { return Corners(a, b, [](double x, double y) { return x / y; }); }
Interval Power(Interval a, Interval b) { return Corners(a, b, [](double x, double y) { return std::pow(x, y); }); }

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

bool IsExpressionChar(char32_t c) {
    return (c >= U'0' && c <= U'9') || SuperscriptDigit(c) >= 0 ||
           std::u32string_view(U".,()+-−×÷/^ ").find(c) != std::u32string_view::npos;
}

// A recursive-descent reading of one expression; fails on anything else.
class HandExpression {
public:
    explicit HandExpression(std::u32string_view text) : text_(text) {}

    bool Evaluate(Interval& value) {
        if (!Sum(value)) return false;
        Blanks();
        return at_ == text_.size() && operators_ > 0;
    }

private:
    void Blanks() {
        while (at_ < text_.size() && text_[at_] == U' ') ++at_;
    }
    bool Next(std::u32string_view any) {
        Blanks();
        if (at_ < text_.size() && any.find(text_[at_]) != std::u32string_view::npos) return true;
        return false;
    }
    bool Sum(Interval& v) {
        if (!Product(v)) return false;
        while (Next(U"+-−")) {
            const bool plus = text_[at_++] == U'+';
            Interval r;
            if (!Product(r)) return false;
            v = plus ? v + r : v - r;
            ++operators_;
        }
        return true;
    }
    bool Product(Interval& v) {
        if (!Raised(v)) return false;
        while (Next(U"×÷/")) {
            const bool times = text_[at_++] == U'×';
            Interval r;
            if (!Raised(r)) return false;
            v = times ? v * r : v / r;
            ++operators_;
        }
        return true;
    }
    bool Raised(Interval& v) {
        if (!Atom(v)) return false;
        if (at_ < text_.size() && SuperscriptDigit(text_[at_]) >= 0) {
            double n = 0;
            while (at_ < text_.size() && SuperscriptDigit(text_[at_]) >= 0) n = 10 * n + SuperscriptDigit(text_[at_++]);
            v = Power(v, {n, n});
            ++operators_;
        } else if (Next(U"^")) {
            ++at_;
            Interval e;
            if (!Atom(e)) return false;
            v = Power(v, e);
            ++operators_;
        }
        return true;
    }
    bool Atom(Interval& v) {
        if (Next(U"-−")) {
            ++at_;
            if (!Atom(v)) return false;
            v = {-v.hi, -v.lo};
            return true;
        }
        if (Next(U"(")) {
            ++at_;
            if (!Sum(v) || !Next(U")")) return false;
            ++at_;
            return true;
        }
        std::string digits;
        int decimals = -1;
        while (at_ < text_.size()) {
            const char32_t c = text_[at_];
            if (c >= U'0' && c <= U'9') {
                digits += static_cast<char>(c);
                if (decimals >= 0) ++decimals;
            } else if (c == U'.' && decimals < 0) {
                digits += '.';
                decimals = 0;
            } else if (c != U',') {
                break;
            }
            ++at_;
        }
        if (digits.empty() || digits == ".") return false;
        const double x = std::strtod(digits.c_str(), nullptr);
        const double half = decimals > 0 ? 0.5 * std::pow(10.0, -decimals) : 0.0;
        v = {x - half, x + half};
        return true;
    }

    std::u32string_view text_;
    std::size_t at_ = 0;
    int operators_ = 0;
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

struct HandCheck {
    std::string expression, shown;
    bool holds = false;
};

// Every "expression = number" of a paragraph.
std::vector<HandCheck> HandChecksOf(const std::string& paragraph) {
    const std::u32string text = Decoded(paragraph);
    std::vector<HandCheck> checks;
    for (std::size_t eq = text.find(U" = "); eq != std::u32string::npos; eq = text.find(U" = ", eq + 1)) {
        // The expression: back from "=" over its characters, but not over a
        // list's ", ".
        std::size_t begin = eq;
        while (begin > 0 && IsExpressionChar(text[begin - 1]) &&
               !(text[begin - 1] == U',' && begin < text.size() && text[begin] == U' '))
            --begin;
        while (begin < eq && (text[begin] == U' ' || text[begin] == U',')) ++begin;
        // One glued to a word ("q65", "v⁵") is part of that word.
        if (begin == eq || (begin > 0 && text[begin - 1] != U' ' && text[begin - 1] != U'(')) continue;
        // The number shown after "=".
        std::size_t end = eq + 3;
        while (end < text.size() && ((text[end] >= U'0' && text[end] <= U'9') || text[end] == U'.' ||
                                     (text[end] == U',' && end + 1 < text.size() && text[end + 1] >= U'0' &&
                                      text[end + 1] <= U'9')))
            ++end;
        while (end > eq + 3 && text[end - 1] == U'.') --end;  // a full stop
        if (end == eq + 3) continue;
        Interval value, shown;
        if (!HandExpression(text.substr(begin, eq - begin)).Evaluate(value)) continue;
        HandExpression(text.substr(eq + 3, end - eq - 3)).Evaluate(shown);  // no operator: only read
        const double slack = 1e-9 * std::max(1.0, std::fabs(shown.hi));
        HandCheck c;
        std::string expression, number;
        for (char32_t ch : text.substr(begin, eq - begin)) expression += ch < 0x80 ? static_cast<char>(ch) : '~';
        for (char32_t ch : text.substr(eq + 3, end - eq - 3)) number += static_cast<char>(ch);
        c.expression = expression;
        c.shown = number;
        c.holds = value.lo <= shown.hi + slack && value.hi >= shown.lo - slack;
        checks.push_back(c);
    }
    return checks;
}

TEST(DocsHandChecks, TheProsesArithmeticGivesTheFiguresItShows) {
    const char* source = std::getenv("QN_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(source) / "docs")) {
        if (entry.path().extension() != ".md") continue;
        for (const std::string& paragraph : Paragraphs(entry.path()))
            for (const HandCheck& c : HandChecksOf(paragraph)) {
                ++checked;
                EXPECT_TRUE(c.holds) << entry.path().filename().string() << ": " << c.expression << " = " << c.shown;
            }
    }
    RecordProperty("hand_checks", checked);
    EXPECT_GT(checked, 20);
}

// A slip of the kind the check is for, and the forms it must read.
TEST(DocsHandChecks, ReadsTheFormsOfThePages) {
    const struct {
        const char* paragraph;
        int checks;
        bool holds;
    } cases[] = {
        {"for 2027: 60,600 × 71,941.97 ÷ 22,935.42 = 190,085.18, so", 1, true},
        {"for 2027: 60,600 × 71,941.97 ÷ 22,935.42 = 190,085.40, so", 1, false},
        {"(`vn 10 0.05 0.03` = 1.03¹⁰ / 1.05¹⁰ = 0.82505)", 1, true},
        {"P = 1,000 × 1.05^(−2) = 907.03.", 1, true},
        {"So 1 + 1/1.04 + 1/1.06² + 1/1.06³ = 3.69115, and", 1, true},
        {"with q65 = 0.00591465 and α(12) = 1.000197, ä62 − ä65:62 = 2.25973", 0, true},
        {"payments, 13.92238 − 11.66266 = 2.25973, whatever", 1, true},
    };
    for (const auto& c : cases) {
        const std::vector<HandCheck> checks = HandChecksOf(c.paragraph);
        ASSERT_EQ(static_cast<int>(checks.size()), c.checks) << c.paragraph;
        for (const HandCheck& h : checks) EXPECT_EQ(h.holds, c.holds) << c.paragraph;
    }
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
