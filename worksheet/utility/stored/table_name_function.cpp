// qnTableName: the text of a table expression from a base table (or two),
// a projection scale, a static year, a generational flag, an age shift, a
// multiplier and a rounding. Only text is built; nothing is looked up.
#include <cstdint>
#include <string>

#include "addin/worksheet_entry.h"
#include "platform/toolkit/convert.h"
#include "worksheet/utility/cells.h"
#include "worksheet/utility/stored/table_name_part.h"
#include "worksheet/utility/utility_rows.h"

namespace qn::worksheet::stored {
namespace {

constexpr char16_t kNeedStaticYear[] = u"Static year must be provided when using a projection scale.";

struct TableNameParts {
    qnTableNamePart base, scale, year, generational, shift, multiplier;
};

// Whether one of the (at most two) values an argument gives is NaN or an
// infinity: only a caller other than Excel's cells hands one over, and it
// has no text in an expression. A larger block is refused with its message.
bool HoldsNonFiniteNumber(const CXlOper& argument) {
    const int rows = argument.GetRows();
    const int columns = argument.GetCols();
    if (std::int64_t{rows} * columns > 2) return false;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            if (utility::IsNonFiniteNumber(argument.Cell(r, c))) return true;
    return false;
}

// Reads the six arguments; the first that does not read gives its message.
const char16_t* ReadParts(const CXlOper* arguments[6], TableNameParts& p) {
    if (arguments[0]->IsMissing() || arguments[0]->IsNil()) return u"Must provide table name.";
    if (!qnTableNameBuilder(*arguments[0], p.base, qnTableNameKind::Name) || p.base.none)
        return u"Base Table must specify 1 or 2 tables.";
    if (!qnTableNameBuilder(*arguments[1], p.scale, qnTableNameKind::Name))
        return u"Projection scale, if provided, must specify 1 or 2 scales.";
    if (!qnTableNameBuilder(*arguments[2], p.year, qnTableNameKind::Integer))
        return u"Static year, if provided, must specify 1 or 2 static years.";
    if (!qnTableNameBuilder(*arguments[3], p.generational, qnTableNameKind::Boolean))
        return u"IsGenerational assumption, if provided, must specify 1 or 2 true/false values.";
    if (!qnTableNameBuilder(*arguments[4], p.shift, qnTableNameKind::Integer))
        return u"TableShift, if provided, must specify 1 or 2 integer shifts.";
    if (!qnTableNameBuilder(*arguments[5], p.multiplier, qnTableNameKind::Number))
        return u"Table Multiplier, if provided, must specify 1 or 2 values.";
    return nullptr;
}

// " -> scale( year[+] )" from slot i of parts that hold `twoValues` values;
// false when the year is missing.
bool AppendProjection(std::u16string& e, const TableNameParts& p, int i, bool twoValues) {
    e += u" -> ";
    e += p.scale.fragment[i];
    e += u"( ";
    const bool yearFits = twoValues ? p.year.twoValues : p.year.oneValue;
    if (!yearFits || !p.year.present[i]) return false;
    e += p.year.fragment[i];
    const bool generationalFits = twoValues ? p.generational.twoValues : p.generational.oneValue;
    if (generationalFits && p.generational.present[i]) e += p.generational.fragment[i];
    e += u" )";
    return true;
}

void AppendShift(std::u16string& e, const TableNameParts& p, int i, bool projected) {
    if (projected) e = u"( " + e + u" )";
    e += u" > ";
    e += p.shift.fragment[i];
}

// The expression of base value i in the two-table form; false when a scale
// has no matching year.
bool TablePart(const TableNameParts& p, int i, std::u16string& part) {
    part.clear();
    if (!p.base.present[i]) return true;
    if (p.multiplier.twoValues && p.multiplier.present[i] && p.multiplier.number[i] != 1.0)
        part = p.multiplier.fragment[i];
    part += p.base.fragment[i];
    const bool projected = p.scale.twoValues && p.scale.present[i];
    if (projected && !AppendProjection(part, p, i, true)) return false;
    if (p.shift.twoValues && p.shift.present[i] && p.shift.integer[i] != 0) AppendShift(part, p, i, projected);
    return true;
}

// The one-value modifiers (projection, shift, rounding) applied to e.
bool ApplyOneValueModifiers(std::u16string& e, const TableNameParts& p, short roundTo) {
    const bool projected = p.scale.oneValue;
    if (projected && !AppendProjection(e, p, 0, false)) return false;
    if (p.shift.oneValue && p.shift.integer[0] != 0) AppendShift(e, p, 0, projected);
    if (roundTo >= 4 && roundTo <= 10) e += u" | " + qnIntegerText(roundTo);
    return true;
}

bool OneTableText(const TableNameParts& p, short roundTo, std::u16string& e) {
    e.clear();
    if (p.multiplier.oneValue && p.multiplier.number[0] != 1.0) e = p.multiplier.fragment[0];
    e += p.base.fragment[0];
    return ApplyOneValueModifiers(e, p, roundTo);
}

bool TwoTableText(const TableNameParts& p, short roundTo, std::u16string& e) {
    std::u16string first, second;
    if (!TablePart(p, 0, first) || !TablePart(p, 1, second)) return false;
    std::u16string sum = first.empty() ? second : second.empty() ? first : first + u" + " + second;
    const bool rounded = roundTo >= 4 && roundTo <= 10;
    if (!p.shift.oneValue && !p.multiplier.oneValue && !p.scale.oneValue && !rounded) {
        e = std::move(sum);
        return true;
    }
    e = (p.multiplier.oneValue ? p.multiplier.fragment[0] : std::u16string()) + u"( " + sum + u" )";
    return ApplyOneValueModifiers(e, p, roundTo);
}

CXlOper* qnTableNameImpl(CXlOper& result, const CXlOper& BaseTable, const CXlOper& ProjectionScale,
                         const CXlOper& StaticYear, const CXlOper& IsGenerational, const CXlOper& TableShift,
                         const CXlOper& TableMultiplier, const CXlOper& RoundTo) {
    const short roundTo = CScalarConvertParams<short>("RoundTo", XLA_DEFAULT_EMPTY | XLA_DEFAULT_BLANK, -1).Convert(RoundTo);
    const CXlOper* arguments[6] = {&BaseTable, &ProjectionScale, &StaticYear,
                                   &IsGenerational, &TableShift, &TableMultiplier};
    for (const CXlOper* argument : arguments)
        if (HoldsNonFiniteNumber(*argument)) return &result.SetError(xlerrValue);
    TableNameParts parts;
    if (const char16_t* message = ReadParts(arguments, parts)) {
        result.SetString(message);
        return &result;
    }
    std::u16string text;
    const bool built = parts.base.twoValues ? TwoTableText(parts, roundTo, text) : OneTableText(parts, roundTo, text);
    result.SetString(built ? std::u16string_view(text) : std::u16string_view(kNeedStaticYear));
    return &result;
}

}  // namespace
}  // namespace qn::worksheet::stored

QN_WORKSHEET_FUNCTION(qnTableName, qn::worksheet::utility::kQnTableNameRow, qn::worksheet::stored::qnTableNameImpl)
