/*
 * Turns table expressions into decrement tables. It reads records from a process-wide table source
 * that is swapped under a mutex. A per-thread qnOneReading caches every record read during one
 * evaluation, so nested lookups see a single copy of each. Binary operators take their result kind
 * from a class-by-class table, and two tables are combined value by value over merged age and row
 * ranges. A stack machine runs the parser's output codes in order, with one handler per operator.
 * Names resolve to stored tables or to stored expressions, which are parsed and evaluated
 * recursively under a shared depth limit.
 */
#include "tables/expression/expression_evaluator.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <new>
#include <string>

#include "platform/entry/kept_until_unload.h"
#include "platform/entry/thread_storage.h"
#include "runtime/name_tables.h"
#include "runtime/logger.h"
#include "tables/expression/expression_parser_pool.h"
#include "tables/generational_array.h"
#include "tables/scales.h"
#include "tables/table_record.h"
#include "tables/ultimate_array.h"

// ---------------------------------------------------------------- source

namespace {
// Guards gSource; both the setter and the getter take it, so a swap never races with a copy of the
// pointer.
std::mutex gSourceLock;
// Kept through an exit: lookups on other threads may still be reading.
qn::entry::KeptUntilUnload<std::shared_ptr<qnTableSource>> gSource;
}  // namespace

// Swaps the argument into the stored pointer and returns the source it replaced; passing null
// leaves no source installed.
std::shared_ptr<qnTableSource> qnSetTableSource(std::shared_ptr<qnTableSource> source) {
    std::lock_guard<std::mutex> lock(gSourceLock);
    gSource->swap(source);
    return source;
}

// Returns a copy of the shared pointer taken under the lock, so the caller's source stays alive
// even if another thread installs a new one meanwhile.
std::shared_ptr<qnTableSource> qnGetTableSource() {
    std::lock_guard<std::mutex> lock(gSourceLock);
    return *gSource;
}

namespace {
// The reading open on the calling thread, if any.
qn::entry::PerThread<qnOneReading*> gReading;
}  // namespace

// Only the outermost reading on a thread registers itself and becomes the owner. Nested readings
// point open_ at that owner and share its cache and version. When the thread has no slot (Find
// gives null), the reading stays unattached.
qnOneReading::qnOneReading() {
    qnOneReading** open = gReading.Find();
    if (open == nullptr) return;
    if (*open == nullptr) {
        *open = this;
        owner_ = true;
    }
    open_ = *open;
}

// Only the owner clears the slot, so the cache lives until the outermost reading on the thread
// ends.
qnOneReading::~qnOneReading() {
    if (owner_) *gReading.Find() = nullptr;
}

// An unattached reading answers with a shared default-constructed version instead of one filled in
// by source reads.
const qnStoreVersion& qnOneReading::Version() const {
    static const qnStoreVersion kNothing;
    return open_ != nullptr ? open_->version_ : kNothing;
}

// Without an open reading, each call goes straight to the source. With one, the first read of a
// name is kept, whether found or not, and is keyed by qnNameText. Later reads of that name on the
// thread return the kept bytes and result, so one evaluation sees one copy of each record.
bool qnReadRecordOnce(std::u16string_view name, std::vector<std::uint8_t>& record) {
    record.clear();
    qnOneReading** open = gReading.Find();
    qnOneReading* reading = open != nullptr ? *open : nullptr;
    const std::shared_ptr<qnTableSource> source = qnGetTableSource();
    if (reading == nullptr) {
        qnStoreVersion unkept;
        return source && source->ReadRecord(name, record, unkept);
    }
    const qnNameKey key{qnNameText(name)};
    for (const qnOneReading::Record& kept : reading->records_) {
        if (kept.name != key.view()) continue;
        record = kept.bytes;
        return kept.found;
    }
    qnOneReading::Record kept;
    kept.name = key.view();
    // Every source read of the reading passes the owner's version_, the value Version() later
    // reports.
    kept.found = source && source->ReadRecord(name, record, reading->version_);
    // A miss is kept too, with empty bytes, so a missing name is not looked up again within the
    // reading.
    if (kept.found) kept.bytes = record;
    reading->records_.push_back(std::move(kept));
    return reading->records_.back().found;
}

// ---------------------------------------------------------------- result kinds

namespace {

// Short aliases for the kind codes that fill kResultKinds. The table is indexed by the left class,
// the right class and the slot from qnOperatorIndex, and 0 marks a combination that is not
// allowed. For example, number * decrement ([1][5][2]) gives D, decrement / decrement ([5][5][3])
// gives F, and the class-other row and column are all 0.
constexpr std::int16_t N = qnKindNumber, A = qnKindAdjustment, F = qnKindFactor, S = qnKindScale,
                       D = qnKindMortality;

// [left class][right class][operator index]
constexpr std::int16_t kResultKinds[6][6][7] = {
    // other
    {{0}, {0}, {0}, {0}, {0}, {0}},
    // number
    {{0},
     {N, N, N, N, N, 0, N},
     {A, A, A, 0, 0, 0, 0},
     {F, F, F, F, 0, 0, 0},
     {S, S, S, 0, 0, 0, 0},
     {D, D, D, 0, 0, 0, 0}},
    // adjustment
    {{0},
     {A, A, A, A, A, A, A},
     {A, A, 0, F, 0, 0, 0},
     {F, F, A, A, 0, 0, 0},
     {S, S, 0, 0, A, 0, 0},
     {D, D, 0, 0, 0, 0, 0}},
    // factor
    {{0},
     {F, F, F, F, F, F, F},
     {F, F, A, 0, 0, 0, 0},
     {F, F, F, F, 0, 0, 0},
     {0, 0, S, 0, F, 0, 0},
     {0, 0, D, 0, 0, 0, 0}},
    // scale
    {{0},
     {S, S, S, S, S, S, S},
     {S, S, 0, 0, 0, 0, 0},
     {0, 0, S, S, 0, 0, 0},
     {S, S, 0, F, S, 0, 0},
     {0, 0, 0, 0, 0, 0, 0}},
    // decrement
    {{0},
     {D, D, D, D, D, D, D},
     {D, D, 0, 0, 0, 0, 0},
     {0, 0, D, D, 0, 0, 0},
     {0, 0, 0, 0, D, 0, 0},
     {D, D, 0, F, 0, 0, 0}},
};

}  // namespace

