// The C pair through which other programs reach the valuation engine. No
// set-up and no lock: the engine keeps no state between calls and runs on
// the calling thread. Nothing is thrown across the C boundary.
#include <cstdlib>
// The C header's prototypes must match the definitions below.
#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"
#include <string_view>

#include "platform/export.h"
#include "platform/entry/entry.h"
#include "valuation/request/operations.h"

// Returns a new NUL-terminated UTF-8 response (release it with
// qn_offline_free), or null when memory runs out or the response cannot be
// written. A null request is read as the text "null".
QN_C_EXPORT(qn_offline_evaluate_json, nullptr)(const char* request) {
    try {
        const std::string_view text = request != nullptr ? std::string_view(request) : std::string_view("null");
        // The engine writes into malloc'd memory, which the caller takes over.
        return zrval::projection::evaluate_response(text).release();
    } catch (...) {
        return nullptr;
    }
}

// A release needs no storage of the thread: without it, it releases all the
// same.
QN_C_EXPORT(qn_offline_free, [](char* response) noexcept { std::free(response); })
(char* response) {
    std::free(response);
}
