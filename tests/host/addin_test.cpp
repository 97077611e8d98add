// The stand-in host driving the test add-in: registration through the
// toolkit, calls through both entries, the global lock, the exception
// mapping, the return buffer, timers, ON.TIME, the function wizard and bad
// input.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <thread>
#include <vector>

#include "host/host.h"
#include "platform/excel/xlapi.h"
#include "platform/win/clock.h"

namespace {

using qn::host::CallResult;
using qn::host::Host;
using qn::host::ParseValue;
using qn::host::Value;

Value V(const char* token) { return ParseValue(token); }
Value Text(const std::u16string& s) { return Value::Text(std::u16string_view(s)); }

class AddinTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        host_.SetExcelVersion(GetParam());
        std::string problem;
        ASSERT_TRUE(host_.Load(QN_TEST_ADDIN, &problem)) << problem;
        host_.ShareClock(&clock_);
        ASSERT_EQ(host_.Open(), 1);
    }
    void TearDown() override { host_.Unload(); }

    bool Older() const { return GetParam() < 12; }
    Value Call(const char* name, std::vector<Value> args = {}) { return host_.Call(std::string_view(name), args).value; }

    qn::win::ManualClock clock_;
    qn::win::ScopedClock scoped_{clock_};
    Host host_;
};

TEST_P(AddinTest, RegistersThroughTheToolkitAndCloses) {
    auto echo = host_.Find(u"TestEcho");
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->procedure, Older() ? u"TestEcho_4" : u"TestEcho_12");
    EXPECT_EQ(echo->typeText, Older() ? u"RR" : u"UU$");
    EXPECT_EQ(echo->argumentText, u"Value");
    EXPECT_EQ(echo->category, u"QN Test");
    EXPECT_EQ(echo->description, u"Returns its argument");
    EXPECT_EQ(echo->argumentHelps, std::vector<std::u16string>{u"Any value"});
    EXPECT_EQ(echo->olderInterface, Older());
    EXPECT_EQ(echo->helpTopic, u"");
    EXPECT_EQ(host_.Find(u"TestSum")->helpTopic, u"file:///help/sum.htm!0");  // set by the open hook

    auto ribbon = host_.Find(u"RibbonCallback");
    ASSERT_TRUE(ribbon);
    EXPECT_EQ(ribbon->category, u"14");
    EXPECT_EQ(ribbon->macroType, 2);
    // As the function reference gives it: one Value argument, an answer of 1.
    EXPECT_EQ(ribbon->argumentText, u"Control");
    EXPECT_EQ(ribbon->description, u"Callback of the add-in's ribbon controls");
    EXPECT_EQ(ribbon->argumentHelps, std::vector<std::u16string>{u"The control that was used"});
    EXPECT_EQ(Call("RibbonCallback", {V("\"a control\"")}), V("1"));
    EXPECT_FALSE(host_.Find(u"TestHidden"));                  // removed by the open hook
    EXPECT_EQ(host_.Find(u"TestOnly12").has_value(), !Older());  // no _4 entry to offer

    // The entry that does not exist fails; the prompt is answered OK.
    EXPECT_FALSE(host_.Find(u"TestMissing"));
    ASSERT_EQ(host_.Alerts().size(), 1u);
    EXPECT_EQ(host_.Alerts()[0].text,
              u"The following functions in qn_test_addin.xll failed to register:\nTestMissing\n"
              u"Do you wish to continue loading the add-in?");

    EXPECT_EQ(host_.AddInManagerInfo(Older()), Value::Text(std::string_view("Quennex Test Add-in")));
    EXPECT_EQ(host_.Close(), 1);
    EXPECT_TRUE(host_.Registrations().empty());
    EXPECT_EQ(host_.Open(), 1);  // a second open registers again
    EXPECT_TRUE(host_.Find(u"TestEcho"));
}

