#include "host/program/script.h"

#include <fstream>

#include "host/range_view.h"

namespace qn::host {

std::vector<std::string> SplitWords(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    bool inText = false;
    int braces = 0;
    for (char c : line) {
        if (c == '"') inText = !inText;
        if (!inText && c == '{') ++braces;
        if (!inText && c == '}') --braces;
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

bool RunScript(Host& host, const std::string& path, std::FILE* out) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "qnhost: cannot read script %s\n", path.c_str());
        return false;
    }
    for (std::string line; std::getline(in, line);) {
        auto words = SplitWords(line);
        if (words.empty() || words[0][0] == '#') continue;
        std::size_t at = 0;
        std::string label = "=";
        Value range = words[0][0] == '@' ? ParseValue(words[0]) : Value{};
        const bool hasRange = range.kind == Value::Kind::Ref;
        if (hasRange) {
            Host::SetCallerRange(range.rowFirst, range.colFirst, range.rowLast, range.colLast);
            label = words[0];
            ++at;
        } else {
            Host::SetCaller(0, 0);
        }
        if (at >= words.size()) continue;
        std::vector<Value> args;
        for (std::size_t i = at + 1; i < words.size(); ++i) args.push_back(ParseValue(words[i]));
        PrintCall(host, words[at], args, label.c_str(), hasRange ? &range : nullptr, out);
    }
    Host::SetCaller(0, 0);
    return true;
}

}  // namespace qn::host