// Kinds 1 and 2 count as numbers alongside qnKindNumber, and every kind from qnKindMortality
// through qnKindDisability is a decrement. Any other kind falls into class other, which yields 0
// for every operator.
int qnKindClass(int kind) {
    if (kind == 1 || kind == 2 || kind == qnKindNumber) return qnClassNumber;
    if (kind == qnKindAdjustment) return qnClassAdjustment;
    if (kind == qnKindFactor) return qnClassFactor;
    if (kind == qnKindScale) return qnClassScale;
    if (kind >= qnKindMortality && kind <= qnKindDisability) return qnClassDecrement;
    return qnClassOther;
}

// '<' and '>' share slot 5; any other character gives -1, which qnResultKind turns into 0.
int qnOperatorIndex(int op) {
    switch (op) {
    case '+': return 0;
    case '-': return 1;
    case '*': return 2;
    case '/': return 3;
    case '^': return 4;
    case '<': case '>': return 5;
    case '|': return 6;
    default: return -1;
    }
}

// A D entry stands for qnKindMortality. When neither operand is literally mortality, the decrement
// operand's own kind is returned instead, the left one if both are decrements. For example,
// disability * 2 yields disability, not mortality.
std::int16_t qnResultKind(int leftKind, int rightKind, int op) {
    const int o = qnOperatorIndex(op);
    if (o < 0) return 0;
    const std::int16_t kind = kResultKinds[qnKindClass(leftKind)][qnKindClass(rightKind)][o];
    if (kind != qnKindMortality || leftKind == qnKindMortality || rightKind == qnKindMortality) return kind;
    return static_cast<std::int16_t>(qnKindClass(leftKind) == qnClassDecrement ? leftKind : rightKind);
}

bool qnIsTableKind(int kind) { return qnIsKnownKind(kind); }

// ---------------------------------------------------------------- combinations

void qnMergeAgeRange(const qnArrayType& a, const qnArrayType& b, std::int16_t& first, std::int16_t& last) {
    // The result extends to the other table's bound only where that table accepts the age. For
    // example, with a covering 20..100 and b covering 30..110, the first age is 20 only if
    // b.IsValidAge(20), else 30; the last age is 110 only if a.IsValidAge(110), else 100.
    const std::int16_t fa = a.FirstAge(), fb = b.FirstAge(), la = a.LastAge(), lb = b.LastAge();
    if (fa <= fb)
        first = b.IsValidAge(fa) ? fa : fb;
    else
        first = a.IsValidAge(fb) ? fb : fa;
    if (la >= lb)
        last = b.IsValidAge(la) ? la : lb;
    else
        last = a.IsValidAge(lb) ? lb : la;
}

// Chooses the select rows as qnMergeSecondRange's age counterpart does, except that a rejected
// bound falls back to the wider of the other table's age and row bounds. Each merged row gets the
// longer of the two tables' row lengths, with a negative length counted as 0. It fails on an empty
// range, a length above the int16 maximum or a total above the int32 maximum.
bool qnMergeSecondRange(const qnArrayType& a, const qnArrayType& b, std::int16_t& firstRow, std::int16_t& lastRow,
                        std::vector<std::int16_t>& counts, std::vector<std::int32_t>& offsets) {
    const std::int16_t fa = a.FirstRow(), fb = b.FirstRow(), la = a.LastRow(), lb = b.LastRow();
    if (fa <= fb)
        firstRow = b.IsValidAge(fa) ? fa : std::min(b.FirstAge(), fb);
    else
        firstRow = a.IsValidAge(fb) ? fb : std::min(a.FirstAge(), fa);
    if (la >= lb)
        lastRow = b.IsValidAge(la) ? la : std::max(b.LastAge(), lb);
    else
        lastRow = a.IsValidAge(lb) ? lb : std::max(a.LastAge(), la);
    counts.clear();
    offsets.clear();
    if (lastRow < firstRow) return false;
    // The per-row arrays are sized to the range rather than to a fixed
    // number of rows.
    const std::size_t rows = static_cast<std::size_t>(lastRow - firstRow + 1);
    try {
        counts.resize(rows);
        offsets.resize(rows);
    } catch (const std::bad_alloc&) {
        // An allocation failure leaves through qnThrow with qnErrMemory rather than as
        // std::bad_alloc.
        qnThrow(qnErrMemory);
    }
    // The running total is 64-bit, so it can be checked against the int32 limit before the next
    // offset is stored. Row lengths 3, 5 and 2 give offsets 0, 3 and 8.
    std::int64_t at = 0;
    for (std::size_t k = 0; k < rows; ++k) {
        const auto r = static_cast<std::int16_t>(firstRow + static_cast<int>(k));
        const std::int32_t ca = a.RowLength(r), cb = b.RowLength(r);
        std::int32_t c = ca > cb ? ca : cb;
        if (c < 0) c = 0;
        if (c > std::numeric_limits<std::int16_t>::max()) return false;
        counts[k] = static_cast<std::int16_t>(c);
        offsets[k] = static_cast<std::int32_t>(at);
        at += c;
        if (at > std::numeric_limits<std::int32_t>::max()) return false;
    }
    return true;
}

