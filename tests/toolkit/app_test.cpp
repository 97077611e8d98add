// The application object driven through its entry points against a small
// in-test host: registration list, registration with Excel, the hooks, and
// what happens without a host.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/excel/xltext.h"
#include "platform/toolkit/app.h"
#include "platform/toolkit/entries.h"
#include "platform/toolkit/registration.h"

namespace {

CXlFunctionDescriptor g_first = {nullptr, "First_4", "First_12", "RJ", "UJ$", u"First", nullptr,
                                 u"Count", 1, nullptr, u"Cat", u"", 7, nullptr, nullptr, u"The first",
                                 nullptr, u"How many\0", nullptr, u"", 0, 0};
CXlFunctionDescriptor g_second = {nullptr, "0", "Second_12", nullptr, "U", u"Second", nullptr,
                                  u"TableName,Age", 5, nullptr, u"Cat", u"", 0, nullptr, nullptr, u"",
                                  nullptr, u"A table\0An age\0", nullptr, u"", 0, 0};
CXlStaticRegistrar g_linkFirst(&g_first);
CXlStaticRegistrar g_linkSecond(&g_second);

// What the in-test host saw.
struct Seen {
    std::vector<std::vector<std::u16string>> registrations;
    std::vector<double> unregistered;
    std::vector<std::u16string> alerts;
    bool refuse = false;      // answer every registration with #VALUE!
    bool alertOk = true;
} g_seen;

std::u16string Text(const XLOPER12* x) {
    if ((x->xltype & xltypeMask) == xltypeStr) return std::u16string(x->val.str + 1, x->val.str[0]);
    if ((x->xltype & xltypeMask) == xltypeNum) return qn::excel::AnsiToUtf16(std::to_string(static_cast<int>(x->val.num)));
    return u"-";
}

int Host12(int xlfn, int count, LPXLOPER12* opers, LPXLOPER12 result) {
    static XCHAR path[] = u"\x0e/opt/addin.xll";
    static XCHAR version[] = u"\x04" u"16.0";
    switch (xlfn) {
        case xlFree: return xlretSuccess;
        case xlGetName:
            result->xltype = xltypeStr;
            result->val.str = path;
            return xlretSuccess;
        case xlfGetWorkspace:
            result->xltype = xltypeStr;
            result->val.str = version;
            return xlretSuccess;
        case xlfRegister: {
            std::vector<std::u16string> args;
            for (int i = 0; i < count; ++i) args.push_back(Text(opers[i]));
            g_seen.registrations.push_back(args);
            if (g_seen.refuse) {
                result->xltype = xltypeErr;
                result->val.err = xlerrValue;
            } else {
                result->xltype = xltypeNum;
                result->val.num = static_cast<double>(g_seen.registrations.size());
            }
            return xlretSuccess;
        }
        case xlfUnregister:
            g_seen.unregistered.push_back(opers[0]->val.num);
            result->xltype = xltypeBool;
            result->val.xbool = 1;
            return xlretSuccess;
        case xlcAlert:
            g_seen.alerts.push_back(Text(opers[0]));
            result->xltype = xltypeBool;
            result->val.xbool = g_seen.alertOk;
            return xlretSuccess;
        default: return xlretInvXlfn;
    }
}

class CountingApp : public CXllApp {
public:
    int OnDllAttach() override {
        ++attaches;
        if (!OnAttach()) return 0;
        m_strTitle.Assign("Counting");
        BuildRegistrations();
        return 1;
    }
    int OnAutoOpen() override {
        ++opens;
        if (throwOnOpen) throw std::runtime_error("cannot start");
        for (auto& f : GetRegisteredFunctions())
            if (f->GetArgNames().find(u"TableName") != std::u16string::npos) {
                f->SetHelpContext(0);
                f->SetHelpFile(u"file:///help/page.htm");
            }
        return openResult;
    }
    int OnAutoClose() override { return ++closes; }
    int OnAutoRemove() override { return ++removes; }
    int attaches = 0, opens = 0, closes = 0, removes = 0, openResult = 1;
    bool throwOnOpen = false;
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen = Seen{};
        SetExcel12EntryPt(&Host12);
    }
    void TearDown() override {
        QnHostDetach();
        SetExcel12EntryPt(nullptr);
    }
};