TEST_P(AddinTest, ValuesTravelThroughBothInterfaces) {
    const char* tokens[] = {"1.5", "-0", "\"abc\"", "\"\"", "TRUE", "FALSE", "#N/A", "#DIV/0!",
                            "#GETTING_DATA", "@empty", "{1,\"a\";TRUE,#N/A}", "{2}"};
    for (const char* token : tokens) {
        SCOPED_TRACE(token);
        EXPECT_EQ(Call("TestEcho", {V(token)}), V(token));
    }
    // An omitted argument reaches the body as missing; the cell shows empty.
    EXPECT_EQ(Call("TestEcho", {V("@missing")}), Value::Empty());
    // Non-ASCII text survives the older interface where the code page holds it.
    EXPECT_EQ(Call("TestEcho", {Text(u"caf\u00e9 \u20ac")}), Text(u"caf\u00e9 \u20ac"));
}

TEST_P(AddinTest, PlainArgumentAndResultTypesFollowTheTypeText) {
    EXPECT_EQ(Call("TestMix", {V("-3.9"), V("0.25"), V("TRUE")}), V("997.25"));  // 16-bit truncated
    EXPECT_EQ(Call("TestMix", {V("\"7\""), V("@missing"), V("@empty")}), V("7"));
    EXPECT_EQ(Call("TestMix", {V("40000"), V("0"), V("FALSE")}), V("#NUM!"));
    EXPECT_EQ(Call("TestMix", {V("1"), V("2"), V("maybe")}), V("#VALUE!"));
    EXPECT_EQ(Call("TestLabel"), Text(u"label \u20ac"));
}

TEST_P(AddinTest, ExceptionsBecomeCellValues) {
    struct Case {
        int kind;
        Value expected;
    } cases[] = {
        {1, Value::Error(xlerrValue)},                         // conversion exception
        {2, Value::Error(xlerrDiv0)},                          // error exception carries its code
        {3, Value::Text(std::string_view("#ERROR: boom"))},    // any other toolkit exception
        {4, Value::Error(xlerrValue)},                         // not the toolkit's
        {5, Value::Error(xlerrNA)},                            // the static error value
        {6, Value::Text(std::string_view("#ERROR: Illegal value for result of common function. Must be 0, "
                                         "&xloResult or static."))},
        {7, Value::Error(xlerrValue)},                         // a result never set
        {8, Value::Text(std::string_view("#ERROR: Value has not been set"))},  // exact type, not its base
        {9, Value::Error(xlerrValue)},                         // not even an exception class
        {10, Value::Number(10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(Call("TestThrow", {Value::Number(c.kind)}), c.expected);
    }
    // The lock was released on every path: a further call runs.
    EXPECT_EQ(Call("TestThrow", {Value::Number(11)}), Value::Number(11));
}

TEST_P(AddinTest, ResultsComeFromThePerThreadBufferAndAreHandedBack) {
    std::uint64_t frees = host_.AutoFreeCalls();
    CallResult text = host_.Call(std::string_view("TestText"), {V("ab"), V("3")});
    EXPECT_EQ(text.value, V("\"ababab\""));
    EXPECT_TRUE(text.dllFree);
    EXPECT_EQ(host_.AutoFreeCalls(), frees + 1);

    CallResult number = host_.Call(std::string_view("TestThrow"), {V("12")});
    EXPECT_EQ(number.value, V("12"));
    EXPECT_FALSE(number.dllFree);  // nothing to hand back
    EXPECT_EQ(host_.AutoFreeCalls(), frees + 1);
    EXPECT_EQ(number.resultAddress, text.resultAddress);  // one buffer per thread

    const void* other = nullptr;
    std::thread([&] { other = host_.Call(std::string_view("TestThrow"), {V("1")}).resultAddress; }).join();
    EXPECT_NE(other, nullptr);
    EXPECT_NE(other, text.resultAddress);

    // An array result owns nested texts; they come back too.
    CallResult array = host_.Call(std::string_view("TestEcho"), {V("{\"x\",\"y\"}")});
    EXPECT_EQ(array.value, V("{\"x\",\"y\"}"));
    EXPECT_TRUE(array.dllFree);
}

TEST_P(AddinTest, GlobalLockSerialisesThreadsAndReenters) {
    // Counters live as long as the add-in stays mapped; start from where they are.
    double start = Call("TestCounter", {V("0"), V("FALSE")}).num;
    // A recursive call on the same thread does not block.
    ASSERT_EQ(Call("TestCounter", {V("1"), V("TRUE")}), Value::Number(start + 2));

    constexpr int kThreads = 8, kCalls = 40, kRounds = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i)
                host_.Call(std::string_view("TestCounter"),
                           {Value::Number(kRounds), Value::Boolean((i + t) % 4 == 0)});
        });
    }
    for (auto& th : threads) th.join();
    int recursing = 0;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kCalls; ++i) recursing += (i + t) % 4 == 0;
    // Lost updates would show as a smaller count; overlap as a maximum above one.
    EXPECT_EQ(Call("TestCounter", {V("0"), V("FALSE")}),
              Value::Number(start + 2 + kThreads * kCalls * kRounds + recursing));
    EXPECT_EQ(Call("TestMaxInside"), V("1"));
}