namespace {

// Any operator other than '+', '-' and '*' divides; in this file only those four operators reach
// it.
double Combine(double x, double y, char op) {
    switch (op) {
    case '+': return x + y;
    case '-': return x - y;
    case '*': return x * y;
    default: return x / y;
    }
}

// Builds a new table of the larger operand dimension: 1 gives an ultimate array over the merged
// ages, 2 a select-and-ultimate array over merged ages and rows, and 4 a generational array over
// merged rows. It returns null for a zero dimension or kind on either side, an empty merge or any
// other dimension. For dimension 1 it also returns null on a zero divisor under '/'.
std::unique_ptr<qnArrayType> CombineTables(const qnArrayType& a, const qnArrayType& b, char op) {
    if (a.GetDimension() == 0 || b.GetDimension() == 0 || a.GetKind() == 0 || b.GetKind() == 0) return nullptr;
    const std::int16_t kind = qnResultKind(a.GetKind(), b.GetKind(), op);
    const int dimension = std::max(a.GetDimension(), b.GetDimension());
    try {
        if (dimension == 1) {
            std::int16_t first = 0, last = 0;
            qnMergeAgeRange(a, b, first, last);
            if (last < first) return nullptr;
            auto t = std::make_unique<qnUltimateArray>(first, last);
            t->SetKind(kind);
            double* v = t->Data();
            for (int age = first; age <= last; ++age) {
                const auto x = static_cast<std::int16_t>(age);
                const double divisor = b.Value(x);
                if (op == '/' && divisor == 0.0) return nullptr;
                v[age - first] = Combine(a.Value(x), divisor, op);
            }
            return t;
        }
        if (dimension == 2) {
            std::int16_t first = 0, last = 0, firstRow = 0, lastRow = 0;
            qnMergeAgeRange(a, b, first, last);
            std::vector<std::int16_t> counts;
            std::vector<std::int32_t> offsets;
            if (last < first || !qnMergeSecondRange(a, b, firstRow, lastRow, counts, offsets)) return nullptr;
            auto t = std::make_unique<qnSelectandUltimateArray>(first, last, firstRow, lastRow, counts.data(),
                                                                offsets.data());
            t->SetKind(kind);
            for (int age = first; age <= last; ++age) {
                const auto x = static_cast<std::int16_t>(age);
                // The ultimate part is filled first; each select row below is filled up to its
                // merged length from counts.
                t->SetValue(x, Combine(a.Value(x), b.Value(x), op));
            }
            for (int row = firstRow; row <= lastRow; ++row) {
                const auto x = static_cast<std::int16_t>(row);
                const int len = counts[static_cast<std::size_t>(row - firstRow)];
                for (int d = 0; d < len; ++d) {
                    const auto dt = static_cast<std::int16_t>(d);
                    t->SetValueAt(x, dt, Combine(a.ValueAt(x, dt), b.ValueAt(x, dt), op));
                }
            }
            return t;
        }
        if (dimension == 4) {
            std::int16_t firstRow = 0, lastRow = 0;
            std::vector<std::int16_t> counts;
            std::vector<std::int32_t> offsets;
            if (!qnMergeSecondRange(a, b, firstRow, lastRow, counts, offsets)) return nullptr;
            // Row lengths here come from the generational array itself; counts and offsets only
            // serve the range check above.
            auto t = std::make_unique<qnGenerationalArray>(firstRow, lastRow);
            t->SetKind(kind);
            for (int row = firstRow; row <= lastRow; ++row) {
                const auto r = static_cast<std::int16_t>(row);
                double* cells = t->RowCells(r);
                const int len = t->RowLength(r);
                for (int c = 0; c < len; ++c) {
                    const auto ct = static_cast<std::int16_t>(c);
                    cells[c] = Combine(a.ValueAt(r, ct), b.ValueAt(r, ct), op);
                }
            }
            return t;
        }
    } catch (const std::bad_alloc&) {
        qnThrow(qnErrMemory);
    }
    return nullptr;
}

}  // namespace

// Thin public wrappers that fix the operator passed to CombineTables.
std::unique_ptr<qnArrayType> qnAddTables(const qnArrayType& a, const qnArrayType& b) {
    return CombineTables(a, b, '+');
}
std::unique_ptr<qnArrayType> qnSubtractTables(const qnArrayType& a, const qnArrayType& b) {
    return CombineTables(a, b, '-');
}
std::unique_ptr<qnArrayType> qnMultiplyTables(const qnArrayType& a, const qnArrayType& b) {
    return CombineTables(a, b, '*');
}
std::unique_ptr<qnArrayType> qnDivideTables(const qnArrayType& a, const qnArrayType& b) {
    return CombineTables(a, b, '/');
}

