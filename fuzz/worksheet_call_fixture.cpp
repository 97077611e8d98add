#include "fuzz/worksheet_call_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>
#include <utility>

#include <dlfcn.h>
#include <ffi.h>

#include "host/program/script.h"
#include "platform/excel/xlapi.h"

namespace qn::fuzz {
namespace {

using qn::host::Value;

constexpr int kMostArrayRows = 200;
constexpr std::int64_t kMostReferencedCells = 40000;
constexpr std::size_t kMostArguments = 32;

// Values at the edges of what the functions take, for any argument position.
std::vector<Value> HostileValues() {
    std::vector<Value> v;
    for (double x : {0.0, -1.0, 1.0, 0.5, 65.0, 1e308, -1e308, 1e-308, 4e9, -4e9, 2958465.0, 2958466.0, -32769.0,
                     32768.0, 2147483648.0, 1048577.0, 151.0, 366.0})
        v.push_back(Value::Number(x));
    for (int code : {xlerrNull, xlerrDiv0, xlerrValue, xlerrRef, xlerrName, xlerrNum, xlerrNA, xlerrGettingData})
        v.push_back(Value::Error(code));
    v.push_back(Value::MissingArg());
    v.push_back(Value::Empty());
    v.push_back(Value::Boolean(true));
    v.push_back(Value::Boolean(false));
    for (const char* text : {"", "Standard Ultimate Life Table", "Standard Select Life Table",
                             "Standard Ultimate Life Table * 0.9", "No Such Table", "((((",
                             "Standard Ultimate Life Table +", "\"", "\"\"\"", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
                             "1/1/2020", "-1", "1e308", "TRUE", "#N/A"})
        v.push_back(Value::Text(std::string_view(text)));
    for (std::size_t length : {255u, 256u, 32000u, 32767u}) v.push_back(Value::Text(std::string(length, 'x')));
    return v;
}

const std::vector<Value>& Hostile() {
    static const std::vector<Value> values = HostileValues();
    return values;
}

// The cells of generated arrays: the hostile values, the long texts cut to
// one letter (200 x 200 of them would only measure the allocator).
const std::vector<Value>& ArrayCells() {
    static const std::vector<Value> cells = [] {
        std::vector<Value> out = Hostile();
        for (Value& v : out)
            if (v.kind == Value::Kind::Str && v.str.size() > 256) v = Value::Text(std::string_view("x"));
        return out;
    }();
    return cells;
}

Value GeneratedArray(std::string_view word) {
    int rows = 1, cols = 1;
    unsigned seed = 0;
    const std::string text(word);
    if (std::sscanf(text.c_str(), "[%3dx%3d:%5u", &rows, &cols, &seed) < 2) return Value::Error(xlerrValue);
    rows = std::clamp(rows, 1, kMostArrayRows);
    cols = std::clamp(cols, 1, kMostArrayRows);
    const std::vector<Value>& cells = ArrayCells();
    const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
    std::vector<Value> items;
    items.reserve(count);
    for (std::size_t i = 0; i < count; ++i) items.push_back(cells[(seed + i * 7) % cells.size()]);
    return Value::Array(rows, cols, std::move(items));
}

// A reference cut to the sheet's 1,048,576 rows and 16,384 columns.
Value OnTheSheet(Value ref) {
    ref.rowFirst = std::min(ref.rowFirst, 1048575);
    ref.rowLast = std::min(ref.rowLast, 1048575);
    ref.colFirst = std::min(ref.colFirst, 16383);
    ref.colLast = std::min(ref.colLast, 16383);
    return ref;
}

// The most rows and the most columns of the blocks among the arguments
// (arrays, and references the host reads as blocks).
struct Extent {
    std::int64_t rows = 1, cols = 1;
};
Extent LargestBlock(const std::vector<Value>& args) {
    Extent e;
    for (const Value& a : args) {
        if (a.kind == Value::Kind::Multi) {
            e.rows = std::max<std::int64_t>(e.rows, a.rows);
            e.cols = std::max<std::int64_t>(e.cols, a.cols);
        } else if (a.kind == Value::Kind::Ref) {
            e.rows = std::max<std::int64_t>(e.rows, std::int64_t{a.rowLast} - a.rowFirst + 1);
            e.cols = std::max<std::int64_t>(e.cols, std::int64_t{a.colLast} - a.colFirst + 1);
        }
    }
    return e;
}

// A calling range cut at its top left corner, rows first, so that it holds
// at most kMostCallingCells cells and that a result padded to it past the
// largest block it was given does too: a sorted block keeps its own width
// beside the range's rows, so the rows are cut by that width.
Value WithinCallingBound(Value range, Extent block) {
    const std::int64_t rows = std::int64_t{range.rowLast} - range.rowFirst + 1;
    const std::int64_t cols = std::int64_t{range.colLast} - range.colFirst + 1;
    const std::int64_t mostRows = std::max<std::int64_t>(1, kMostCallingCells / block.cols);
    const std::int64_t keptRows = std::clamp<std::int64_t>(rows, 1, mostRows);
    const std::int64_t mostCols = std::max<std::int64_t>(1, kMostCallingCells / std::max(keptRows, block.rows));
    const std::int64_t keptCols = std::clamp<std::int64_t>(cols, 1, mostCols);
    range.rowLast = range.rowFirst + static_cast<int>(keptRows) - 1;
    range.colLast = range.colFirst + static_cast<int>(keptCols) - 1;
    return range;
}

// Where the call comes from: one cell when the line names nothing, the
// range it names (cut, see above), or not from cells for any other "@"
// word. Answers the cells of that range (0: not from cells).
std::int64_t SetCalling(const std::optional<Value>& named, const std::vector<Value>& args) {
    if (!named) {
        qn::host::Host::SetCaller(0, 0);
        return 1;
    }
    if (named->kind != Value::Kind::Ref) {
        qn::host::Host::SetCallerOutsideCells();
        return 0;
    }
    const Value range = WithinCallingBound(OnTheSheet(*named), LargestBlock(args));
    qn::host::Host::SetCallerRange(range.rowFirst, range.colFirst, range.rowLast, range.colLast);
    return std::int64_t{range.rowLast - range.rowFirst + 1} * std::int64_t{range.colLast - range.colFirst + 1};
}

// What Excel can pass: finite numbers, arrays of scalars, and references of
// a size the host can resolve.
Value AsExcelPasses(Value v, bool nested = false) {
    switch (v.kind) {
        case Value::Kind::Num: return std::isfinite(v.num) ? v : Value::Error(xlerrNum);
        case Value::Kind::Multi:
            if (nested || v.items.empty()) return Value::Error(xlerrValue);
            for (Value& item : v.items) item = AsExcelPasses(std::move(item), true);
            return v;
        case Value::Kind::Ref: {
            v = OnTheSheet(v);
            const std::int64_t cells =
                std::int64_t{v.rowLast - v.rowFirst + 1} * std::int64_t{v.colLast - v.colFirst + 1};
            return cells <= kMostReferencedCells ? v : Value::Reference(v.rowFirst, v.colFirst, v.rowFirst, v.colFirst);
        }
        default: return v;
    }
}

Value Argument(std::string_view word) {
    if (word.size() > 1 && word[0] == '~') {
        const std::string index(word.substr(1));
        return Hostile()[std::strtoul(index.c_str(), nullptr, 10) % Hostile().size()];
    }
    if (word.size() > 1 && word[0] == '[') return GeneratedArray(word);
    return AsExcelPasses(qn::host::ParseValue(word));
}

// The type text of a function's _4 entry from that of its _12 entry.
std::u16string OlderTypeText(std::u16string_view wide) {
    std::u16string out;
    for (char16_t c : wide) {
        if (c == u'%' || c == u'$') continue;  // wide texts and thread safety are the newer interface's
        out.push_back(c == u'Q' ? u'P' : c == u'U' ? u'R' : c);
    }
    return out;
}

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "worksheet_call: %s\n", why.c_str());
    std::abort();
}