TEST_P(AddinTest, BadInputEndsAsErrorValues) {
    std::u16string longText(300, u'x');
    std::u16string hugeText(40000, u'y');
    struct Case {
        const char* name;
        std::vector<Value> args;
        Value expected;
    } cases[] = {
        {"TestConvert", {V("abc"), V("0")}, V("#VALUE!")},      // text where a number is asked
        {"TestConvert", {V("\" 2.5 \""), V("0")}, V("2.5")},    // numeric text converts
        {"TestConvert", {V("@missing"), V("0")}, V("-1")},      // default when not given
        {"TestConvert", {V("\"\""), V("0")}, V("-1")},          // empty text counts as not given
        {"TestConvert", {V("@missing"), V("1")}, V("#VALUE!")}, // required
        {"TestConvert", {V("40000"), V("1")}, V("#VALUE!")},    // outside 16 bits
        {"TestConvert", {V("{1,2}"), V("1")}, V("#VALUE!")},    // an array for a single value
        {"TestConvert", {V("{7}"), V("1")}, V("7")},            // a 1 x 1 array is its element
        {"TestConvert", {V("#N/A"), V("1")}, V("#N/A")},        // an error passes through
        {"TestConvert", {V("maybe"), V("2")}, V("#VALUE!")},
        {"TestConvert", {V("true"), V("2")}, V("TRUE")},
        {"TestConvert", {V("\"longer than twenty characters\""), V("3")}, V("#VALUE!")},
        {"TestConvert", {V("7"), V("4")}, V("#VALUE!")},        // outside the code set
        {"TestConvert", {V("2"), V("4")}, V("2")},
        {"TestSum", {V("{1,2;3,4}")}, V("10")},
        {"TestSum", {V("{1,\"x\"}")}, V("#VALUE!")},
        {"TestSum", {V("{1,#DIV/0!}")}, V("#DIV/0!")},
        {"TestSum", {V("@missing")}, V("0")},
        {"TestThrow", {V("abc")}, V("#VALUE!")},                // refused before the entry runs
        {"TestThrow", {V("3e10")}, V("#NUM!")},
        {"TestThrow", {Value::Number(std::numeric_limits<double>::quiet_NaN())}, V("#NUM!")},  // no whole value
        {"TestThrow", {V("#REF!")}, V("#REF!")},
        {"TestThrow", {V("1"), V("2")}, V("#VALUE!")},          // more arguments than registered
        {"TestText", {Text(u"x"), V("40000")}, V("#VALUE!")},   // result longer than a cell
        {"TestEcho", {Text(hugeText)}, V("#VALUE!")},           // longer than a cell holds
        {"NoSuchFunction", {}, V("#NAME?")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + (c.args.empty() ? "" : c.args[0].ToText()));
        EXPECT_EQ(Call(c.name, c.args), c.expected);
    }
    // A text of 300 characters fits the 12 interface but not the older one.
    EXPECT_EQ(Call("TestText", {Text(longText), V("1")}), Older() ? V("#VALUE!") : Text(longText));
}

