// Answers of the data service: the reading of a 200 answer's fields and the
// message of a refused request, on any text.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "dataservice/cloud_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        (void)qnCloudParseDataAnswer(text);
    } catch (const std::exception&) {
        // A malformed answer fails its request; only the way it fails matters.
    }
    (void)qnCloudDeniedMessage(text);
    return 0;
}