// C exports called directly by a line "C NAME ARG...": the forms that take
// a deferral, a negative one being payments or a cover that began that long
// ago. The worksheet functions refuse most such deferrals before the core
// (with a cost of living they need a valuation date, and the date of a
// deferral of thousands of years is off the calendar), so these rows let
// the sanitizers see every deferral the C interface takes. A row's shape
// gives its arguments: d double, h 16-bit and i 32-bit integer, b bool,
// t a table name, n the null detail record; each answers a double.
struct CRow {
    const char* name;
    const char* shape;
};
constexpr CRow kCRows[] = {
    {"qn_nAAx", "ddhdtiddn"},         {"qn_mnAAx", "dddhdtiddn"},     {"qn_nLSI", "dddhdttidddn"},
    {"qn_mnLSI", "ddddhdttidddn"},    {"qn_nax", "ddhdtiddbn"},       {"qn_mnaxc", "ddddhdtiddbn"},
    {"qn_naxy", "dddhdttidddbn"},     {"qn_nLSA", "dddhdddttidddbn"}, {"qn_nac", "ddhddbn"},
};

// One argument word as a number: "~N" a hostile value (its number, else 0).
double NumberOf(std::string_view word) {
    if (word.size() > 1 && word[0] == '~') {
        const Value& v = Hostile()[std::strtoul(std::string(word.substr(1)).c_str(), nullptr, 10) % Hostile().size()];
        return v.kind == Value::Kind::Num ? v.num : 0.0;
    }
    return std::strtod(std::string(word).c_str(), nullptr);
}

