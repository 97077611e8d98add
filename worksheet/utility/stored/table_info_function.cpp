// qnTableInfo: one descriptive attribute of a stored table (or of the table
// an expression names). The library copies texts into our buffer while it
// holds the table, so nothing here points into the store.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "addin/code_set.h"
#include "addin/entry_points.h"
#include "addin/worksheet_entry.h"
#include "platform/excel/xlapi.h"
#include "worksheet/utility/utility_rows.h"

namespace qn::worksheet::stored {
namespace {

constexpr int kInfoBufferUnits = 1032;
constexpr short kLastTextItem = 7;
constexpr short kGenderItem = 9;
constexpr short kSelectFlagItem = 10;
constexpr short kFirstSelectAgeItem = 13;

const char16_t* GenderWord(std::int16_t code) {
    switch (code) {
        case 1: return u"Male";
        case 2: return u"Female";
        case 3: return u"Unisex";
        case 4: return u"Calculated";
        default: return u"Unknown";
    }
}

void SetNumericItem(CXlOper& result, short item, std::int16_t value) {
    if (item == 8) result.SetNum(value);
    else if (item == kGenderItem) result.SetString(GenderWord(value));
    else if (item == kSelectFlagItem) result.SetBool(value != 0);
    else if (item >= kFirstSelectAgeItem) result.SetInt(static_cast<std::uint16_t>(value) <= 999 ? value : -1);
    else result.SetInt(value);
}

CXlOper* qnTableInfoImpl(CXlOper& result, const CXlOper& TableName, short InfoRequested) {
    addin::CodeSetOf<utility::kQnTableInfoRow, addin::ArgIndex(utility::kQnTableInfoRow, u"InfoRequested")>().Check(
        InfoRequested, "InfoRequested");
    if (!TableName.IsString()) return &result.SetError(xlerrValue);
    const std::u16string name = TableName.GetStringW();
    std::array<char16_t, kInfoBufferUnits> buffer{};  // zeroed: a set-up that writes nothing reads as empty
    if (!addin::qnEntryPointTable.qn_TableInfo(name.c_str(), InfoRequested, buffer.data(), kInfoBufferUnits))
        return &result.SetError(xlerrValue);
    if (InfoRequested <= kLastTextItem) {
        buffer.back() = u'\0';
        result.SetString(buffer.data());
        return &result;
    }
    std::int16_t value = 0;
    std::memcpy(&value, buffer.data(), sizeof value);
    SetNumericItem(result, InfoRequested, value);
    return &result;
}

}  // namespace
}  // namespace qn::worksheet::stored

QN_WORKSHEET_FUNCTION(qnTableInfo, qn::worksheet::utility::kQnTableInfoRow, qn::worksheet::stored::qnTableInfoImpl)