TEST_P(AddinTest, ReferencesAreCoercedThroughExcel) {
    host_.SetCell(2, 3, V("\"seven\""));
    host_.SetCell(2, 4, V("7.5"));
    EXPECT_EQ(Call("TestEcho", {Value::Reference(2, 3, 2, 3)}), V("\"seven\""));
    EXPECT_EQ(Call("TestEcho", {Value::Reference(2, 3, 2, 4)}), V("{\"seven\",7.5}"));
    EXPECT_EQ(Call("TestSum", {Value::Reference(2, 4, 2, 4)}), V("7.5"));
    EXPECT_EQ(host_.OutstandingHostAllocations(), 0);  // every answer was given back
}

// A start or length far past any note reads as past its end, not as a
// number that overflows the conversion to a position.
TEST_P(AddinTest, NotePositionsFarPastTheTextAreClamped) {
    auto excel = [&](int function, std::vector<Value> args) {
        args.insert(args.begin(), Value::Number(function));
        return Call("TestExcel", args);
    };
    Value d3 = Value::Reference(2, 3, 2, 3);
    EXPECT_EQ(excel(xlcNote, {V("checked"), d3}), V("TRUE"));
    EXPECT_EQ(excel(xlfGetNote, {d3, V("1e300")}), V("\"\""));
    EXPECT_EQ(excel(xlfGetNote, {d3, V("2"), V("1e300")}), V("\"hecked\""));
    EXPECT_EQ(excel(xlfGetNote, {d3, V("3"), V("2")}), V("\"ec\""));
}

TEST_P(AddinTest, HostAnswersTheCallbacksTheAddInMakes) {
    auto excel = [&](int function, std::vector<Value> args) {
        args.insert(args.begin(), Value::Number(function));
        return Call("TestExcel", args);
    };
    Value d3 = Value::Reference(2, 3, 2, 3);
    host_.SetCell(2, 3, V("42"));
    Host::SetCaller(2, 3);
    EXPECT_EQ(excel(xlfCaller, {}), V("42"));  // the caller's cell, read back
    Host::SetCaller(0, 0);
    EXPECT_EQ(excel(xlfGetWorkspace, {V("2")}), Older() ? V("\"11.0\"") : V("\"16.0\""));
    EXPECT_EQ(excel(xlGetName, {}), Value::Text(std::string_view(host_.XllPath())));
    EXPECT_EQ(excel(xlfGetCell, {V("1"), d3}), V("\"$D$3\""));
    EXPECT_EQ(excel(xlfGetCell, {V("5"), d3}), V("42"));
    EXPECT_EQ(excel(xlfCell, {V("address"), d3}), V("\"$D$3\""));
    EXPECT_EQ(excel(xlfCell, {V("contents"), d3}), V("42"));
    EXPECT_EQ(excel(xlcNote, {V("checked"), d3}), V("TRUE"));
    EXPECT_EQ(host_.GetNote(2, 3), u"checked");
    EXPECT_EQ(excel(xlfGetNote, {d3}), V("\"checked\""));
    EXPECT_EQ(excel(xlcOnTime, {V("50000"), V("TestMacro")}), V("TRUE"));
    ASSERT_EQ(host_.PendingOnTime().size(), 1u);
    EXPECT_EQ(excel(xlcOnTime, {V("50000"), V("TestMacro"), V("@empty"), V("FALSE")}), V("TRUE"));
    EXPECT_TRUE(host_.PendingOnTime().empty());
    // Cancelling what is not scheduled is an error value, as in Excel.
    EXPECT_EQ(excel(xlcOnTime, {V("50000"), V("TestMacro"), V("@empty"), V("FALSE")}), V("#VALUE!"));
    EXPECT_EQ(excel(12345, {}), V("\"failed 2\""));  // xlretInvXlfn
    EXPECT_EQ(host_.OutstandingHostAllocations(), 0);
}

