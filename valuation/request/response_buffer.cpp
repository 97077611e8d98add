#include "valuation/request/response_buffer.h"

#include <cstdint>

#include "valuation/request/readers.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace zrval::projection {

namespace {

// Below this a buffer is taken from memory the allocator already holds.
constexpr std::size_t large_text_bytes = std::size_t{4} << 20;

void advise_large_pages([[maybe_unused]] std::string& text) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t page = 4096;
    const auto begin = reinterpret_cast<std::uintptr_t>(text.data());
    const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
    const std::uintptr_t last = (begin + text.capacity()) & ~(page - 1);
    // Only a hint: where it is refused the pages come one by one as before.
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

} // namespace

std::string envelope_head(const std::string& operation) {
    json envelope = json::object();
    envelope["success"] = true;
    envelope["status"] = "Success";
    envelope["numericalPolicy"] = "ZRval-Monthly-Debug-1";
    envelope["operation"] = operation;
    std::string text = envelope.dump(-1, ' ', /*ensure_ascii=*/false, json::error_handler_t::strict);
    text.pop_back(); // the closing brace
    text += ",\"result\":";
    return text;
}

void reserve_response_text(std::string& text, std::size_t bytes) {
    text.reserve(bytes);
    if (text.capacity() >= large_text_bytes) advise_large_pages(text);
}

} // namespace zrval::projection
