#pragma once
// Operand structures, codes and call entries of the spreadsheet's C API, as
// its published conventions describe them. On this platform the calls go to
// the stand-in host, which hands us its callbacks at load time.
//
// Two operand forms exist: XLOPER (the older interface: 16-bit counts, byte
// strings of at most 255 characters) and XLOPER12 (32-bit counts, UTF-16
// strings of at most 32767 units). Strings are counted: the first element
// holds the length, the text follows, no terminator is required.
#include <cstdint>

extern "C" {
typedef std::int32_t RW;         // row index of the 12 interface
typedef std::int32_t COL;        // column index of the 12 interface
typedef std::uint16_t RW4;       // row index of the older interface
typedef std::uint8_t COL4;       // column index of the older interface
typedef std::uintptr_t IDSHEET;  // sheet identifier
typedef char16_t XCHAR;          // one UTF-16 unit
}

namespace qn::excel {

// What sets the two interfaces apart: the widths of their fields, their text
// unit and their limits. Everything else is one shape, written once below.
struct Interface4 {
    using Row = RW4;
    using Col = COL4;
    using Char = char;  // a byte of the ANSI code page
    using Bool = std::uint16_t;
    using Err = std::uint16_t;
    using Int = std::int16_t;
    using ArrayRows = RW4;
    using ArrayCols = std::uint16_t;
    using Type = std::uint16_t;
    static constexpr int kMaxString = 255;  // bytes
    static constexpr int kMaxOpers = 30;
};

struct Interface12 {
    using Row = RW;
    using Col = COL;
    using Char = XCHAR;
    using Bool = std::int32_t;
    using Err = std::int32_t;
    using Int = std::int32_t;
    using ArrayRows = RW;
    using ArrayCols = COL;
    using Type = std::uint32_t;
    static constexpr int kMaxString = 32767;  // UTF-16 units
    static constexpr int kMaxOpers = 255;
};

// One rectangular area.
template <class I>
struct BasicRef {
    typename I::Row rwFirst;
    typename I::Row rwLast;
    typename I::Col colFirst;
    typename I::Col colLast;
};

template <class I>
struct BasicMRef {
    std::uint16_t count;
    BasicRef<I> reftbl[1];  // count entries
};

template <class I>
struct BasicOper {
    using Interface = I;
    union {
        double num;
        typename I::Char* str;  // str[0] is the length (unsigned)
        typename I::Bool xbool;
        typename I::Err err;
        typename I::Int w;
        struct {
            std::uint16_t count;  // always 1
            BasicRef<I> ref;
        } sref;
        struct {
            BasicMRef<I>* lpmref;
            IDSHEET idSheet;
        } mref;
        struct {
            BasicOper* lparray;  // rows * columns operands, row by row
            typename I::ArrayRows rows;
            typename I::ArrayCols columns;
        } array;
        struct {
            union {
                typename I::Int level;
                typename I::Int tbctrl;
                IDSHEET idSheet;
            } valflow;
            typename I::Row rw;
            typename I::Col col;
            std::uint8_t xlflow;
        } flow;
        struct {
            union {
                std::uint8_t* lpbData;
                void* hdata;
            } h;
            std::int32_t cbData;
        } bigdata;
    } val;
    typename I::Type xltype;
};

// The host's callback of one interface: function number, operand count,
// operands, result.
template <class I>
using BasicProc = int (*)(int xlfn, int count, BasicOper<I>** opers, BasicOper<I>* result);

}  // namespace qn::excel

extern "C" {

typedef qn::excel::BasicRef<qn::excel::Interface4> XLREF;
typedef qn::excel::BasicMRef<qn::excel::Interface4> XLMREF;
typedef qn::excel::BasicOper<qn::excel::Interface4> XLOPER;
typedef qn::excel::BasicRef<qn::excel::Interface12> XLREF12;
typedef qn::excel::BasicMRef<qn::excel::Interface12> XLMREF12;
typedef qn::excel::BasicOper<qn::excel::Interface12> XLOPER12;

typedef XLOPER* LPXLOPER;
typedef XLOPER12* LPXLOPER12;

// Callback through which the host answers the XLOPER12 interface.
typedef qn::excel::BasicProc<qn::excel::Interface12> EXCEL12PROC;
// The same for the older interface (our own entry: the original reaches the
// host through a static import library, which does not exist here).
typedef qn::excel::BasicProc<qn::excel::Interface4> EXCEL4PROC;

// The host hands over its callbacks right after loading the add-in; null
// detaches.
void SetExcel12EntryPt(EXCEL12PROC proc);
void QnSetExcel4EntryPt(EXCEL4PROC proc);

}  // extern "C"

