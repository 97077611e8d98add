// AboutQN: one text that names the build and the user's data state: the
// product line, the build stamp, the signed-in user's name, the default age
// and service methods, the version of the table data and whether it was
// just refreshed from the data service.
#include <array>
#include <string>

#include "addin/entry_points.h"
#include "addin/worksheet_entry.h"
#include "runtime/text.h"
#include "worksheet/utility/build_stamp.h"
#include "worksheet/utility/utility_rows.h"

namespace qn::worksheet::utility {
namespace {

constexpr std::u16string_view kProductLine = u"Quennel\u00AE 6";
constexpr std::u16string_view kSecondLine = u"Actuarial tables and calculations for pension plans";
constexpr std::int16_t kAboutNameEntry = 5;
constexpr std::size_t kNameUnits = 128;

enum DataStatus { kCurrent = 0, kRefreshed = 1, kNoServerVersion = 2 };

std::u16string UserNameEntry(std::int16_t which) {
    std::array<char16_t, kNameUnits> buffer{};
    if (addin::qnEntryPointTable.qnUserName(buffer.data(), which, false) == 0) return {};
    buffer.back() = u'\0';
    return std::u16string(buffer.data());
}

struct DataState {
    double shown = 0;
    DataStatus status = kNoServerVersion;
};

// The local item directory's time against the data service's version; a
// local copy that differs is refreshed from the service.
DataState CurrentDataState() {
    double local = 0, server = 0;
    addin::qnEntryPointTable.qn_GetDataVersion(&local, &server);
    if (server == 0) return {local, kNoServerVersion};
    if (local == server) return {local, kCurrent};
    double refreshed = 0;
    if (addin::qnEntryPointTable.qnSyncWithServer(&refreshed) != 0) return {refreshed, kRefreshed};
    return {local, kNoServerVersion};
}

std::u16string Decimal(std::int64_t n) { return qnArgI64(u"%1", n); }

CXlOper* AboutQNImpl(CXlOper& result) {
    std::u16string text(kProductLine);
    text += u'\n';
    text += kSecondLine;
    text += u"\nBuild ";
    text += BuildStamp();
    text += u';' + UserNameEntry(kAboutNameEntry);
    text += u';' + Decimal(addin::DefaultAgeMethod.load());
    text += u';' + Decimal(addin::DefaultServiceMethod.load());
    const DataState data = CurrentDataState();
    // The version as Excel writes a number as text.
    text += u';' + CXlOper(data.shown).ToWString();
    text += u';' + Decimal(data.status);
    return &result.SetString(text);
}

}  // namespace
}  // namespace qn::worksheet::utility

QN_WORKSHEET_FUNCTION(AboutQN, qn::worksheet::utility::kAboutQNRow, qn::worksheet::utility::AboutQNImpl)
