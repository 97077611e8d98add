#include "dataservice/cloud_answer.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "dataservice/cloud_request.h"

namespace {

using nlohmann::json;

[[noreturn]] void OutOfRange(const char* member) {
    throw std::runtime_error(std::string("Malformed data-service answer: ") + member + " out of range");
}

// The parser's events kept as far as an answer is read: the kind of the top
// level (an empty object or array, or the value itself) and the last value
// of each named member of a top-level object. A member whose value is an
// object or an array keeps it empty: only its kind is ever read. So every
// value held is one whose destruction takes no memory.
template <std::size_t N> class TopLevelMembers {
public:
    explicit TopLevelMembers(const std::array<const char*, N>& names) : names_(names) {}

    // Throws the library's parse error for a text that is not JSON.
    void Parse(std::string_view text) { json::sax_parse(text, this); }

    bool IsObject() const { return top_.is_object(); }
    bool Has(std::size_t i) const { return present_[i]; }
    // The member's value; for a missing one (or a top level that is not an
    // object) the library's error of keyed access.
    const json& At(std::size_t i) const {
        if (!present_[i]) (void)top_.at(names_[i]);
        return values_[i];
    }

    // The parser's events.
    bool null() { return Place(json(nullptr)); }
    bool boolean(bool v) { return Place(json(v)); }
    bool number_integer(json::number_integer_t v) { return Place(json(v)); }
    bool number_unsigned(json::number_unsigned_t v) { return Place(json(v)); }
    bool number_float(json::number_float_t v, const json::string_t&) { return Place(json(v)); }
    bool string(json::string_t& v) { return Taken() ? Place(json(std::move(v))) : true; }
    bool binary(json::binary_t&) { return Place(json(nullptr)); }  // JSON text has none
    bool start_object(std::size_t) { return Open(json::value_t::object); }
    bool start_array(std::size_t) { return Open(json::value_t::array); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool key(json::string_t& name) {
        if (depth_ != 1) return true;
        member_ = N;
        for (std::size_t i = 0; i < N; ++i)
            if (name == names_[i]) member_ = i;
        return true;
    }
    template <class Exception> bool parse_error(std::size_t, const std::string&, const Exception& e) { throw e; }

private:
    // True when a value at this point is one that is kept.
    bool Taken() const { return depth_ == 0 || (depth_ == 1 && member_ < N); }
    bool Place(json value) {
        if (depth_ == 0) {
            top_ = std::move(value);
        } else if (depth_ == 1 && member_ < N) {
            values_[member_] = std::move(value);
            present_[member_] = true;
        }
        return true;
    }
    bool Open(json::value_t kind) {
        if (Taken()) Place(json(kind));
        ++depth_;
        member_ = N;
        return true;
    }
    bool Close() {
        --depth_;
        member_ = N;
        return true;
    }

    std::array<const char*, N> names_;
    json top_;
    std::array<json, N> values_{};
    std::array<bool, N> present_{};
    std::size_t depth_ = 0;
    std::size_t member_ = N;
};

// Converting a double that the integer cannot hold is undefined; the range
// is checked on the value already cut toward zero.
std::int32_t ReadType(const json& value) {
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    if (value.is_number_float()) {
        const double cut = std::trunc(value.get<double>());
        if (!(cut >= static_cast<double>(lowest) && cut <= static_cast<double>(highest))) OutOfRange("type");
        return static_cast<std::int32_t>(cut);
    }
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(highest)) OutOfRange("type");
    } else if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (v < lowest || v > highest) OutOfRange("type");
    }
    return value.get<std::int32_t>();  // booleans; other kinds throw the library's type error
}

std::uint64_t ReadStamp(const json& value) {
    if (value.is_number_float()) {
        const double cut = std::trunc(value.get<double>());
        // 2^64, the first value the integer cannot hold.
        if (!(cut >= 0.0 && cut < 18446744073709551616.0)) OutOfRange("timestamp");
        return static_cast<std::uint64_t>(cut);
    }
    if (value.is_number_integer() && !value.is_number_unsigned() && value.get<std::int64_t>() < 0)
        OutOfRange("timestamp");
    return value.get<std::uint64_t>();
}

// The base64 text of "data", read in place; another kind throws the
// library's conversion error.
const std::string& ReadText(const json& value) {
    if (!value.is_string()) (void)value.get<std::string>();
    return value.get_ref<const std::string&>();
}

}  // namespace

qnCloudDataAnswer qnCloudParseDataAnswer(std::string_view text) {
    TopLevelMembers<3> answer({"data", "type", "timestamp"});
    answer.Parse(text);
    qnCloudDataAnswer out;
    out.reply = qnCloudDecodeBase64(ReadText(answer.At(0)));
    out.type = ReadType(answer.At(1));
    out.stamp = ReadStamp(answer.At(2));
    return out;
}

std::string qnCloudDeniedMessage(std::string_view body) {
    std::string message = "QN API request denied";
    try {
        TopLevelMembers<1> parsed({"error"});
        parsed.Parse(body);
        if (parsed.IsObject() && parsed.Has(0) && parsed.At(0).is_string())
            message = parsed.At(0).get_ref<const std::string&>();
    } catch (...) {
    }
    return message;
}
