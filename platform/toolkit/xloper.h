#pragma once
// CXlOper: the toolkit's operand. It either owns a value (kept in the 12
// form), or refers without copying to an operand it was built on (Excel's
// argument, of either interface), or is a writable view of one element of an
// array that another CXlOper owns.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/excel/xlapi.h"
#include "platform/toolkit/exceptions.h"

namespace qn::toolkit {
// The text without the blanks (spaces and tabs) that a number typed as text
// may carry around it, as the numeric conversions read one.
std::u16string_view TrimNumberBlanks(std::u16string_view text) noexcept;
// The empty text that blank elements share; it is never freed.
extern XCHAR gSharedEmptyText12[1];
// True when the value can be overwritten without freeing anything.
inline bool HoldsNoMemory(const XLOPER12& x) noexcept {
    const std::uint32_t type = x.xltype & xltypeMask;
    if (type == xltypeStr) return x.val.str == gSharedEmptyText12;
    return (type & (xltypeMulti | xltypeRef)) == 0;
}
}  // namespace qn::toolkit

// Rows of numbers placed in an array as it is made (CXlOper::AllocArray):
// `rowCount` rows from `firstRow` on, row k read from values + k * stride,
// the first `columns` values of each.
struct CXlNumberRows {
    int firstRow = 0;
    int rowCount = 0;
    const double* values = nullptr;
    std::int64_t stride = 0;
};

class CXlOper {
public:
    // No value yet: reading it throws CXlUninitializedOperException, and a
    // result that never received a value reaches Excel as #VALUE!.
    CXlOper() noexcept;
    // Wrap Excel's operand without copying; the operand must outlive the
    // wrapper. Null wraps nothing (as the default constructor).
    explicit CXlOper(const XLOPER12* oper) noexcept;
    explicit CXlOper(const XLOPER* oper) noexcept;
    explicit CXlOper(double value);
    explicit CXlOper(std::u16string_view text);
    explicit CXlOper(const char* text);
    CXlOper(const CXlOper& other);             // a deep copy the new object owns
    CXlOper(CXlOper&& other) noexcept;
    CXlOper& operator=(const CXlOper& other);  // assigns the value (deep copy)
    CXlOper& operator=(CXlOper&& other) noexcept;
    ~CXlOper();

    // --- kind tests -----------------------------------------------------
    bool IsInitialized() const noexcept { return p12_ || p4_; }
    // The type code without the memory bits (0 when uninitialised).
    std::uint32_t GetType() const noexcept;
    bool IsType(std::uint32_t mask) const noexcept { return (GetType() & mask) != 0; }
    bool IsNumber() const noexcept { return IsType(xltypeNum | xltypeInt); }
    bool IsString() const noexcept { return GetType() == xltypeStr; }
    bool IsBool() const noexcept { return GetType() == xltypeBool; }
    bool IsError() const noexcept { return GetType() == xltypeErr; }
    bool IsMissing() const noexcept { return GetType() == xltypeMissing; }
    bool IsNil() const noexcept { return GetType() == xltypeNil; }
    bool IsMulti() const noexcept { return GetType() == xltypeMulti; }
    bool IsRef() const noexcept { return IsType(xltypeRef | xltypeSRef); }
    // True for a value of the older interface that this object refers to.
    bool IsWrapped4() const noexcept { return p4_ != nullptr; }

    // --- plain reads (throw CXlBadOperTypeException on another kind) ----
    double GetNum() const;
    bool GetBool() const;
    int GetError() const;
    std::u16string GetStringW() const;
    std::string GetStringA() const;  // ANSI code page

    // --- arrays ---------------------------------------------------------
    // A scalar counts as 1 x 1; an uninitialised value as 0 x 0.
    int GetRows() const;
    int GetCols() const;
    int GetCount() const { return GetRows() * GetCols(); }
    // The element (row, column), 0-based, as a view that copies nothing; a
    // scalar answers itself at (0, 0). Throws CXlOutOfRangeException outside.
    // Writing through the non-const view changes this object's element.
    CXlOper Cell(int row, int column);
    CXlOper Cell(int row, int column) const;
    // Makes this value an owned rows x columns array with every element nil,
    // or a copy of `fill`. False (and no change) for a size of 0 or one above
    // the 12 interface's limits.
    bool AllocArray(int rows, int columns);
    bool AllocArray(int rows, int columns, const CXlOper& fill);
    // The same with `numbers` in their rows and `fill` in every other
    // element: each element is written once, so a layout whose rows are a
    // block of numbers pays no fill for them. False (and no change) as above
    // and for rows outside the array or a stride shorter than a row.
    bool AllocArray(int rows, int columns, const CXlOper& fill, const CXlNumberRows& numbers);
    // Cell(row, column).SetNum(value) without building the view: writers
    // that fill a whole array call it once per element, so the usual case
    // (an element of this object's own array that holds no memory, such as
    // a number or a shared blank) is written here, inline.
    CXlOper& SetCellNum(int row, int column, double value) {
        XLOPER12* element = OwnElement(row, column);
        if (element == nullptr || !qn::toolkit::HoldsNoMemory(*element)) return SetCellNumSlow(row, column, value);
        element->val.num = value;
        element->xltype = xltypeNum;
        return *this;
    }

