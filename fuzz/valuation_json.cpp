// The JSON valuation entry: any request text gets an answer that is valid
// JSON (a success or a failure envelope), never an escaping exception.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "valuation/request/operations.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view request(reinterpret_cast<const char*>(data), size);
    const std::string answer = zrval::projection::evaluate_json(request);
    // Parsing checks the UTF-8 of every text in the answer as well.
    const auto parsed = nlohmann::json::parse(answer, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("success")) std::abort();
    return 0;
}
