/*
 * Converts POSIX locale names into numeric locale identifiers. UserDefaultLocaleId passes the
 * first non-empty value of LC_ALL, LC_MESSAGES or LANG to LocaleIdFromName. That function strips
 * the code set and modifier and looks the name up in a fixed table. It then tries the language
 * part alone, and finally falls back to English (United States).
 */
#include "platform/win/user_locale.h"

#include <algorithm>
#include <string>

#include "platform/win/environment.h"

namespace qn::win {

namespace {
// One table row: a POSIX-style name and the identifier it yields.
struct Known {
    const char* name;
    std::uint32_t id;
};
// Language and territory first; a language alone maps to its primary locale.
constexpr Known kKnown[] = {
    {"en_US", 0x0409}, {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009}, {"en_NZ", 0x1409},
    {"en_IE", 0x1809}, {"en_ZA", 0x1C09}, {"en_IN", 0x4009}, {"fr_FR", 0x040C}, {"fr_BE", 0x080C},
    {"fr_CA", 0x0C0C}, {"fr_CH", 0x100C}, {"de_DE", 0x0407}, {"de_CH", 0x0807}, {"de_AT", 0x0C07},
    {"es_ES", 0x0C0A}, {"es_MX", 0x080A}, {"it_IT", 0x0410}, {"it_CH", 0x0810}, {"nl_NL", 0x0413},
    {"nl_BE", 0x0813}, {"pt_BR", 0x0416}, {"pt_PT", 0x0816}, {"sv_SE", 0x041D}, {"da_DK", 0x0406},
    {"nb_NO", 0x0414}, {"fi_FI", 0x040B}, {"pl_PL", 0x0415}, {"ja_JP", 0x0411}, {"zh_CN", 0x0804},
    {"zh_TW", 0x0404}, {"ko_KR", 0x0412},
    {"en", 0x0409}, {"fr", 0x040C}, {"de", 0x0407}, {"es", 0x0C0A}, {"it", 0x0410}, {"nl", 0x0413},
    {"pt", 0x0416}, {"sv", 0x041D}, {"da", 0x0406}, {"nb", 0x0414}, {"fi", 0x040B}, {"pl", 0x0415},
    {"ja", 0x0411}, {"zh", 0x0804}, {"ko", 0x0412},
};
}  // namespace

std::uint32_t LocaleIdFromName(std::string_view name) {
    // Drop the code set and the modifier: "de_DE.UTF-8@euro" -> "de_DE".
    name = name.substr(0, name.find_first_of(".@"));
    // The first pass wants the whole name; a bare language such as "de" also matches here, because
    // language rows sit in the same table.
    for (const Known& known : kKnown)
        if (name == known.name) return known.id;
    // The second pass covers names like "de_LU", which have no row of their own, by trying the
    // language "de". A name without '_' is compared whole again, so "C" or "POSIX" still finds
    // nothing.
    const std::string_view language = name.substr(0, name.find('_'));
    for (const Known& known : kKnown)
        if (language == known.name) return known.id;
    return kLocaleEnglishUnitedStates;
}

std::uint32_t UserDefaultLocaleId() {
    // An empty value counts as unset and moves on to the next variable. A set value that matches
    // nothing ends the search with the fallback, without trying the later variables.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        auto value = GetEnvironment(variable);
        if (value && !value->empty()) return LocaleIdFromName(*value);
    }
    return kLocaleEnglishUnitedStates;
}

}  // namespace qn::win
