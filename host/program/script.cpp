/*
 * Runs a file of worksheet calls through Host and prints each with its result. CallLines reads the
 * whole file first, since one prompted line anywhere switches the file to transcript mode. Each
 * line is split by SplitWords and its words parsed with ParseValue. A leading reference sets
 * Host's static caller range, and a line without one resets the caller to 0, 0. PrintCall then
 * calls the function and, for an array result under a range, prints it through ShowInRange and
 * RangeLines.
 */
#include "host/program/script.h"

#include <fstream>
#include <istream>
#include <string_view>

#include "host/range_view.h"

namespace qn::host {

std::vector<std::string> SplitWords(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    bool inText = false;
    int braces = 0;
    for (char c : line) {
        // The quote is kept in the word, so ParseValue still sees a quoted text; for example, 'ax
        // {1, 2} "a b"' splits into ax, {1, 2} and "a b".
        if (c == '"') inText = !inText;
        if (!inText && c == '{') ++braces;
        if (!inText && c == '}') --braces;
        // A carriage return counts as a blank, so a script with CRLF endings leaves no "\r" on its
        // last word.
        if (!inText && braces == 0 && (c == ' ' || c == '\t' || c == '\r')) {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
            continue;
        }
        word += c;
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

void PrintCall(Host& host, const std::string& name, const std::vector<Value>& args, const char* label,
               const Value* range, std::FILE* out) {
    CallResult r = host.Call(std::string_view(name), args);
    std::string shown;
    for (std::size_t i = 0; i < args.size(); ++i) shown += (i ? "," : "") + args[i].ToText();
    // Range output is used only for an array result; a single value under a range prints once on
    // the call line.
    const bool asRange = range != nullptr && r.value.kind == Value::Kind::Multi;
    std::fprintf(out, "%s %s(%s) =", label, name.c_str(), shown.c_str());
    if (!asRange) std::fprintf(out, " %s", r.value.ToText().c_str());
    if (!r.problem.empty()) std::fprintf(out, "   [%s]", r.problem.c_str());
    std::fprintf(out, "\n");
    if (asRange)
        std::fputs(RangeLines(ShowInRange(r.value, range->rowLast - range->rowFirst + 1,
                                          range->colLast - range->colFirst + 1))
                       .c_str(),
                   out);
}

namespace {

constexpr std::string_view kPrompt = "> ";

bool IsPrompted(const std::string& line) { return line.compare(0, kPrompt.size(), kPrompt) == 0; }

// The calls of a script. In a transcript, a script with any line that
// begins with "> " (as the examples of the documentation are written),
// only those lines are calls, without their "> "; the other lines are
// what was printed for them and are skipped.
std::vector<std::string> CallLines(std::istream& in) {
    std::vector<std::string> lines;
    bool transcript = false;
    for (std::string line; std::getline(in, line);) {
        // A single prompted line anywhere puts the whole file in transcript mode, so every line is
        // read before any call runs.
        transcript = transcript || IsPrompted(line);
        lines.push_back(std::move(line));
    }
    if (!transcript) return lines;
    std::vector<std::string> calls;
    for (const std::string& line : lines)
        if (IsPrompted(line)) calls.push_back(line.substr(kPrompt.size()));
    return calls;
}

}  // namespace

bool RunScript(Host& host, const std::string& path, std::FILE* out) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "qnhost: cannot read script %s\n", path.c_str());
        return false;
    }
    for (const std::string& line : CallLines(in)) {
        auto words = SplitWords(line);
        // words[0] is never empty, since SplitWords pushes only non-empty words.
        if (words.empty() || words[0][0] == '#') continue;
        std::size_t at = 0;
        std::string label = "=";
        // A first word starting with "@" counts as a range only when it parses to a Ref; otherwise
        // it is taken as the function name.
        Value range = words[0][0] == '@' ? ParseValue(words[0]) : Value{};
        const bool hasRange = range.kind == Value::Kind::Ref;
        if (hasRange) {
            Host::SetCallerRange(range.rowFirst, range.colFirst, range.rowLast, range.colLast);
            label = words[0];
            ++at;
        } else {
            // Resetting here keeps one line's range from carrying over to a later line without
            // one.
            Host::SetCaller(0, 0);
        }
        // A line holding only a range has no call and is skipped.
        if (at >= words.size()) continue;
        std::vector<Value> args;
        for (std::size_t i = at + 1; i < words.size(); ++i) args.push_back(ParseValue(words[i]));
        PrintCall(host, words[at], args, label.c_str(), hasRange ? &range : nullptr, out);
    }
    // Resets the caller so that calls made after the script do not inherit the last line's range.
    Host::SetCaller(0, 0);
    return true;
}

}  // namespace qn::host
