/*
 * Tests the UTF-16 text runtime. It covers conversion to and from UTF-8 and an ANSI code page,
 * with bad input mapped to U+FFFD or '?', and %n placeholder substitution. It also covers number
 * formatting and strict parsing, case-aware comparison and editing, and item-name normalisation,
 * comparison and directory ordering. Fixed seeds keep the randomized round-trip and
 * name-comparison tests repeatable. Routines that write into a caller's buffer are expected to
 * leave a terminated empty string when they fail or produce nothing.
 */
#include "runtime/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>

namespace {

TEST(TextConversion, Utf8RoundTripsEveryPlane) {
    // One character from each UTF-8 length, including U+FFFD itself and a character outside the
    // BMP that needs a surrogate pair in UTF-16.
    std::u16string text = u"A\u00E9\u20AC\uFFFD\U0001F600z";
    std::string utf8 = qnToNarrow(text, qnCodePageUtf8);
    EXPECT_EQ(utf8, "A\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBD\xF0\x9F\x98\x80z");
    EXPECT_EQ(qnToWide(utf8.c_str(), qnCodePageUtf8), text);
    EXPECT_EQ(qnFromUtf8(utf8), text);
}

// A truncated sequence that is otherwise valid yields a single replacement. The overlong,
// surrogate and out-of-range cases yield one replacement per byte.
TEST(TextConversion, MalformedUtf8BecomesReplacementCharacters) {
    struct Case {
        std::string bytes;
        std::u16string wide;
    } cases[] = {
        {"a\x80z", u"a\uFFFDz"},                  // lone continuation byte
        {"a\xC3", u"a\uFFFD"},                    // truncated at the end
        {"\xE2\x82z", u"\uFFFDz"},                // truncated 3-byte sequence: one replacement
        {"\xC0\xAF", u"\uFFFD\uFFFD"},            // overlong form
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xFF", u"\uFFFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(qnToWide(c.bytes.c_str(), qnCodePageUtf8), c.wide) << c.bytes;
}

TEST(TextConversion, UnpairedSurrogatesEncodeAsReplacement) {
    // A high surrogate not followed by a low one, and a lone low surrogate, each become one
    // replacement: U+FFFD in UTF-8 and '?' in the ANSI page.
    std::u16string lone = {u'a', char16_t(0xD800), u'b', char16_t(0xDC00)};
    EXPECT_EQ(qnToNarrow(lone, qnCodePageUtf8), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
    EXPECT_EQ(qnToNarrow(lone, qnCodePageAnsi), "a?b?");
}

TEST(TextConversion, AnsiCodePageRoundTripsAllBytes) {
    std::string all;
    // Byte 0 is left out because input is read as a zero-terminated string, so byte b sits at
    // index b − 1 in the result.
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    std::u16string wide = qnToWide(all.c_str(), qnCodePageAnsi);
    ASSERT_EQ(wide.size(), 255u);
    EXPECT_EQ(wide[0x80 - 1], u'\u20AC');
    EXPECT_EQ(wide[0x9F - 1], u'\u0178');
    EXPECT_EQ(wide[0xE9 - 1], u'\u00E9');
    EXPECT_EQ(qnToNarrow(wide, qnCodePageAnsi), all);
    // What the code page cannot hold becomes '?'; a surrogate pair is one character.
    EXPECT_EQ(qnToNarrow(u"x\u0100\U0001F600y", qnCodePageAnsi), "x??y");
}

TEST(TextConversion, EmptyNullAndUnknownCodePage) {
    // Null or empty input converts to empty even for an unknown code page. Only non-empty text
    // reaches the conversion, which throws with a different message for each direction.
    EXPECT_EQ(qnToWide(static_cast<const char*>(nullptr), qnCodePageUtf8), u"");
    EXPECT_EQ(qnToWide("", 1234), u"");
    EXPECT_EQ(qnToNarrow(u"", 1234), "");
    try {
        qnToWide("abc", 1234);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Text conversion failed");
    }
    try {
        qnToNarrow(u"abc", 1234);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Text encoding failed");
    }
}

TEST(TextConversion, RandomUtf16RoundTripsThroughUtf8) {
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::u16string text;
        for (int i = 0; i < 20; ++i) {
            char32_t c = random() % 0x110000;
            // Surrogate code points are replaced by 'A' and zero by 1, so each string is well
            // formed and contains no terminator that c_str would cut at.
            if (c >= 0xD800 && c <= 0xDFFF) c = 0x41;
            if (c == 0) c = 1;
            if (c < 0x10000) {
                text.push_back(static_cast<char16_t>(c));
            } else {
                // Standard UTF-16 split: of the 20 bits left after subtracting 0x10000, the top 10
                // go into the high surrogate and the low 10 into the low surrogate.
                c -= 0x10000;
                text.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
                text.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
            }
        }
        ASSERT_EQ(qnToWide(qnToNarrow(text, qnCodePageUtf8).c_str(), qnCodePageUtf8), text);
    }
}

TEST(TextArg, PlaceholderRules) {
    struct Case {
        std::u16string text, argument, expected;
    } cases[] = {
        {u"Rows=%1 Columns=%2", u"5", u"Rows=5 Columns=%2"},
        {u"Rows=5 Columns=%2", u"7", u"Rows=5 Columns=7"},
        {u"%2 and %2 but not %1x", u"A", u"%2 and %2 but not Ax"},
        {u"%3 then %2", u"A", u"%3 then A"},
        {u"100%", u"A", u"100%"},
        {u"%0 %", u"A", u"%0 %"},
        {u"%10 %1", u"A", u"%10 A"},
        {u"%12", u"A", u"A"},
        {u"no placeholder", u"A", u"no placeholder"},
    };
    for (const auto& c : cases) EXPECT_EQ(qnArg(c.text, c.argument), c.expected);
    EXPECT_EQ(qnArgI64(u"%1", -42), u"-42");
    EXPECT_EQ(qnArgU64(u"%1", 18446744073709551615ULL), u"18446744073709551615");
}

TEST(TextArg, SeveralArgumentsNeverRescanInsertedText) {
    // A folder that itself holds "%2" must survive as given.
    EXPECT_EQ(qnArg(u"%1/%2", u"/tmp/a%2b", u"file.sys"), u"/tmp/a%2b/file.sys");
    EXPECT_EQ(qnArg(u"%1%2%3.%4.%5", u"/d%1", u"/", u"trace", u"20240305", u"txt"), u"/d%1/trace.20240305.txt");
    // Numbers are matched by rank, as chained single calls would.
    EXPECT_EQ(qnArg(u"%5 %2 %5", u"a", u"b"), u"b a b");
    EXPECT_EQ(qnArg(u"%1 %2 %3", u"a", u"b"), u"a b %3");
}

TEST(TextNumbers, Formatting) {
    EXPECT_EQ(qnIntToText(-255, 10), u"-255");
    EXPECT_EQ(qnIntToText(255, 16), u"ff");
    // Negative values in base 16 print as their 32-bit two's complement, and zero padding never
    // truncates a longer number.
    EXPECT_EQ(qnIntToText(-1, 16), u"ffffffff");
    EXPECT_EQ(qnNumberToText(65535, 16), u"ffff");
    EXPECT_EQ(qnZeroPadded(42, 5), u"00042");
    EXPECT_EQ(qnZeroPadded(123456, 3), u"123456");
    char16_t buffer[64];
    qn_ExhibitSizeStr(12, 3, buffer);
    EXPECT_EQ(std::u16string(buffer), u"qnExhibit Rows=12 Columns=3");
    char16_t small[20];
    // The formatters return false when the text plus terminator exceeds the given capacity (20
    // here), and they leave an empty string behind.
    EXPECT_TRUE(qnFormatCreatedBy(buffer, 64, u"Ann", u"Jan 01, 2024"));
    EXPECT_EQ(std::u16string(buffer), u"Created by Ann on Jan 01, 2024");
    EXPECT_FALSE(qnFormatLastSavedBy(small, 20, u"Ann", u"Jan 01, 2024"));
    EXPECT_EQ(small[0], u'\0');
}

TEST(TextNumbers, ParsingIntegersAndDoubles) {
    struct Case {
        std::u16string text;
        bool ok;
        std::int32_t value;
    } ints[] = {
        {u" 42 ", true, 42},  {u"42x", false, 0},  {u"", false, 0},
        {u"-17", true, -17},  {u"+5\t", true, 5},  {u"2147483647", true, 2147483647},
        {u"2147483648", false, 0}, {u"-2147483648", true, -2147483647 - 1}, {u"4 2", false, 0},
        {u"2019", true, 2019}, {u"12 S", false, 0}, {u"-", false, 0},
    };
    for (const auto& c : ints) {
        // ok is seeded with the opposite of the expected result, so the test fails unless every
        // call writes it.
        bool ok = !c.ok;
        EXPECT_EQ(qnToInt(c.text, &ok), c.value) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(ok, c.ok) << std::string(c.text.begin(), c.text.end());
    }
    bool ok = false;
    EXPECT_DOUBLE_EQ(qnToDouble(u" -1.5e2 ", &ok), -150.0);
    EXPECT_TRUE(ok);
    // Hexadecimal floating-point and a leading dot are accepted. A comma decimal, overflow to
    // infinity and a doubled sign are rejected with 0.
    EXPECT_DOUBLE_EQ(qnToDouble(u"-0x1.8p1", &ok), -3.0);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(qnToDouble(u".5", &ok), 0.5);
    EXPECT_TRUE(ok);
    EXPECT_EQ(qnToDouble(u"0x-1", &ok), 0.0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(qnToDouble(u"1,5", &ok), 0.0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(qnToDouble(u"1e999", &ok), 0.0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(qnToDouble(u"--1", &ok), 0.0);
    EXPECT_FALSE(ok);
    // The ok pointer may be omitted.
    EXPECT_EQ(qnToDouble(u"   "), 0.0);
}

TEST(TextEditing, CompareContainsCase) {
    // Mode 0 ignores case and mode 1 does not. The accented case compares é against è after
    // folding, so the first string is greater.
    EXPECT_EQ(qnCompareText(u"abc", u"ABC", 0), 0);
    EXPECT_GT(qnCompareText(u"abc", u"ABC", 1), 0);
    EXPECT_LT(qnCompareText(u"ab", u"abc", 1), 0);
    EXPECT_GT(qnCompareText(u"\u00E9t\u00E9", u"\u00C9T\u00C8", 0), 0);
    EXPECT_TRUE(qnContainsText(u"Mortality Table", u"TABLE", 0));
    EXPECT_FALSE(qnContainsText(u"Mortality Table", u"TABLE", 1));
    EXPECT_TRUE(qnContainsText(u"", u"", 1));
    // Case mapping covers Latin-1, Latin Extended and Cyrillic letters. Units without case,
    // including both halves of a surrogate pair, pass through unchanged.
    EXPECT_EQ(qnUpperCased(u"sep \u00E9\u0161\u0444\U0001F600"), u"SEP \u00C9\u0160\u0424\U0001F600");
    EXPECT_EQ(qnLowerCased(u"SEP \u00C9\u0160\u0424\u0178"), u"sep \u00E9\u0161\u0444\u00FF");
}

TEST(TextEditing, SimplifiedSplitReplace) {
    // Runs of any blank, no-break space included, collapse to one space, and the ends are trimmed.
    EXPECT_EQ(qnSimplified(u"  a \t\n b  c\u00A0 "), u"a b c");
    EXPECT_EQ(qnSimplified(u" \t "), u"");

    using V = std::vector<std::u16string>;
    // Split keeps empty leading and trailing fields. An empty separator returns the whole text as
    // one field, and separators may be several units long.
    EXPECT_EQ(qnSplit(u"a;b;;", u";"), (V{u"a", u"b", u"", u""}));
    EXPECT_EQ(qnSplit(u",a,,", u","), (V{u"", u"a", u"", u""}));
    EXPECT_EQ(qnSplit(u"", u";"), (V{u""}));
    EXPECT_EQ(qnSplit(u"a;b", u""), (V{u"a;b"}));
    EXPECT_EQ(qnSplit(u"a::b", u"::"), (V{u"a", u"b"}));

    std::u16string text = u"a-b-c";
    // Replacement continues after the inserted text, so "-" to "--" does not loop, and an empty
    // pattern changes nothing.
    qnReplaceAll(text, u"-", u"--");
    EXPECT_EQ(text, u"a--b--c");
    qnReplaceAll(text, u"", u"x");
    EXPECT_EQ(text, u"a--b--c");
    qnReplaceAll(text, u"--", u"");
    EXPECT_EQ(text, u"abc");
}

TEST(TextNames, NormalizeItemName) {
    std::u16string name;
    // Blank runs collapse and ends are trimmed, with 0x85 and 0xA0 counted as blanks. A name that
    // is blank or longer than 58 units after this fails and leaves the output empty.
    EXPECT_TRUE(qnNormalizeItemName(u"  Table   A\t", name));
    EXPECT_EQ(name, u"Table A");
    EXPECT_FALSE(qnNormalizeItemName(u" \u00A0\u0085 ", name));
    EXPECT_EQ(name, u"");
    // The limit counts units after normalisation.
    std::u16string fits = u"  " + std::u16string(58, u'x') + u"   ";
    EXPECT_TRUE(qnNormalizeItemName(fits, name));
    EXPECT_EQ(name.size(), 58u);
    // 59 units hold a 58-unit name plus its terminator.
    char16_t buffer[59] = {u'q'};
    std::u16string tooLong(59, u'x');
    EXPECT_FALSE(qnNormalizeItemName(tooLong.c_str(), buffer));
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_TRUE(qnNormalizeItemName(u"a  b", buffer));
    EXPECT_EQ(std::u16string(buffer), u"a b");
}

TEST(TextNames, NormalizeNameForKeys) {
    // Only ASCII letters are lowered, so É keeps its case. "up-94 scale É" is 13 units.
    EXPECT_EQ(qnNormalizeName(u"  UP-94 \t\r\nScale \u00C9 "), u"up-94 scale \u00C9");
    EXPECT_EQ(qnNormalizedNameLength(u"  UP-94 \t\r\nScale \u00C9 "), 13u);
    EXPECT_EQ(qnNormalizedNameLength(u"   "), 0u);
    char16_t buffer[16] = {u'x'};
    EXPECT_EQ(qnNormalizeNameTo(u" \u00A0A  B ", buffer), 3u);
    EXPECT_EQ(std::u16string(buffer), u"a b");
    EXPECT_EQ(qnNormalizeNameTo(u" \t", buffer), 0u);
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_TRUE(qnSameName(u"RP-2014  Male", u" rp-2014 male"));
    // Blanks collapse but are not removed, so "RP-2014Male" stays a different name.
    EXPECT_FALSE(qnSameName(u"RP-2014 Male", u"RP-2014Male"));
}

// Names compared in their normalised forms without writing them: random
// names over the units where normalising matters (blanks of every kind,
// letters either side of the case boundary, units above 0x7F), against the
// comparison of the forms written.
TEST(TextNames, CompareNormalizedNamesAgreesWithTheForms) {
    // The first eight units are blanks. The others sit on either side of the ASCII letter ranges
    // or above 0x7F, where case folding must not reach.
    const char16_t units[] = {u' ', u'\t', u'\n', u'\r', 0x0B, 0x0C, 0x85, 0xA0, u'@', u'A', u'Z', u'[',
                              u'`', u'a', u'z', u'{', u'-', 0xC9, 0xE9, 0xFFFF};
    std::mt19937 random(1322);
    const auto name = [&] {
        std::u16string n;
        for (int k = static_cast<int>(random() % 7); k > 0; --k) n += units[random() % std::size(units)];
        return n;
    };
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    int equal = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::u16string a = name();
        // Every third pair appends a blank to a copy of a, which normalises equal, so the equal
        // branch is exercised often.
        const std::u16string b = i % 3 ? name() : a + units[random() % 8];
        const int expected = sign(qnNormalizeName(a).compare(qnNormalizeName(b)));
        ASSERT_EQ(sign(qnCompareNormalizedNames(a, b)), expected) << i;
        // Swapping the arguments must flip the sign, so the comparison is antisymmetric.
        ASSERT_EQ(sign(qnCompareNormalizedNames(b, a)), -expected) << i;
        equal += expected == 0;
    }
    EXPECT_GT(equal, 1000);
    EXPECT_LT(qnCompareNormalizedNames(u"Standard Select", u"  standard  ULTIMATE"), 0);
    EXPECT_EQ(qnCompareNormalizedNames(u"\tA  b ", u"a\u00A0B"), 0);
    EXPECT_LT(qnCompareNormalizedNames(u"ab", u"ab c"), 0);
}

// A placeholder is inserted at index 0 and never appears in the output, so qnSortNameIndex orders
// only indexes from 1 upward. The empty call shows this: its only entry is index 0 and the result
// is empty.
std::vector<std::u16string> SortedNames(std::vector<std::u16string> names) {
    names.insert(names.begin(), u"record zero");
    auto order = qnSortNameIndex(static_cast<std::int32_t>(names.size()),
                                 [&](std::int32_t i) { return std::u16string_view(names[static_cast<std::size_t>(i)]); });
    std::vector<std::u16string> out;
    for (auto i : order) out.push_back(names[static_cast<std::size_t>(i)]);
    return out;
}

TEST(TextNames, DirectoryOrder) {
    using V = std::vector<std::u16string>;
    // Names that start with a number come first, ordered by descending number and then by the rest
    // of the text. Other names follow without regard to case.
    EXPECT_EQ(SortedNames({u"Annuity 2000", u"2012 Scale", u"2019 Scale", u"2019 Base"}),
              (V{u"2019 Base", u"2019 Scale", u"2012 Scale", u"Annuity 2000"}));
    EXPECT_EQ(SortedNames({u"beta", u"ALPHA", u"Gamma"}), (V{u"ALPHA", u"beta", u"Gamma"}));
    EXPECT_TRUE(SortedNames({}).empty());
}

TEST(TextNames, DirectoryOrderIsStrictWeakWhenKindsMix) {
    // Numbered and other names together used to form a cycle:
    // "2000 A" < "1000 B" by number, "1000 B" < "15-X" and "15-X" < "2000 A" by text.
    std::vector<std::u16string> names = {u"2000 A", u"1000 B", u"15-X", u"abc", u"0999", u"2000 a",
                                         u"-5 x", u"(x)", u"12 Scale", u"2000"};
    // Over a set that mixes numbered and plain names, the comparison must be irreflexive,
    // asymmetric and transitive, as std::sort and std::is_sorted require.
    for (const auto& a : names) {
        EXPECT_FALSE(qnCompareItemNames(a, a));
        for (const auto& b : names) {
            if (qnCompareItemNames(a, b)) {
                EXPECT_FALSE(qnCompareItemNames(b, a));
            }
            for (const auto& c : names) {
                if (qnCompareItemNames(a, b) && qnCompareItemNames(b, c)) {
                    EXPECT_TRUE(qnCompareItemNames(a, c));
                }
            }
        }
    }
    auto sorted = SortedNames(names);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), qnCompareItemNames));
    // A bare number sorts ahead of every other name here, including "2000 A".
    EXPECT_EQ(sorted.front(), u"2000");
}

TEST(TextRaw, BufferRoutines) {
    char16_t out[16] = {u'z'};
    // The start position is zero-based and the length is clipped at the end of the text. The
    // return value is the count written, and a start outside the text or a zero length writes an
    // empty string.
    EXPECT_EQ(qnMidText(u"abcdef", 2, 3, out), 3);
    EXPECT_EQ(std::u16string(out), u"cde");
    EXPECT_EQ(qnMidText(u"abcdef", 4, 10, out), 2);
    EXPECT_EQ(std::u16string(out), u"ef");
    EXPECT_EQ(qnMidText(u"abc", 3, 1, out), 0);
    EXPECT_EQ(out[0], u'\0');
    EXPECT_EQ(qnMidText(u"abc", -1, 1, out), 0);
    EXPECT_EQ(qnMidText(u"abc", 0, 0, out), 0);
    EXPECT_EQ(qnCopyText(u"xyz", out), 0);
    EXPECT_EQ(std::u16string(out), u"xyz");
}

}  // namespace
