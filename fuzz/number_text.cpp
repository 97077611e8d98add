// The response's number printer against the JSON library's own, on raw
// doubles: every eight bytes of the input are one double (as stored), and
// each finite one and its negative must be written with the library's very
// bytes. The printer gets exactly the room it may use, in a block of its
// own, so that a write past it is caught.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "valuation/model/json_internals.h"
#include "valuation/request/number_text.h"

namespace zv = zrval::projection;

namespace {

void check(double value) {
    const auto room = std::make_unique<char[]>(zv::number_text_room);
    const char* end = zv::write_number(room.get(), value);
    char library[64];
    const char* library_end = zv::json_internals::library_number_text(library, library + sizeof library, value);
    const std::string_view ours(room.get(), static_cast<std::size_t>(end - room.get()));
    const std::string_view theirs(library, static_cast<std::size_t>(library_end - library));
    if (ours.size() > zv::number_text_room || ours != theirs) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        std::fprintf(stderr, "%016llx: %.*s instead of %.*s\n", static_cast<unsigned long long>(bits),
                     static_cast<int>(ours.size()), ours.data(), static_cast<int>(theirs.size()), theirs.data());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (std::size_t at = 0; at + sizeof(double) <= size; at += sizeof(double)) {
        double value = 0;
        std::memcpy(&value, data + at, sizeof value);
        if (!std::isfinite(value)) continue;
        check(value);
        check(-value);
    }
    return 0;
}
