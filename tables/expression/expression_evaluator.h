#pragma once
// Evaluation of table expressions: result kinds, the combinations of two
// tables, generational projection and the resolution of names through the
// store. qnMacroParser::Evaluate itself is declared with the parser.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tables/array_type.h"
#include "tables/expression/expression_parser.h"
#include "tables/store_version.h"

// Where names are resolved: the store's items by name. The data-service
// client fills this in; tests fill it with fixture records.
class qnTableSource {
public:
    virtual ~qnTableSource() = default;
    // Copies the record of the item stored under `name` (normalised, ASCII
    // letters lowered) into `record`, and adds what it read of the store to
    // `read`. False when there is no such item or it holds no record.
    virtual bool ReadRecord(std::u16string_view name, std::vector<std::uint8_t>& record, qnStoreVersion& read) = 0;
};

// One reading of the store: while an object of this class lives on a
// thread (the outermost of several nested ones counts), every record read
// through the table source is kept by name and every later read of the
// same name answers that record, so that what is built meanwhile never
// combines two versions of one item; and what was read is kept as one
// version of the store. A lookup opens one around all it reads; a call
// that builds two tables opens one around both.
class qnOneReading {
public:
    qnOneReading();
    ~qnOneReading();
    qnOneReading(const qnOneReading&) = delete;
    qnOneReading& operator=(const qnOneReading&) = delete;

    // False when the thread had no room to keep the reading: reads then go
    // to the source each time and no version is kept.
    bool IsOpen() const { return open_ != nullptr; }
    // What every read of the thread's open reading read so far.
    const qnStoreVersion& Version() const;

    struct Record {
        std::u16string name;  // normalised
        bool found = false;
        std::vector<std::uint8_t> bytes;
    };

private:
    qnOneReading* open_ = nullptr;
    bool owner_ = false;
    std::vector<Record> records_;
    qnStoreVersion version_;
    friend bool qnReadRecordOnce(std::u16string_view name, std::vector<std::uint8_t>& record);
};

// Reads the record of `name` through the table source, once per reading of
// the calling thread (every read when none is open). False when there is no
// such item.
bool qnReadRecordOnce(std::u16string_view name, std::vector<std::uint8_t>& record);

// Installs the source names are resolved through (null: none; every name
// then fails) and returns the one it replaces.
std::shared_ptr<qnTableSource> qnSetTableSource(std::shared_ptr<qnTableSource> source);
std::shared_ptr<qnTableSource> qnGetTableSource();

// Operand classes of the result-kind table.
enum : int {
    qnClassOther = 0,
    qnClassNumber = 1,
    qnClassAdjustment = 2,
    qnClassFactor = 3,
    qnClassScale = 4,
    qnClassDecrement = 5,
};

// Class of a stack tag or table kind (1 and 2 are the number tags).
int qnKindClass(int kind);
// '+' 0, '-' 1, '*' 2, '/' 3, '^' 4, '<' and '>' 5, '|' 6, else -1.
int qnOperatorIndex(int op);
// Kind of the result of `left op right`; 0 when not allowed. A decrement
// result is a mortality table when either operand is one (the expression
// keeps its certain last age) and otherwise takes its decrement operand's
// kind, the left one's when both are decrement tables.
std::int16_t qnResultKind(int leftKind, int rightKind, int op);
// Decrement kinds and 15018, 19186, 25175.
bool qnIsTableKind(int kind);

// First and last age of a combined result.
void qnMergeAgeRange(const qnArrayType& a, const qnArrayType& b, std::int16_t& first, std::int16_t& last);
// First and last row and, per row, the cell count and start offset. False
// when the range is empty.
bool qnMergeSecondRange(const qnArrayType& a, const qnArrayType& b, std::int16_t& firstRow,
                        std::int16_t& lastRow, std::vector<std::int16_t>& counts,
                        std::vector<std::int32_t>& offsets);

// New tables combining two operands value by value, or null when the
// operands cannot be combined (a zero kind or dimension, a two-axis scale,
// an empty range, a zero divisor of an ultimate quotient). Throws 0x6000
// when the result cannot be allocated.
std::unique_ptr<qnArrayType> qnAddTables(const qnArrayType& a, const qnArrayType& b);
std::unique_ptr<qnArrayType> qnSubtractTables(const qnArrayType& a, const qnArrayType& b);
std::unique_ptr<qnArrayType> qnMultiplyTables(const qnArrayType& a, const qnArrayType& b);
std::unique_ptr<qnArrayType> qnDivideTables(const qnArrayType& a, const qnArrayType& b);

// A generational table from an ultimate or generational base and a scale:
// row r holds the cohort aged r in year y (a year from -299 to 299 counts
// from the base's year). The base is projected to y first when its year
// differs. Null when the base cannot be used or refuses the projection.
std::unique_ptr<qnArrayType> qnMakeGenerational(qnArrayType& base, const qnArrayType& scale, std::int16_t year);

// The table a name stands for: a stored table built from its record, or a
// stored expression parsed and evaluated in turn. depth is shared with
// qnMacroParser::Evaluate across one lookup; beyond 13 it fails.
bool qnResolveTable(std::u16string_view name, int& depth, std::unique_ptr<qnArrayType>& out);
// A name operand of an expression: the item it names, or, when no item has
// that name and it reads "<name> <year>", the named table with `year` set
// (0 otherwise).
bool qnResolveOperand(std::u16string_view text, int& depth, std::unique_ptr<qnArrayType>& out, std::int32_t& year);

// Parses `text` on a pooled context and gives the table it stands for: for
// a single name the stored table (kind and default fills set), otherwise
// the evaluated, finalized decrement table. False on a failed parse or
// evaluation. Codes thrown by table operations pass through; the context
// is returned to the pool on every path.
bool qnEvaluateTableExpression(std::u16string_view text, std::unique_ptr<qnArrayType>& out);
