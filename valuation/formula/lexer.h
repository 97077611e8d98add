#pragma once
// The formula lexer: source bytes to tokens with line and column.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "valuation/formula/value.h"

namespace zrval::formula {

inline constexpr std::size_t max_tokens = 20000; // the end token comes on top

// One lexeme. Identifiers start with a letter or '_', numbers have is_number,
// operators are their own text, and the end of input has empty text.
struct token {
    std::string text;
    source_position position;
    bool is_number = false;
};

// Cursor over the source; every consumed byte moves the column by one, and a
// line feed starts the next line.
struct lexer {
    explicit lexer(std::string_view text) : source(text) {}

    // The byte k places ahead, or 0 at and past the end.
    char peek(std::size_t k = 0) const {
        return offset + k < source.size() ? source[offset + k] : '\0';
    }

    void advance() {
        if (offset < source.size() && source[offset] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
        ++offset;
    }

    source_position position() const { return source_position{line, column}; }

    std::string_view source;
    std::size_t offset = 0;
    std::int32_t line = 1;
    std::int32_t column = 1;
};

// Appends the tokens of the source, ending with the end token, and returns
// the list. Throws Failure ("Syntax" or "Limit") on the first lexical error.
std::vector<token>& tokenize(std::string_view source, std::vector<token>& tokens);

} // namespace zrval::formula