// Calls the row on the words; false when NAME is no row. A result that is
// neither a finite number nor the failure value is a finding.
bool CallCRow(const std::string& xllPath, const std::vector<std::string>& words, std::size_t at) {
    const CRow* row = nullptr;
    for (const CRow& r : kCRows)
        if (at < words.size() && words[at] == r.name) row = &r;
    if (row == nullptr) return false;
    void* library = dlopen(xllPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    void* function = library != nullptr ? dlsym(library, row->name) : nullptr;
    if (library != nullptr) dlclose(library);
    if (function == nullptr) Fail(std::string(row->name) + " is not exported");
    const std::size_t count = std::strlen(row->shape);
    std::vector<ffi_type*> types(count);
    std::vector<double> doubles(count);
    std::vector<std::int16_t> shorts(count);
    std::vector<std::int32_t> ints(count);
    std::vector<std::uint8_t> bools(count);
    std::vector<std::u16string> texts(count);
    std::vector<const void*> pointers(count);
    std::vector<void*> values(count);
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t w = at + 1 + k;
        const std::string word = w < words.size() ? words[w] : std::string();
        switch (row->shape[k]) {
            case 'd': types[k] = &ffi_type_double; doubles[k] = NumberOf(word); values[k] = &doubles[k]; break;
            case 'h':
                types[k] = &ffi_type_sint16;
                shorts[k] = static_cast<std::int16_t>(std::clamp(NumberOf(word), -32768.0, 32767.0));
                values[k] = &shorts[k];
                break;
            case 'i':
                types[k] = &ffi_type_sint32;
                ints[k] = static_cast<std::int32_t>(std::clamp(NumberOf(word), -2147483648.0, 2147483647.0));
                values[k] = &ints[k];
                break;
            case 'b': types[k] = &ffi_type_uint8; bools[k] = NumberOf(word) != 0.0; values[k] = &bools[k]; break;
            case 't': {
                const Value text = qn::host::ParseValue(word);
                texts[k] = text.kind == Value::Kind::Str ? text.str : u"Standard Ultimate Life Table";
                pointers[k] = texts[k].c_str();
                types[k] = &ffi_type_pointer;
                values[k] = &pointers[k];
                break;
            }
            default: types[k] = &ffi_type_pointer; pointers[k] = nullptr; values[k] = &pointers[k]; break;
        }
    }
    ffi_cif cif;
    if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(count), &ffi_type_double, types.data()) != FFI_OK)
        Fail(std::string(row->name) + ": no call interface");
    double answer = 0.0;
    ffi_call(&cif, FFI_FN(function), &answer, values.data());
    if (!std::isfinite(answer)) Fail(std::string(row->name) + " answered a number that is not finite");
    return true;
}

}  // namespace

