#include "dataservice/cloud_answer.h"

#include <stdexcept>

#include "dataservice/cloud_request.h"

using nlohmann::json;

qnCloudDataAnswer qnCloudReadDataAnswer(const json& answer) {
    qnCloudDataAnswer out;
    out.reply = qnCloudDecodeBase64(answer.at("data").get<std::string>());
    out.type = answer.at("type").get<std::int32_t>();
    out.stamp = answer.at("timestamp").get<std::uint64_t>();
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
