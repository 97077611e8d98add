#include "tests/docs/docs_blocks.h"

#include <stdio.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "host/program/script.h"

namespace docs_test {

namespace fs = std::filesystem;

namespace {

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

bool LineMatches(const std::string& page, const std::string& printed) {
    const auto a = Words(page), b = Words(printed);
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!WordMatches(a[i], b[i])) return false;
    return true;
}

}  // namespace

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

bool WordMatches(const std::string& page, const std::string& printed) {
    if (page == printed) return true;
    double shown = 0, half = 0, actual = 0, unused = 0;
    if (!AsNumber(page, shown, half) || !AsNumber(printed, actual, unused)) return false;
    return std::fabs(actual - shown) <= half * (1 + 1e-9) + 1e-12 * std::fabs(shown);
}

DocsHost::DocsHost(std::vector<std::string> serviceOptions) : service_(std::move(serviceOptions)) {
    fs::create_directories(service_.home / "Quennel" / "logs");
    std::string problem;
    loaded_ = host_.Load(QN_XLL, &problem);
    EXPECT_TRUE(loaded_) << problem;
    if (!loaded_) return;
    host_.ShareClock(&clock_);
    EXPECT_EQ(host_.Open(), 1);
    host_.RunFor(600);
}

DocsHost::~DocsHost() {
    if (loaded_) host_.Unload();
}

std::string DocsHost::Run(const std::vector<std::string>& calls) {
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

void ExpectBlocksPrintAsShown(const std::string& kind, DocsHost& host) {
    std::vector<Block> blocks;
    for (Block& b : AllBlocks())
        if (b.info == kind) blocks.push_back(std::move(b));
    ASSERT_FALSE(blocks.empty()) << "no ```" << kind << " blocks found in docs/";
    for (const Block& b : blocks) {
        SCOPED_TRACE(b.where);
        std::vector<std::string> calls, shown;
        for (const std::string& line : b.lines) {
            if (line.rfind("> ", 0) == 0) calls.push_back(line.substr(2));
            else if (!Words(line).empty()) shown.push_back(line);
        }
        ASSERT_FALSE(calls.empty()) << "a qnhost block without a call (\"> \" line)";
        // The whole block, as a reader would paste it into a script: qnhost
        // runs the lines after "> " and skips the printed ones.
        std::vector<std::string> printed;
        std::istringstream lines(host.Run(b.lines));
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

}  // namespace docs_test
