// The worked examples of the pages in docs/ are run, so that a page cannot
// show a value the system no longer gives. Two kinds of fenced blocks are
// examples:
//
//   ```qnhost                 calls in qnhost --script form, each after "> ",
//   > ax 65 1 0.05 "..."      then what qnhost prints for them
//   = ax(65,1,0.05,"...") = 13.54979
//   ```
//
//   ```json valuation-request   a request to qn_offline_evaluate_json, then
//   {...}                       ```text valuation-answer with one line per
//   ```                         figure: a JSON pointer into the answer, "=",
//                               and the value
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

#include "host/host.h"
#include "host/program/script.h"
#include "platform/win/clock.h"
#include "tests/core/exports_service.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Block {
    std::string where;  // page:line of the opening fence
    std::string info;   // the fence's info string
    std::vector<std::string> lines;
};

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

// Every fenced block of every page in docs/, pages in name order.
std::vector<Block> AllBlocks() {
    const char* source = std::getenv("QN_SOURCE_DIR");
    EXPECT_NE(source, nullptr) << "QN_SOURCE_DIR names the source folder";
    std::vector<fs::path> pages;
    if (source == nullptr) return {};
    for (const auto& entry : fs::directory_iterator(fs::path(source) / "docs"))
        if (entry.path().extension() == ".md") pages.push_back(entry.path());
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

// A whole word that reads as a number, with the digits it shows after the
// point (its exponent taken into account).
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

// The page's word against the printed one: the same word, or a number that
// the printed number rounds to.
bool WordMatches(const std::string& page, const std::string& printed) {
    if (page == printed) return true;
    double shown = 0, half = 0, actual = 0, unused = 0;
    if (!AsNumber(page, shown, half) || !AsNumber(printed, actual, unused)) return false;
    return std::fabs(actual - shown) <= half * (1 + 1e-9) + 1e-12 * std::fabs(shown);
}

bool LineMatches(const std::string& page, const std::string& printed) {
    const auto a = Words(page), b = Words(printed);
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!WordMatches(a[i], b[i])) return false;
    return true;
}

// Quennex.xll in the stand-in host, bound, against the sample tables.
class DocsHost {
public:
    DocsHost() {
        fs::create_directories(service_.home / "Quennel" / "logs");
        std::string problem;
        loaded_ = host_.Load(QN_XLL, &problem);
        EXPECT_TRUE(loaded_) << problem;
        if (!loaded_) return;
        host_.ShareClock(&clock_);
        EXPECT_EQ(host_.Open(), 1);
        host_.RunFor(600);
    }
    ~DocsHost() {
        if (loaded_) host_.Unload();
    }
    bool Loaded() const { return loaded_; }

    // What qnhost --script prints for the calls.
    std::string Run(const std::vector<std::string>& calls) {
        const fs::path script = service_.home / "example.txt";
        {
            std::ofstream out(script);
            for (const std::string& c : calls) out << c << "\n";
        }
        char* text = nullptr;
        std::size_t size = 0;
        FILE* out = open_memstream(&text, &size);
        qn::host::RunScript(host_, script.string(), out);
        std::fclose(out);
        std::string printed(text, size);
        std::free(text);
        return printed;
    }

private:
    exports_test::SampleService service_;
    qn::win::ManualClock clock_;
    qn::win::ScopedClock scoped_{clock_};
    qn::host::Host host_;
    bool loaded_ = false;
};

TEST(DocsExamples, WorksheetCallsPrintWhatThePagesShow) {
    std::vector<Block> blocks;
    for (Block& b : AllBlocks())
        if (b.info == "qnhost") blocks.push_back(std::move(b));
    ASSERT_FALSE(blocks.empty()) << "no ```qnhost blocks found in docs/";
    DocsHost host;
    ASSERT_TRUE(host.Loaded());
    for (const Block& b : blocks) {
        SCOPED_TRACE(b.where);
        std::vector<std::string> calls, shown;
        for (const std::string& line : b.lines) {
            if (line.rfind("> ", 0) == 0) calls.push_back(line.substr(2));
            else if (!Words(line).empty()) shown.push_back(line);
        }
        ASSERT_FALSE(calls.empty()) << "a qnhost block without a call (\"> \" line)";
        std::vector<std::string> printed;
        std::istringstream lines(host.Run(calls));
        for (std::string line; std::getline(lines, line);)
            if (!Words(line).empty()) printed.push_back(line);
        std::string all;
        for (const std::string& p : printed) all += p + "\n";
        ASSERT_EQ(shown.size(), printed.size()) << "qnhost printed:\n" << all;
        for (std::size_t i = 0; i < shown.size(); ++i)
            EXPECT_TRUE(LineMatches(shown[i], printed[i]))
                << "the page shows:\n  " << shown[i] << "\nqnhost printed:\n  " << printed[i];
    }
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
        ASSERT_EQ(blocks[i + 1].info, "text valuation-answer") << "a request must be followed by its answer";
        std::string request;
        for (const std::string& line : blocks[i].lines) request += line + "\n";
        char* text = evaluate(request.c_str());
        ASSERT_NE(text, nullptr);
        const json answer = json::parse(text);
        release(text);
        for (const std::string& line : blocks[i + 1].lines) {
            if (Words(line).empty()) continue;
            const std::size_t eq = line.find(" = ");
            ASSERT_NE(eq, std::string::npos) << "an answer line is \"<pointer> = <value>\": " << line;
            const json::json_pointer pointer(line.substr(0, eq));
            const std::string shown = line.substr(eq + 3);
            ASSERT_TRUE(answer.contains(pointer)) << line << "\nanswer: " << answer.dump().substr(0, 2000);
            const json& value = answer.at(pointer);
            double number = 0, half = 0;
            if (value.is_number() && AsNumber(shown, number, half)) {
                EXPECT_TRUE(WordMatches(shown, json(value.get<double>()).dump())) << line << ": " << value.dump();
            } else {
                EXPECT_EQ(value, json::parse(shown)) << line;
            }
        }
    }
    EXPECT_GT(requests, 0) << "no ```json valuation-request blocks found in docs/";
    dlclose(library);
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
