#include "dataservice/cloud_answer.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "dataservice/cloud_request.h"

namespace {

using nlohmann::json;

[[noreturn]] void OutOfRange(const char* member) {
    throw std::runtime_error(std::string("Malformed data-service answer: ") + member + " out of range");
}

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

}  // namespace

qnCloudDataAnswer qnCloudReadDataAnswer(const json& answer) {
    qnCloudDataAnswer out;
    out.reply = qnCloudDecodeBase64(answer.at("data").get<std::string>());
    out.type = ReadType(answer.at("type"));
    out.stamp = ReadStamp(answer.at("timestamp"));
    return out;
}

qnCloudDataAnswer qnCloudParseDataAnswer(std::string_view text) {
    return qnCloudReadDataAnswer(json::parse(text));
}

std::string qnCloudDeniedMessage(std::string_view body) {
    std::string message = "QN API request denied";
    try {
        const auto parsed = json::parse(body);
        if (parsed.is_object()) {
            auto it = parsed.find("error");
            if (it != parsed.end() && it->is_string()) message = it->get<std::string>();
        }
    } catch (...) {
    }
    return message;
}
