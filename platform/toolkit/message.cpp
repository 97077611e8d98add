/*
 * Keeps the toolkit's message texts in a constant table looked up by number, and fills their "{n}"
 * placeholders with the caller's arguments. FormatA substitutes into the narrow text directly.
 * FormatW first converts the text to UTF-16 and then runs the same substitution, so both forms
 * share one table and one placeholder rule.
 */
#include "platform/toolkit/message.h"

#include <vector>

#include "platform/excel/xltext.h"

namespace {
struct Entry {
    int id;
    std::string_view text;
};

// Searched front to back by id; a number missing here reads as an empty text. Placeholders are
// indexed, not sequential, so ExpectedOneOf may use {1} before {0}.
constexpr Entry kMessages[] = {
    {CXlMessage::Error, "#ERROR: {0}"},
    {CXlMessage::IllegalResult,
     "Illegal value for result of common function. Must be 0, &xloResult or static."},
    {CXlMessage::RegistrationFailed,
     "The following functions in {0} failed to register:\n{1}\nDo you wish to continue "
     "loading the add-in?"},
    {CXlMessage::RegistrationFailedTitle, "Add-in Load Failure"},
    {CXlMessage::ExpectedNumber, "Expected a number for {0}"},
    {CXlMessage::ExpectedInteger, "Expected a whole number for {0}"},
    {CXlMessage::OutOfRange, "Value out of range for {0}"},
    {CXlMessage::ExpectedBoolean, "Expected TRUE or FALSE for {0}"},
    {CXlMessage::ExpectedText, "Expected a text for {0}"},
    {CXlMessage::MissingArgument, "A value is required for {0}"},
    {CXlMessage::ExpectedScalar, "Expected a single value for {0}"},
    {CXlMessage::TextTooLong, "Text too long for {0}"},
    {CXlMessage::Uninitialized, "Value has not been set"},
    {CXlMessage::BadOperType, "Value is not of the expected type"},
    {CXlMessage::IndexOutOfRange, "Index out of range"},
    {CXlMessage::EmptyArray, "Array is empty"},
    {CXlMessage::ArrayTooLarge, "Array is too large"},
    {CXlMessage::ApiFailed, "Call to Excel failed: function {0}, code {1}"},
    {CXlMessage::ExpectedOneOf, "Expected one of {1} for {0}"},
};

// Copies the text one character at a time. A '{' followed by one to three digits and a '}', whose
// number indexes an argument, is replaced by that argument; anything else is copied as written.
// "Value out of range for {0}" with {"x"} gives "Value out of range for x", and with no arguments
// the "{0}" stays.
template <class Char>
std::basic_string<Char> Substitute(std::basic_string_view<Char> text,
                                   std::initializer_list<std::basic_string_view<Char>> args) {
    // Held in a vector so an argument can be picked by its index.
    std::vector<std::basic_string_view<Char>> list(args);
    std::basic_string<Char> out;
    // The extra 32 characters are only a first guess; the string grows past it as needed.
    out.reserve(text.size() + 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == Char('{')) {
            std::size_t j = i + 1;
            std::size_t n = 0;
            while (j < text.size() && text[j] >= Char('0') && text[j] <= Char('9') && j - i < 4)
                n = n * 10 + static_cast<std::size_t>(text[j++] - Char('0'));
            // j > i + 1 requires at least one digit, so "{}" is copied literally. A fourth digit
            // leaves a digit at j instead of '}', so the whole placeholder is copied as written.
            if (j > i + 1 && j < text.size() && text[j] == Char('}') && n < list.size()) {
                out.append(list[n]);
                // Moves i onto the '}', which the loop's increment then steps past.
                i = j;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}
}  // namespace

// The returned view points into the constant table, so it stays valid for the whole program.
std::string_view CXlMessage::GetTextA(int id) {
    for (const Entry& e : kMessages)
        if (e.id == id) return e.text;
    return {};
}

std::string CXlMessage::FormatA(int id, std::initializer_list<std::string_view> args) {
    return Substitute<char>(GetTextA(id), args);
}

std::u16string CXlMessage::FormatW(int id, std::initializer_list<std::u16string_view> args) {
    std::u16string text = qn::excel::AnsiToUtf16(GetTextA(id));
    return Substitute<char16_t>(text, args);
}
