// qnhost: loads an add-in the way Excel does and calls its functions.
//
//   qnhost <add-in> [options] [actions]
//
// Options (before the actions):
//   --excel-version N   version Excel reports (default 16; below 12 the add-in
//                       uses its older interface)
//   --cancel-alerts     answer OK/Cancel prompts with Cancel
// Actions, run in order after the add-in is opened:
//   --list                   list the registrations
//   --info                   the add-in's name in the Add-in Manager
//   --call NAME [ARG...]     call a function; arguments are numbers, TRUE,
//                            FALSE, errors (#N/A), @missing, @empty, arrays
//                            {1,2;3,4}, "texts" or bare words (texts)
//   --caller @R1C1[:R2C2]    the calling cell or range of the calls that
//                            follow, as an array formula entered over it
//   --script FILE            run a script of worksheet calls (one per line,
//                            "NAME ARG..." or "@R1C1:R2C2 NAME ARG...", "#"
//                            comments) and print each call with its result
//   --call-all               call every registered function without arguments
//   --wizard NAME [ARG...]   call a function as the function wizard would
//   --set @RrCc VALUE        put a value in a cell of the sheet (references
//                            such as @R3C4 are arguments too)
//   --run MS                 pump messages and timers for MS milliseconds
//   --remove                 remove the add-in (xlAutoRemove)
// The add-in is then closed and unloaded. The exit status is 0 when it
// loaded and opened, 1 otherwise, 2 for a usage error.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/program/script.h"
#include "platform/excel/xltext.h"

namespace {
using qn::host::Host;
using qn::host::Value;

std::string U8(const std::u16string& s) { return qn::excel::Utf16ToUtf8(s); }

int Usage() {
    std::fprintf(stderr,
                 "usage: qnhost <add-in> [--excel-version N] [--cancel-alerts] [--list] [--info]\n"
                 "              [--caller @R1C1:R2C2] [--call NAME ARG...] [--script FILE] [--call-all] [--wizard NAME ARG...] [--set @RrCc VALUE]\n"
                 "              [--run MS] [--remove]\n");
    return 2;
}

void PrintCall(Host& host, const std::string& name, const std::vector<Value>& args, const char* label) {
    qn::host::PrintCall(host, name, args, label, stdout);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string path = argv[1];
    Host host;
    std::vector<std::string> actions(argv + 2, argv + argc);
    std::size_t i = 0;
    for (; i < actions.size(); ++i) {
        if (actions[i] == "--excel-version" && i + 1 < actions.size()) {
            host.SetExcelVersion(std::atoi(actions[++i].c_str()));
        } else if (actions[i] == "--cancel-alerts") {
            host.SetAlertAnswer(false);
        } else {
            break;
        }
    }
    std::string problem;
    if (!host.Load(path, &problem)) {
        std::fprintf(stderr, "qnhost: cannot load %s: %s\n", path.c_str(), problem.c_str());
        return 1;
    }
    std::printf("loaded %s\n", host.XllPath().c_str());
    int opened = host.Open();
    std::printf("xlAutoOpen = %d, %zu registrations\n", opened, host.Registrations().size());
    if (!opened) {
        host.Unload();
        return 1;
    }
    for (; i < actions.size(); ++i) {
        const std::string& a = actions[i];
        auto collectArgs = [&](std::vector<Value>& out) {
            while (i + 1 < actions.size() && actions[i + 1].rfind("--", 0) != 0)
                out.push_back(qn::host::ParseValue(actions[++i]));
        };
        if (a == "--list") {
            for (const auto& r : host.Registrations()) {
                std::printf("%s  %s  type=%s  args=%s  category=%s  macro=%d%s%s\n", U8(r.functionText).c_str(),
                            U8(r.procedure).c_str(), U8(r.typeText).c_str(), U8(r.argumentText).c_str(),
                            U8(r.category).c_str(), r.macroType, r.helpTopic.empty() ? "" : "  help=",
                            U8(r.helpTopic).c_str());
                if (!r.description.empty()) std::printf("    %s\n", U8(r.description).c_str());
            }
        } else if (a == "--info") {
            std::printf("add-in name: %s\n", host.AddInManagerInfo().ToText().c_str());
        } else if (a == "--call" && i + 1 < actions.size()) {
            std::string name = actions[++i];
            std::vector<Value> args;
            collectArgs(args);
            PrintCall(host, name, args, "call");
        } else if (a == "--caller" && i + 1 < actions.size()) {
            Value where = qn::host::ParseValue(actions[++i]);
            if (where.kind != Value::Kind::Ref) {
                std::fprintf(stderr, "qnhost: --caller needs a cell or range such as @R1C1:R30C6\n");
                host.Unload();
                return Usage();
            }
            Host::SetCallerRange(where.rowFirst, where.colFirst, where.rowLast, where.colLast);
        } else if (a == "--script" && i + 1 < actions.size()) {
            if (!qn::host::RunScript(host, actions[++i], stdout)) {
                host.Unload();
                return 1;
            }
        } else if (a == "--call-all") {
            for (const auto& r : host.Registrations()) PrintCall(host, U8(r.functionText), {}, "call");
        } else if (a == "--wizard" && i + 1 < actions.size()) {
            std::string name = actions[++i];
            std::vector<Value> args;
            collectArgs(args);
            host.SetFunctionWizard(true);
            PrintCall(host, name, args, "wizard");
            for (int p = 0; p < 64; ++p) {
                auto list = host.GetArgumentList(qn::excel::Utf8ToUtf16(name), p);
                if (list) std::printf("  argument %d list: %s\n", p + 1, U8(list->text).c_str());
            }
            host.SetFunctionWizard(false);
        } else if (a == "--set" && i + 2 < actions.size()) {
            Value where = qn::host::ParseValue(actions[++i]);
            Value what = qn::host::ParseValue(actions[++i]);
            if (where.kind != Value::Kind::Ref) {
                std::fprintf(stderr, "qnhost: --set needs a cell such as @R1C1\n");
                host.Unload();
                return Usage();
            }
            host.SetCell(where.rowFirst, where.colFirst, what);
        } else if (a == "--run" && i + 1 < actions.size()) {
            int ran = host.RunFor(std::strtoull(actions[++i].c_str(), nullptr, 10));
            std::printf("ran %d messages and timers\n", ran);
        } else if (a == "--remove") {
            std::printf("xlAutoRemove = %d\n", host.Remove());
        } else {
            std::fprintf(stderr, "qnhost: unknown action %s\n", a.c_str());
            host.Unload();
            return Usage();
        }
    }
    std::printf("xlAutoClose = %d\n", host.Close());
    host.Unload();
    std::printf("unloaded\n");
    return 0;
}
