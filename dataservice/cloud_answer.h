#pragma once
// Reading what the data service answers to one data operation, apart from
// the HTTPS exchange that carries it, so that the reading can be checked on
// any text without a network.
//
// The answer is read by the JSON library's parser into the few values these
// readers need, never into a document: the library's value destructor takes
// memory to take apart a value that holds others, and an answer read while
// memory runs short must fail, not end the process.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct qnCloudDataAnswer {
    std::vector<std::uint8_t> reply;
    std::int32_t type = 0;
    std::uint64_t stamp = 0;
};

// The fields of a 200 answer's text: "data" (base64 text), "type" (a number
// taken as a 32-bit integer, cut toward zero; true and false count as 1 and
// 0) and "timestamp" (a number taken as an unsigned 64-bit integer, cut
// toward zero). Throws on a malformed answer: a text that is not JSON (the
// library's parse error), a missing member or one of the wrong kind (the
// library's error, as its keyed access and conversions give it), bad base64,
// or a number that its integer cannot hold. A member given twice counts
// with its last value.
qnCloudDataAnswer qnCloudParseDataAnswer(std::string_view text);

// The message of a refused request: the "error" text of the body when it is
// a JSON object that has one, else "QN API request denied". Never throws
// for any body.
std::string qnCloudDeniedMessage(std::string_view body);
