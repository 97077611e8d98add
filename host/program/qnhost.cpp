// qnhost: loads an add-in the way Excel does and calls its functions. The
// usage (qnhost --help) says what each option and action does.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/program/script.h"
#include "platform/excel/xltext.h"

namespace {
using qn::host::Host;
using qn::host::Value;

// printf needs narrow text, so every UTF-16 field from the host is printed through UTF-8.
std::string U8(const std::u16string& s) { return qn::excel::Utf16ToUtf8(s); }

// Printed in full only for --help; Usage prints the short form to stderr.
constexpr const char* kUsage =
    "usage: qnhost <add-in> [options] [actions]\n"
    "\n"
    "Loads the add-in as Excel does (attach, xlAutoOpen), runs the actions in\n"
    "order, then closes and unloads it (xlAutoClose, detach).\n"
    "\n"
    "Options (before the actions):\n"
    "  --excel-version N        the version Excel reports (default 16; below 12 the\n"
    "                           add-in uses its older interface)\n"
    "  --cancel-alerts          answer OK/Cancel prompts with Cancel\n"
    "\n"
    "Actions:\n"
    "  --run MS                 pump messages and timers for MS milliseconds. The\n"
    "                           add-in binds its calculation core on its first timer\n"
    "                           tick, 500 ms after opening: run --run 600 before any\n"
    "                           call, or the calls answer #VALUE!\n"
    "  --call NAME [ARG...]     call a worksheet function and print its result\n"
    "  --script FILE            run a file of calls, one per line (\"NAME ARG...\" or\n"
    "                           \"@R1C1:R30C6 NAME ARG...\"; \"#\" starts a comment line)\n"
    "                           and print each with its result, like a small workbook;\n"
    "                           when lines begin with \"> \" (an example copied from\n"
    "                           docs/), only those are run and the others skipped\n"
    "  --caller @R1C1[:R2C2]    the calling cell or range of the --call actions that\n"
    "                           follow, as an array formula entered over it\n"
    "  --wizard NAME [ARG...]   call a function as the function wizard would and list\n"
    "                           the allowed values of its arguments that have a list\n"
    "  --summary                how many functions the add-in registered, by category\n"
    "  --list                   every registration: name, procedure, types, arguments,\n"
    "                           category, help link and description\n"
    "  --info                   the add-in's name in the Add-in Manager\n"
    "  --call-all               call every registered function without arguments\n"
    "  --set @RrCc VALUE        put a value in a cell of the sheet\n"
    "  --remove                 remove the add-in (xlAutoRemove)\n"
    "  --help                   this text\n"
    "\n"
    "Arguments: numbers; ISO dates (2026-01-01, passed as the serial number 46023);\n"
    "TRUE, FALSE; errors (#N/A); @missing (an omitted argument), @empty; arrays\n"
    "{1,2;3,4}; cell references @R3C4 or @R3C4:R5C6; \"texts in double quotes\"; any\n"
    "other word is a text. A call from a range prints what the range shows: the\n"
    "result's rows cut to the range, then one line telling how far the rest is\n"
    "filled (#N/A where the result does not reach, a single row or column\n"
    "repeated), however large the range.\n"
    "\n"
    "Example:\n"
    "  qnhost Quennex.xll --run 600 --call ax 65 12 0.05 \"Standard Ultimate Life Table\"\n"
    "  qnhost Quennex.xll --run 600 --wizard ax\n"
    "\n"
    "Exit status: 0 when the add-in loaded and opened, 1 otherwise, 2 for a usage\n"
    "error.\n";

int Usage() {
    std::fprintf(stderr,
                 "usage: qnhost <add-in> [--excel-version N] [--cancel-alerts] [--run MS] [--call NAME ARG...]\n"
                 "              [--script FILE] [--caller @R1C1:R2C2] [--wizard NAME ARG...] [--summary] [--list]\n"
                 "              [--info] [--call-all] [--set @RrCc VALUE] [--remove]\n"
                 "qnhost --help explains each action.\n");
    // Returning 2 lets callers write return Usage() to end with the usage-error status.
    return 2;
}

bool AsksForHelp(const std::string& word) { return word == "--help" || word == "-h"; }

// Excel's numbered function categories, as its function wizard names them.
std::string CategoryName(const std::string& category) {
    // Categories registered as the texts "1" to "14" get the wizard's name, so "3" prints as "Math
    // & Trig (3)"; any other text is returned unchanged.
    static const std::map<std::string, std::string> numbered = {
        {"1", "Financial"},   {"2", "Date & Time"}, {"3", "Math & Trig"},   {"4", "Statistical"},
        {"5", "Lookup & Reference"}, {"6", "Database"}, {"7", "Text"},     {"8", "Logical"},
        {"9", "Information"}, {"10", "Commands"},   {"11", "Customizing"}, {"12", "Macro Control"},
        {"13", "DDE/External"}, {"14", "User Defined"}};
    auto found = numbered.find(category);
    return found == numbered.end() ? category : found->second + " (" + category + ")";
}

// The registrations counted by kind (worksheet function, command, hidden)
// and by category.
void PrintSummary(const Host& host) {
    const auto registrations = host.Registrations();
    std::map<std::string, int> byCategory;
    int functions = 0, commands = 0, hidden = 0;
    for (const auto& r : registrations) {
        // The map is keyed by display name, so categories print sorted by that name; macroType 2
        // counts as a command, 0 as hidden, and any other value as a worksheet function.
        ++byCategory[CategoryName(U8(r.category))];
        (r.macroType == 2 ? commands : r.macroType == 0 ? hidden : functions) += 1;
    }
    std::printf("%zu registrations: %d worksheet functions, %d commands, %d hidden\n", registrations.size(),
                functions, commands, hidden);
    for (const auto& [category, count] : byCategory) std::printf("  %-28s %3d\n", category.c_str(), count);
    std::printf("(--list prints every registration with its arguments)\n");
}

void PrintCall(Host& host, const std::string& name, const std::vector<Value>& args, const char* label,
               const Value* range = nullptr) {
    // Forwards to the script module's PrintCall with stdout as the output.
    qn::host::PrintCall(host, name, args, label, range, stdout);
}
}  // namespace