WorksheetCallFixture::WorksheetCallFixture(const std::string& xllPath) : xllPath_(xllPath) {
    std::filesystem::create_directories(service_.home / "Quennel" / "logs");
    std::string problem;
    if (!host_.Load(xllPath, &problem)) Fail("Quennex.xll: " + problem);
    host_.ShareClock(&clock_);
    if (host_.Open() != 1) Fail("xlAutoOpen failed");
    host_.RunFor(700);  // the start-up task binds the core on the first tick
    for (const qn::host::Registration& r : host_.Registrations()) {
        if (r.macroType != 1 || r.functionText == u"RibbonCallback") continue;
        functions_.push_back(r.functionText);
        std::u16string procedure = r.procedure;
        if (procedure.size() < 3 || procedure.compare(procedure.size() - 3, 3, u"_12") != 0) continue;
        qn::host::Registration twin = r;
        twin.procedure = procedure.substr(0, procedure.size() - 3) + u"_4";
        twin.typeText = OlderTypeText(r.typeText);
        twin.functionText = r.functionText + u"@4";
        twin.olderInterface = true;
        host_.Register(std::move(twin));  // 0 for a function with the _12 entry only
    }
    if (functions_.empty()) Fail("no worksheet functions registered");
}

WorksheetCallOutcome WorksheetCallFixture::Run(std::string_view line) {
    WorksheetCallOutcome outcome;
    const std::vector<std::string> words = qn::host::SplitWords(line);
    std::size_t at = 0;
    bool older = false;
    if (at < words.size() && (words[at] == "4" || words[at] == "12")) older = words[at++] == "4";
    std::optional<Value> calling;
    if (at < words.size() && words[at].size() > 1 && words[at][0] == '@') calling = qn::host::ParseValue(words[at++]);
    if (at >= words.size()) return outcome;
    if (words[at] == "C" && CallCRow(xllPath_, words, at + 1)) {
        outcome.function = std::u16string(words[at + 1].begin(), words[at + 1].end());
        outcome.named = outcome.made = outcome.result.called = true;
        outcome.callingCells = 0;
        return outcome;
    }
    outcome.function = Pick(words[at++], &outcome.named);
    std::vector<Value> args;
    for (; at < words.size() && args.size() < kMostArguments; ++at) args.push_back(Argument(words[at]));
    if (older) {
        if (!host_.Find(outcome.function + u"@4")) return outcome;  // no _4 entry
        outcome.function += u"@4";
    }
    outcome.callingCells = SetCalling(calling, args);
    outcome.made = true;
    outcome.result = host_.Call(std::u16string_view(outcome.function), args);
    return outcome;
}

void WorksheetCallFixture::RemoveFolders() {
    std::error_code ec;
    std::filesystem::remove_all(service_.items, ec);
    std::filesystem::remove_all(service_.home, ec);
}

std::u16string WorksheetCallFixture::Pick(const std::string& word, bool* named) const {
    const std::u16string wide(word.begin(), word.end());
    for (const std::u16string& f : functions_)
        if (f == wide) {
            *named = true;
            return f;
        }
    *named = false;
    return functions_[std::hash<std::string>{}(word) % functions_.size()];
}

}  // namespace qn::fuzz
