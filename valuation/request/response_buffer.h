#pragma once
// A response's text: its head and the buffer it is written into.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/expects.h"

namespace zrval::projection {

// The failure of a success answer longer than its limit.
inline constexpr char result_too_large_message[] = "Result exceeds 64 MiB; reduce trace selection.";

// The envelope's members before the result, `{"success":true,...,
// "operation":<operation>,"result":`, written as the JSON library writes
// them.
std::string envelope_head(const std::string& operation);

// A response's text in one malloc'd block, kept NUL-terminated, that the
// C caller can be handed as it is (and releases with free): a response of a
// thousand participants is tens of MiB, and copying it into the caller's
// memory would cost more than the projection. Growing it fails with
// std::bad_alloc.
class response_text {
public:
    response_text() = default;
    response_text(const response_text&) = delete;
    response_text& operator=(const response_text&) = delete;
    response_text(response_text&& other) noexcept;
    response_text& operator=(response_text&& other) noexcept;
    ~response_text();

    // Room for `bytes` of text, which the text is not to grow past. A large
    // block is freshly mapped memory on every response, and first touching
    // it page by page can cost more than writing the text: such a block is
    // asked to be backed by large pages where the system can. A block grown
    // by appending is not: where the system backs a block with large pages,
    // growing it copies the text rather than remapping its pages.
    void reserve(std::size_t bytes);
    // Growing the room doubles it, but not past `bytes` while the text fits
    // there; past it the room grows only by what is asked for. For a text
    // that fails once longer than a limit, so that its room never doubles
    // far past the limit.
    void limit_growth(std::size_t bytes) noexcept { growth_limit_ = bytes; }
    // The text must not lie in this one's block, which growing may move.
    void append(const char* text, std::size_t bytes) {
        QN_EXPECTS(outside_block(text, bytes));
        if (capacity_ - size_ < bytes) grow(bytes);
        if (bytes > 0) std::memcpy(data_ + size_, text, bytes);
        size_ += bytes;
    }
    void append(std::string_view text) { append(text.data(), text.size()); }
    void push_back(char c) {
        if (size_ == capacity_) grow(1);
        data_[size_++] = c;
    }
    void pop_back() noexcept { --size_; }

    // Room for `bytes` of text at the returned position, to be written in
    // place and then kept with `written`: the text is composed where the
    // caller receives it rather than copied there.
    char* room(std::size_t bytes) {
        if (capacity_ - size_ < bytes) grow(bytes);
        return data_ + size_;
    }
    // Keeps what was written in the room up to `end`, which lies between the
    // text's end and the end of the room.
    void written(const char* end) noexcept {
        QN_EXPECTS(data_ != nullptr ? end >= data_ + size_ && end <= data_ + capacity_ : end == nullptr);
        size_ = static_cast<std::size_t>(end - data_);
    }

    std::size_t size() const noexcept { return size_; }
    std::size_t capacity() const noexcept { return capacity_; }
    const char* data() const noexcept { return data_ != nullptr ? data_ : ""; }
    std::string_view view() const noexcept { return {data(), size_}; }

    // The NUL-terminated text, which the caller now owns (release it with
    // free); this object is left empty.
    char* release();

private:
    void grow(std::size_t more);
    bool outside_block(const char* text, std::size_t bytes) const noexcept {
        const auto at = reinterpret_cast<std::uintptr_t>(text);
        const auto block = reinterpret_cast<std::uintptr_t>(data_);
        return data_ == nullptr || bytes == 0 || at + bytes <= block || at >= block + capacity_ + 1;
    }
    void reallocate(std::size_t capacity);

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0; // bytes of text the block holds besides the NUL
    std::size_t growth_limit_ = SIZE_MAX;
};

} // namespace zrval::projection
