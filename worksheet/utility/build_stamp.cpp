#include "worksheet/utility/build_stamp.h"

#include <array>

namespace qn::worksheet::utility {
namespace {

// __DATE__ is "Mmm dd yyyy" (day padded with a blank), __TIME__ "hh:mm:ss".
constexpr std::array<char16_t, 14> StampOf(const char* date, const char* time) {
    constexpr const char* kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
    int month = 1;
    for (int m = 0; m < 12; ++m)
        if (date[0] == kMonths[3 * m] && date[1] == kMonths[3 * m + 1] && date[2] == kMonths[3 * m + 2]) month = m + 1;
    std::array<char16_t, 14> s{};
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char16_t>(date[7 + i]);
    s[4] = static_cast<char16_t>(u'0' + month / 10);
    s[5] = static_cast<char16_t>(u'0' + month % 10);
    s[6] = date[4] == ' ' ? u'0' : static_cast<char16_t>(date[4]);
    s[7] = static_cast<char16_t>(date[5]);
    const int from[6] = {0, 1, 3, 4, 6, 7};
    for (int i = 0; i < 6; ++i) s[8 + i] = static_cast<char16_t>(time[from[i]]);
    return s;
}

constexpr std::array<char16_t, 14> kStamp = StampOf(__DATE__, __TIME__);

}  // namespace

std::u16string_view BuildStamp() { return {kStamp.data(), kStamp.size()}; }

}  // namespace qn::worksheet::utility
