// A small add-in built only for tests: a few functions registered through
// the toolkit stand-in, each with both entries (_12 and _4), running in a
// call frame like the add-in's own (one global recursive lock, operand
// wrappers, exception mapping, per-thread return buffer).
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <typeinfo>

#include "platform/export.h"
#include "platform/toolkit/app.h"
#include "platform/toolkit/convert.h"
#include "platform/toolkit/entries.h"
#include "platform/toolkit/message.h"
#include "platform/toolkit/registration.h"
#include "platform/toolkit/wizard.h"
#include "platform/toolkit/xloper.h"
#include "platform/win/clock.h"
#include "platform/win/message_window.h"

namespace {

// ---------------------------------------------------------------------------
// Registration data.

constexpr CXlFunctionDescriptor Describe(const char* name4, const char* name12, const char* type4,
                                         const char* type12, const char16_t* name,
                                         const char16_t* argNames, unsigned short macroType,
                                         const char16_t* description, const char16_t* argHelp) {
    return CXlFunctionDescriptor{nullptr, name4,   name12, type4,   type12,      name,    nullptr, argNames,
                                 macroType, nullptr, u"QN Test", u"", 0,   nullptr, nullptr, description,
                                 nullptr,  argHelp, nullptr, u"",     0,       0};
}

CXlFunctionDescriptor g_descriptors[] = {
    Describe("TestEcho_4", "TestEcho_12", "RR", "UU$", u"TestEcho", u"Value", 1,
             u"Returns its argument", u"Any value\0"),
    Describe("TestSum_4", "TestSum_12", "RP", "UQ$", u"TestSum", u"Values", 1,
             u"Sums numbers", u"Numbers or an array of numbers\0"),
    Describe("TestThrow_4", "TestThrow_12", "RJ", "UJ$", u"TestThrow", u"Kind", 1,
             u"Leaves its body in the way Kind names", u"What to do\0"),
    Describe("TestConvert_4", "TestConvert_12", "RPJ", "UQJ$", u"TestConvert", u"Value,Kind", 1,
             u"Converts a value as a body would", u"The value\0The conversion\0"),
    Describe("TestText_4", "TestText_12", "RCJ", "UC%J$", u"TestText", u"Text,Count", 1,
             u"Repeats a text", u"The text\0How many times\0"),
    Describe("TestCounter_4", "TestCounter_12", "RJA", "UJA$", u"TestCounter", u"Rounds,Recurse", 1,
             u"Counts under the global lock", u"Increments\0Enter the lock again\0"),
    Describe("TestMaxInside_4", "TestMaxInside_12", "R", "U$", u"TestMaxInside", u"", 1,
             u"Most bodies seen running at once", u""),
    Describe("TestTicks_4", "TestTicks_12", "R", "U", u"TestTicks", u"", 1, u"Timer ticks received", u""),
    Describe("TestWizard_4", "TestWizard_12", "RP", "UQ$", u"TestWizard", u"Code", 1,
             u"Does not calculate in the function wizard", u"A code\0"),
    Describe("TestSchedule_4", "TestSchedule_12", "RB", "UB", u"TestSchedule", u"Seconds", 1,
             u"Schedules TestMacro", u"Delay in seconds\0"),
    Describe("TestMacroRuns_4", "TestMacroRuns_12", "R", "U", u"TestMacroRuns", u"", 1,
             u"Runs of TestMacro", u""),
    Describe("TestMacro_4", "TestMacro_12", "J", "J", u"TestMacro", u"", 2, u"", u""),
    Describe("TestHidden_4", "TestHidden_12", "R", "U", u"TestHidden", u"", 1, u"Never registered", u""),
    Describe("0", "TestOnly12_12", nullptr, "U$", u"TestOnly12", u"", 1, u"Has no _4 entry", u""),
    Describe("TestExcel_4", "TestExcel_12", "RJRRRR", "UJUUUU", u"TestExcel", u"Function,A,B,C,D", 1,
             u"Calls Excel with up to four operands", u"Function number\0First\0Second\0Third\0Fourth\0"),
    Describe("TestMix_4", "TestMix_12", "BIBA", "BIBA$", u"TestMix", u"Short,Number,Flag", 1,
             u"Plain arguments and a plain result", u"16-bit\0double\0boolean\0"),
    Describe("TestLabel_4", "TestLabel_12", "C", "C%$", u"TestLabel", u"", 1, u"A text result", u""),
    // No entry of this name exists: its registration fails at every open.
    Describe("TestMissing_4", "TestMissing_12", "R", "U$", u"TestMissing", u"", 1, u"Not exported", u""),
};

struct LinkDescriptors {
    LinkDescriptors() {
        for (auto& d : g_descriptors) CXlStaticRegistrar link(&d);
    }
} g_link;

CXlWizExUIArgumentListCreator& g_wizardList =
    CXlWizExUIArgumentListCreator::Register(u"TestWizard", 0, u"0,Zero;1,One", u',', u';');

// ---------------------------------------------------------------------------
// The application object.

const XlExceptionErrorMapEntry* ErrorMap() {
    static const std::string conversion = typeid(CXlConversionException).name();
    static const XlExceptionErrorMapEntry map[] = {{conversion.c_str(), xlerrValue}, {nullptr, 0}};
    return map;
}

std::atomic<int> g_ticks{0};
std::atomic<int> g_macroRuns{0};

qn::win::LRESULT TestWindowProc(qn::win::HWND window, qn::win::UINT message, qn::win::WPARAM w,
                                qn::win::LPARAM l) {
    if (message == qn::win::WM_TIMER) {
        ++g_ticks;
        return 0;
    }
    return qn::win::DefWindowProcW(window, message, w, l);
}

class TestApp : public CXllApp {
public:
    int OnDllAttach() override {
        if (!OnAttach()) return 0;
        m_strTitle.Assign(u"Quennex Test Add-in");
        BuildRegistrations();
        return 1;
    }
    int OnAutoOpen() override {
        RemoveFunction(u"TestHidden");
        for (auto& f : GetRegisteredFunctions()) {
            if (f->GetArgNames().find(u"Values") != std::u16string::npos) {
                f->SetHelpContext(0);
                f->SetHelpFile(u"file:///help/sum.htm");
            }
        }
        qn::win::WNDCLASSW wc{};
        wc.lpfnWndProc = &TestWindowProc;
        wc.lpszClassName = u"QuennexTestWindow";
        qn::win::RegisterClassW(&wc);
        window_ = qn::win::CreateWindowExW(0, u"QuennexTestWindow", u"test", 0, 0, 0, 0, 0,
                                           qn::win::HWND_MESSAGE, nullptr, nullptr, nullptr);
        if (!window_ || !qn::win::SetTimer(window_, 1, 500, nullptr)) return 0;
        return 1;
    }
    int OnAutoClose() override {
        if (window_) {
            qn::win::KillTimer(window_, 1);
            qn::win::DestroyWindow(window_);
            window_ = nullptr;
        }
        qn::win::UnregisterClassW(u"QuennexTestWindow", nullptr);
        return 1;
    }
    bool HandleException(CXlOper& result, const CXlRuntimeException& e) override {
        if (XlMapExceptionToError(ErrorMap(), result, e)) return true;
        return OnException(result, e);
    }

private:
    qn::win::HWND window_ = nullptr;
};

TestApp g_app;

// ---------------------------------------------------------------------------
// The frame.

std::recursive_mutex& WorksheetLock() {
    static std::recursive_mutex lock;
    return lock;
}

std::atomic<int> g_inside{0};
std::atomic<int> g_maxInside{0};

template <bool Older, class Body>
auto Frame(const char* name, bool noCalcInWizard, Body body) {
    std::unique_lock<std::recursive_mutex> lock(WorksheetLock(), std::defer_lock);
    try {
        lock.lock();
    } catch (...) {
        if constexpr (Older) return CXlOper::RetError(xlerrValue)->Ret4();
        else return CXlOper::RetError(xlerrValue)->Ret12();
    }
    CXlOper result;
    CWizardHook::OnFunctionCalled(name);
    if (noCalcInWizard && XlIsInFunctionWizard()) {
        result.SetError(xlerrNA);
    } else {
        try {
            result.SetReturn(body(result));
        } catch (const CXlRuntimeException& e) {
            CXllApp::GetApp()->HandleException(result, e);
        } catch (...) {
            result.SetError(xlerrValue);
        }
    }
    if constexpr (Older) return result.Ret4();
    else return result.Ret12();
}

// ---------------------------------------------------------------------------
// Bodies.

CXlOper* EchoImpl(CXlOper& result, const CXlOper& value) {
    result = value.IsRef() ? value.Coerced() : value;
    return &result;
}

CXlOper* SumImpl(CXlOper& result, const CXlOper& values) {
    static const CVectorConvertParams<double> params("Values", XLA_DEFAULT_EMPTY, 0.0);
    double sum = 0;
    for (double v : params.Convert(values)) sum += v;
    result.SetNum(sum);
    return &result;
}

CXlOper* ThrowImpl(CXlOper& result, int kind) {
    switch (kind) {
        case 1: throw CXlConversionException("cannot convert");
        case 2: throw CXlErrorException(xlerrDiv0);
        case 3: throw CXlIllegalArgumentException("boom");
        case 4: throw std::runtime_error("not the toolkit's");
        case 5: return CXlOper::RetError(xlerrNA);
        case 6: {
            static CXlOper elsewhere;
            return &elsewhere;  // not an accepted result pointer
        }
        case 7: return &result;  // never set
        case 8: throw CXlUninitializedOperException();
        case 9: throw 42;  // not even an exception class
        default: result.SetNum(kind); return &result;
    }
}

CXlOper* ConvertImpl(CXlOper& result, const CXlOper& value, int kind) {
    switch (kind) {
        case 0: {
            static const CScalarConvertParams<double> p("Value", XLA_DEFAULT_EMPTY | XLA_DEFAULT_BLANK, -1.0);
            result.SetNum(p.Convert(value));
            break;
        }
        case 1: {
            static const CScalarConvertParams<short> p("Value", 0, 0);
            result.SetNum(p.Convert(value));
            break;
        }
        case 2: {
            static const CScalarConvertParams<bool> p("Value", XLA_DEFAULT_EMPTY, false);
            result.SetBool(p.Convert(value));
            break;
        }
        case 3: {
            static const CScalarConvertParams<std::string> p("Value", XLA_DEFAULT_EMPTY, "none", 20);
            result.SetStringA(p.Convert(value));
            break;
        }
        case 4: {
            static const CScalarConvertParams<short> p("Request", XLA_DEFAULT_EMPTY, 0);
            short code = p.Convert(value);
            if (code < 0 || code > 2)
                throw CXlConversionException(CXlMessage::FormatA(CXlMessage::ExpectedOneOf, {"Request", "0,1,2"}));
            result.SetNum(code);
            break;
        }
        default:
            result.SetError(xlerrValue);
    }
    return &result;
}

CXlOper* TextImpl(CXlOper& result, const std::u16string& text, int count) {
    std::u16string out;
    for (int i = 0; i < count && out.size() <= 40000; ++i) out += text;
    try {
        result.SetString(out);
    } catch (const CXlStringTooLongException&) {
        return CXlOper::RetError(xlerrValue);  // a cell cannot hold it
    }
    return &result;
}

int g_counter = 0;  // deliberately not atomic: the global lock guards it
std::atomic<int> g_spin{0};

CXlOper* CounterImpl(CXlOper& result, int rounds, bool recurse);

CXlOper* MaxInsideImpl(CXlOper& result) {
    result.SetNum(g_maxInside.load());
    return &result;
}

CXlOper* TicksImpl(CXlOper& result) {
    result.SetNum(g_ticks.load());
    return &result;
}

CXlOper* WizardImpl(CXlOper& result, [[maybe_unused]] const CXlOper& code) {
    result.SetString(u"calculated");
    return &result;
}

CXlOper* ScheduleImpl(CXlOper& result, double seconds) {
    qn::win::Clock& clock = qn::win::CurrentClock();
    std::int64_t utc = clock.UtcMilliseconds();
    double now = 25569.0 + static_cast<double>(utc + clock.LocalOffsetMilliseconds(utc)) / 86400000.0;
    CXlOper when(now + seconds / 86400.0);
    CXlOper macro("TestMacro");
    result.Excel(xlcOnTime, when, macro);
    return &result;
}

CXlOper* MacroRunsImpl(CXlOper& result) {
    result.SetNum(g_macroRuns.load());
    return &result;
}

// Counts threads inside bodies at once; re-entry on one thread counts once.
thread_local int t_depth = 0;
CXlOper* ExcelImpl(CXlOper& result, int function, const CXlOper& a, const CXlOper& b, const CXlOper& c,
                   const CXlOper& d) {
    // Trailing omitted operands are not passed.
    const CXlOper* all[] = {&a, &b, &c, &d};
    int count = 4;
    while (count > 0 && all[count - 1]->IsMissing()) --count;
    int rc = result.Excel(function, count, all);
    if (rc != xlretSuccess) result.SetString(u"failed " + std::u16string(1, static_cast<char16_t>(u'0' + rc % 10)));
    return &result;
}

struct Inside {
    Inside() {
        if (t_depth++ > 0) return;
        int now = ++g_inside;
        int seen = g_maxInside.load();
        while (now > seen && !g_maxInside.compare_exchange_weak(seen, now)) {
        }
    }
    ~Inside() {
        if (--t_depth == 0) --g_inside;
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// Entries.

QN_EXPORT LPXLOPER12 TestEcho_12(LPXLOPER12 v) {
    return Frame<false>("TestEcho", false, [&](CXlOper& r) { return EchoImpl(r, CXlOper(v)); });
}
QN_EXPORT LPXLOPER TestEcho_4(LPXLOPER v) {
    return Frame<true>("TestEcho", false, [&](CXlOper& r) { return EchoImpl(r, CXlOper(v)); });
}
QN_EXPORT LPXLOPER12 TestSum_12(LPXLOPER12 v) {
    return Frame<false>("TestSum", false, [&](CXlOper& r) { return SumImpl(r, CXlOper(v)); });
}
QN_EXPORT LPXLOPER TestSum_4(LPXLOPER v) {
    return Frame<true>("TestSum", false, [&](CXlOper& r) { return SumImpl(r, CXlOper(v)); });
}
QN_EXPORT LPXLOPER12 TestThrow_12(int kind) {
    return Frame<false>("TestThrow", false, [&](CXlOper& r) { return ThrowImpl(r, kind); });
}
QN_EXPORT LPXLOPER TestThrow_4(int kind) {
    return Frame<true>("TestThrow", false, [&](CXlOper& r) { return ThrowImpl(r, kind); });
}
QN_EXPORT LPXLOPER12 TestConvert_12(LPXLOPER12 v, int kind) {
    return Frame<false>("TestConvert", false, [&](CXlOper& r) { return ConvertImpl(r, CXlOper(v), kind); });
}
QN_EXPORT LPXLOPER TestConvert_4(LPXLOPER v, int kind) {
    return Frame<true>("TestConvert", false, [&](CXlOper& r) { return ConvertImpl(r, CXlOper(v), kind); });
}
QN_EXPORT LPXLOPER12 TestText_12(const char16_t* text, int count) {
    CXlStringArg12 arg(text);
    return Frame<false>("TestText", false, [&](CXlOper& r) { return TextImpl(r, arg.Wide(), count); });
}
QN_EXPORT LPXLOPER TestText_4(const char* text, int count) {
    CXlStringArg arg(text);
    return Frame<true>("TestText", false, [&](CXlOper& r) { return TextImpl(r, arg.Wide(), count); });
}
QN_EXPORT LPXLOPER12 TestCounter_12(int rounds, short recurse) {
    return Frame<false>("TestCounter", false, [&](CXlOper& r) { return CounterImpl(r, rounds, recurse != 0); });
}
QN_EXPORT LPXLOPER TestCounter_4(int rounds, short recurse) {
    return Frame<true>("TestCounter", false, [&](CXlOper& r) { return CounterImpl(r, rounds, recurse != 0); });
}
QN_EXPORT LPXLOPER12 TestMaxInside_12() {
    return Frame<false>("TestMaxInside", false, [&](CXlOper& r) { return MaxInsideImpl(r); });
}
QN_EXPORT LPXLOPER TestMaxInside_4() {
    return Frame<true>("TestMaxInside", false, [&](CXlOper& r) { return MaxInsideImpl(r); });
}
QN_EXPORT LPXLOPER12 TestTicks_12() {
    return Frame<false>("TestTicks", false, [&](CXlOper& r) { return TicksImpl(r); });
}
QN_EXPORT LPXLOPER TestTicks_4() {
    return Frame<true>("TestTicks", false, [&](CXlOper& r) { return TicksImpl(r); });
}
QN_EXPORT LPXLOPER12 TestWizard_12(LPXLOPER12 v) {
    return Frame<false>("TestWizard", true, [&](CXlOper& r) { return WizardImpl(r, CXlOper(v)); });
}
QN_EXPORT LPXLOPER TestWizard_4(LPXLOPER v) {
    return Frame<true>("TestWizard", true, [&](CXlOper& r) { return WizardImpl(r, CXlOper(v)); });
}
QN_EXPORT LPXLOPER12 TestSchedule_12(double seconds) {
    return Frame<false>("TestSchedule", false, [&](CXlOper& r) { return ScheduleImpl(r, seconds); });
}
QN_EXPORT LPXLOPER TestSchedule_4(double seconds) {
    return Frame<true>("TestSchedule", false, [&](CXlOper& r) { return ScheduleImpl(r, seconds); });
}
QN_EXPORT LPXLOPER12 TestMacroRuns_12() {
    return Frame<false>("TestMacroRuns", false, [&](CXlOper& r) { return MacroRunsImpl(r); });
}
QN_EXPORT LPXLOPER TestMacroRuns_4() {
    return Frame<true>("TestMacroRuns", false, [&](CXlOper& r) { return MacroRunsImpl(r); });
}
QN_EXPORT LPXLOPER12 TestExcel_12(int f, LPXLOPER12 a, LPXLOPER12 b, LPXLOPER12 c, LPXLOPER12 d) {
    return Frame<false>("TestExcel", false, [&](CXlOper& r) {
        return ExcelImpl(r, f, CXlOper(a), CXlOper(b), CXlOper(c), CXlOper(d));
    });
}
QN_EXPORT LPXLOPER TestExcel_4(int f, LPXLOPER a, LPXLOPER b, LPXLOPER c, LPXLOPER d) {
    return Frame<true>("TestExcel", false, [&](CXlOper& r) {
        return ExcelImpl(r, f, CXlOper(a), CXlOper(b), CXlOper(c), CXlOper(d));
    });
}
QN_EXPORT double TestMix_12(short s, double d, short flag) { return s + d + (flag ? 1000 : 0); }
QN_EXPORT double TestMix_4(short s, double d, short flag) { return s + d + (flag ? 1000 : 0); }
QN_EXPORT const char16_t* TestLabel_12() { return u"label \u20ac"; }
QN_EXPORT const char* TestLabel_4() { return "label \x80"; }
QN_EXPORT int TestMacro_12() { return ++g_macroRuns; }
QN_EXPORT int TestMacro_4() { return ++g_macroRuns; }
QN_EXPORT LPXLOPER12 TestHidden_12() {
    return Frame<false>("TestHidden", false, [&](CXlOper& r) { return &r.SetNum(1); });
}
QN_EXPORT LPXLOPER TestHidden_4() {
    return Frame<true>("TestHidden", false, [&](CXlOper& r) { return &r.SetNum(1); });
}
QN_EXPORT LPXLOPER12 TestOnly12_12() {
    return Frame<false>("TestOnly12", false, [&](CXlOper& r) { return &r.SetNum(12); });
}

namespace {
CXlOper* CounterImpl(CXlOper& result, int rounds, bool recurse) {
    Inside inside;
    for (int i = 0; i < rounds; ++i) {
        int seen = g_counter;
        // Invites another thread to interleave between the read and the
        // write: a short spin every round, and a yield on the first only (a
        // yield can give up a whole time slice on a busy machine, thousands
        // of which would make the test take minutes).
        for (int spin = 0; spin < 200; ++spin) g_spin.fetch_add(1, std::memory_order_relaxed);
        if (i == 0) std::this_thread::yield();
        g_counter = seen + 1;
    }
    if (recurse) {
        // Re-entering on the same thread must not block on the lock.
        LPXLOPER12 inner = TestCounter_12(1, 0);
        xlAutoFree12(inner);
    }
    result.SetNum(g_counter);
    return &result;
}
}  // namespace
