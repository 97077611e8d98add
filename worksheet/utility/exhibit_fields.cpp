#include "worksheet/utility/exhibit_fields.h"

#include <algorithm>
#include <array>

#include "runtime/text.h"
#include "worksheet/common/text_helpers.h"

namespace qn::worksheet::utility {
namespace {

constexpr std::int64_t kMostArrayFields = 256;
constexpr std::u16string_view kNamesNotText = u"Field names must be text.  See column number ";
constexpr std::u16string_view kNameHasSpace = u"Field names cannot contain spaces.";
constexpr std::u16string_view kInvalidType = u"Invalid field type.";
constexpr std::u16string_view kTooManyArrays = u"Cannot exceed 256 array fields.";
constexpr std::u16string_view kBadArrayName =
    u"Improperly formatted array field name.  Proper format:  Salary( 1998 to 2015 )";

// The type cell of a column read as text; a cell that cannot be read as
// text names no type.
bool TypeCellIsValid(const CXlOper& table, int column) {
    bool ok = false;
    const std::u16string text = table.Cell(1, column).ToWString(&ok);
    return ok && qnParseFieldType(text);
}

// The bounds between the brackets of an array field name, as "lower TO
// upper" (any case, blanks around). Empty when the form is not kept.
std::optional<std::pair<std::u16string, std::u16string>> BoundTexts(const std::u16string& name, std::size_t open) {
    const std::size_t close = name.find(u')');
    const std::int64_t between = close == std::u16string::npos ? -1 : static_cast<std::int64_t>(close);
    if (between - static_cast<std::int64_t>(open) < 7) return std::nullopt;
    std::u16string inner = name.substr(open + 1, close - open - 1);
    qnToUpper(inner);
    qnTrim(inner);
    const std::size_t space = inner.find(u' ');
    std::u16string low = inner.substr(0, space);
    std::u16string rest = space == std::u16string::npos ? std::u16string() : inner.substr(space + 1);
    qnTrim(rest);
    if (rest.rfind(u"TO", 0) != 0 || rest.find(u' ') != 2) return std::nullopt;
    return std::make_pair(std::move(low), rest.substr(3));
}

// A bound read with the toolkit's raising conversion: a fraction is
// truncated, anything that is no number throws.
std::int32_t BoundOf(const std::u16string& text) { return CXlOper(std::u16string_view(text)).ToInt(); }

}  // namespace

bool qnParseFieldType(std::u16string_view text) {
    static constexpr std::array<std::u16string_view, 9> kTypes = {
        u"double", u"date", u"string", u"integer", u"long", u"boolean", u"variant", u"single", u"currency"};
    std::u16string copy(text);
    qnTrim(copy);
    copy = qnLowerCased(copy);
    return std::find(kTypes.begin(), kTypes.end(), copy) != kTypes.end();
}

HeaderReading ReadExhibitHeader(const CXlOper& table, int cols, bool checkTypes) {
    HeaderReading out;
    ExhibitHeader& h = out.header;
    auto fail = [&out](std::u16string message) {
        out.message = std::move(message);
        return out;
    };
    for (std::int64_t c = 0; c < cols;) {
        const int column = static_cast<int>(c);
        const CXlOper nameCell = table.Cell(0, column);
        if (!nameCell.IsString()) return fail(std::u16string(kNamesNotText) + qnIntToText(column, 10));
        std::u16string name = nameCell.GetStringW();
        qnTrim(name);
        const std::size_t open = name.find(u'(');
        if (open == std::u16string::npos) {
            if (name.find(u' ') != std::u16string::npos) return fail(std::u16string(kNameHasSpace));
            if (checkTypes && !TypeCellIsValid(table, column)) return fail(std::u16string(kInvalidType));
            h.fields.push_back(ExhibitField{column, name});
            ++h.individualCount;
            ++c;
            continue;
        }
        if (h.arrayCount == kMostArrayFields) return fail(std::u16string(kTooManyArrays));
        const auto bounds = BoundTexts(name, open);
        if (!bounds) return fail(std::u16string(kBadArrayName));
        ExhibitField field{column, name.substr(0, open), true, BoundOf(bounds->first), BoundOf(bounds->second)};
        // Items counted backwards would walk the columns backwards.
        if (field.upper < field.lower) return fail(std::u16string(kBadArrayName));
        if (checkTypes && !TypeCellIsValid(table, column)) return fail(std::u16string(kInvalidType));
        // Items past the last column of the table cannot be read.
        if (c + field.Width() > cols) throw CXlOutOfRangeException();
        h.longestArray = std::max(h.longestArray, field.Width());
        c += field.Width();
        ++h.arrayCount;
        h.fields.push_back(std::move(field));
    }
    return out;
}

}  // namespace qn::worksheet::utility
