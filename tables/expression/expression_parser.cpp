/*
 * Turns an expression text into a postfix program of output entries whose argument, for an
 * operand, is the index of its token. Parse resets the state, trims the text and keeps a
 * space-collapsed copy, then Tokenise splits the caller's text into tokens, folding runs of signs
 * and marking unary minus and generational plus. The descent runs Sum, Term, Factor, Projection,
 * Shift, Postfix and Primary, from loosest to tightest binding, and emits each operator after its
 * operands. Any failure rewrites the output as a failure entry followed by an end entry, and the
 * code is kept in error_.
 */
#include "tables/expression/expression_parser.h"

#include <cmath>
#include <new>

#include "platform/entry/thread_storage.h"
#include "runtime/logger.h"
#include "runtime/text.h"
#include "tables/array_type.h"

namespace {

// The calling thread's last lookup error; 0 for a thread without storage.
qn::entry::PerThread<std::int16_t> g_lookupError;

// CharClass returns this for name characters. Operator characters are returned as their own codes,
// which are all above 32, so they never collide with it.
constexpr std::int16_t kClassName = 3;

// Class of one character: 0 ends the text, an operator character stands for
// itself, 253 cannot appear in an expression, 3 belongs to a name.
std::int16_t CharClass(char16_t c) {
    if (c == 0) return 0;
    // Every unit above 255 belongs to a name, so letters outside Latin-1 can appear in names.
    if (c > 255) return kClassName;
    switch (c) {
    case '!': case '%': case '(': case ')': case '*': case '+': case '-': case '/':
    case ':': case ';': case '<': case '=': case '>': case '@': case '^': case '|':
        return static_cast<std::int16_t>(c);
    case 26: case 27: case '"': case '\'': case '`': case '#': case '$': case '&': case ',':
    case '?': case '[': case '\\': case ']': case '{': case '}':
        return qnTokNotAllowed;
    default:
        // Units from 241 to 255 are refused. Every other unit is a name character, including
        // digits, '.', ' ', '\n' and '\r', so a name run can contain spaces.
        return c >= 241 ? std::int16_t{qnTokNotAllowed} : kClassName;
    }
}

// White space between tokens.
bool IsSpace(char16_t c) { return c == u' ' || c == u'\n' || c == u'\r'; }
// White space inside a name: the same set the name keys collapse, so that
// a parsed name and its key agree.
bool IsNameSpace(char16_t c) { return IsSpace(c) || qnIsNameSpace(c); }

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Normalises one run: outer white space dropped, inner runs made one
// space, ASCII letters lowered when asked. False when the result exceeds
// `limit` units. Stops at a 0 unit.
bool CollapseName(std::u16string_view run, char16_t* out, std::size_t limit, std::size_t& length, bool lower) {
    // A space is written only before the next kept character, and only after some output exists.
    // This drops leading and trailing white space, so "  Ab   c " becomes "ab c" with length 4
    // when lowering.
    length = 0;
    bool pendingSpace = false;
    for (char16_t c : run) {
        if (c == 0) break;
        if (IsNameSpace(c)) {
            pendingSpace = length != 0;
            continue;
        }
        if (pendingSpace) {
            // The limit is checked before each unit is written, so `out` needs limit units and the
            // caller adds its own terminator.
            if (length >= limit) return false;
            out[length++] = u' ';
            pendingSpace = false;
        }
        if (length >= limit) return false;
        out[length++] = lower ? LowerAscii(c) : c;
    }
    return true;
}

// Returns null for any code not listed here, and DumpTokens prints such a code as unknown.
const char* TokenName(std::int16_t code) {
    switch (code) {
    case qnTokEnd: return "END";
    case qnTokInteger: return "Integer";
    case qnTokDouble: return "Double";
    case qnTokId: return "ID";
    case '!': return "!";
    case '%': return "%";
    case '(': return "(";
    case ')': return ")";
    case '*': return "*";
    case '+': return "+";
    case '-': return "-";
    case '/': return "/";
    case ':': return ":";
    case ';': return ";";
    case '<': return "<";
    case '=': return "=";
    case '>': return ">";
    case '@': return "@";
    case '^': return "^";
    case '|': return "|";
    case qnTokUnaryMinus: return "- unary";
    case qnTokGenerational: return "+ generational";
    case qnTokRemoteLocate: return "remote locate";
    case qnTokProjection: return "->";
    case qnTokNotAllowed: return "not allowed";
    case qnTokFailure: return "failure";
    case qnTokArgumentList: return "argument list";
    default: return nullptr;
    }
}

// Makes sure a vector has room for one more entry, growing by `step`.
template <class T> bool Room(std::vector<T>& v, std::uint32_t used, std::size_t step) {
    // A slot is free while `used` is below the size. Otherwise the vector grows by `step`, and a
    // failed allocation is reported as false rather than thrown, so callers can record
    // qnParseMemory.
    if (used < v.size()) return true;
    try {
        v.resize(v.size() + step);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace

std::int16_t qnGetTableLookupError() {
    const std::int16_t* code = g_lookupError.Find();
    // A thread without per-thread storage always reads 0.
    return code != nullptr ? *code : 0;
}
void qnSetTableLookupError(std::int16_t code) {
    // Without storage the code is dropped, so a later read still gives 0.
    if (std::int16_t* kept = g_lookupError.Find()) *kept = code;
}

// An allocation failure only sets error_. Parse later sees the empty arrays and returns 0.
qnMacroParser::qnMacroParser() {
    try {
        tokens_.resize(32);
        output_.resize(32);
        stack_.reserve(64);
        text_.resize(256);
    } catch (const std::bad_alloc&) {
        error_ = qnParseMemory;
    }
}

qnMacroParser::~qnMacroParser() { CleanupStack(); }

// Counters only. The arrays keep their size, so a reused parser does not allocate again.
void qnMacroParser::Reset() {
    error_ = 0;
    stopToken_ = 0;
    tokenCount_ = 0;
    outputCount_ = 0;
    textLength_ = 0;
    pos_ = 0;
    nesting_ = 0;
}

void qnMacroParser::Fail(std::int16_t code) {
    error_ = code;
    if (tokens_.empty() || output_.size() < 2) {
        // Only reachable when even the first arrays could not be made.
        outputCount_ = 0;
        return;
    }
    // Overwriting the output means callers never see a partly emitted program, only failure then
    // end. tokenCount_ is raised to 1 so that token 0 counts.
    tokens_[0].code = qnTokFailure;
    output_[0] = {qnTokFailure, 0};
    output_[1] = {qnTokEnd, 0};
    outputCount_ = 2;
    if (tokenCount_ == 0) tokenCount_ = 1;
}

bool qnMacroParser::SetText(std::u16string_view text) {
    if (text.size() > qnExpressionTextLimit) return false;
    if (text.size() + 4 > text_.size()) {
        try {
            // Rounds up to a multiple of 256 with slack. For example, 300 units gives (332 / 256)
            // * 256 + 256 = 512.
            text_.resize((text.size() + 32) / 256 * 256 + 256);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    textLength_ = text.size();
    std::copy(text.begin(), text.end(), text_.begin());
    text_[textLength_] = 0;
    return true;
}

bool qnMacroParser::PushToken(std::int16_t code) {
    if (!Room(tokens_, tokenCount_, 32)) {
        Fail(qnParseMemory);
        return false;
    }
    // Slots are reused after Reset, so every field is cleared here.
    qnMacroToken& t = tokens_[tokenCount_++];
    t.code = code;
    t.textLength = 0;
    t.integer = 0;
    t.number = 0.0;
    t.text[0] = 0;
    return true;
}

bool qnMacroParser::Emit(std::int16_t code, std::int32_t argument) {
    // Two entries stay free so that a failure can always be recorded.
    if (!Room(output_, outputCount_ + 2, 32)) {
        Fail(qnParseMemory);
        return false;
    }
    output_[outputCount_++] = {code, argument};
    return true;
}

// The name rule: one run of name characters becomes an Integer, a Double or
// an ID token.
bool qnMacroParser::MakeRunToken(std::u16string_view run) {
    char16_t buffer[qnTokenTextLimit + 1];
    std::size_t length = 0;
    // A run that normalises to more than qnTokenTextLimit units makes this return false, and
    // Tokenise reports that as a syntax error.
    if (!CollapseName(run, buffer, qnTokenTextLimit, length, true)) return false;
    if (length == 0) return true;  // only white space: no token
    bool numeric = true;
    bool dot = false;
    // The run is numeric only if it holds nothing but digits and dots; a space inside the run
    // makes it a name.
    for (std::size_t k = 0; k < length; ++k) {
        if (buffer[k] == u'.')
            dot = true;
        else if (!IsDigit(buffer[k]))
            numeric = false;
    }
    std::int16_t code = qnTokId;
    double value = 0.0;
    if (numeric) {
        bool ok = false;
        // Numeric runs that qnToDouble rejects, such as "1.2.3", fail the parse.
        value = qnToDouble(std::u16string_view(buffer, length), &ok);
        if (!ok) return false;
        code = qnTokDouble;
        // A run is an Integer only when it has no dot, a magnitude below 2147483647 and lies
        // within 1e-10 of its truncation. So "42" is Integer 42, while "42.0" and "99999999999"
        // are Doubles; the 1e-13 nudge guards the truncation.
        if (!dot && std::fabs(value) < 2147483647.0 &&
            std::fabs(value - static_cast<double>(static_cast<std::int32_t>(value + 1e-13))) < 1e-10)
            code = qnTokInteger;
    }
    if (!PushToken(code)) return false;
    qnMacroToken& t = tokens_[tokenCount_ - 1];
    // The token keeps the normalised, lowered text, and this is what SingleName and DumpTokens
    // show.
    std::copy(buffer, buffer + length, t.text);
    t.text[length] = 0;
    t.textLength = static_cast<std::int16_t>(length);
    t.number = value;
    if (code == qnTokInteger) t.integer = static_cast<std::int32_t>(value + 1e-13);
    return true;
}

bool qnMacroParser::Tokenise(std::u16string_view text) {
    const std::size_t n = text.size();
    std::size_t i = 0;
    int depth = 0;
    // Gives -1 before the first token, so a leading '+' or '-' is treated as not following an
    // operand.
    auto last = [this]() -> std::int16_t { return tokenCount_ ? tokens_[tokenCount_ - 1].code : -1; };
    for (;;) {
        while (i < n && IsSpace(text[i])) ++i;
        const std::size_t start = i;
        bool dot = false, otherThanNumber = false;
        // Name characters, spaces included, are gathered into one run. A run is then rejected if
        // it mixes a dot with any other non-digit, so "a.b" fails while "1.5" passes.
        while (i < n && CharClass(text[i]) == kClassName) {
            const char16_t c = text[i];
            if (c == u'.')
                dot = true;
            else if (!IsDigit(c) && c != u' ')
                otherThanNumber = true;
            ++i;
        }
        if (i > start) {
            const std::u16string_view run = text.substr(start, i - start);
            if ((dot && otherThanNumber) || !MakeRunToken(run)) {
                // A memory failure inside MakeRunToken keeps its code instead of being turned into
                // a syntax error.
                if (error_ == qnParseMemory) return false;
                Fail(qnParseSyntax);
                // The offending run, capped at four times the token limit, becomes the error text.
                SetText(run.substr(0, std::min<std::size_t>(run.size(), qnTokenTextLimit * 4)));
                return false;
            }
        }
        if (i >= n || text[i] == 0) break;
        const char16_t c = text[i++];
        if (c == u'(') ++depth;
        // A ')' with no open '(' fails at once. Surplus '(' are caught after the loop.
        if (c == u')' && --depth < 0) {
            Fail(qnParseSyntax);
            return false;
        }
        const std::int16_t prev = last();
        switch (c) {
        case u'+':
            // A '+' is kept only after an operand or ')'. Elsewhere it is dropped as a no-op sign,
            // except that "++)" fails.
            if (prev == qnTokInteger || prev == qnTokDouble || prev == qnTokId || prev == ')') {
                if (!PushToken('+')) return false;
            } else if (prev == '+') {
                std::size_t k = i;
                while (k < n && IsSpace(text[k])) ++k;
                if (k < n && text[k] == u')') {
                    Fail(qnParseSyntax);
                    return false;
                }
            }
            break;
        case u'-':
            if (i < n && text[i] == u'>') {
                ++i;
                if (!PushToken(qnTokProjection)) return false;
            } else if (prev == '+') {
                tokens_[tokenCount_ - 1].code = '-';
            } else if (prev == '-') {
                if (tokenCount_ >= 2 && tokens_[tokenCount_ - 2].code == '(')
                    --tokenCount_;  // "(--" reads as "("
                else
                    tokens_[tokenCount_ - 1].code = '+';
            } else if (!PushToken('-')) {
                return false;
            }
            break;
        case u':':
            // Two ':' in a row make one remote-locate token.
            if (prev == ':')
                tokens_[tokenCount_ - 1].code = qnTokRemoteLocate;
            else if (!PushToken(':'))
                return false;
            break;
        default:
            // Refused characters are still pushed as the not-allowed code, and the descent then
            // fails on it.
            if (!PushToken(CharClass(c))) return false;
            break;
        }
    }
    if (!PushToken(qnTokEnd)) return false;
    if (depth != 0) {
        Fail(qnParseMisaligned);
        SetText(u"Misaligned parentheses");
        return false;
    }
    for (std::uint32_t k = 0; k < tokenCount_; ++k) {
        qnMacroToken& t = tokens_[k];
        // Operator characters all have codes above 31. A '-' that comes first, or follows such a
        // code other than ')', is therefore a sign. A '+' directly before ')' is the generational
        // mark, so "(t+)" holds t and generational.
        if (t.code == '-' && (k == 0 || (tokens_[k - 1].code > 31 && tokens_[k - 1].code != ')')))
            t.code = qnTokUnaryMinus;
        else if (t.code == '+' && k + 1 < tokenCount_ && tokens_[k + 1].code == ')')
            t.code = qnTokGenerational;
    }
    return true;
}

std::uint32_t qnMacroParser::Parse(const char16_t* text) {
    std::size_t n = 0;
    if (text != nullptr)
        while (text[n] != 0 && n <= qnExpressionTextLimit) ++n;
    return Parse(std::u16string_view(text ? text : u"", n));
}

std::uint32_t qnMacroParser::Parse(std::u16string_view text) {
    Reset();
    // These arrays are empty only when the constructor failed to allocate, and that is the one
    // case that returns 0.
    if (tokens_.empty() || output_.size() < 2 || text_.empty()) {
        error_ = qnParseMemory;
        return 0;
    }
    // Anything after an embedded 0 unit is ignored.
    const std::size_t nul = text.find(u'\0');
    if (nul != std::u16string_view::npos) text = text.substr(0, nul);
    std::size_t first = 0;
    while (first < text.size() && IsSpace(text[first])) ++first;
    text = text.substr(first);
    if (text.empty()) {
        Fail(qnParseEmpty);
        return outputCount_;
    }
    if (text.size() > qnExpressionTextLimit) {
        // An overlong text is reported with the same code as an empty one.
        Fail(qnParseEmpty);
        return outputCount_;
    }
    // The spaced-normalised copy; tokens are read from the caller's text.
    if (text.size() + 4 > text_.size()) {
        try {
            text_.resize((text.size() + 32) / 256 * 256 + 256);
        } catch (const std::bad_alloc&) {
            Fail(qnParseEmpty);
            return outputCount_;
        }
    }
    textLength_ = 0;
    for (std::size_t k = 0; k < text.size(); ++k) {
        // Only runs of ' ' collapse, so "a   b" is stored as "a b". Other white space is kept as
        // it is.
        if (text[k] == u' ' && textLength_ > 0 && text_[textLength_ - 1] == u' ') continue;
        text_[textLength_++] = text[k];
    }
    text_[textLength_] = 0;

    if (!Tokenise(text)) return outputCount_;
    pos_ = 0;
    nesting_ = 0;
    // The top level must end at the End token, not at ')'.
    const Step r = Sum(false);
    if (r == kFail) {
        // Makes sure every failed descent leaves a code.
        if (error_ == 0) Fail(qnParseSyntax);
        return outputCount_;
    }
    // A program that parses is always terminated by an end entry.
    if (!Emit(qnTokEnd, 0)) return outputCount_;
    return outputCount_;
}

std::u16string_view qnMacroParser::SingleName() const {
    if (!IsSingleName()) return {};
    // The first output entry's argument is the token index of the name.
    return tokens_[static_cast<std::uint32_t>(output_[0].argument)].Text();
}

// ---------------------------------------------------------------- descent

namespace {
// The decrement runs on every return path, so nesting_ always equals the depth of Sum calls that
// are still active.
struct NestingGuard {
    int& n;
    explicit NestingGuard(int& counter) : n(counter) { ++n; }
    ~NestingGuard() { --n; }
};
}  // namespace

qnMacroParser::Step qnMacroParser::Sum(bool group) {
    NestingGuard guard(nesting_);
    // Too deep a nesting is reported as a memory failure.
    if (nesting_ > qnExpressionNestingLimit) {
        Fail(qnParseMemory);
        return kFail;
    }
    Step r = Term(group);
    if (r != kOk) return r;
    // Each operator is emitted after its right operand, so operators apply left to right: "a-b+c"
    // gives a b - c +.
    while (Peek() == '+' || Peek() == '-') {
        const std::int16_t op = Peek();
        ++pos_;
        r = Term(group);
        if (r == kFail) return kFail;
        if (!Emit(op, 0)) return kFail;
        // kEnded means a '!' inside the term has already consumed the rest of the group, its ')'
        // included.
        if (r == kEnded) return kEnded;
    }
    if (group ? Peek() == ')' : Peek() == qnTokEnd) {
        if (group) ++pos_;
        return kOk;
    }
    // Keeps the token index where the parse stopped, for error reports.
    stopToken_ = static_cast<std::int32_t>(pos_);
    Fail(qnParseSyntax);
    return kFail;
}

qnMacroParser::Step qnMacroParser::Term(bool group) {
    if (Factor() == kFail) return kFail;
    for (;;) {
        const std::int16_t op = Peek();
        // '*', '/' and '|' bind tighter than '+' and '-'.
        if (op == '*' || op == '/' || op == '|') {
            ++pos_;
            if (Factor() == kFail || !Emit(op, 0)) return kFail;
        } else if (op == '!') {
            // Finalizes what the term has produced so far, then the rest of
            // the enclosing group is read as a sum that ends it.
            if (!Emit('!', 0)) return kFail;
            ++pos_;
            if (Sum(group) == kFail) return kFail;
            // The inner Sum has already consumed the closing ')' or checked End, so Sum must not
            // look for it again.
            return kEnded;
        } else {
            return kOk;
        }
    }
}

qnMacroParser::Step qnMacroParser::Factor() {
    if (Projection() == kFail) return kFail;
    while (Peek() == '@') {
        ++pos_;
        // The End token always follows, so the index after '@' stays within the tokens.
        const qnMacroToken& year = tokens_[pos_];
        if (year.code != qnTokInteger || year.integer < 1900 || year.integer > 2299) {
            Fail(qnParseSyntax);
            return kFail;
        }
        // The year is emitted as an Integer operand, then '@'. Any '^' or '->' that follows
        // applies to the projected result, so "t @ 2020 ^ s" gives t 2020 @ s ^.
        if (!Emit(qnTokInteger, static_cast<std::int32_t>(pos_))) return kFail;
        ++pos_;
        if (!Emit('@', 0) || ProjectionTail() == kFail) return kFail;
    }
    return kOk;
}

qnMacroParser::Step qnMacroParser::Projection() {
    // '^' and '->' bind looser than '<' and '>' and tighter than '@'.
    if (Shift() == kFail) return kFail;
    return ProjectionTail();
}

// The '^' and projection operators after a left operand, left to right.
qnMacroParser::Step qnMacroParser::ProjectionTail() {
    while (Peek() == '^' || Peek() == qnTokProjection) {
        const std::int16_t op = Peek();
        ++pos_;
        if (Shift() == kFail || !Emit(op, 0)) return kFail;
    }
    return kOk;
}

qnMacroParser::Step qnMacroParser::Shift() {
    if (Postfix() == kFail) return kFail;
    while (Peek() == '<' || Peek() == '>') {
        const std::int16_t op = Peek();
        ++pos_;
        if (Postfix() == kFail || !Emit(op, 0)) return kFail;
    }
    return kOk;
}

qnMacroParser::Step qnMacroParser::Postfix() {
    // Primary can succeed without consuming anything. A leading sign is therefore read here: "-a"
    // emits a, then unary minus.
    if (Primary() == kFail) return kFail;
    for (;;) {
        if (Peek() == '%') {
            ++pos_;
            if (!Emit('%', 0)) return kFail;
        } else if (Peek() == qnTokUnaryMinus) {
            ++pos_;
            if (Primary() == kFail || !Emit(qnTokUnaryMinus, 0)) return kFail;
        } else {
            return kOk;
        }
    }
}

qnMacroParser::Step qnMacroParser::Primary() {
    // The form "::x::y" emits x, y, then remote locate. Each part must be a single name token.
    if (Peek() == qnTokRemoteLocate) {
        ++pos_;
        if (Peek() != qnTokId || !Emit(qnTokId, static_cast<std::int32_t>(pos_))) {
            if (error_ == 0) Fail(qnParseSyntax);
            return kFail;
        }
        ++pos_;
        if (Peek() != qnTokRemoteLocate) {
            Fail(qnParseSyntax);
            return kFail;
        }
        ++pos_;
        if (Peek() != qnTokId || !Emit(qnTokId, static_cast<std::int32_t>(pos_))) {
            if (error_ == 0) Fail(qnParseSyntax);
            return kFail;
        }
        ++pos_;
        if (!Emit(qnTokRemoteLocate, 0)) return kFail;
    }
    // Adjacent operands are emitted in order with no operator between them. On any other token the
    // loop returns kOk, even when it consumed nothing.
    for (;;) {
        const std::int16_t c = Peek();
        if (c == qnTokInteger || c == qnTokDouble) {
            if (!Emit(c, static_cast<std::int32_t>(pos_))) return kFail;
            ++pos_;
        } else if (c == qnTokGenerational) {
            // A lone generational mark is emitted with argument 1.
            if (!Emit(qnTokGenerational, 1)) return kFail;
            ++pos_;
        } else if (c == qnTokId) {
            if (!Emit(qnTokId, static_cast<std::int32_t>(pos_))) return kFail;
            ++pos_;
            // A name or a parenthesised group can be followed by an argument list.
            if (Peek() == '(' && Arguments() == kFail) return kFail;
        } else if (c == '(') {
            ++pos_;
            if (Sum(true) == kFail) return kFail;
            if (Peek() == '(' && Arguments() == kFail) return kFail;
        } else {
            return kOk;
        }
    }
}

qnMacroParser::Step qnMacroParser::Arguments() {
    // The retired projection parameters were written as names, ';' and '='
    // inside the list; they are recognised so that callers can say so.
    for (std::uint32_t k = pos_ + 1; k < tokenCount_; ++k) {
        const std::int16_t c = tokens_[k].code;
        if (c == ')' || c == qnTokEnd) break;
        if (c == ';' || c == '=' || (k == pos_ + 1 && c == qnTokId)) {
            Fail(qnParseRetiredParameters);
            qnSetTableLookupError(qnParseRetiredParameters);
            return kFail;
        }
    }
    ++pos_;  // '('
    // An empty list "()" is accepted and emits nothing.
    if (Peek() == ')') {
        ++pos_;
        return kOk;
    }
    if (Peek() != qnTokInteger) {
        Fail(qnParseSyntax);
        return kFail;
    }
    // The year token is not range-checked here, unlike the year after '@'.
    const std::uint32_t year = pos_++;
    std::int32_t flag = 0;
    if (Peek() == qnTokGenerational) {
        flag = 1;
        ++pos_;
    }
    if (Peek() != ')') {
        Fail(qnParseSyntax);
        return kFail;
    }
    ++pos_;
    // "t(2020+)" emits t, 2020, generational 1, argument list 2; without '+' the flag is 0.
    if (!Emit(qnTokInteger, static_cast<std::int32_t>(year)) || !Emit(qnTokGenerational, flag) ||
        !Emit(qnTokArgumentList, 2))
        return kFail;
    return kOk;
}

// ---------------------------------------------------------------- trace

void qnMacroParser::DumpTokens(std::u16string_view text) const {
    // When tracing is off, the method writes nothing.
    if (!qnDebugTraceActive()) return;
    {
        qnDebugStream s;
        s << "Parse for |" << qnUtf16ToUtf8(text) << "|";
    }
    {
        qnDebugStream s;
        s << "Phase 1 tokens:";
        for (std::uint32_t k = 0; k < tokenCount_; ++k) s << ' ' << tokens_[k].code;
    }
    { qnDebugStream s; s << "END Phase 1 tokens:"; }
    for (std::uint32_t k = 0; k < outputCount_; ++k) {
        qnDebugStream s;
        const qnMacroOutput& o = output_[k];
        const char* name = TokenName(o.code);
        if (name == nullptr) {
            s << o.code << "    unknown token";
            continue;
        }
        s << name;
        // An operand's text is printed only when its argument is a valid token index. Generational
        // and argument-list entries print their argument instead.
        if ((o.code == qnTokInteger || o.code == qnTokDouble || o.code == qnTokId) && o.argument >= 0 &&
            static_cast<std::uint32_t>(o.argument) < tokenCount_)
            s << ' ' << qnUtf16ToUtf8(tokens_[static_cast<std::uint32_t>(o.argument)].Text());
        else if (o.code == qnTokGenerational || o.code == qnTokArgumentList)
            s << ' ' << o.argument;
    }
}

// ---------------------------------------------------------------- names

namespace {
// The first pass rejects a '.' or any operator or refused character outside name white space. A
// name that collapses to empty or to digits only is then rejected, since it would tokenise as a
// number. For example, "12" fails while "Ab 12" becomes "ab 12" when lowering.
bool NormaliseItem(std::u16string_view text, std::u16string& destination, bool lower) {
    destination.clear();
    char16_t buffer[qnTokenTextLimit + 1];
    std::size_t length = 0;
    for (char16_t c : text) {
        if (c == 0) break;
        if (IsNameSpace(c)) continue;
        if (c == u'.' || CharClass(c) != kClassName) return false;
    }
    if (!CollapseName(text, buffer, qnTokenTextLimit, length, lower) || length == 0) return false;
    bool digitsOnly = true;
    for (std::size_t k = 0; k < length; ++k)
        if (!IsDigit(buffer[k])) digitsOnly = false;
    if (digitsOnly) return false;
    destination.assign(buffer, length);
    return true;
}
}  // namespace

bool qnNormaliseTableName(std::u16string_view text, std::u16string& destination, bool lowerCase) {
    return NormaliseItem(text, destination, lowerCase);
}

bool qnCheckItemName(std::u16string_view text, std::u16string& destination) {
    // A name to be written follows the one rule for new names first.
    if (!qnIsNewItemName(text)) {
        destination.clear();
        return false;
    }
    return NormaliseItem(text, destination, false);
}
