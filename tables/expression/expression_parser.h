#pragma once
// Table expressions: wherever a table is asked for by name, the name may be
// an expression that combines stored tables with numbers and with each
// other, shifts ages, projects with improvement scales and rounds. A parse
// context (qnMacroParser) turns the text into a postfix program and then
// runs it (Evaluate, in expression_evaluator.cpp) on a stack of numbers and
// tables. Contexts are reused: each Parse keeps the arrays, which only grow.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class qnArrayType;

// Token and output codes. Operator characters stand for themselves.
enum : std::int16_t {
    qnTokEnd = 0,
    qnTokInteger = 1,
    qnTokDouble = 2,
    qnTokId = 3,
    qnTokUnaryMinus = 128,
    qnTokGenerational = 129,
    qnTokRemoteLocate = 130,
    qnTokProjection = 131,  // "->"
    qnTokNotAllowed = 253,
    qnTokFailure = 255,
    qnTokArgumentList = 3753,  // output only
};

// Parse error codes.
enum : std::int16_t {
    qnParseOk = 0,
    qnParseMisaligned = 1,
    qnParseSyntax = 2,
    qnParseEmpty = 5,   // empty text, or a text too long for the text buffer
    qnParseMemory = 10, // an array cannot be grown (also: nesting too deep)
    qnParseRetiredParameters = 11,
};

// Longest name (and number) a token holds, in UTF-16 units.
inline constexpr std::size_t qnTokenTextLimit = 58;
// Longest expression text accepted; a longer one fails with error 5.
inline constexpr std::size_t qnExpressionTextLimit = 16384;
// Deepest nesting of groups (parentheses and '!') the parser follows; a
// deeper one fails with error 10 instead of exhausting the thread's stack.
inline constexpr int qnExpressionNestingLimit = 100;
// Deepest chain of evaluations and name resolutions of one lookup.
inline constexpr int qnExpressionDepthLimit = 13;

struct qnMacroToken {
    std::int16_t code = 0;
    std::int16_t textLength = 0;
    std::int32_t integer = 0;
    double number = 0.0;
    char16_t text[qnTokenTextLimit + 1] = {};

    std::u16string_view Text() const { return {text, static_cast<std::size_t>(textLength)}; }
};

struct qnMacroOutput {
    std::int16_t code = 0;
    // Operand: index of its token; generational marker: the flag;
    // argument-list marker: the argument count; 0 otherwise.
    std::int32_t argument = 0;
};

// One entry of the evaluation stack. Tables are owned by the stack while
// they are on it; a table is told apart from a number or a marker by the
// flag, never by its tag alone (a table's kind could equal a number tag).
struct qnMacroStackEntry {
    std::int16_t tag = 0;  // 1 Integer, 2 Double, 129, 3753, or a table's kind
    bool isTable = false;
    std::int32_t integer = 0;
    double number = 0.0;
    std::unique_ptr<qnArrayType> table;  // owned; set exactly when isTable
};

// The calling thread's table-lookup error code: the mortality lookup clears
// it at the start of every lookup; the parser sets it to 11 when a table
// argument list has the form of the retired projection parameters.
std::int16_t qnGetTableLookupError();
void qnSetTableLookupError(std::int16_t code);

class qnMacroParser {
public:
    qnMacroParser();
    ~qnMacroParser();
    qnMacroParser(const qnMacroParser&) = delete;
    qnMacroParser& operator=(const qnMacroParser&) = delete;

    // Tokenises and parses; returns the number of output entries (END
    // included). On failure the first output entry is 255.
    std::uint32_t Parse(std::u16string_view text);
    std::uint32_t Parse(const char16_t* text);

    // Runs the output program. depth is shared with qnResolveTable across
    // the nested evaluations of one lookup. On success `out` owns the one
    // decrement table left, finalized; on failure it is null and false is
    // returned. Codes thrown by table operations pass through, with every
    // table of the stack destroyed.
    bool Evaluate(int& depth, std::unique_ptr<qnArrayType>& out);

    bool Failed() const { return outputCount_ == 0 || output_[0].code == qnTokFailure; }
    bool IsSingleName() const {
        return outputCount_ >= 2 && output_[0].code == qnTokId && output_[1].code == qnTokEnd;
    }
    // The name of a single-name parse (empty otherwise).
    std::u16string_view SingleName() const;

    std::int16_t Error() const { return error_; }
    void SetError(std::int16_t code) { error_ = code; }
    std::int32_t StopToken() const { return stopToken_; }
    std::uint32_t TokenCount() const { return tokenCount_; }
    std::uint32_t OutputCount() const { return outputCount_; }
    const qnMacroToken& Token(std::uint32_t i) const { return tokens_[i]; }
    const qnMacroOutput& Output(std::uint32_t i) const { return output_[i]; }
    // The spaced-normalised text, or after some failures a diagnostic.
    std::u16string_view Text() const { return {text_.data(), textLength_}; }
    // Writes the token list and the program to the debug trace stream.
    void DumpTokens(std::u16string_view text) const;

    // Set by the parser pool: the slot that owns this context, or -1 for a
    // private context.
    int PoolSlot() const { return poolSlot_; }
    void SetPoolSlot(int slot) { poolSlot_ = slot; }

private:
    enum Step { kFail = -1, kOk = 0, kEnded = 1 };

    void Reset();
    void Fail(std::int16_t code);
    bool SetText(std::u16string_view text);
    bool PushToken(std::int16_t code);
    bool Emit(std::int16_t code, std::int32_t argument);
    bool MakeRunToken(std::u16string_view run);
    bool Tokenise(std::u16string_view text);
    std::int16_t Peek() const { return tokens_[pos_].code; }

    Step Sum(bool group);
    Step Term(bool group);
    Step Factor();
    Step Projection();
    Step ProjectionTail();
    Step Shift();
    Step Postfix();
    Step Primary();
    Step Arguments();

    bool EvaluateSteps(int& depth, std::unique_ptr<qnArrayType>& out);
    void CleanupStack();

    std::vector<qnMacroToken> tokens_;
    std::vector<qnMacroOutput> output_;
    std::uint32_t tokenCount_ = 0;
    std::uint32_t outputCount_ = 0;
    std::vector<qnMacroStackEntry> stack_;
    std::int32_t stopToken_ = 0;
    std::vector<char16_t> text_;
    std::size_t textLength_ = 0;
    std::int16_t error_ = 0;

    std::uint32_t pos_ = 0;  // parse position in the token list
    int nesting_ = 0;        // group depth of the descent
    int poolSlot_ = -1;

    friend struct qnMacroStackGuard;
};

// Name normalisers for item names given to store and data operations:
// outer white space dropped, inner runs made one space, ASCII letters
// lowered when asked. False (destination empty) on an empty result, more
// than 58 units, '.', a character of 255 or below that a name cannot hold,
// or a name made only of digits.
bool qnNormaliseTableName(std::u16string_view text, std::u16string& destination, bool lowerCase);
// The rule for new names (qnCheckNewItemName), then the same normalisation
// without lowering; the write operations check names with it.
bool qnCheckItemName(std::u16string_view text, std::u16string& destination);