// A year from -299 to 299 is an offset from the base's year, so base year 2015 and year 5 give
// 2020; any other value is absolute. When the target year differs from the base's, the base is
// first projected there with the scale, which changes base. Only bases of dimension 1 or 4 are
// accepted.
std::unique_ptr<qnArrayType> qnMakeGenerational(qnArrayType& base, const qnArrayType& scale, std::int16_t year) {
    int y = year;
    if (y >= -299 && y <= 299) y += base.GetYear();
    if (y < std::numeric_limits<std::int16_t>::min() || y > std::numeric_limits<std::int16_t>::max()) return nullptr;
    const auto y16 = static_cast<std::int16_t>(y);
    if (y16 != base.GetYear() && !base.Project(scale, y16)) return nullptr;
    std::int16_t first = 0, last = 0;
    if (base.GetDimension() == 1) {
        first = base.FirstAge();
        last = base.LastAge();
    } else if (base.GetDimension() == 4) {
        first = base.FirstRow();
        last = base.LastRow();
    } else {
        return nullptr;
    }
    if (last < first) return nullptr;
    std::unique_ptr<qnGenerationalArray> g;
    try {
        g = std::make_unique<qnGenerationalArray>(first, last);
    } catch (const std::bad_alloc&) {
        qnThrow(qnErrMemory);
    }
    // Copies the base into the new rows before any improvement is applied, so the first cell of
    // each row keeps the base value unchanged.
    for (int row = first; row <= last; ++row) {
        const auto r = static_cast<std::int16_t>(row);
        double* cells = g->RowCells(r);
        const int len = g->RowLength(r);
        for (int t = 0; t < len; ++t) cells[t] = base.ValueAt(r, static_cast<std::int16_t>(t));
    }
    { qnDebugStream s; s << "Year before" << g->GetYear(); }
    g->SetYear(y16);
    { qnDebugStream s; s << "Year after" << y; }
    // Every cell after the first in a row is multiplied by the scale's improvement factor for
    // attained row + t, from y16 to y + t.
    for (int row = first; row <= last; ++row) {
        const auto r = static_cast<std::int16_t>(row);
        double* cells = g->RowCells(r);
        const int len = g->RowLength(r);
        for (int t = 1; t < len; ++t)
            cells[t] *= scale.ImprovementFactor(static_cast<std::int16_t>(row + t), y16,
                                                static_cast<std::int16_t>(y + t));
    }
    return g;
}

// ---------------------------------------------------------------- evaluation

namespace {

// Counts one level of nesting for its scope and undoes it on every return or exception. Callers
// compare depth with the limit after the increment.
struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
};

bool IsNumber(const qnMacroStackEntry& e) { return !e.isTable && (e.tag == qnTokInteger || e.tag == qnTokDouble); }
bool IsInteger(const qnMacroStackEntry& e) { return !e.isTable && e.tag == qnTokInteger; }
bool IsDouble(const qnMacroStackEntry& e) { return !e.isTable && e.tag == qnTokDouble; }
double NumberOf(const qnMacroStackEntry& e) { return e.tag == qnTokInteger ? e.integer : e.number; }
bool IsTableOfKind(const qnMacroStackEntry& e) { return e.isTable && qnIsTableKind(e.tag); }
bool IsDecrementTable(const qnMacroStackEntry& e) {
    return e.isTable && qnKindClass(e.tag) == qnClassDecrement;
}
bool IsScaleTable(const qnMacroStackEntry& e) { return e.isTable && e.tag == qnKindScale; }
// The class an entry takes in the result-kind table: a table whose kind
// happens to equal a number tag is not a number.
int EntryKindForTable(const qnMacroStackEntry& e) {
    if (e.isTable) return qnKindClass(e.tag) == qnClassNumber ? 0 : e.tag;
    // Non-table entries other than literals give 0, which qnKindClass puts in class other, so any
    // operator on them yields 0.
    return (e.tag == qnTokInteger || e.tag == qnTokDouble) ? e.tag : 0;
}

// Sets both integer and number, so code reading either field sees the value.
qnMacroStackEntry IntegerEntry(std::int32_t v) {
    qnMacroStackEntry e;
    e.tag = qnTokInteger;
    e.integer = v;
    e.number = v;
    return e;
}
qnMacroStackEntry DoubleEntry(double v) {
    qnMacroStackEntry e;
    e.tag = qnTokDouble;
    e.number = v;
    return e;
}

// 32-bit integer arithmetic that wraps instead of overflowing.
std::int32_t Wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// The numeric operation on two numbers; false for an Integer division by
// zero. Throws 0xE0000 for an operator it does not know.
bool NumericOperation(const qnMacroStackEntry& a, const qnMacroStackEntry& b, int op, qnMacroStackEntry& result) {
    // Two Integers give an Integer, computed in 64 bits and then wrapped, so 2147483647 + 1 gives
    // -2147483648. The shifts use only the low five bits of the right operand, so 1 < 33 is 2. '^'
    // always yields a Double.
    if (IsInteger(a) && IsInteger(b)) {
        const std::int64_t x = a.integer, y = b.integer;
        switch (op) {
        case '+': result = IntegerEntry(Wrap(x + y)); return true;
        case '-': result = IntegerEntry(Wrap(x - y)); return true;
        case '*': result = IntegerEntry(Wrap(x * y)); return true;
        case '/':
            if (y == 0) return false;
            result = IntegerEntry(Wrap(x / y));
            return true;
        case '<': result = IntegerEntry(Wrap(static_cast<std::int64_t>(static_cast<std::uint32_t>(a.integer) << (y & 31)))); return true;
        case '>': result = IntegerEntry(a.integer >> (y & 31)); return true;
        case '|': result = IntegerEntry(a.integer); return true;
        case '^': result = DoubleEntry(std::pow(static_cast<double>(x), static_cast<double>(y))); return true;
        default: qnThrow(qnErrOperator);
        }
    }
    // Any Double operand makes the result a Double. Here the shifts scale by powers of two, so 3 <
    // 2.0 is 12.0, and '|' rounds x with qnRoundTo to trunc(y) places, clamped to int16.
    const double x = NumberOf(a), y = NumberOf(b);
    switch (op) {
    case '+': result = DoubleEntry(x + y); return true;
    case '-': result = DoubleEntry(x - y); return true;
    case '*': result = DoubleEntry(x * y); return true;
    case '/': result = DoubleEntry(x / y); return true;
    case '<': result = DoubleEntry(x * std::pow(2.0, y)); return true;
    case '>': result = DoubleEntry(x / std::pow(2.0, y)); return true;
    case '^': result = DoubleEntry(std::pow(x, y)); return true;
    case '|': result = DoubleEntry(qnRoundTo(x, qn::tables::detail::SaturateInt16(std::trunc(y)))); return true;
    default: qnThrow(qnErrOperator);
    }
}

