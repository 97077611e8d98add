// The JSON valuation entry: any request text gets an answer that is valid
// JSON (a success or a failure envelope), never an escaping exception, and
// the very bytes that the plain path gives (the library's own parse and
// dump, tests/valuation/plain_answer.h), so that the engine's own lexer,
// builder, row writer and number printer never change an answer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tests/valuation/plain_answer.h"
#include "valuation/request/operations.h"

namespace {

// Where two answers part, with some bytes of each from there.
[[noreturn]] void report_difference(const std::string& fast, const std::string& plain) {
    std::size_t at = 0;
    while (at < fast.size() && at < plain.size() && fast[at] == plain[at]) ++at;
    const std::size_t from = at > 80 ? at - 80 : 0;
    std::fprintf(stderr, "answers differ at byte %zu of %zu (plain path: %zu bytes)\nfast:  %.*s\nplain: %.*s\n", at,
                 fast.size(), plain.size(), static_cast<int>(std::min<std::size_t>(fast.size() - from, 240)),
                 fast.data() + from, static_cast<int>(std::min<std::size_t>(plain.size() - from, 240)),
                 plain.data() + from);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view request(reinterpret_cast<const char*>(data), size);
    const std::string answer = zrval::projection::evaluate_json(request);
    // Parsing checks the UTF-8 of every text in the answer as well.
    const auto parsed = nlohmann::json::parse(answer, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("success")) std::abort();
    const std::string plain = zrval::projection::plain::answer(request);
    if (answer != plain) report_difference(answer, plain);
    return 0;
}
