#include "platform/toolkit/convert.h"

#include <cmath>
#include <limits>
#include <type_traits>

#include "platform/excel/xltext.h"
#include "platform/toolkit/message.h"

namespace qn::toolkit {
namespace {
[[noreturn]] void Fail(int message, const char* name) {
    throw CXlConversionException(CXlMessage::FormatA(message, {name}));
}

template <class I>
I ToIntegral(const CXlOper& value, const char* name) {
    bool ok = false;
    double d = value.ToDouble(&ok);
    if (!ok) Fail(CXlMessage::ExpectedNumber, name);
    double t = std::trunc(d);
    // Written so that NaN fails too: converting it is undefined.
    if (!(t >= static_cast<double>(std::numeric_limits<I>::min()) &&
          t <= static_cast<double>(std::numeric_limits<I>::max())))
        Fail(CXlMessage::OutOfRange, name);
    return static_cast<I>(t);
}
}  // namespace

bool CountsAsNotGiven(const CXlOper& value, int flags) {
    switch (value.GetType()) {
        case 0:
        case xltypeMissing:
        case xltypeNil:
            return (flags & XLA_DEFAULT_EMPTY) != 0;
        case xltypeStr:
            if (flags & XLA_DEFAULT_NONNUMERIC) return true;
            return (flags & XLA_DEFAULT_BLANK) && value.GetStringW().empty();
        case xltypeNum:
        case xltypeInt:
            return (flags & XLA_DEFAULT_ZERO) && value.GetNum() == 0;
        default:
            return false;
    }
}

template <>
double ConvertScalar<double>(const CXlOper& value, const char* name, std::size_t) {
    bool ok = false;
    double d = value.ToDouble(&ok);
    if (!ok) Fail(CXlMessage::ExpectedNumber, name);
    return d;
}

template <>
int ConvertScalar<int>(const CXlOper& value, const char* name, std::size_t) {
    return ToIntegral<int>(value, name);
}

template <>
short ConvertScalar<short>(const CXlOper& value, const char* name, std::size_t) {
    return ToIntegral<short>(value, name);
}

template <>
unsigned short ConvertScalar<unsigned short>(const CXlOper& value, const char* name, std::size_t) {
    return ToIntegral<unsigned short>(value, name);
}

template <>
bool ConvertScalar<bool>(const CXlOper& value, const char* name, std::size_t) {
    bool ok = false;
    bool b = value.ToBool(&ok);
    if (!ok) Fail(CXlMessage::ExpectedBoolean, name);
    return b;
}

template <>
std::u16string ConvertScalar<std::u16string>(const CXlOper& value, const char* name,
                                             std::size_t maxLength) {
    bool ok = false;
    std::u16string s = value.ToWString(&ok);
    if (!ok) Fail(CXlMessage::ExpectedText, name);
    if (s.size() > (maxLength ? maxLength : 32767)) Fail(CXlMessage::TextTooLong, name);
    return s;
}

template <>
std::string ConvertScalar<std::string>(const CXlOper& value, const char* name, std::size_t maxLength) {
    bool ok = false;
    std::string s = value.ToString(&ok);
    if (!ok) Fail(CXlMessage::ExpectedText, name);
    if (s.size() > (maxLength ? maxLength : 255)) Fail(CXlMessage::TextTooLong, name);
    return s;
}

}  // namespace qn::toolkit

std::u16string CXlStringArg::Wide() const { return qn::excel::AnsiToUtf16(text_); }
std::string CXlStringArg12::Ansi() const { return qn::excel::Utf16ToAnsi(text_); }
