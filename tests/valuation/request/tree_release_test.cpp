#include "valuation/model/result_tree.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "valuation/request/operations.h"
#include "valuation/request/request_lexer.h"

// Memory that runs out on demand: once armed, the allocations after the
// next `allocations_left` all fail, as when the address space is used up,
// or with `memory_comes_back` only the first of them, as when one large
// block cannot be had while small ones still can.
// The replaced operators pair malloc with free, which gcc cannot see when
// it inlines a library delete.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
namespace {
std::atomic<long> allocations_left{-1}; // below zero: never fails
std::atomic<bool> memory_comes_back{false};
std::atomic<bool> allocation_refused{false}; // set by each refusal
}

void* operator new(std::size_t size) {
    long left = allocations_left.load(std::memory_order_relaxed);
    while (left >= 0) {
        if (left == 0) {
            if (memory_comes_back.load(std::memory_order_relaxed)) allocations_left.store(-1);
            allocation_refused.store(true, std::memory_order_relaxed);
            throw std::bad_alloc();
        }
        if (allocations_left.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) break;
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace zv = zrval::projection;
namespace fs = std::filesystem;
using zv::json;

namespace {

// `levels` arrays nested one in the next, the innermost holding a text.
json nested_arrays(int levels) {
    json tree = "innermost text, too long to be stored in place";
    for (int i = 0; i < levels; ++i) {
        json outer = json::array();
        outer.push_back(std::move(tree));
        tree = std::move(outer);
    }
    return tree;
}

TEST(TreeRelease, LeavesEachTreeAnEmptyContainerOrItsScalar) {
    struct Case {
        const char* name;
        json tree;
        json after;
    };
    const Case cases[] = {
        {"number", 1.5, 1.5},
        {"text", "a text long enough to live on the heap", "a text long enough to live on the heap"},
        {"null", nullptr, nullptr},
        {"empty array", json::array(), json::array()},
        {"empty object", json::object(), json::object()},
        {"scalars", json::parse(R"({"a":1,"b":"two","c":[3,4.5,"six"],"d":{}})"), json::object()},
        {"participants", json::parse(R"([{"id":"R1","benefits":[{"triggers":["InPayment"],"amount":500}]},)"
                                     R"({"id":"R2","benefits":[{"triggers":[],"formula":"return 1;"}]}])"),
         json::array()},
        {"binary", json::binary({1, 2, 3}, 7), json::binary({1, 2, 3}, 7)},
    };
    for (const Case& c : cases) {
        json tree = c.tree;
        zv::release_tree(tree);
        EXPECT_EQ(tree, c.after) << c.name;
        EXPECT_EQ(tree.type(), c.after.type()) << c.name;
    }
}

TEST(TreeRelease, NestingBeyondTheRequestLimitIsLeftToTheLibrary) {
    // Far deeper than a walk one call per level could survive on a small
    // stack; the levels past the request's limit are freed by the library.
    for (const int levels : {zv::parse_guard::max_depth, zv::parse_guard::max_depth + 2, 200000}) {
        json tree = json::array();
        tree.push_back("kept until released");
        tree.push_back(nested_arrays(levels));
        zv::release_tree(tree);
        EXPECT_EQ(tree, json::array()) << levels;
    }
}

// A root lets go of its tree, children and all, with no memory left: at the
// end of its scope, when the scope is left by a failure, and when it is
// given another tree. The library's own destructor would need memory for
// each, and fail where a destructor may not.
TEST(TreeRelease, RootLetsGoOfItsTreeWithoutMemoryOnEveryWayOut) {
    EXPECT_EXIT(
        {
            {
                const zv::tree_root finished(json::parse(R"({"monthly":[{"month":0},{"month":1}]})"));
                allocations_left.store(0);
            }
            allocations_left.store(-1);
            const std::invalid_argument failure("a failure after the tree was built");
            try {
                const zv::tree_root failed(json::parse(R"([[1,2],[3,[4]]])"));
                allocations_left.store(0);
                throw failure;
            } catch (const std::invalid_argument&) {
            }
            allocations_left.store(-1);
            {
                zv::tree_root reused(json::parse(R"([{"a":[1]},{"b":2}])"));
                allocations_left.store(0);
                reused.reset();
                allocations_left.store(-1);
                if (!reused.tree().is_null()) std::_Exit(3);
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // The same tree let go by the library alone ends the process.
    EXPECT_DEATH(
        {
            const json bare = json::parse(R"({"monthly":[{"month":0},{"month":1}]})");
            allocations_left.store(0);
        },
        "");
}

// Reading a request whose memory runs out at each allocation in turn ends in
// std::bad_alloc, whatever the builder had made by then: its half-built
// tree, with children, is taken apart without the memory the library's own
// destructor would need.
TEST(TreeRelease, ReadingARequestAsMemoryRunsOutFailsWithBadAlloc) {
    constexpr std::string_view request =
        R"({"operation":"project","participants":[{"id":"R1","status":"Retired","benefits":[)"
        R"({"id":"B1","triggers":["InPayment"],"amount":500,"tags":["a","b"]}]},)"
        R"({"id":"R2","benefits":[{"triggers":[],"formula":"return 1;","nested":[[1],[2,{"x":[3]}]]}]}],)"
        R"("basis":{"valuationDate":"2025-01-01","horizonMonths":24}})";
    EXPECT_EXIT(
        {
            // Once more allocations succeed than both reads take, the sweep
            // is over.
            for (long n = 0;; ++n) {
                allocations_left.store(n);
                bool ran_out = false;
                // The trees read are kept until memory is back.
                std::optional<json> lexed;
                json read;
                try {
                    lexed = zv::lex_plain_request(request);
                    read = zv::parse_request_by_library(request);
                } catch (const std::bad_alloc&) {
                    ran_out = true;
                }
                allocations_left.store(-1);
                if (!ran_out) std::_Exit(n > 100 ? 0 : 2);
            }
        },
        ::testing::ExitedWithCode(0), "");
}

// The files of a folder of the valuation fuzzer's corpus, name and text, in
// name order.
std::vector<std::pair<std::string, std::string>> corpus_files(const fs::path& folder) {
    const char* source = std::getenv("QN_SOURCE_DIR");
    const fs::path corpus = fs::path(source != nullptr ? source : ".") / "fuzz" / "corpus" / "valuation_json" / folder;
    std::vector<std::pair<std::string, std::string>> files;
    if (!fs::is_directory(corpus)) return files;
    for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files.emplace_back(entry.path().filename().string(),
                           std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The valuation fuzzer's top-level seeds: at least one request of every
// operation, small enough to be answered once for each allocation it makes.
std::vector<std::pair<std::string, std::string>> seed_requests() {
    return corpus_files(".");
}

// The fuzzer's hand-written edge requests that the engine's lexer gives up
// on, leaving them to the library's parse: cut texts, text after the
// closing brace, repeated and too-deep members, escapes and numbers, many
// of them given up on after part of the tree was built.
std::vector<std::pair<std::string, std::string>> given_up_requests() {
    std::vector<std::pair<std::string, std::string>> edges = corpus_files("edge");
    std::erase_if(edges, [](const auto& edge) { return zv::lex_plain_request(edge.second).has_value(); });
    return edges;
}

// Reading each of them as memory runs out at each allocation in turn ends
// in std::bad_alloc, in the tree read or in the text's own failure: whatever
// was built before the lexer gave up on the text is taken apart without the
// memory the library's own destructor would need.
TEST(TreeRelease, ReadingRequestsTheLexerGivesUpOnAsMemoryRunsOutEndsWithoutEndingTheProcess) {
    const std::vector<std::pair<std::string, std::string>> given_up = given_up_requests();
    ASSERT_FALSE(given_up.empty()) << "no corpus under QN_SOURCE_DIR";
    for (const auto& [name, text] : given_up) {
        EXPECT_EXIT(
            {
                for (long n = 0;; ++n) {
                    allocations_left.store(n);
                    bool ran_out = false;
                    std::optional<json> read; // kept until memory is back
                    try {
                        read.emplace(zv::parse_request(text));
                    } catch (const std::bad_alloc&) {
                        ran_out = true;
                    } catch (const std::exception&) {
                        // The text's own failure: the read is over.
                    }
                    allocations_left.store(-1);
                    if (!ran_out) std::_Exit(n > 0 ? 0 : 2);
                }
            },
            ::testing::ExitedWithCode(0), "")
            << name;
    }
}

// The operation that a request's answer names when it succeeds, else "".
std::string answered_operation(const std::string& request) {
    const json answer = json::parse(zv::evaluate_json(request));
    return answer.at("success").get<bool>() ? answer.at("operation").get<std::string>() : std::string();
}

// The engine's answer when memory runs out, wherever it runs out: inside a
// participant too, which is not at fault.
constexpr std::string_view out_of_memory_answer =
    R"({"success":false,"status":"InvalidInput","error":"std::bad_alloc","result":null})";

// Answers a request once for each allocation it makes, that allocation
// refused (and, unless memory comes back, every one after it); ends the
// process with 0 once a run refuses nothing and answers `own_answer`, with 3
// at the first answer that is neither that nor the out-of-memory failure.
[[noreturn]] void sweep_answers(const std::string& text, const std::string& own_answer, bool comes_back) {
    memory_comes_back.store(comes_back);
    for (long n = 0;; ++n) {
        allocation_refused.store(false);
        allocations_left.store(n);
        std::optional<zv::response_text> answer;
        try {
            answer.emplace(zv::evaluate_response(text));
        } catch (const std::bad_alloc&) {
            // Not even the failure envelope could be written.
        }
        allocations_left.store(-1);
        const bool refused = allocation_refused.load();
        if (answer && answer->view() != own_answer && (!refused || answer->view() != out_of_memory_answer)) {
            const std::string_view wrong = answer->view().substr(0, 300);
            std::fprintf(stderr, "refused allocation %ld: %.*s\n", n, static_cast<int>(wrong.size()), wrong.data());
            std::_Exit(3);
        }
        if (!refused) std::_Exit(answer && n > 10 ? 0 : 2);
    }
}

// Whole requests as memory runs out at each allocation in turn, for good or
// for that allocation alone: each run answers what the request answers with
// memory to spare or the out-of-memory failure, or, when even that envelope
// cannot be written, leaves by std::bad_alloc; none ends the process, and
// no answer blames the request for the memory. The seeds must hold a
// request that succeeds for every operation the dispatch offers, so that
// every result builder is swept.
// Besides the seeds, requests that the lexer leaves to the library after
// building part of their tree: a key whose double rounds to zero (which the
// library reads and the lookup answers), a lone surrogate escape and a
// repeated name after an array (which the library refuses).
TEST(TreeRelease, RequestsAsMemoryRunsOutAnswerOrFailWithBadAlloc) {
    std::vector<std::pair<std::string, std::string>> seeds = seed_requests();
    ASSERT_FALSE(seeds.empty()) << "no corpus under QN_SOURCE_DIR";
    std::set<std::string> answered;
    for (const auto& [name, text] : seeds) answered.insert(answered_operation(text));
    for (const zv::operation_entry& operation : zv::operation_table()) {
        EXPECT_TRUE(answered.contains(std::string(operation.name)))
            << "no seed request of \"" << operation.name << "\" succeeds, so its result is never swept";
    }
    constexpr std::string_view table =
        R"({"keys":[0,1],"values":[0.5,0.25],"interpolation":"Linear","boundary":"Hold"})";
    seeds.emplace_back("key rounding to zero", R"({"operation":"lookup","table":)" + std::string(table) +
                                                   R"(,"key":1e-400})");
    seeds.emplace_back("lone surrogate", R"({"operation":"lookup","table":)" + std::string(table) +
                                             R"(,"key":0.5,"note":"\ud800"})");
    seeds.emplace_back("repeated name",
                       R"({"operation":"lookup","participants":[{"id":"a","x":[1,2]}],"operation":"x"})");
    EXPECT_EQ(answered_operation(seeds[seeds.size() - 3].second), "lookup");
    for (const auto& [name, text] : seeds) {
        const std::string own_answer = zv::evaluate_json(text);
        for (const bool comes_back : {false, true}) {
            EXPECT_EXIT(sweep_answers(text, own_answer, comes_back), ::testing::ExitedWithCode(0), "")
                << name << (comes_back ? ", memory back after the refusal" : ", memory out for good");
        }
    }
}

} // namespace

