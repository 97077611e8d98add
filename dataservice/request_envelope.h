#pragma once
// The envelope of one data operation, {"data":"<base64>","operation":"<name>"},
// written as text directly: compact, keys in ascending order, UTF-8 written
// as it is, as the JSON library's compact dump of the same object writes it.
// Nothing here builds a JSON value, whose destruction would need memory
// (the library takes apart a value that holds others through a vector it
// reserves), so a request that runs out of memory fails like any other.
#include <string>
#include <string_view>

// `operation` must be valid UTF-8 (the request checks it first); `base64`
// is the request bytes in base64, which needs no escaping.
std::string qnCloudRequestEnvelope(std::string_view operation, std::string_view base64);
