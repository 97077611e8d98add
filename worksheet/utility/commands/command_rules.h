// What the table commands share: the rule for names of stored items, the
// administrator check, messages to the user, and readers of sheet blocks.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "addin/entry_points.h"
#include "platform/toolkit/xloper.h"

namespace qn::worksheet::commands {
using addin::qnEntryPointTable;

// Longest name of a stored item, in characters.
inline constexpr std::size_t kItemNameLimit = 58;

// Why `name` cannot name a stored item (a sentence for the user); empty when
// it can. The rule is the writer's too: a name that passes here is never
// refused by the data-service writer for its characters.
std::u16string ItemNameProblem(std::u16string_view name);
inline bool qnIsValidItemName(std::u16string_view name) { return ItemNameProblem(name).empty(); }

// True when the signed-in user is an administrator of the table library.
// A refusal shows nothing: a command's failure is its result, and a dialog
// would stop a macro that runs many commands.
bool HasAdminRights();

// A block of `labels.size()` rows and two columns whose first column holds,
// row by row, the labels (compared upper-cased, blanks kept).
bool HasLabelColumn(const CXlOper& block, std::initializer_list<std::u16string_view> labels);

// Cell readers: a cell that is not of the kind asked for throws (the
// command then answers its failure value).
std::u16string TextCell(const CXlOper& cell);            // must be a text
std::u16string AnyTextCell(const CXlOper& cell);         // toolkit text conversion
// Must hold a number: an empty cell, a text (even "2020") or a boolean is
// not one.
double NumberCell(const CXlOper& cell);
bool IsWhole(double value);
// A cell with nothing in it: empty, missing, or an empty text.
bool IsEmptyCell(const CXlOper& cell);

// Gender words and codes: "MALE" 1, "FEMALE" 2, "UNISEX" 3, "OTHER" 5,
// "UNKNOWN" 0; -1 for any other (upper-cased) word.
int GenderCode(std::u16string_view upperWord);

// One record of the item directory (qn_GetNamedDataInfo's records): its
// type code and name.
struct DirectoryEntry {
    std::uint16_t type = 0;
    std::u16string name;
};
DirectoryEntry DirectoryEntryAt(const std::uint8_t* records, std::int32_t number);

// What the library holds under a name as its directory lists it (the items
// of the last synchronisation), in a user's words: "mortality table",
// "mortality improvement scale", "interest rate series" and the like; empty
// for an array group or a name it does not list.
std::u16string StoredItemKind(std::u16string_view name);

// TRUE or FALSE in `result`.
CXlOper* BoolResult(CXlOper& result, bool value);

}  // namespace qn::worksheet::commands
