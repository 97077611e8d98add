#pragma once
// The Excel stand-in host: loads an add-in, drives its XLL entry points the
// way Excel does, answers its callbacks, and calls its registered functions
// by their worksheet names. One host may be loaded at a time in a process
// (the C API's callbacks carry no context).
#include <cstdint>
#include <memory>
#include <ostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/workbook.h"

namespace qn::win {
class Clock;
}

namespace qn::host {

// A worksheet value as the host holds it.
struct Value {
    enum class Kind { Num, Str, Bool, Err, Missing, Nil, Multi, Ref };
    Kind kind = Kind::Nil;
    double num = 0;
    std::u16string str;
    bool boolean = false;
    int err = 0;
    int rows = 0, cols = 0;     // Multi: rows x cols items, row by row
    std::vector<Value> items;
    int rowFirst = 0, rowLast = 0, colFirst = 0, colLast = 0;  // Ref, 0-based
    int sheet = 0;              // Ref: the workbook's sheet (values live on sheet 0)

    static Value Number(double v);
    static Value Text(std::u16string_view v);
    static Value Text(std::string_view utf8);
    static Value Boolean(bool v);
    static Value Error(int code);
    static Value MissingArg();
    static Value Empty();
    static Value Array(int rows, int cols, std::vector<Value> items);
    static Value Reference(int rowFirst, int colFirst, int rowLast, int colLast);

    bool operator==(const Value& other) const;
    // Display form: numbers in the general format, texts in double quotes,
    // errors as "#N/A", arrays as {a,b;c,d}, a reference as @R1C1:R2C2.
    std::string ToText() const;
};

// For test failure messages.
inline void PrintTo(const Value& value, std::ostream* os) { *os << value.ToText(); }

// Command-line form of a value: a number, an ISO date "2026-01-01" (its
// serial number, 46023), TRUE / FALSE, an error ("#N/A"),
// "@missing", "@empty", a reference "@R3C4" or "@R3C4:R5C6" (1-based), an
// array {1,2;3,4}, a text in double quotes, or any other word as text.
Value ParseValue(std::string_view token);
// The error code of "#N/A" and its kin (-1 when the text is none of them).
int ErrorCodeOf(std::string_view text);
std::string ErrorText(int code);

// One registration the add-in made through xlfRegister.
struct Registration {
    double id = 0;
    std::u16string module;
    std::u16string procedure;
    std::u16string typeText;
    std::u16string functionText;
    std::u16string argumentText;
    int macroType = 1;
    std::u16string category;
    std::u16string shortcut;
    std::u16string helpTopic;
    std::u16string description;
    std::vector<std::u16string> argumentHelps;
    bool olderInterface = false;  // registered through Excel4
};

struct CallResult {
    Value value;
    bool called = false;            // false: refused before the entry ran
    std::string problem;            // why it was refused
    const void* resultAddress = nullptr;  // the operand the entry returned
    bool dllFree = false;           // the result carried xlbitDLLFree
};

struct Alert {
    std::u16string text;
    int type = 2;
};

struct OnTimeEntry {
    double time = 0;     // serial date-time
    std::u16string macro;
    double latest = 0;   // 0: none
};

struct ArgumentList {
    std::u16string text;
    char16_t valueSeparator = u',';
    char16_t itemSeparator = u';';
};

class Host {
public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // --- settings (before Open) -------------------------------------------
    // The version Excel reports (GET.WORKSPACE(2)); below 12 the add-in
    // uses the older interface.
    void SetExcelVersion(int version);
    // The answer to an OK/Cancel alert (true: OK).
    void SetAlertAnswer(bool ok);
    // Lends a clock to the add-in so that its timers and waits follow it;
    // null gives the add-in its own system clock back.
    void ShareClock(qn::win::Clock* clock);

    // --- life cycle -------------------------------------------------------
    // dlopen, process attach, entry points handed over. False with a reason.
    bool Load(const std::string& path, std::string* problem = nullptr);
    bool IsLoaded() const;
    int Open();    // xlAutoOpen, on the calling thread (the host's main thread)
    int Close();   // xlAutoClose
    int Add();     // xlAutoAdd
    int Remove();  // xlAutoRemove
    // Process detach and dlclose (also done by the destructor).
    void Unload();
    // xlAddInManagerInfo12 (or the older form) with action 1.
    Value AddInManagerInfo(bool olderInterface = false);
    const std::string& XllPath() const;

    // --- registrations ------------------------------------------------------
    std::vector<Registration> Registrations() const;
    std::optional<Registration> Find(std::u16string_view functionText) const;
    // Registers a procedure of the loaded add-in as xlfRegister would (for
    // example an entry of the other interface under a name of its own).
    // Answers the id, or 0 when the add-in does not export the procedure.
    double Register(Registration registration);

    // --- calls --------------------------------------------------------------
    // Calls a registered function (or command) by its worksheet name from
    // the calling thread. Any number of threads may call at once.
    CallResult Call(std::u16string_view functionText, const std::vector<Value>& args);
    CallResult Call(std::string_view functionTextUtf8, const std::vector<Value>& args);
    // The cell the calling thread's calls come from (xlfCaller), 0-based.
    static void SetCaller(int row, int col);
    // A range of cells, as when an array formula is entered over it:
    // xlfCaller answers the whole range (0-based, inclusive).
    static void SetCallerRange(int rowFirst, int colFirst, int rowLast, int colLast);
    // Calls that follow on this thread come from a command or macro, not
    // from cells: xlfCaller answers #REF!. SetCaller / SetCallerRange end it.
    static void SetCallerOutsideCells();

    // --- the workbook ---------------------------------------------------------
    // What CELL("filename") and the sheet-name query answer for references.
    void SetWorkbook(Workbook book);
    Workbook GetWorkbook() const;

    // --- main thread ----------------------------------------------------------
    // Delivers the add-in's due messages and timers on the calling thread
    // and runs due ON.TIME macros (as commands: not from cells); returns how
    // many ran.
    int Pump();
    // Pumps for `milliseconds` of clock time in steps of `step` (the clock's
    // Sleep moves time, so a manual clock makes this instant).
    int RunFor(std::uint64_t milliseconds, std::uint32_t step = 10);
    std::vector<OnTimeEntry> PendingOnTime() const;

    // --- function wizard ------------------------------------------------------
    void SetFunctionWizard(bool open);
    // The function the add-in's wizard hook last recorded.
    std::string WizardFunction() const;
    std::optional<ArgumentList> GetArgumentList(std::u16string_view functionText, int position) const;

    // --- the sheet --------------------------------------------------------------
    void SetCell(int row, int col, Value value);
    Value GetCell(int row, int col) const;
    std::u16string GetNote(int row, int col) const;
    void SetNote(int row, int col, std::u16string note);
    std::vector<Alert> Alerts() const;

    // --- observations -------------------------------------------------------------
    // Results handed back through xlAutoFree12 / xlAutoFree.
    std::uint64_t AutoFreeCalls() const;
    // Host memory still lent to the add-in (results not yet given back by xlFree).
    std::int64_t OutstandingHostAllocations() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace qn::host
