// qnParse: splits one text at a set of delimiter characters and spreads the
// pieces over the row the formula is entered in; pieces that read as
// numbers become numbers.
#include <array>
#include <cstddef>
#include <string>

#include "addin/code_set.h"
#include "addin/worksheet_entry.h"
#include "platform/toolkit/caller.h"
#include "platform/toolkit/convert.h"
#include "worksheet/utility/cells.h"
#include "worksheet/utility/decimal_number.h"
#include "worksheet/common/text_helpers.h"
#include "worksheet/utility/utility_rows.h"

namespace qn::worksheet::utility {
namespace {

constexpr std::u16string_view kDefaultDelimiters = u" \t\r\n";
// Delimiters after this many are not split at: they stay in the last piece.
constexpr std::size_t kMostDelimiters = 1027;

// Ends of the pieces: the first delimiters, then the length of the text.
struct PieceEnds {
    std::array<std::size_t, kMostDelimiters + 1> at;
    std::size_t count = 0;
};

void FindPieceEnds(std::u16string_view text, std::u16string_view delimiters, PieceEnds& ends) {
    std::size_t from = 0;
    while (ends.count < kMostDelimiters) {
        const std::size_t found = text.find_first_of(delimiters, from);
        if (found == std::u16string_view::npos) break;
        ends.at[ends.count++] = found;
        from = found + 1;
    }
    ends.at[ends.count++] = text.size();
}

void WritePieces(CXlOper& result, std::u16string_view text, const PieceEnds& ends, int columns, bool ignoreBlanks) {
    int column = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < ends.count && column < columns; ++i) {
        const std::u16string_view piece = text.substr(start, ends.at[i] - start);
        start = ends.at[i] + 1;
        std::u16string trimmed(piece);
        qnTrim(trimmed);
        CXlOper element = result.Cell(0, column);
        if (const auto number = ReadDecimalNumber(trimmed)) {
            element.SetNum(*number);
        } else if (piece.empty()) {
            if (ignoreBlanks) continue;
        } else {
            element.SetString(piece);
        }
        ++column;
    }
}

CXlOper* qnParseImpl(CXlOper& result, const CXlOper& Source, const CXlOper& Delimiters, const CXlOper& IgnoreBlanks) {
    constexpr int kDefaults = XLA_DEFAULT_EMPTY | XLA_DEFAULT_BLANK;
    const unsigned short ignore =
        CScalarConvertParams<unsigned short>("IgnoreBlanks", kDefaults, 0).Convert(IgnoreBlanks);
    addin::CodeSetOf<kQnParseRow, addin::ArgIndex(kQnParseRow, u"IgnoreBlanks")>().Check(ignore, "IgnoreBlanks");
    if (!Source.IsString()) return &result.SetError(xlerrValue);
    int rows = 0, columns = 0;
    if (!XlGetCallerDims(rows, columns)) return &result.SetError(xlerrNA);
    if (rows != 1) return &result.SetError(xlerrValue);
    if (columns == 1) columns = 2;
    if (!result.AllocArray(1, columns, EmptyText())) return &result.SetError(xlerrValue);
    std::u16string delimiters(kDefaultDelimiters);
    if (!Delimiters.IsMissing()) {
        if (!Delimiters.IsString()) return &result.SetError(xlerrValue);
        delimiters = Delimiters.GetStringW();
    }
    const std::u16string text = Source.GetStringW();
    if (text.empty()) return &result;
    if (delimiters.empty()) {
        result.Cell(0, 0).SetString(text);
        return &result;
    }
    PieceEnds ends;
    FindPieceEnds(text, delimiters, ends);
    WritePieces(result, text, ends, columns, ignore == 1);
    return &result;
}

}  // namespace
}  // namespace qn::worksheet::utility

QN_WORKSHEET_FUNCTION(qnParse, qn::worksheet::utility::kQnParseRow, qn::worksheet::utility::qnParseImpl)