    // --- setters (free the old value first) ------------------------------
    CXlOper& SetNum(double value);
    CXlOper& SetInt(int value);
    CXlOper& SetBool(bool value);
    // freeFirst is accepted for the frame's form of the call; the old value is
    // always released (never leaked).
    CXlOper& SetError(int errorCode, bool freeFirst = true);
    // Throws CXlStringTooLongException above 32767 UTF-16 units.
    CXlOper& SetString(std::u16string_view text);
    CXlOper& SetString(const char16_t* text);
    CXlOper& SetString(const char* text);  // ANSI code page
    CXlOper& SetStringA(std::string_view text);
    CXlOper& SetMissing();
    CXlOper& SetNil();
    // Copies a scalar (number, text, boolean, error, nil, missing) of another
    // operand; an array or reference throws CXlBadOperTypeException.
    CXlOper& AssignScalar(const CXlOper& source);

    // --- conversions -----------------------------------------------------
    // Numbers as they are, numeric text as its number, TRUE 1 and FALSE 0,
    // a 1 x 1 array as its element, a reference as the value it holds. With
    // `ok` null anything else throws CXlConversionException; otherwise *ok
    // tells and the answer is 0.
    double ToDouble(bool* ok = nullptr) const;
    // ToDouble truncated toward zero; NaN and values outside the 32-bit
    // range count as not convertible.
    int ToInt(bool* ok = nullptr) const;
    // Numbers: non-zero is true; texts "TRUE"/"FALSE" in any case.
    bool ToBool(bool* ok = nullptr) const;
    // Texts as they are; numbers in the general format; booleans "TRUE" or
    // "FALSE"; nil and missing as empty text. An error or an array of more
    // than one element throws (or sets *ok false).
    std::u16string ToWString(bool* ok = nullptr) const;
    std::string ToString(bool* ok = nullptr) const;  // ANSI code page
    // True (and the value) only for a number.
    bool TryGetDouble(double& value) const noexcept;

    // --- calls into Excel -------------------------------------------------
    // Calls Excel12 with the given operands and makes this object own a copy
    // of the answer (Excel's memory is given back at once). Returns the C
    // API's return code; on failure this object is left as #VALUE!.
    int Excel(int function, int count = 0, const CXlOper* const* operands = nullptr);
    template <class... Operands>
    int Excel(int function, const CXlOper& first, const Operands&... rest) {
        const CXlOper* list[] = {&first, &rest...};
        return Excel(function, static_cast<int>(1 + sizeof...(Operands)), list);
    }
    // A reference resolved to its value (xlCoerce); other kinds are copied.
    CXlOper Coerced() const;

    // --- results ---------------------------------------------------------
    // Adopts the body's returned pointer: null or this object change
    // nothing; the per-thread static error value is moved in; anything else
    // throws CXlIllegalArgumentException.
    void SetReturn(CXlOper* returned);
    // The per-thread static error value (made `errorCode`).
    static CXlOper* RetError(int errorCode);
    // Moves the value into the per-thread return buffer of the interface and
    // returns it; memory it holds is marked for xlAutoFree12 / xlAutoFree.
    // A value never set returns #VALUE!.
    LPXLOPER12 Ret12();
    LPXLOPER Ret4();

    // Direct access to the 12 form (null for an uninitialised value or one
    // of the older interface).
    const XLOPER12* Get12() const noexcept { return p12_; }
    const XLOPER* Get4() const noexcept { return p4_; }

private:
    struct ViewTag {};
    // The element (row, column) as a view; throws outside the array.
    CXlOper View(int row, int column, bool writable) const;
    // Calls `read` with the operand this object refers to, of whichever
    // interface; only for an initialised value.
    template <class F>
    decltype(auto) Read(F&& read) const {
        return p12_ ? read(*p12_) : read(*p4_);
    }
    template <class I>
    qn::excel::BasicOper<I>* RetAs();
    CXlOper(XLOPER12* element, bool writable, ViewTag) noexcept;
    CXlOper(const XLOPER* element, ViewTag) noexcept;

    bool Owns() const noexcept { return p12_ == &own_; }
    // The element (row, column) of this object's own array; null for
    // anything else and outside the array.
    XLOPER12* OwnElement(int row, int column) const noexcept {
        if (!Owns() || (own_.xltype & xltypeMask) != xltypeMulti) return nullptr;
        const auto& array = own_.val.array;
        if (row < 0 || column < 0 || row >= array.rows || column >= array.columns) return nullptr;
        return array.lparray + static_cast<std::int64_t>(row) * array.columns + column;
    }
    CXlOper& SetCellNumSlow(int row, int column, double value);
    // Prepares a writable slot: releases the old value (if ours) and
    // detaches from a read-only wrapped operand.
    XLOPER12& Slot();
    void Release() noexcept;

    XLOPER12 own_;
    const XLOPER12* p12_ = nullptr;  // &own_, an element of ours, or Excel's
    const XLOPER* p4_ = nullptr;     // Excel's operand of the older interface
    bool writable_ = false;          // p12_ may be written (own_ or element)
};

namespace qn::toolkit {
// Memory of operands the toolkit builds: strings from new[], arrays as one
// block of elements that may own memory in turn. This releases such values
// (not Excel's).
template <class I>
void FreeOwned(qn::excel::BasicOper<I>& oper) noexcept;
// A deep copy into toolkit-owned memory, from either interface into either.
// Into the older interface strings go to the ANSI code page cut to 255
// bytes, arrays beyond its limits become #NUM! and areas beyond them #REF!.
template <class To, class From>
void CopyOwned(const qn::excel::BasicOper<From>& from, qn::excel::BasicOper<To>& to);
// Number of frees through xlAutoFree12 / xlAutoFree in this process (for
// diagnostics).
std::uint64_t AutoFreeCount() noexcept;
void CountAutoFree() noexcept;
}  // namespace qn::toolkit