// A number on the left of a table computes what it says: n - T is n - q
// and n / F is n / f, value by value; n + T and n * T are T + n and T * n.
void ApplyLeftNumber(qnArrayType& table, double n, int op) {
    switch (op) {
    case '-':
        table.Negate();
        table.Add(n);
        break;
    case '/':
        table.Power(-1.0);
        table.Multiply(n);
        break;
    default:
        // Other operators go to ApplyOperator with the number treated as if it stood on the right.
        qnArrayType::ApplyOperator(table, n, static_cast<char>(op));
        break;
    }
}

// Averages the two years, rounds with qnRoundTo to 0 places and clamps the result to the int16
// range.
std::int16_t MeanYear(int a, int b) {
    return qn::tables::detail::SaturateInt16(qnRoundTo((a + b) / 2.0, 0));
}

}  // namespace

// Every entry owns its table: clearing the stack destroys them.
void qnMacroParser::CleanupStack() { stack_.clear(); }

// Clears the stack on every way out of an evaluation, exceptions of the
// table operations included.
struct qnMacroStackGuard {
    qnMacroParser& parser;
    ~qnMacroStackGuard() { parser.CleanupStack(); }
};

// Opens a reading, so this evaluation and every nested resolution share one cached copy of each
// record. The depth guard bounds recursion through stored expressions that name one another. A
// parser whose parse failed gives false.
bool qnMacroParser::Evaluate(int& depth, std::unique_ptr<qnArrayType>& out) {
    out.reset();
    const qnOneReading reading;
    DepthGuard guard(depth);
    if (depth > qnExpressionDepthLimit) return false;
    if (Failed()) return false;
    // Empties the stack before the run, so entries from an earlier evaluation cannot feed this
    // one; the guard below empties it again however the run ends.
    CleanupStack();
    qnMacroStackGuard cleanup{*this};
    return EvaluateSteps(depth, out);
}

namespace {

// The evaluation stack of one run of a program: a handler per operator.
// Each handler answers false where the program cannot be evaluated; the
// entries own their tables, so whatever a handler leaves is destroyed with
// the stack.
class qnEvaluation {
public:
    qnEvaluation(qnMacroParser& parser, std::vector<qnMacroStackEntry>& stack, int& depth)
        : parser_(parser), stack_(stack), depth_(depth) {}

    // Dispatches one output code; k is its position in the program. '^' as the very first code (k
    // 0) fails, since no operand can stand below it.
    bool Step(const qnMacroOutput& o, std::uint32_t k) {
        switch (o.code) {
        case qnTokInteger:
        case qnTokDouble: return PushLiteral(o);
        case qnTokGenerational:
        case qnTokArgumentList: return PushMarker(o);
        case qnTokId: return PushNamedTable(o);
        case '!': return Finalize();
        case '%': return Percent();
        case '+': case '-': case '*': case '/': case '<': case '>': case '|': return Binary(o.code);
        case '@': return CurrentYear();
        case '^': return k != 0 && Caret();
        case qnTokUnaryMinus: return Negate();
        case qnTokProjection: return Projection();
        default:
            // "remote locate" and every other code fail.
            return false;
        }
    }

    // The program must leave exactly one entry, and it must be a decrement table. That table is
    // finalized and moved to out, so a number or a scale as the result fails.
    bool Result(std::unique_ptr<qnArrayType>& out) {
        if (stack_.size() != 1 || !IsDecrementTable(stack_[0])) return false;
        stack_[0].table->Finalize();
        out = std::move(stack_[0].table);
        stack_.clear();
        return true;
    }

private:
    // No bounds check here; every handler checks the stack size before calling Top.
    qnMacroStackEntry& Top(std::size_t k) { return stack_[stack_.size() - 1 - k]; }
    // Drops the top n entries (and any table they still own).
    void Pop(std::size_t n) { stack_.resize(stack_.size() - n); }
    // Grows capacity 64 entries at a time ahead of push_back, so an allocation failure surfaces as
    // qnErrMemory.
    void Push(qnMacroStackEntry e) {
        if (stack_.size() == stack_.capacity()) {
            try {
                stack_.reserve(stack_.capacity() + 64);
            } catch (const std::bad_alloc&) {
                qnThrow(qnErrMemory);
            }
        }
        stack_.push_back(std::move(e));
    }

    static void Destroy(qnMacroStackEntry& e) {
        e.table.reset();
        e.isTable = false;
    }
    // The tag follows the new table's kind; the move assignment releases whatever table the entry
    // held before.
    static void SetTable(qnMacroStackEntry& e, std::unique_ptr<qnArrayType> t) {
        e.isTable = true;
        e.tag = t->GetKind();
        e.table = std::move(t);
    }

