#pragma once
// The answer to a request by the plain path: the JSON library's own parse,
// with the plain guard as its callback (plain_guard.h: each open object's
// names in a set), the operation's result built as JSON values (a "project"
// result with every monthly row in place), and the library's own dump of
// the whole envelope. None of the engine's fast paths take part: not its
// lexer, its builder, its name guard, its row writer nor its number printer.
// evaluate_json must give this text byte for byte; tests and the fuzzer
// compare the two.
#include <cstddef>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tests/valuation/plain_guard.h"
#include "valuation/request/operations.h"
#include "valuation/request/readers.h"

namespace zrval::projection::plain {

inline bool continues_a_character(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// A failure text of more than max_error_bytes keeps its first three
// quarters and its last quarter (less three bytes), each cut back to whole
// characters, around "...".
inline std::string bounded_error(std::string_view text) {
    if (text.size() <= max_error_bytes) return std::string(text);
    std::size_t head = max_error_bytes * 3 / 4;
    while (head > 0 && continues_a_character(text[head])) --head;
    std::size_t tail = text.size() - (max_error_bytes / 4 - 3);
    while (tail < text.size() && continues_a_character(text[tail])) ++tail;
    return std::string(text.substr(0, head)) + "..." + std::string(text.substr(tail));
}

inline std::string failure_envelope(std::string_view message) {
    json envelope = json::object();
    envelope["success"] = false;
    envelope["status"] = "InvalidInput";
    envelope["error"] = bounded_error(message);
    envelope["result"] = nullptr;
    return envelope.dump(-1, ' ', /*ensure_ascii=*/false, json::error_handler_t::replace);
}

inline std::string answer(std::string_view request_text) {
    try {
        if (request_text.size() > max_request_bytes) throw std::invalid_argument("Input exceeds 16 MiB.");
        const json request = json::parse(request_text, name_guard{});
        if (!request.is_object()) throw std::invalid_argument("Request must be an object.");
        const std::string& operation = require_text_member(request, "operation");
        json result = dispatch_operation(request);
        finite_guard(result);
        json envelope = json::object();
        envelope["success"] = true;
        envelope["status"] = "Success";
        envelope["numericalPolicy"] = "ZRval-Monthly-Debug-1";
        envelope["operation"] = operation;
        envelope["result"] = std::move(result);
        std::string text = envelope.dump();
        if (text.size() > max_response_bytes) {
            throw std::invalid_argument("Result exceeds 64 MiB; reduce trace selection.");
        }
        return text;
    } catch (const std::exception& failure) {
        return failure_envelope(failure.what());
    }
}

} // namespace zrval::projection::plain