// Operand types.
constexpr std::uint32_t xltypeNum = 0x0001;
constexpr std::uint32_t xltypeStr = 0x0002;
constexpr std::uint32_t xltypeBool = 0x0004;
constexpr std::uint32_t xltypeRef = 0x0008;
constexpr std::uint32_t xltypeErr = 0x0010;
constexpr std::uint32_t xltypeFlow = 0x0020;
constexpr std::uint32_t xltypeMulti = 0x0040;
constexpr std::uint32_t xltypeMissing = 0x0080;
constexpr std::uint32_t xltypeNil = 0x0100;
constexpr std::uint32_t xltypeSRef = 0x0400;
constexpr std::uint32_t xltypeInt = 0x0800;
constexpr std::uint32_t xltypeBigData = xltypeStr | xltypeInt;
// Memory-ownership bits: xlbitXLFree marks memory the host allocated (give it
// back with xlFree); xlbitDLLFree marks memory the add-in allocated (the host
// hands the operand back through xlAutoFree / xlAutoFree12).
constexpr std::uint32_t xlbitXLFree = 0x1000;
constexpr std::uint32_t xlbitDLLFree = 0x4000;
constexpr std::uint32_t xltypeMask = ~(xlbitXLFree | xlbitDLLFree);

// Error values.
constexpr int xlerrNull = 0;
constexpr int xlerrDiv0 = 7;
constexpr int xlerrValue = 15;
constexpr int xlerrRef = 23;
constexpr int xlerrName = 29;
constexpr int xlerrNum = 36;
constexpr int xlerrNA = 42;
constexpr int xlerrGettingData = 43;

// Return codes of Excel4 / Excel12.
constexpr int xlretSuccess = 0;
constexpr int xlretAbort = 1;
constexpr int xlretInvXlfn = 2;
constexpr int xlretInvCount = 4;
constexpr int xlretInvXloper = 8;
constexpr int xlretStackOvfl = 16;
constexpr int xlretFailed = 32;
constexpr int xlretUncalced = 64;
constexpr int xlretNotThreadSafe = 128;

// Function-number classes.
constexpr int xlCommand = 0x8000;
constexpr int xlSpecial = 0x4000;
constexpr int xlIntl = 0x2000;
constexpr int xlPrompt = 0x1000;

// Special functions of the C API.
constexpr int xlFree = 0 | xlSpecial;
constexpr int xlStack = 1 | xlSpecial;
constexpr int xlCoerce = 2 | xlSpecial;
constexpr int xlSet = 3 | xlSpecial;
constexpr int xlSheetId = 4 | xlSpecial;
constexpr int xlSheetNm = 5 | xlSpecial;
constexpr int xlAbort = 6 | xlSpecial;
constexpr int xlGetInst = 7 | xlSpecial;
constexpr int xlGetHwnd = 8 | xlSpecial;
constexpr int xlGetName = 9 | xlSpecial;
constexpr int xlEnableXLMsgs = 10 | xlSpecial;
constexpr int xlDisableXLMsgs = 11 | xlSpecial;

// Worksheet and macro-sheet functions used here.
constexpr int xlfNow = 74;
constexpr int xlfCaller = 89;
constexpr int xlfCell = 125;
constexpr int xlfRegister = 149;
constexpr int xlfGetCell = 185;
constexpr int xlfGetWorkspace = 186;
constexpr int xlfGetNote = 191;
constexpr int xlfUnregister = 201;
constexpr int xlfEvaluate = 257;

// Commands used here.
constexpr int xlcNote = 90 | xlCommand;
constexpr int xlcAlert = 118 | xlCommand;
constexpr int xlcOnTime = 148 | xlCommand;

// Calls into the host. Without an attached host they answer xlretFailed.
// Excel4 / Excel12 take `count` further operand pointers.
int Excel4(int xlfn, LPXLOPER result, int count, ...);
int Excel4v(int xlfn, LPXLOPER result, int count, LPXLOPER opers[]);
int Excel12(int xlfn, LPXLOPER12 result, int count, ...);
int Excel12v(int xlfn, LPXLOPER12 result, int count, LPXLOPER12 opers[]);

// The largest number of operands one call accepts.
constexpr int xlMaxOpers4 = qn::excel::Interface4::kMaxOpers;
constexpr int xlMaxOpers12 = qn::excel::Interface12::kMaxOpers;

namespace qn::excel {
// True when the host has handed us its XLOPER12 callback.
bool HostAttached();
}  // namespace qn::excel
