// The rule for names of stored items: what the sheet accepts is what the
// data-service writer accepts, and each refusal says why.
#include <gtest/gtest.h>

#include <string>

#include "worksheet/utility/commands/command_rules.h"

namespace {

using qn::worksheet::commands::ItemNameProblem;
using qn::worksheet::commands::qnIsValidItemName;

TEST(ItemNameRule, AcceptsLettersDigitsUnderscoreTildeAndWideCharacters) {
    for (const std::u16string& name : std::initializer_list<std::u16string>{u"Scale_2021~b", u"  RP 2014 Male\t\r\n", u"X", std::u16string(58, u'a'), u"A\u00e9\u4e2d", u"2021 Table", u"Table \U0001F600"})
        EXPECT_TRUE(qnIsValidItemName(name)) << std::string(name.begin(), name.end());
}

// One UTF-16 unit, surrogates included (a literal cannot spell a lone one).
std::u16string Unit(char16_t c) { return std::u16string(1, c); }
constexpr const char16_t* kUnpaired =
    u"The name holds half of a character pair (an unpaired surrogate), which cannot be stored.";

TEST(ItemNameRule, RefusesWithTheReason) {
    struct Case {
        std::u16string name;
        const char16_t* reason;
    } cases[] = {
        {u"", u"The name is empty."},
        {u" \t ", u"The name is empty."},
        {std::u16string(59, u'a'), u"The name is longer than 58 characters."},
        {u"2014", u"The name must contain at least one letter (A to Z)."},
        {u"RP.2014", u"The name may not contain \".\"."},
        {u"RP\t2014", u"The name may not contain a tab, a line break or another control character."},
        {u"RP\n2014", u"The name may not contain a tab, a line break or another control character."},
        {u"RP\x01x", u"The name may not contain a tab, a line break or another control character."},
        {std::u16string(u"RP\0x", 4), u"The name may not contain a control character."},
        {u"RP\x1bx", u"The name may not contain a control character."},
        {u"RP-2014", u"The name may not contain the character \"-\"."},
        {u"RP/2014", u"The name may not contain the character \"/\"."},
        {u"RP:2014", u"The name may not contain the character \":\"."},
        {u"RP*0.9", u"The name may not contain the character \"*\"."},
        {u"Table\u00f1", u"The name may not contain the character \"\u00f1\"."},
        {u"Lone" + Unit(0xD800) + u"Name", kUnpaired},
        {Unit(0xDC00) + u"A", kUnpaired},
        {u"A" + Unit(0xDC00) + Unit(0xD800), kUnpaired},  // a pair in the wrong order
        {u"Table " + Unit(0xDBFF), kUnpaired},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ItemNameProblem(c.name), c.reason) << std::string(c.name.begin(), c.name.end());
}

}  // namespace
