// Worksheet operands as the add-in receives them: well-formed operands of
// both interfaces (numbers, texts of any units, booleans, errors, arrays of
// them, missing and empty values, and type codes that are none of these)
// built from the input, converted by the toolkit to every argument type.
// A conversion refused with a toolkit exception is the documented path.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/toolkit/convert.h"
#include "platform/toolkit/exceptions.h"
#include "platform/toolkit/xloper.h"

namespace {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    template <class T>
    T Value() {
        T v{};
        const std::size_t n = std::min(sizeof v, size_ - at_);
        std::memcpy(&v, data_ + at_, n);
        at_ += n;
        return v;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

constexpr std::uint32_t kTypes[] = {xltypeNum, xltypeStr,     xltypeBool, xltypeErr, xltypeMulti,
                                    xltypeMissing, xltypeNil, xltypeInt,  xltypeFlow, 0x4000};

// Owns every piece of memory the operands point at.
struct Arena {
    std::deque<std::vector<XLOPER12>> arrays12;
    std::deque<std::vector<XLOPER>> arrays4;
    std::deque<std::u16string> texts12;
    std::deque<std::string> texts4;
};

void Fill12(XLOPER12& op, Input& in, Arena& arena, bool nested) {
    std::memset(&op, 0, sizeof op);
    op.xltype = kTypes[in.Byte() % (nested ? 8 : 10)];
    if (nested && op.xltype == xltypeMulti) op.xltype = xltypeNil;
    switch (op.xltype) {
    case xltypeNum: op.val.num = in.Value<double>(); break;
    case xltypeBool: op.val.xbool = in.Byte() % 3; break;
    case xltypeErr: op.val.err = in.Byte() % 48; break;
    case xltypeInt: op.val.w = in.Value<std::int32_t>(); break;
    case xltypeStr: {
        auto& text = arena.texts12.emplace_back();
        const std::size_t units = in.Byte();
        text.push_back(static_cast<char16_t>(units));
        for (std::size_t i = 0; i < units; ++i) text.push_back(in.Value<char16_t>());
        op.val.str = text.data();
        break;
    }
    case xltypeMulti: {
        const int rows = 1 + in.Byte() % 4, columns = 1 + in.Byte() % 4;
        auto& cells = arena.arrays12.emplace_back(static_cast<std::size_t>(rows * columns));
        for (auto& cell : cells) Fill12(cell, in, arena, true);
        op.val.array.lparray = cells.data();
        op.val.array.rows = rows;
        op.val.array.columns = columns;
        break;
    }
    default: break;
    }
}

void Fill4(XLOPER& op, Input& in, Arena& arena, bool nested) {
    std::memset(&op, 0, sizeof op);
    op.xltype = static_cast<std::uint16_t>(kTypes[in.Byte() % (nested ? 8 : 10)]);
    if (nested && op.xltype == xltypeMulti) op.xltype = xltypeNil;
    switch (op.xltype) {
    case xltypeNum: op.val.num = in.Value<double>(); break;
    case xltypeBool: op.val.xbool = in.Byte() % 3; break;
    case xltypeErr: op.val.err = in.Byte() % 48; break;
    case xltypeInt: op.val.w = in.Value<std::int16_t>(); break;
    case xltypeStr: {
        auto& text = arena.texts4.emplace_back();
        const std::size_t bytes = in.Byte();
        text.push_back(static_cast<char>(bytes));
        for (std::size_t i = 0; i < bytes; ++i) text.push_back(static_cast<char>(in.Byte()));
        op.val.str = text.data();
        break;
    }
    case xltypeMulti: {
        const int rows = 1 + in.Byte() % 4, columns = 1 + in.Byte() % 4;
        auto& cells = arena.arrays4.emplace_back(static_cast<std::size_t>(rows * columns));
        for (auto& cell : cells) Fill4(cell, in, arena, true);
        op.val.array.lparray = cells.data();
        op.val.array.rows = static_cast<RW4>(rows);
        op.val.array.columns = static_cast<std::uint16_t>(columns);
        break;
    }
    default: break;
    }
}

template <class T>
void Convert(const CXlOper& op, int flags, T fallback, std::size_t maxLength) {
    try {
        (void)CScalarConvertParams<T>("x", flags, fallback, maxLength).Convert(op);
    } catch (const CXlRuntimeException&) {
    }
    try {
        (void)CVectorConvertParams<T>("x", flags | XLA_ARRAY, fallback, maxLength).Convert(op);
    } catch (const CXlRuntimeException&) {
    }
}

void ConvertAll(const CXlOper& op, Input& in) {
    const int flags = in.Byte() & (XLA_DEFAULT_ZERO | XLA_DEFAULT_EMPTY | XLA_DEFAULT_NONNUMERIC | XLA_DEFAULT_BLANK);
    const std::size_t maxLength = in.Byte() % 40;
    Convert<double>(op, flags, 1.5, 0);
    Convert<int>(op, flags, 7, 0);
    Convert<short>(op, flags, 3, 0);
    Convert<unsigned short>(op, flags, 3, 0);
    Convert<bool>(op, flags, true, 0);
    Convert<std::string>(op, flags, "d", maxLength);
    Convert<std::u16string>(op, flags, u"d", maxLength);
    try {
        const CXlOper copy(op);  // a deep copy of whatever was received
        (void)copy.GetType();
    } catch (const CXlRuntimeException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    Arena arena;
    if (in.Byte() & 1) {
        XLOPER12 op;
        Fill12(op, in, arena, false);
        ConvertAll(CXlOper(&op), in);
    } else {
        XLOPER op;
        Fill4(op, in, arena, false);
        ConvertAll(CXlOper(&op), in);
    }
    return 0;
}