TEST_P(AddinTest, FunctionWizardStopsMarkedFunctionsOnly) {
    host_.SetFunctionWizard(true);
    EXPECT_EQ(Call("TestWizard", {V("1")}), V("#N/A"));
    EXPECT_EQ(Call("TestEcho", {V("5")}), V("5"));
    EXPECT_EQ(host_.WizardFunction(), "TestEcho");
    auto list = host_.GetArgumentList(u"TestWizard", 0);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->text, u"0,Zero;1,One");
    EXPECT_FALSE(host_.GetArgumentList(u"TestWizard", 1));
    host_.SetFunctionWizard(false);
    EXPECT_EQ(Call("TestWizard", {V("1")}), V("\"calculated\""));
}

TEST_P(AddinTest, TimersArriveThroughTheMainThreadPump) {
    auto ticks = [&, start = Call("TestTicks").num] { return Call("TestTicks").num - start; };
    clock_.Advance(499);
    host_.Pump();
    EXPECT_EQ(ticks(), 0);
    clock_.Advance(1);
    host_.Pump();
    EXPECT_EQ(ticks(), 1);
    // Another thread's pump does not deliver the main thread's timers.
    clock_.Advance(500);
    std::thread([&] { host_.Pump(); }).join();
    EXPECT_EQ(ticks(), 1);
    host_.RunFor(1000, 100);
    EXPECT_EQ(ticks(), 4);
    host_.Close();
    host_.RunFor(2000, 100);
    host_.Open();
    EXPECT_EQ(ticks(), 4);  // the closed add-in's timer is gone
}

TEST_P(AddinTest, OnTimeRunsTheMacroWhenDue) {
    auto runs = [&, start = Call("TestMacroRuns").num] { return Call("TestMacroRuns").num - start; };
    EXPECT_EQ(Call("TestSchedule", {V("2")}), V("TRUE"));
    ASSERT_EQ(host_.PendingOnTime().size(), 1u);
    EXPECT_EQ(host_.PendingOnTime()[0].macro, u"TestMacro");
    host_.RunFor(1000, 100);
    EXPECT_EQ(runs(), 0);
    host_.RunFor(1500, 100);
    EXPECT_EQ(runs(), 1);
    EXPECT_TRUE(host_.PendingOnTime().empty());
}

INSTANTIATE_TEST_SUITE_P(Interfaces, AddinTest, ::testing::Values(16, 11),
                         [](const auto& tested) { return tested.param < 12 ? "Older" : "Excel12"; });

TEST(HostLoad, RefusesWhatIsNotAnAddIn) {
    Host host;
    std::string problem;
    EXPECT_FALSE(host.Load("/nonexistent/addin.xll", &problem));
    EXPECT_FALSE(problem.empty());
    EXPECT_FALSE(host.Load("libm.so.6", &problem));
    EXPECT_NE(problem.find("xlAutoOpen"), std::string::npos);
    // A refused load leaves the host free for a real one.
    ASSERT_TRUE(host.Load(QN_TEST_ADDIN, &problem)) << problem;
    Host second;
    EXPECT_FALSE(second.Load(QN_TEST_ADDIN, &problem));  // one host per process
}

TEST(HostLoad, CancelledRegistrationPromptRefusesTheOpen) {
    Host host;
    ASSERT_TRUE(host.Load(QN_TEST_ADDIN));
    host.SetAlertAnswer(false);
    EXPECT_EQ(host.Open(), 0);
    EXPECT_TRUE(host.Registrations().empty());  // what had registered is taken back
    ASSERT_EQ(host.Alerts().size(), 1u);
    EXPECT_EQ(host.Alerts()[0].type, 1);
}

}  // namespace
