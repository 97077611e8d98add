#include "valuation/request/response_buffer.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

#include "valuation/model/result_tree.h"
#include "valuation/request/readers.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace zrval::projection {

namespace {

// Below this a buffer is taken from memory the allocator already holds.
constexpr std::size_t large_text_bytes = std::size_t{4} << 20;

void advise_large_pages([[maybe_unused]] const char* data, [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t page = 4096;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
    const std::uintptr_t last = (begin + bytes) & ~(page - 1);
    // Only a hint: where it is refused the pages come one by one as before.
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

} // namespace

std::string envelope_head(const std::string& operation) {
    tree_root envelope;
    object_builder out(envelope.tree(), 4);
    out.add("success", true);
    out.add("status", "Success");
    out.add("numericalPolicy", "ZRval-Monthly-Debug-1");
    out.add("operation", operation);
    std::string text = envelope.tree().dump(-1, ' ', /*ensure_ascii=*/false, json::error_handler_t::strict);
    text.pop_back(); // the closing brace
    text += ",\"result\":";
    return text;
}

response_text::response_text(response_text&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)), growth_limit_(std::exchange(other.growth_limit_, SIZE_MAX)) {}

response_text& response_text::operator=(response_text&& other) noexcept {
    if (this != &other) {
        std::free(data_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        growth_limit_ = std::exchange(other.growth_limit_, SIZE_MAX);
    }
    return *this;
}

response_text::~response_text() {
    std::free(data_);
}

void response_text::reallocate(std::size_t capacity) {
    // A large block is mapped memory of its own, which realloc moves by
    // remapping its pages rather than copying them.
    void* block = std::realloc(data_, capacity + 1);
    if (block == nullptr) throw std::bad_alloc();
    data_ = static_cast<char*>(block);
    capacity_ = capacity;
}

void response_text::reserve(std::size_t bytes) {
    if (bytes <= capacity_) return;
    reallocate(bytes);
    if (capacity_ >= large_text_bytes) advise_large_pages(data_, capacity_);
}

void response_text::grow(std::size_t more) {
    if (more > SIZE_MAX / 2 - size_) throw std::bad_alloc();
    const std::size_t needed = size_ + more;
    std::size_t capacity = capacity_ < 64 ? 64 : capacity_ * 2;
    if (needed > growth_limit_) {
        capacity = needed + 65536;
    } else if (capacity > growth_limit_) {
        capacity = growth_limit_;
    }
    if (capacity < needed) capacity = needed;
    reallocate(capacity);
}

char* response_text::release() {
    if (data_ == nullptr) reallocate(0);
    data_[size_] = '\0';
    size_ = 0;
    capacity_ = 0;
    return std::exchange(data_, nullptr);
}

} // namespace zrval::projection