    bool PushLiteral(const qnMacroOutput& o) {
        const qnMacroToken& t = parser_.Token(static_cast<std::uint32_t>(o.argument));
        Push(o.code == qnTokInteger ? IntegerEntry(t.integer) : DoubleEntry(t.number));
        return true;
    }
    // Markers keep their argument in integer. Projection reads the argument list's count there,
    // and the generational marker's flag.
    bool PushMarker(const qnMacroOutput& o) {
        qnMacroStackEntry e;
        e.tag = o.code;
        e.integer = o.argument;
        Push(std::move(e));
        return true;
    }
    // Resolves the token text to a fresh table of its own. When the text was "<name> <year>", the
    // year is pushed as an Integer above the table.
    bool PushNamedTable(const qnMacroOutput& o) {
        const qnMacroToken& t = parser_.Token(static_cast<std::uint32_t>(o.argument));
        std::unique_ptr<qnArrayType> table;
        std::int32_t year = 0;
        if (!qnResolveOperand(t.Text(), depth_, table, year) || !table) return false;
        table->SetKind(table->GetKind());
        Push(qnMacroStackEntry{});
        SetTable(Top(0), std::move(table));
        // "S 2030" read as the scale and its year, as "(S) 2030" is.
        if (year != 0) Push(IntegerEntry(year));
        return true;
    }
    bool Finalize() {
        if (stack_.empty() || !IsTableOfKind(Top(0))) return false;
        Top(0).table->Finalize();
        return true;
    }
    // Always yields a Double, so 5 % gives 0.05.
    bool Percent() {
        if (stack_.empty() || !IsNumber(Top(0))) return false;
        Top(0) = DoubleEntry(NumberOf(Top(0)) / 100.0);
        return true;
    }

    // Replaces a stored scale by a computed one: the stored scale classes
    // do not change their values in place.
    static void ComputedScale(qnMacroStackEntry& e) {
        // A scale that is already computed is changed in place as it stands.
        if (dynamic_cast<qnComputedScale*>(e.table.get()) != nullptr) return;
        // The computed scale is built from the stored one before SetTable replaces the entry's
        // table with it.
        auto c = std::make_unique<qnComputedScale>(*e.table, nullptr, '+');
        SetTable(e, std::move(c));
    }

    // Takes the top two entries and leaves the result in the lower slot. A number result needs two
    // numbers. A table result applies a number to the table in place, or combines two tables into
    // a new one. A scale meeting a number is first made a computed scale so its values can change.
    bool Binary(int op) {
        if (stack_.size() < 2) return false;
        qnMacroStackEntry& a = Top(1);
        qnMacroStackEntry& b = Top(0);
        const std::int16_t kind = qnResultKind(EntryKindForTable(a), EntryKindForTable(b), op);
        if (kind == qnKindNumber) {
            if (!IsNumber(a) || !IsNumber(b)) return false;
            qnMacroStackEntry r;
            if (!NumericOperation(a, b, op, r)) return false;
            a = std::move(r);
            Pop(1);
            return true;
        }
        if (!qnIsTableKind(kind)) return false;
        if (kind == qnKindScale) {
            if (IsScaleTable(a) && IsNumber(b)) ComputedScale(a);
            if (IsScaleTable(b) && IsNumber(a)) ComputedScale(b);
        }
        if (a.isTable && IsNumber(b)) {
            qnArrayType::ApplyOperator(*a.table, NumberOf(b), static_cast<char>(op));
        } else if (IsNumber(a) && b.isTable) {
            ApplyLeftNumber(*b.table, NumberOf(a), op);
            a = std::move(b);  // the table takes the number's place
            b.isTable = false;
        } else if (a.isTable && b.isTable) {
            // This is the entry-taking static below, which also sets gender and years on the
            // result.
            std::unique_ptr<qnArrayType> result = CombineTables(a, b, op);
            if (!result) return false;
            SetTable(a, std::move(result));
        } else {
            return false;
        }
        Pop(1);
        return true;
    }

    // Two tables combined value by value, with the gender and years the
    // operands hand down; null when they cannot be combined.
    static std::unique_ptr<qnArrayType> CombineTables(const qnMacroStackEntry& a, const qnMacroStackEntry& b, int op) {
        qnArrayType& l = *a.table;
        qnArrayType& r = *b.table;
        std::unique_ptr<qnArrayType> result;
        // Two scales added or subtracted become a computed scale over both rather than a
        // value-by-value table.
        if (l.GetKind() == qnKindScale && r.GetKind() == qnKindScale && (op == '+' || op == '-')) {
            result = std::make_unique<qnComputedScale>(l, &r, static_cast<char>(op));
        } else {
            switch (op) {
            case '*': result = qnMultiplyTables(l, r); break;
            case '+': result = qnAddTables(l, r); break;
            case '-': result = qnSubtractTables(l, r); break;
            case '/': result = qnDivideTables(l, r); break;
            default: return nullptr;
            }
        }
        if (!result) return nullptr;
        // When both operands are decrements, the result gets calculated gender and the rounded
        // mean of their years. When only one is, that operand's gender and year are used.
        // Otherwise gender is calculated and the year is the mean, except that a scale result gets
        // year 0.
        const bool decL = IsDecrementTable(a), decR = IsDecrementTable(b);
        if (decL && decR) {
            result->SetGender(qnGenderCalculated);
            result->SetYear(MeanYear(l.GetYear(), r.GetYear()));
        } else if (decR) {
            result->SetGender(r.GetGender());
            result->SetYear(r.GetYear());
        } else if (decL) {
            result->SetGender(l.GetGender());
            result->SetYear(l.GetYear());
        } else {
            result->SetGender(qnGenderCalculated);
            result->SetYear(result->GetKind() == qnKindScale ? 0 : MeanYear(l.GetYear(), r.GetYear()));
        }
        // A generational result gets a current year when either operand has one, taken by the same
        // operand choice. With neither operand a decrement, the left's current year is used.
        if (result->GetDimension() == 4 && (l.HasCurrentYear() || r.HasCurrentYear())) {
            if (decL && decR)
                result->SetCurrentYear(MeanYear(l.CurrentYear(), r.CurrentYear()));
            else if (decR)
                result->SetCurrentYear(r.CurrentYear());
            else
                result->SetCurrentYear(l.CurrentYear());
        }
        return result;
    }