TEST_F(AppTest, BuildsOneFunctionObjectPerDescriptorNewestFirst) {
    CountingApp app;
    ASSERT_EQ(QnHostAttach(), 1);
    EXPECT_EQ(app.attaches, 1);
    EXPECT_EQ(QnHostAttach(), 1);  // attach happens once
    EXPECT_EQ(app.attaches, 1);
    auto functions = app.GetRegisteredFunctions();
    ASSERT_EQ(functions.size(), 3u);
    EXPECT_EQ(functions[0]->GetName(), u"RibbonCallback");  // the toolkit's own, linked last
    EXPECT_EQ(functions[1]->GetName(), u"Second");
    EXPECT_EQ(functions[2]->GetName(), u"First");
    EXPECT_EQ(functions[1]->GetMacroType(), 1);  // above 2 reads as 1
    EXPECT_EQ(functions[1]->GetArgNamesA(), "TableName,Age");
    EXPECT_EQ(functions[1]->GetArgHelps(), (std::vector<std::u16string>{u"A table", u"An age"}));
    EXPECT_FALSE(functions[1]->HasEntry4());
    EXPECT_TRUE(app.RemoveFunction(u"First"));
    EXPECT_FALSE(app.RemoveFunction(u"First"));
    EXPECT_EQ(app.GetRegisteredFunctions().size(), 2u);
}

TEST_F(AppTest, OpenRegistersWithExcelAndCloseTakesItBack) {
    CountingApp app;
    ASSERT_EQ(xlAutoOpen(), 1);  // attaches on its own when the host did not
    EXPECT_EQ(app.GetExcelVersion(), 16);
    EXPECT_EQ(app.GetXllPathW(), u"/opt/addin.xll");
    ASSERT_EQ(g_seen.registrations.size(), 3u);
    const auto& second = g_seen.registrations[1];
    // module, procedure, type, name, arguments, macro type, category, shortcut, help, description, helps
    EXPECT_EQ(second, (std::vector<std::u16string>{u"/opt/addin.xll", u"Second_12", u"U", u"Second",
                                                   u"TableName,Age", u"1", u"Cat", u"-",
                                                   u"file:///help/page.htm!0", u"", u"A table", u"An age"}));
    EXPECT_EQ(g_seen.registrations[2][8], u"-");  // no help file: no help reference
    EXPECT_TRUE(g_seen.alerts.empty());

    EXPECT_EQ(xlAutoRemove(), 1);
    EXPECT_EQ(app.removes, 1);
    EXPECT_EQ(g_seen.unregistered.size(), 3u);
    EXPECT_EQ(xlAutoClose(), 1);
    EXPECT_EQ(app.closes, 1);
    EXPECT_EQ(g_seen.unregistered.size(), 3u);  // nothing is unregistered twice
    EXPECT_EQ(xlAutoClose(), 1);
    EXPECT_EQ(app.closes, 1);  // the hook runs only while open

    LPXLOPER12 title = xlAddInManagerInfo12(nullptr);
    EXPECT_EQ(title->xltype & xltypeMask, xltypeErr);
    XLOPER12 one{};
    one.xltype = xltypeNum;
    one.val.num = 1;
    title = xlAddInManagerInfo12(&one);
    EXPECT_EQ(CXlOper(title).GetStringW(), u"Counting");
    xlAutoFree12(title);
}

TEST_F(AppTest, RefusedOrFailingOpensRegisterNothing) {
    CountingApp app;
    app.openResult = 0;
    EXPECT_EQ(xlAutoOpen(), 0);
    EXPECT_TRUE(g_seen.registrations.empty());
    app.openResult = 1;
    app.throwOnOpen = true;
    EXPECT_EQ(xlAutoOpen(), 0);  // the exception does not reach Excel
    EXPECT_TRUE(g_seen.registrations.empty());

    app.throwOnOpen = false;
    g_seen.refuse = true;
    g_seen.alertOk = false;
    EXPECT_EQ(xlAutoOpen(), 0);
    ASSERT_EQ(g_seen.alerts.size(), 1u);
    EXPECT_EQ(g_seen.alerts[0],
              u"The following functions in addin.xll failed to register:\nRibbonCallback\nSecond\nFirst\n"
              u"Do you wish to continue loading the add-in?");
    g_seen.alertOk = true;
    EXPECT_EQ(xlAutoOpen(), 1);  // OK: the add-in opens with what did register
    EXPECT_TRUE(app.IsOpen());
    EXPECT_EQ(app.GetFailedRegistrations().size(), 3u);
}

TEST_F(AppTest, WithoutHostNothingCrashes) {
    SetExcel12EntryPt(nullptr);
    CountingApp app;
    EXPECT_EQ(xlAutoOpen(), 0);  // registration cannot succeed and nobody can be asked
    EXPECT_EQ(xlAutoClose(), 1);
    EXPECT_EQ(xlAutoRemove(), 1);
    EXPECT_EQ(app.GetXllPathW(), u"");
}

}  // namespace
