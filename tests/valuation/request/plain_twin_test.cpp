// Every request of the valuation fuzzer's seed corpus (fuzz/corpus/
// valuation_json, its hand-written edge requests under edge/ included) gets
// from the engine the very bytes of the plain path: the library's own parse
// with the guard and its own dump (tests/valuation/plain_answer.h). Edge
// requests named *.ok.json must succeed, so that the writers of a success
// stay compared.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/valuation/plain_answer.h"
#include "valuation/request/operations.h"

namespace zv = zrval::projection;
namespace fs = std::filesystem;

namespace {

std::vector<fs::path> corpus_files() {
    const char* source = std::getenv("QN_SOURCE_DIR");
    const fs::path corpus = fs::path(source != nullptr ? source : ".") / "fuzz" / "corpus" / "valuation_json";
    std::vector<fs::path> files;
    if (!fs::is_directory(corpus)) return files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(corpus))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string bytes_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The first byte at which two answers part, with some text of each from there.
std::string first_difference(const std::string& fast, const std::string& plain) {
    if (fast == plain) return {};
    std::size_t at = 0;
    while (at < fast.size() && at < plain.size() && fast[at] == plain[at]) ++at;
    const std::size_t from = at > 60 ? at - 60 : 0;
    return "byte " + std::to_string(at) + "\n  fast:  " + fast.substr(from, 160) + "\n  plain: " + plain.substr(from, 160);
}

TEST(PlainTwin, CorpusRequestsAnswerAsThePlainPath) {
    const std::vector<fs::path> files = corpus_files();
    ASSERT_FALSE(files.empty()) << "no corpus under QN_SOURCE_DIR";
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string request = bytes_of(file);
        const std::string fast = zv::evaluate_json(request);
        EXPECT_EQ(first_difference(fast, zv::plain::answer(request)), "");
        if (ends_with(file.filename().string(), ".ok.json")) {
            EXPECT_EQ(fast.rfind(R"({"success":true,)", 0), 0u) << fast.substr(0, 300);
        }
    }
}

} // namespace