    // With an Integer that fits int16 above a decrement table, sets that table's current year and
    // pops the Integer.
    bool CurrentYear() {
        if (stack_.size() < 2 || !IsInteger(Top(0)) || !IsDecrementTable(Top(1))) return false;
        const std::int32_t y = Top(0).integer;
        if (y < std::numeric_limits<std::int16_t>::min() || y > std::numeric_limits<std::int16_t>::max())
            return false;
        Top(1).table->SetCurrentYear(static_cast<std::int16_t>(y));
        Pop(1);
        return true;
    }

    // The generational table of base b under scale s from `year`, with the
    // base's kind, gender and year, takes b's slot; s is destroyed.
    static bool ReplaceWithGenerational(qnMacroStackEntry& b, qnMacroStackEntry& s, std::int16_t year) {
        // Kind, gender and year are read from b's table before Destroy and SetTable release the
        // old tables. qnMakeGenerational may already have projected b's table in place.
        std::unique_ptr<qnArrayType> g = qnMakeGenerational(*b.table, *s.table, year);
        if (!g) return false;
        g->SetKind(b.table->GetKind());
        g->SetGender(b.table->GetGender());
        g->SetYear(b.table->GetYear());
        Destroy(s);
        SetTable(b, std::move(g));
        return true;
    }

    // '^' with the base four entries from the top, the scale three, the
    // year two (the top is the generational marker or a pushed 0).
    bool Generational() {
        if (stack_.size() < 4) return false;
        qnMacroStackEntry& b = Top(3);
        qnMacroStackEntry& s = Top(2);
        qnMacroStackEntry& y = Top(1);
        if (!IsTableOfKind(b) || !IsScaleTable(s) || !IsInteger(y)) return false;
        if (y.integer < std::numeric_limits<std::int16_t>::min() || y.integer > std::numeric_limits<std::int16_t>::max())
            return false;
        if (!ReplaceWithGenerational(b, s, static_cast<std::int16_t>(y.integer))) return false;
        // Removes the scale, the year and the top entry, leaving the new table where the base was.
        Pop(3);
        return true;
    }

    // With a table on top (T S ^), two zeros are pushed to match the layout Generational expects.
    // The year 0 is an offset from the base's own year, so no projection happens.
    bool Caret() {
        if (stack_.size() < 2) return false;
        qnMacroStackEntry& t = Top(0);
        if (IsTableOfKind(t)) {
            // T ^ S: generational from the base's own year.
            Push(IntegerEntry(0));
            Push(IntegerEntry(0));
            return Generational();
        }
        // The generational marker on top means the year stands just below it.
        if (!t.isTable && t.tag == qnTokGenerational) return Generational();
        if (IsDouble(t) || IsInteger(t)) return NumberPower();
        return false;
    }

    // '^' with a number on top: a power of the number or table below, or
    // the static projection of a table by the scale below the Integer.
    bool NumberPower() {
        qnMacroStackEntry& t = Top(0);
        qnMacroStackEntry& below = Top(1);
        if (IsNumber(below)) {
            qnMacroStackEntry r;
            if (!NumericOperation(below, t, '^', r)) return false;
            below = std::move(r);
            Pop(1);
            return true;
        }
        if (!IsTableOfKind(below)) return false;
        if (IsInteger(t) && stack_.size() >= 3 && Top(2).isTable && IsScaleTable(below)) {
            // Only a scale projects: with any other table below the Integer
            // (A * B ^ 2) the Integer is a power of B. T ^ ((S) year):
            // static projection of the table below the scale. A year outside
            // the calendar years the projections accept would only give a
            // meaningless table.
            if (t.integer < 1900 || t.integer > 2299) return false;
            // Projects the table below the scale in place, then pops the year and the scale.
            if (!Top(2).table->Project(*below.table, static_cast<std::int16_t>(t.integer))) return false;
            Pop(2);
            return true;
        }
        // Any other table below a number is raised to that power value by value.
        below.table->Power(NumberOf(t));
        Pop(1);
        return true;
    }

    bool Negate() {
        if (stack_.empty()) return false;
        qnMacroStackEntry& t = Top(0);
        if (IsInteger(t)) {
            // Negation wraps, so -(-2147483648) stays -2147483648.
            t = IntegerEntry(Wrap(-static_cast<std::int64_t>(t.integer)));
        } else if (IsDouble(t)) {
            t = DoubleEntry(-t.number);
        } else if (IsTableOfKind(t)) {
            if (IsScaleTable(t)) ComputedScale(t);
            t.table->Negate();
        } else {
            return false;
        }
        return true;
    }

    // "(S, year)" after a decrement table: static projection, or a
    // generational table when the marker asks for one.
    bool Projection() {
        if (stack_.size() < 5) return false;
        qnMacroStackEntry& list = Top(0);
        qnMacroStackEntry& marker = Top(1);
        qnMacroStackEntry& y = Top(2);
        qnMacroStackEntry& s = Top(3);
        qnMacroStackEntry& b = Top(4);
        if (list.isTable || list.tag != qnTokArgumentList || list.integer != 2) return false;
        if (marker.isTable || marker.tag != qnTokGenerational) return false;
        if (!IsInteger(y) || !IsScaleTable(s) || !IsDecrementTable(b)) return false;
        std::int32_t year = y.integer;
        if (year >= -299 && year <= 299)
            year += b.table->CurrentYear();
        else if (year < 1900 || year > 2299)
            return false;
        if (year < std::numeric_limits<std::int16_t>::min() || year > std::numeric_limits<std::int16_t>::max())
            return false;
        const auto y16 = static_cast<std::int16_t>(year);
        if (marker.integer == 0 || b.table->GetDimension() == 4) {
            if (!b.table->Project(*s.table, y16)) return false;
        } else if (!ReplaceWithGenerational(b, s, y16)) {
            return false;
        }
        // Removes everything above the base, which now holds the result.
        Pop(4);
        return true;
    }

