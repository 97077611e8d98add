#pragma once
// Argument conversion for function bodies: a named argument with flags that
// say when it counts as not given (and so takes its default), converted to a
// scalar or a vector. A value that is given but cannot be converted throws
// CXlConversionException; an error value given as the argument throws
// CXlErrorException with that error, so that it passes through to the cell.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolkit/message.h"
#include "platform/toolkit/xloper.h"

// Argument flags.
enum : int {
    XLA_ARRAY = 2,                // convert to a vector
    XLA_DEFAULT_ZERO = 16,        // a numeric zero counts as not given
    XLA_DEFAULT_EMPTY = 32,       // missing argument or empty cell
    XLA_DEFAULT_NONNUMERIC = 64,  // any text
    XLA_DEFAULT_BLANK = 128,      // an empty text
};

namespace qn::toolkit {
// Converts one given value (not an array, not a reference) to T; throws
// CXlConversionException naming the argument. Defined for double, int,
// short, unsigned short, bool, std::string (ANSI) and std::u16string.
template <class T>
T ConvertScalar(const CXlOper& value, const char* name, std::size_t maxLength);
// True when the value counts as not given under the flags.
bool CountsAsNotGiven(const CXlOper& value, int flags);

template <> double ConvertScalar<double>(const CXlOper&, const char*, std::size_t);
template <> int ConvertScalar<int>(const CXlOper&, const char*, std::size_t);
template <> short ConvertScalar<short>(const CXlOper&, const char*, std::size_t);
template <> unsigned short ConvertScalar<unsigned short>(const CXlOper&, const char*, std::size_t);
template <> bool ConvertScalar<bool>(const CXlOper&, const char*, std::size_t);
template <> std::u16string ConvertScalar<std::u16string>(const CXlOper&, const char*, std::size_t);
template <> std::string ConvertScalar<std::string>(const CXlOper&, const char*, std::size_t);
}  // namespace qn::toolkit

template <class T>
class CScalarConvertParams {
public:
    // maxLength limits text results (in characters); 0 means the interface's
    // limit (255 for narrow text, 32767 for wide).
    CScalarConvertParams(const char* name, int flags, T defaultValue, std::size_t maxLength = 0)
        : name_(name ? name : ""), flags_(flags), default_(std::move(defaultValue)),
          maxLength_(maxLength) {}

    const std::string& Name() const { return name_; }
    int Flags() const { return flags_; }
    const T& Default() const { return default_; }

    T Convert(const CXlOper& argument) const {
        if (argument.IsRef()) return ConvertValue(argument.Coerced());
        return ConvertValue(argument);
    }

private:
    T ConvertValue(const CXlOper& value) const {
        if (value.IsMulti()) {
            if (value.GetCount() != 1)
                throw CXlConversionException(CXlMessage::FormatA(CXlMessage::ExpectedScalar, {name_}));
            return ConvertValue(value.Cell(0, 0));
        }
        if (value.IsError()) throw CXlErrorException(value.GetError());
        if (qn::toolkit::CountsAsNotGiven(value, flags_)) return default_;
        if (!value.IsInitialized() || value.IsMissing() || value.IsNil())
            throw CXlConversionException(CXlMessage::FormatA(CXlMessage::MissingArgument, {name_}));
        return qn::toolkit::ConvertScalar<T>(value, name_.c_str(), maxLength_);
    }

    std::string name_;
    int flags_;
    T default_;
    std::size_t maxLength_;
};

template <class T>
class CVectorConvertParams {
public:
    // `elementDefault` replaces elements that count as not given; a missing
    // argument (or empty cell) gives an empty vector when the flags allow it.
    CVectorConvertParams(const char* name, int flags, T elementDefault, std::size_t maxLength = 0)
        : scalar_(name, flags, std::move(elementDefault), maxLength) {}

    std::vector<T> Convert(const CXlOper& argument) const {
        if (argument.IsRef()) return Convert(argument.Coerced());
        const CXlOper& value = argument;
        std::vector<T> out;
        if ((value.IsMissing() || value.IsNil()) && (scalar_.Flags() & XLA_DEFAULT_EMPTY)) return out;
        int rows = value.GetRows();
        int cols = value.GetCols();
        out.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) out.push_back(scalar_.Convert(value.Cell(r, c)));
        return out;
    }

private:
    CScalarConvertParams<T> scalar_;
};

// Holders of text arguments (type letters C and C%): the text the entry
// received, readable in both forms, released with the other wrappers.
class CXlStringArg {
public:
    explicit CXlStringArg(const char* text) : text_(text ? text : "") {}
    const std::string& Ansi() const { return text_; }
    std::u16string Wide() const;
    operator const char*() const { return text_.c_str(); }

private:
    std::string text_;
};

class CXlStringArg12 {
public:
    explicit CXlStringArg12(const char16_t* text) : text_(text ? text : u"") {}
    const std::u16string& Wide() const { return text_; }
    std::string Ansi() const;
    operator const char16_t*() const { return text_.c_str(); }

private:
    std::u16string text_;
};
