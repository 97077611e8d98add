// What calls use outlives an exit: a process may exit while other threads
// are still inside calls, so the exit leaves every object a call reads or
// writes as it was (only an unload destroys them). Each case runs in a
// child process that sets the object, marks the exit with a first call,
// and exits: a finaliser of this program, which runs after every static
// destructor of the exit, reads the object again.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "addin/startup_log.h"
#include "platform/entry/thread_storage.h"
#include "platform/toolkit/wizard.h"

namespace {

// Longer than any text kept in place, so that a destroyed text's bytes go
// back to the heap. Constants, which no exit destroys.
constexpr char kName[] = "qnSomeFunctionWithAVeryLongNameThatNoTextKeepsInPlace";
constexpr char16_t kName16[] = u"qnSomeFunctionWithAVeryLongNameThatNoTextKeepsInPlace";
constexpr char16_t kList16[] = u"1,first item;2,second item;3,third item;4,fourth item";

struct Case {
    const char* what;
    void (*set)();
    bool (*intact)();
};

const Case kCases[] = {
    {"the wizard hook's last function",
     [] {
         CWizardHook::Install();
         CWizardHook::OnFunctionCalled(kName);
     },
     [] { return CWizardHook::LastFunction() == kName; }},
    {"the start-up stage", [] { qn::addin::qnSetStartupStage(kName); },
     [] { return qn::addin::qnStartupStage() == kName; }},
    {"an argument's drop-down list",
     [] { CXlWizExUIArgumentListCreator::Register(kName16, 2, kList16, u',', u';'); },
     [] {
         const auto* list = CXlWizExUIArgumentListCreator::Find(kName16, 2);
         return list != nullptr && list->ListText() == kList16 &&
                CXlWizExUIArgumentListCreator::ForFunction(kName16).size() == 1;
     }},
};

const Case* g_checked = nullptr;

__attribute__((destructor)) void CheckAfterTheExit() {
    if (g_checked != nullptr) _exit(g_checked->intact() ? 0 : 3);
}

TEST(ExitKeeps, WhatCallsUseOutlivesAnExit) {
    for (const Case& c : kCases) {
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (!qn::entry::EnterThread()) _exit(2);
            c.set();
            if (!c.intact()) _exit(4);
            g_checked = &c;
            std::exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status)) << c.what;
        EXPECT_EQ(WEXITSTATUS(status), 0) << c.what << " (3: changed by the exit)";
    }
}

}  // namespace
