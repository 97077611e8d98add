#pragma once
// Doubles written as the JSON library writes them, only faster: the response
// rows hold hundreds of thousands of numbers, and callers compare response
// texts, so every digit must be the library's own.
#include <cstddef>

namespace zrval::projection {

// Room write_number may touch at `out`: it writes in fixed-size blocks, so it
// can write past the end of the text it returns (never past this).
inline constexpr std::size_t number_text_room = 40;

// Writes a finite double exactly as the library's printer does
// (json_internals::library_number_text: the same shortest-digit search, so
// the same digits; "1500.0" for whole numbers, "1e-05" and "1.5e+16" outside
// [1e-5, 1e15)) and returns the end of the text. `out` must have
// number_text_room bytes.
char* write_number(char* out, double value);

} // namespace zrval::projection