static int Run(int argc, char** argv) {
    // Every word is checked before anything else, so --help or -h anywhere, even among a call's
    // arguments, prints the usage and exits 0 without loading the add-in.
    for (int a = 1; a < argc; ++a) {
        if (AsksForHelp(argv[a])) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    // The first word must be the add-in path; one starting with "--" is a usage error.
    if (argc < 2 || std::string(argv[1]).rfind("--", 0) == 0) return Usage();
    std::string path = argv[1];
    Host host;
    std::vector<std::string> actions(argv + 2, argv + argc);
    std::size_t i = 0;
    // Options are read only at the front; the first other word ends this loop and starts the
    // actions, so an option given later is reported as an unknown action.
    for (; i < actions.size(); ++i) {
        if (actions[i] == "--excel-version" && i + 1 < actions.size()) {
            // std::atoi gives 0 for a non-number, which is passed on as the version.
            host.SetExcelVersion(std::atoi(actions[++i].c_str()));
        } else if (actions[i] == "--cancel-alerts") {
            host.SetAlertAnswer(false);
        } else {
            break;
        }
    }
    std::string problem;
    // Load fails with its reason in problem; nothing was loaded, so there is nothing to unload.
    if (!host.Load(path, &problem)) {
        std::fprintf(stderr, "qnhost: cannot load %s: %s\n", path.c_str(), problem.c_str());
        return 1;
    }
    std::printf("loaded %s\n", host.XllPath().c_str());
    int opened = host.Open();
    std::printf("xlAutoOpen = %d, %zu registrations\n", opened, host.Registrations().size());
    // A zero from xlAutoOpen ends the run with status 1 after unloading, before any action runs.
    if (!opened) {
        host.Unload();
        return 1;
    }
    Value callerRange;  // set by --caller: the calls that follow print as that range shows them
    // The index i carries on from where the options stopped.
    for (; i < actions.size(); ++i) {
        const std::string& a = actions[i];
        auto collectArgs = [&](std::vector<Value>& out) {
            // Arguments run until the next word starting with "--", so "-5" is an argument but a
            // text beginning "--" ends the list; i is captured by reference and moves past each
            // word taken.
            while (i + 1 < actions.size() && actions[i + 1].rfind("--", 0) != 0)
                out.push_back(qn::host::ParseValue(actions[++i]));
        };
        if (a == "--list") {
            for (const auto& r : host.Registrations()) {
                // The help link, with its "help=" label, is printed only when the registration has
                // one.
                std::printf("%s  %s  type=%s  args=%s  category=%s  macro=%d%s%s\n", U8(r.functionText).c_str(),
                            U8(r.procedure).c_str(), U8(r.typeText).c_str(), U8(r.argumentText).c_str(),
                            U8(r.category).c_str(), r.macroType, r.helpTopic.empty() ? "" : "  help=",
                            U8(r.helpTopic).c_str());
                if (!r.description.empty()) std::printf("    %s\n", U8(r.description).c_str());
            }
        } else if (a == "--summary") {
            PrintSummary(host);
        } else if (a == "--info") {
            std::printf("add-in name: %s\n", host.AddInManagerInfo().ToText().c_str());
        } else if (a == "--call" && i + 1 < actions.size()) {
            std::string name = actions[++i];
            std::vector<Value> args;
            collectArgs(args);
            // callerRange takes part only once --caller has stored a Ref in it; before that the
            // whole result prints on one line.
            PrintCall(host, name, args, "call", callerRange.kind == Value::Kind::Ref ? &callerRange : nullptr);
        } else if (a == "--caller" && i + 1 < actions.size()) {
            Value where = qn::host::ParseValue(actions[++i]);
            // A word that does not parse to a cell or range is a usage error; the add-in is
            // unloaded first so the exit leaves nothing loaded.
            if (where.kind != Value::Kind::Ref) {
                std::fprintf(stderr, "qnhost: --caller needs a cell or range such as @R1C1:R30C6\n");
                host.Unload();
                return Usage();
            }
            // SetCallerRange is static on Host, so the range holds for every following call, not
            // only --call.
            Host::SetCallerRange(where.rowFirst, where.colFirst, where.rowLast, where.colLast);
            callerRange = where;
        } else if (a == "--script" && i + 1 < actions.size()) {
            // An unreadable script file ends the run with status 1.
            if (!qn::host::RunScript(host, actions[++i], stdout)) {
                host.Unload();
                return 1;
            }
        } else if (a == "--call-all") {
            // --call-all passes no range, so each result prints on one line whatever --caller set.
            for (const auto& r : host.Registrations()) PrintCall(host, U8(r.functionText), {}, "call");
        } else if (a == "--wizard" && i + 1 < actions.size()) {
            std::string name = actions[++i];
            std::vector<Value> args;
            collectArgs(args);
            // Wizard mode is switched on only for this call and the argument probes, and off again
            // after them, so later calls run normally.
            host.SetFunctionWizard(true);
            PrintCall(host, name, args, "wizard");
            // Positions 0 to 63 are probed; only those with a list print, numbered from 1.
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
            // Only the top-left corner is used, so a range given here sets just its first cell.
            host.SetCell(where.rowFirst, where.colFirst, what);
        } else if (a == "--run" && i + 1 < actions.size()) {
            // std::strtoull yields 0 for a non-number, so "--run x" runs for zero milliseconds.
            int ran = host.RunFor(std::strtoull(actions[++i].c_str(), nullptr, 10));
            std::printf("ran %d messages and timers\n", ran);
        } else if (a == "--remove") {
            std::printf("xlAutoRemove = %d\n", host.Remove());
        } else {
            // Also reached by a known action missing its value, such as a final "--run" with no
            // number.
            std::fprintf(stderr, "qnhost: unknown action %s\n", a.c_str());
            host.Unload();
            return Usage();
        }
    }
    // Reached only after every action succeeded; this is the path that calls xlAutoClose before
    // unloading.
    std::printf("xlAutoClose = %d\n", host.Close());
    host.Unload();
    std::printf("unloaded\n");
    return 0;
}

// The host's own memory can run out too (while an add-in loads under a
// cap): it says so and exits, unloading what it loaded on the way out,
// rather than ending by an exception no one catches.
int main(int argc, char** argv) {
    // Only std::bad_alloc is caught; any other exception still leaves main.
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("qnhost: out of memory\n", stderr);
        return 1;
    }
}
