/*
 * Turns formula source into a flat token list for the compiler by walking a lexer cursor one byte
 * at a time. Whitespace and both comment forms are skipped. Identifiers, numbers and operators
 * each become a token that carries its text and its starting line and column. The list always ends
 * with an empty-text token, and the compiler reads that token as the end of input.
 */
#include "valuation/formula/lexer.h"

#include <cstring>

namespace zrval::formula {

namespace {

// Plain ASCII classification: no byte above 0x7F is a letter, digit or space.
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The two-byte operators are &&, || and the four ending in "=". They are tried before single bytes
// so that "<=" is not split.
bool is_two_byte_operator(char a, char b) {
    return (a == '&' && b == '&') || (a == '|' && b == '|') || (b == '=' && (a == '=' || a == '!' || a == '<' || a == '>'));
}

bool is_one_byte_operator(char c) {
    // The zero check matters because strchr also matches the string's own terminator, so '\0'
    // would otherwise count as an operator.
    return c != '\0' && std::strchr("+-*/<>=!(){}[],;.", c) != nullptr;
}

} // namespace

std::vector<token>& tokenize(std::string_view source, std::vector<token>& tokens) {
    lexer cursor(source);
    // Counts real tokens only; the end token comes on top of max_tokens.
    std::size_t appended = 0;
    for (;;) {
        const char c = cursor.peek();
        if (c == '\0') { // end of the text, or a zero byte, ends the formula
            tokens.push_back(token{std::string(), cursor.position(), false});
            return tokens;
        }
        if (is_space(c)) {
            cursor.advance();
            continue;
        }
        // A line comment runs up to the line feed without consuming it, and the space branch then
        // takes the feed.
        if (c == '/' && cursor.peek(1) == '/') {
            while (cursor.peek() != '\n' && cursor.peek() != '\0') cursor.advance();
            continue;
        }
        if (c == '/' && cursor.peek(1) == '*') {
            const source_position opening = cursor.position();
            cursor.advance();
            cursor.advance();
            for (;;) {
                if (cursor.peek() == '\0') throw Failure("Syntax", "Unterminated comment", opening);
                if (cursor.peek() == '*' && cursor.peek(1) == '/') {
                    cursor.advance();
                    cursor.advance();
                    break;
                }
                cursor.advance();
            }
            continue;
        }

        const source_position start = cursor.position();
        const std::size_t first = cursor.offset;
        bool is_number = false;
        // A word starts with a letter or '_' and continues with letters, digits or '_'. A number
        // may begin with a point, as in ".5". Its scan takes digits, an optional fraction and an
        // optional signed exponent, so text like "1e" still forms a number token that the compiler
        // then parses.
        if (is_letter(c) || c == '_') {
            while (is_letter(cursor.peek()) || is_digit(cursor.peek()) || cursor.peek() == '_') cursor.advance();
        } else if (is_digit(c) || (c == '.' && is_digit(cursor.peek(1)))) {
            is_number = true;
            while (is_digit(cursor.peek())) cursor.advance();
            if (cursor.peek() == '.') {
                cursor.advance();
                while (is_digit(cursor.peek())) cursor.advance();
            }
            if (cursor.peek() == 'e' || cursor.peek() == 'E') {
                cursor.advance();
                if (cursor.peek() == '+' || cursor.peek() == '-') cursor.advance();
                while (is_digit(cursor.peek())) cursor.advance();
            }
        } else if (is_two_byte_operator(c, cursor.peek(1))) {
            cursor.advance();
            cursor.advance();
        } else if (is_one_byte_operator(c)) {
            cursor.advance();
        } else {
            throw Failure("Syntax", "Unsupported character or construct", start);
        }
        // The token text is copied out of the source slice.
        tokens.push_back(token{std::string(source.substr(first, cursor.offset - first)), start, is_number});
        // The limit is checked after the push, so the error reports the position just past the
        // token that exceeded it.
        if (++appended > max_tokens) throw Failure("Limit", "Too many tokens", cursor.position());
    }
}

} // namespace zrval::formula
