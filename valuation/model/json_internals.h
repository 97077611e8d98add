#pragma once
// Every use of the JSON library's internals, in one place and held to the
// one version they were written and checked against. They are not the
// library's public interface: a new version may rename, move or change any
// of them, and the number printer must keep giving the library's digits.
// Moving to another version means rereading each use below (and running the
// number printer's tests and fuzzer) before changing the version checked.
//
// Besides these the engine relies on one public feature in an unusual way:
// a binary value's subtype (byte_container_with_subtype) holds an index into
// the rows kept beside a "project" result. Binary values exist since 3.8 and
// a parsed request can hold none.
//
// And on how this version behaves when memory runs out, which the rule for
// building results (result_tree.h) answers; a new version may behave
// otherwise, and each point is to be reread with it:
// - The destructor of an array or object first moves its children into a
//   std::vector that it allocates, even when they are all numbers and texts;
//   when that allocation fails inside the destructor the process ends. An
//   empty container or a scalar is let go without it.
// - The destructor does not look for a container or binary value that was
//   never allocated: json::binary(...) sets the type binary before it
//   allocates the value, so a value whose allocation failed there cannot be
//   destroyed. A binary value is made as json(json::value_t::binary), which
//   allocates in its constructor (and is not destroyed if that fails), and
//   its subtype set afterwards.
// - An insertion-ordered object stores its members in a vector whose names
//   are const, so growing it copies every member rather than moving it, and
//   a copy that fails part way destroys the members already copied.
// - Copying a value (its copy constructor or assignment) copies the tree the
//   same way: when memory runs out part way, the part already copied is
//   destroyed by the library.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

static_assert(NLOHMANN_JSON_VERSION_MAJOR == 3 && NLOHMANN_JSON_VERSION_MINOR == 11 &&
                  NLOHMANN_JSON_VERSION_PATCH == 2,
              "the JSON library's internals used in json_internals.h were checked against version 3.11.2 only");

namespace zrval::projection::json_internals {

using ordered_json = nlohmann::ordered_json;

// The members of an ordered object as the vector they are stored in, so that
// a member can be appended without the map's linear search for its key.
using member_vector = std::vector<std::pair<const std::string, ordered_json>>;
static_assert(std::is_base_of_v<member_vector, ordered_json::object_t>,
              "the insertion-ordered object must be a vector of members");

// The library's number printer: the shortest digits that read back as
// `value` (finite), laid out as its dump writes them ("1500.0", "1e-05",
// "1.5e+16"). [first, last) needs room for 32 bytes.
inline char* library_number_text(char* first, char* last, double value) {
    return nlohmann::detail::to_chars(first, last, value);
}

// The normalized power of ten its shortest-digit search scales by for a
// binary exponent: c = f * 2^e ~= 10^k.
struct cached_power {
    std::uint64_t f;
    int e;
    int k;
};

inline cached_power cached_power_for_binary_exponent(int e) {
    const auto c = nlohmann::detail::dtoa_impl::get_cached_power_for_binary_exponent(e);
    return {c.f, c.e, c.k};
}

// Appends value's compact text, as dump() writes it, to `sink` (which has
// push_back(char) and append(const char*, std::size_t)) rather than into a
// string of its own: the library's serializer writes through an output
// adapter that we provide.
template <class Sink>
class sink_output : public nlohmann::detail::output_adapter_protocol<char> {
public:
    explicit sink_output(Sink& sink) : sink_(sink) {}
    void write_character(char c) override { sink_.push_back(c); }
    void write_characters(const char* s, std::size_t length) override { sink_.append(s, length); }

private:
    Sink& sink_;
};

template <class Sink>
void append_dump(Sink& sink, const ordered_json& value, ordered_json::error_handler_t on_bad_utf8) {
    nlohmann::detail::serializer<ordered_json> writer(std::make_shared<sink_output<Sink>>(sink), ' ', on_bad_utf8);
    writer.dump(value, /*pretty_print=*/false, /*ensure_ascii=*/false, 0);
}

} // namespace zrval::projection::json_internals
