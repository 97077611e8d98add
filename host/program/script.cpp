#include "host/program/script.h"

#include <algorithm>
#include <fstream>

#include "host/range_view.h"
#include "platform/excel/xltext.h"

namespace qn::host {

namespace {

// A cell as a sheet shows it: texts without quotes, line breaks as blanks,
// an empty cell as nothing.
std::string CellText(const Value& v) {
    if (v.kind == Value::Kind::Nil) return "";
    if (v.kind != Value::Kind::Str) return v.ToText();
    std::string text = qn::excel::Utf16ToUtf8(v.str);
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return text;
}

// Columns on screen: UTF-8 continuation bytes take none.
std::size_t Width(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The range's cells, one line per row, each column as wide as its widest cell.
void PrintRange(const Value& shown, std::FILE* out) {
    std::vector<std::string> texts;
    std::vector<std::size_t> widths(static_cast<std::size_t>(shown.cols), 0);
    for (std::size_t i = 0; i < shown.items.size(); ++i) {
        texts.push_back(CellText(shown.items[i]));
        auto& w = widths[i % widths.size()];
        w = std::max(w, Width(texts.back()));
    }
    // Blank rows at the foot of the range are told in one line.
    int filled = shown.rows;
    while (filled > 0 && std::all_of(texts.begin() + static_cast<std::ptrdiff_t>((filled - 1) * shown.cols),
                                     texts.begin() + static_cast<std::ptrdiff_t>(filled * shown.cols),
                                     [](const std::string& t) { return t.empty(); }))
        --filled;
    for (int r = 0; r < filled; ++r) {
        std::string line = "   ";
        for (int c = 0; c < shown.cols; ++c) {
            const std::string& t = texts[static_cast<std::size_t>(r * shown.cols + c)];
            line += "  " + t + std::string(widths[static_cast<std::size_t>(c)] - Width(t), ' ');
        }
        line.erase(line.find_last_not_of(' ') + 1);
        std::fprintf(out, "%s\n", line.c_str());
    }
    if (filled == shown.rows - 1) std::fprintf(out, "     (row %d empty)\n", shown.rows);
    if (filled < shown.rows - 1) std::fprintf(out, "     (rows %d-%d empty)\n", filled + 1, shown.rows);
}

}  // namespace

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
        PrintRange(ShowInRange(r.value, range->rowLast - range->rowFirst + 1, range->colLast - range->colFirst + 1),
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