    qnMacroParser& parser_;
    std::vector<qnMacroStackEntry>& stack_;
    int& depth_;
};

}  // namespace

// Runs the output codes in order until outputCount_ or a qnTokEnd. The first failing step ends the
// run with false, and the stack guard in Evaluate then empties the stack.
bool qnMacroParser::EvaluateSteps(int& depth, std::unique_ptr<qnArrayType>& out) {
    qnEvaluation evaluation(*this, stack_, depth);
    for (std::uint32_t k = 0; k < outputCount_; ++k) {
        const qnMacroOutput o = output_[k];
        if (o.code == qnTokEnd) break;
        if (!evaluation.Step(o, k)) return false;
    }
    return evaluation.Result(out);
}

// ---------------------------------------------------------------- names

namespace {

// Splits "<name> <year>" (a name run ending in a blank and up to four
// digits) into its two parts; false for any other text.
bool SplitNameAndYear(std::u16string_view text, std::u16string_view& name, std::int32_t& year) {
    // "T 2030" gives name T and year 2030, and blanks before the year are dropped from the name.
    // "T2030" (no blank), "T 12345" (five digits), "T 0" (year 0) and " 2030" (blank first) all
    // fail.
    const std::size_t blank = text.rfind(u' ');
    if (blank == std::u16string_view::npos || blank == 0) return false;
    const std::u16string_view digits = text.substr(blank + 1);
    if (digits.empty() || digits.size() > 4) return false;
    std::int32_t value = 0;
    for (const char16_t c : digits) {
        if (c < u'0' || c > u'9') return false;
        value = value * 10 + (c - u'0');
    }
    name = text.substr(0, blank);
    while (!name.empty() && name.back() == u' ') name.remove_suffix(1);
    if (name.empty() || value == 0) return false;
    year = value;
    return true;
}

// Goes through qnReadRecordOnce, so within an open reading this lookup comes from the cache.
bool IsStoredItem(std::u16string_view name) {
    std::vector<std::uint8_t> record;
    return qnReadRecordOnce(name, record);
}

}  // namespace

// A name run resolves as the item it names; when no item has that name and
// it reads "<name> <year>", as the named table followed by the year (the
// projection form T ^ ( S 2030 )). `year` is 0 for a plain name.
bool qnResolveOperand(std::u16string_view text, int& depth, std::unique_ptr<qnArrayType>& out, std::int32_t& year) {
    // The whole text is tried as a name first. It is split only when that fails and no stored item
    // bears the whole text, so a stored item that does not resolve is never reread as name plus
    // year.
    year = 0;
    if (qnResolveTable(text, depth, out) && out) return true;
    std::u16string_view name;
    std::int32_t y = 0;
    if (!SplitNameAndYear(text, name, y) || IsStoredItem(text)) return false;
    if (!qnResolveTable(name, depth, out) || !out) return false;
    year = y;
    return true;
}

// Resolves a name under the shared depth count, so a cycle of names ends at
// qnExpressionDepthLimit. A decrement record of dimension 3 holds an expression, which is parsed
// and then evaluated, or followed by recursion when it is a single name. Any other record becomes
// a table through qnMakeTableFromRecord.
bool qnResolveTable(std::u16string_view name, int& depth, std::unique_ptr<qnArrayType>& out) {
    out.reset();
    const qnOneReading reading;
    DepthGuard guard(depth);
    if (depth > qnExpressionDepthLimit) return false;
    std::vector<std::uint8_t> record;
    if (!qnReadRecordOnce(name, record) || record.empty()) return false;
    if (record.size() >= qnRecordHeadBytes) {
        // The kind and the dimension are little-endian 16-bit values in the first four bytes of
        // the record head.
        const auto kind = static_cast<std::int16_t>(record[0] | (record[1] << 8));
        const auto dimension = static_cast<std::int16_t>(record[2] | (record[3] << 8));
        if (dimension == 3 && qnIsDecrementKind(kind)) {
            qnTableRecordInfo info;
            if (!qnReadTableRecordInfo(record, info)) return false;
            // The record bytes are released before parsing and any recursion.
            record = {};
            qnParserLease parser(qnTryAcquireParser());
            parser->Parse(info.expression);
            if (parser->Failed()) return false;
            if (parser->IsSingleName()) {
                const std::u16string single(parser->SingleName());
                // The lease is released before the recursive call, so it is not held through the
                // nested resolution.
                parser.reset();
                return qnResolveTable(single, depth, out);
            }
            return parser->Evaluate(depth, out);
        }
    }
    out = qnMakeTableFromRecord(record);
    return out != nullptr;
}

// Top-level entry point, starting at depth 0. A single name is resolved directly rather than
// through Evaluate, so it skips the check that the result is a decrement table.
bool qnEvaluateTableExpression(std::u16string_view text, std::unique_ptr<qnArrayType>& out) {
    out.reset();
    qnParserLease parser(qnAcquireParser());
    if (!parser) return false;
    parser->Parse(text);
    if (parser->Failed()) return false;
    int depth = 0;
    if (parser->IsSingleName()) {
        const std::u16string name(parser->SingleName());
        parser.reset();
        if (!qnResolveTable(name, depth, out)) return false;
        out->SetKind(out->GetKind());
        return true;
    }
    return parser->Evaluate(depth, out);
}
