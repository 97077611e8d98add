#pragma once
// The toolkit's numbered message texts, with "{0}", "{1}" ... placeholders.
#include <initializer_list>
#include <string>
#include <string_view>

class CXlMessage {
public:
    enum : int {
        Error = 1,                 // "#ERROR: {0}"
        IllegalResult = 2,         // result pointer of a body not accepted
        RegistrationFailed = 3,    // prompt after failed registrations
        RegistrationFailedTitle = 4,
        ExpectedNumber = 10,
        ExpectedInteger = 11,
        OutOfRange = 12,
        ExpectedBoolean = 13,
        ExpectedText = 14,
        MissingArgument = 15,
        ExpectedScalar = 16,
        TextTooLong = 17,
        Uninitialized = 18,
        BadOperType = 19,
        IndexOutOfRange = 20,
        EmptyArray = 21,
        ArrayTooLarge = 22,
        ApiFailed = 23,
        ExpectedOneOf = 64,        // "Expected one of {1} for {0}"
    };

    // The raw text of a message; an empty text for an unknown number.
    static std::string_view GetTextA(int id);
    // The message with each "{n}" replaced by the n-th argument (a
    // placeholder without an argument stays as written).
    static std::string FormatA(int id, std::initializer_list<std::string_view> args = {});
    static std::u16string FormatW(int id, std::initializer_list<std::u16string_view> args = {});
};
