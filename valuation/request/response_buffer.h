#pragma once
// A success response's text: its head and the buffer it is written into.
#include <cstddef>
#include <string>

namespace zrval::projection {

// The envelope's members before the result, `{"success":true,...,
// "operation":<operation>,"result":`, written as the JSON library writes
// them.
std::string envelope_head(const std::string& operation);

// Reserves room for `bytes` of text. A large buffer is freshly mapped memory
// on every response, and first touching it page by page can cost more than
// writing the text (a thousand participants' monthly rows are tens of MiB):
// such a buffer is asked to be backed by large pages where the system can.
void reserve_response_text(std::string& text, std::size_t bytes);

} // namespace zrval::projection
