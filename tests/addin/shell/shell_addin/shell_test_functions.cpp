// Worksheet functions that exist only in the shell's test add-in (the real
// add-in plus these): each is one row, one body and one entry line, exactly
// as a family writes its functions, registered through a descriptor written
// by hand here.
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "addin/entry_points.h"
#include "addin/function_row.h"
#include "addin/worksheet_entry.h"
#include "platform/toolkit/registration.h"

namespace shelltest {

using qn::addin::ArgRow;
using qn::addin::ArgType;
using qn::addin::FunctionRow;
using qn::addin::ListItem;
using qn::addin::TextArg;
using qn::addin::ValueList;

constexpr ArgRow kMixArgs[] = {
    {u"Value", ArgType::Value}, {u"Number", ArgType::Double},  {u"Whole", ArgType::Int},
    {u"Short", ArgType::ShortInt}, {u"Flag", ArgType::Boolean}, {u"Text", ArgType::String},
};
constexpr FunctionRow kMixRow{u"ShellTestMix", 0, u"Echoes its arguments", u"QN Test", 1,
                              qn::addin::kThreadSafe, 'U', qn::addin::kEntryBoth, kMixArgs};

constexpr ArgRow kThrowArgs[] = {{u"Kind", ArgType::Int}};
constexpr FunctionRow kThrowRow{u"ShellTestThrow", 0, u"Leaves its body as Kind says", u"QN Test", 1,
                                qn::addin::kThreadSafe, 'B', qn::addin::kEntryBoth, kThrowArgs,
                                qn::addin::FailureAnswer::HookText};
// The same body under each other failure answer a row can declare.
constexpr FunctionRow ThrowRowAnswering(std::u16string_view name, qn::addin::FailureAnswer answer) {
    FunctionRow row = kThrowRow;
    row.name = name;
    row.failure = answer;
    return row;
}
constexpr FunctionRow kThrowValueRow = ThrowRowAnswering(u"ShellTestThrowValue", qn::addin::FailureAnswer::ErrorValue);
constexpr FunctionRow kThrowFalseRow = ThrowRowAnswering(u"ShellTestThrowFalse", qn::addin::FailureAnswer::False);
constexpr FunctionRow kThrowGettingRow =
    ThrowRowAnswering(u"ShellTestThrowGetting", qn::addin::FailureAnswer::GettingData);

constexpr ListItem kCodes[] = {{0, u"Zero"}, {1, u"One"}};
constexpr ValueList kCodeList{true, kCodes};
constexpr ArgRow kWizardArgs[] = {{u"Code", ArgType::Value, 0, {}, {}, &kCodeList}};
constexpr FunctionRow kWizardRow{u"ShellTestWizard", 0, u"Not calculated in the wizard", u"QN Test", 1,
                                 qn::addin::kThreadSafe | qn::addin::kNoCalcInWizard, 'U',
                                 qn::addin::kEntryBoth, kWizardArgs};

constexpr FunctionRow kRandRow{u"ShellTestRand", 0, u"A volatile number", u"QN Test", 1,
                               qn::addin::kThreadSafe | qn::addin::kVolatile, 'B', qn::addin::kEntry12Only,
                               {}};

constexpr FunctionRow kCallerRow{u"ShellTestCaller", 0, u"Its calling range", u"QN Test", 1,
                                 qn::addin::kThreadSafe, 'U', qn::addin::kEntryBoth, {}};

// The type texts the descriptors give Excel are the rows' own.
static_assert(qn::addin::MakeTypeText(kMixRow, true).View() == "UQBJIAC%$");
static_assert(qn::addin::MakeTypeText(kMixRow, false).View() == "RPBJIAC");
static_assert(qn::addin::MakeTypeText(kThrowRow, true).View() == "QJ$");
static_assert(qn::addin::MakeTypeText(kRandRow, true).View() == "Q$!");

// ---------------------------------------------------------------------------
// Bodies.

CXlOper* MixImpl(CXlOper& result, const CXlOper& value, double number, std::int32_t whole, short shortValue,
                 bool flag, const TextArg& text) {
    std::string out = value.IsInitialized() ? value.ToString() : "?";
    out += "|" + std::to_string(number) + "|" + std::to_string(whole) + "|" + std::to_string(shortValue) + "|" +
           (flag ? "T" : "F") + "|" + text.Ansi();
    result.SetStringA(out);
    return &result;
}

// v at ten years and 5%, through the core's entry point: #VALUE! in the
// frame while the core is not bound.
double qnEntryPointTable_vn() {
    static const qnRateSchedule kFivePercent[] = {{0.0, 0.05, 1.0, 0.0}};
    return qn::addin::qnEntryPointTable.qnx_vn(10.0, kFivePercent, nullptr, nullptr);
}

std::atomic<int> g_inside{0};
std::atomic<int> g_maxInside{0};

CXlOper* ThrowImpl(CXlOper& result, std::int32_t kind) {
    switch (kind) {
        case 1: throw CXlConversionException("cannot convert");
        case 2: throw CXlErrorException(xlerrDiv0);
        case 3: throw CXlIllegalArgumentException("boom");
        case 4: throw std::runtime_error("not the toolkit's");
        case 5: return CXlOper::RetError(xlerrNA);
        case 6: return &result;  // never set
        case 7: {  // reaches the core through the table
            result.SetNum(qnEntryPointTable_vn());
            return &result;
        }
        case 8: {  // overlap detector for the lock
            const int now = ++g_inside;
            int seen = g_maxInside.load();
            while (now > seen && !g_maxInside.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            --g_inside;
            result.SetNum(g_maxInside.load());
            return &result;
        }
        case 9: throw 42;  // not even an exception class
        default: result.SetNum(kind); return &result;
    }
}

CXlOper* WizardImpl(CXlOper& result, const CXlOper& code) {
    result.SetNum(code.ToDouble());
    return &result;
}

// The calling range as "<rows>x<columns>".
CXlOper* CallerImpl(CXlOper& result) {
    CXlOper caller;
    caller.Excel(xlfCaller);
    const XLOPER12* x = caller.Get12();
    if (!x || !(x->xltype & (xltypeSRef | xltypeRef))) return CXlOper::RetError(xlerrNA);
    const XLREF12& r = (x->xltype & xltypeSRef) ? x->val.sref.ref : x->val.mref.lpmref->reftbl[0];
    result.SetStringA(std::to_string(r.rwLast - r.rwFirst + 1) + "x" + std::to_string(r.colLast - r.colFirst + 1));
    return &result;
}

double RandImpl() { return qnEntryPointTable_vn(); }

}  // namespace shelltest

// ---------------------------------------------------------------------------
// Entries: one line per function.

QN_WORKSHEET_FUNCTION(ShellTestMix, shelltest::kMixRow, shelltest::MixImpl)
QN_WORKSHEET_FUNCTION(ShellTestThrow, shelltest::kThrowRow, shelltest::ThrowImpl)
QN_WORKSHEET_FUNCTION(ShellTestThrowValue, shelltest::kThrowValueRow, shelltest::ThrowImpl)
QN_WORKSHEET_FUNCTION(ShellTestThrowFalse, shelltest::kThrowFalseRow, shelltest::ThrowImpl)
QN_WORKSHEET_FUNCTION(ShellTestThrowGetting, shelltest::kThrowGettingRow, shelltest::ThrowImpl)
QN_WORKSHEET_FUNCTION(ShellTestWizard, shelltest::kWizardRow, shelltest::WizardImpl)
QN_WORKSHEET_FUNCTION(ShellTestRand, shelltest::kRandRow, shelltest::RandImpl)
QN_WORKSHEET_FUNCTION(ShellTestCaller, shelltest::kCallerRow, shelltest::CallerImpl)
// The obsolete function and its successor are the library's own (linked in
// whole): the open hook keeps the first out of Excel and leaves the second.

// ---------------------------------------------------------------------------
// Registration, by hand (the real functions derive theirs from the rows).

namespace {

constexpr CXlFunctionDescriptor Describe(const char* name4, const char* name12, const char* type4,
                                         const char* type12, const char16_t* name, const char16_t* argNames,
                                         const char16_t* argHelp) {
    return CXlFunctionDescriptor{nullptr, name4, name12, type4,   type12,  name,    nullptr, argNames,
                                 1,       nullptr, u"QN Test", u"", 0, nullptr, nullptr, u"test",
                                 nullptr, argHelp, nullptr, u"", 0, 0};
}

CXlFunctionDescriptor g_descriptors[] = {
    Describe("ShellTestMix_4", "ShellTestMix_12", "RPBJIAC", "UQBJIAC%$", u"ShellTestMix",
             u"Value,Number,Whole,Short,Flag,Text", u"a\0b\0c\0d\0e\0f\0"),
    Describe("ShellTestThrow_4", "ShellTestThrow_12", "PJ", "QJ$", u"ShellTestThrow", u"Kind", u"k\0"),
    Describe("ShellTestThrowValue_4", "ShellTestThrowValue_12", "PJ", "QJ$", u"ShellTestThrowValue", u"Kind", u"k\0"),
    Describe("ShellTestThrowFalse_4", "ShellTestThrowFalse_12", "PJ", "QJ$", u"ShellTestThrowFalse", u"Kind", u"k\0"),
    Describe("ShellTestThrowGetting_4", "ShellTestThrowGetting_12", "PJ", "QJ$", u"ShellTestThrowGetting", u"Kind",
             u"k\0"),
    Describe("ShellTestWizard_4", "ShellTestWizard_12", "RP", "UQ$", u"ShellTestWizard", u"Code", u"c\0"),
    Describe("ShellTestCaller_4", "ShellTestCaller_12", "R", "U$", u"ShellTestCaller", u"", u""),
    Describe("0", "ShellTestRand_12", nullptr, "Q$!", u"ShellTestRand", u"", u""),
};

struct LinkDescriptors {
    LinkDescriptors() {
        for (auto& d : g_descriptors) CXlStaticRegistrar link(&d);
    }
} g_link;

}  // namespace
