// One rule for the names and the rates of new stored items on both faces:
// the sheet commands and the library's C exports, as the administrator
// against the stand-in data service. A refused name or table answers FALSE
// (0), sends nothing and leaves the service's items as they were.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

#include "platform/crypto/crypto.h"
#include "tests/worksheet/commands/commands_host.h"

namespace {

using namespace commands_test;

// Every call in this file reaches the host through this accessor. The tests call Control("clear")
// before each write they inspect, so that Operations() and the requests read back afterwards hold
// only that write's sends.
CommandsHost& Host() { return CommandsHost::Get(true); }
// Runs a sheet command by name with its argument cells. Results are compared with kTrue, kFalse
// or, for qnSaveArrayGroup's refusal, a text.
Value Call(const char* name, std::vector<Value> args) { return Host().Call(name, std::move(args)); }

// Builds the label/value header block that qnCreateTable takes as its first argument. Only the
// title, the decrement word and the select flag vary; the gender and the table year 2014 are
// fixed, the same year the C export is given.
Value TableInfo(const std::u16string& title, const char* kind, bool select) {
    return Block({{T("Table Title"), T(title)},
                  {T("Type of Decrement"), T(kind)},
                  {T("Description"), E()},
                  {T("Comments"), E()},
                  {T("Published Reference"), E()},
                  {T("Gender"), T("MALE")},
                  {T("Table Year"), N(2014)},
                  {T("Has Select Period?"), B(select)}});
}
// The scale header always says "1D", matching the single column of age rates passed beside it.
Value ScaleInfo(const std::u16string& title) {
    return Block({{T("Scale Title"), T(title)},
                  {T("Type of Scale"), T("1D")},
                  {T("Description"), E()},
                  {T("Comments"), E()},
                  {T("Published Reference"), E()},
                  {T("Gender"), T("MALE")}});
}
// Dates 45000 to 46000, 2 rates per entry and 64 days between entries are the same four numbers
// the C export qnCreateSeries receives as its last arguments, so both faces describe the same
// series.
Value SeriesInfo(const std::u16string& title) {
    return Block({{T("Interest Series Title"), T(title)},
                  {T("Description"), E()},
                  {T("Comments"), E()},
                  {T("Published Reference"), E()},
                  {T("Earliest Date"), N(45000)},
                  {T("Latest Date"), N(46000)},
                  {T("Average Rates Per Entry"), N(2)},
                  {T("Days Between Entries"), N(64)}});
}
// The Year/Values rows cover 2020 to 2022, the same first and last years passed to the sheet's
// qnSaveArrayGroup after this block.
Value GroupSheet(const std::u16string& title) {
    return Block({{T("Group Title"), T(title)},
                  {T("Item Title"), T("First")},
                  {T("Description"), E()},
                  {T("Published Reference"), E()},
                  {T("Year"), T("Values")},
                  {N(2020), N(1)},
                  {N(2021), N(2)},
                  {N(2022), N(3)}});
}
// Rows of (age, rate) for ages first, first + 1, ...
Value AgeRates(int first, const std::vector<double>& rates) {
    std::vector<std::vector<Value>> rows;
    // Example: AgeRates(20, kFour) gives the rows (20, 0.01), (21, 0.02), (22, 0.03), (23, 0.04).
    for (std::size_t k = 0; k < rates.size(); ++k) rows.push_back({N(first + static_cast<double>(k)), N(rates[k])});
    return Block(rows);
}

// Its ages 20 and 23 are the first and last ages passed to every C qnCreateTable call on kFour.
const std::vector<double> kFour = {0.01, 0.02, 0.03, 0.04};  // a termination table of ages 20 to 23

// The sheet's qnCreateTable and the C export on the same ultimate table:
// both answers, each checked for sending nothing when it refuses.
struct Answers {
    // sheet is true when the command answered kTrue; library is true when the export returned 1.
    bool sheet = false, library = false;
};
// Clears before each face, so that a refusal can be checked to have sent nothing on that face
// alone. Both faces are tried on the same name in turn.
Answers CreateUltimateBothWays(const std::u16string& name) {
    Answers a;
    Host().Control("clear");
    a.sheet = Call("qnCreateTable", {TableInfo(name, "TERMINATION", false), AgeRates(20, kFour), E()}) == kTrue;
    if (!a.sheet) {
        EXPECT_TRUE(Host().Operations().empty()) << "sheet";
    }
    Host().Control("clear");
    // Kind 2646 is the number this file pairs with the sheet word TERMINATION. The ages are 20 to
    // 23 with kFour's rates. The arguments -1, -1 and the two nulls give no select period.
    a.library = Host().Export<decltype(qnCreateTable)>("qnCreateTable")(name.c_str(), u"", u"", u"", 2646, 2014, 1, 20,
                                                                       23, kFour.data(), -1, -1, nullptr,
                                                                       nullptr) == 1;
    if (!a.library) {
        EXPECT_TRUE(Host().Operations().empty()) << "library";
    }
    return a;
}

// Renders a name for failure messages: printable ASCII stays as it is, and every other unit
// becomes <U+XXXX>. For example, u"Zq\t" shows as "Zq<U+0009>". Nine characters plus the
// terminator fit the 12-byte buffer for any 16-bit unit.
std::string Shown(const std::u16string& name) {
    std::string out;
    for (char16_t c : name) {
        if (c >= 32 && c < 127) {
            out += static_cast<char>(c);
        } else {
            char hex[12];
            std::snprintf(hex, sizeof hex, "<U+%04X>", static_cast<unsigned>(c));
            out += hex;
        }
    }
    return out;
}

// Control characters, DEL, the C1 range, line and paragraph separators and
// the letters 241 to 255 are refused by every command and export that
// writes a new item, and nothing reaches the service.
TEST(OneNameRule, RefusedOnBothFacesWithNothingSent) {
    // Besides the characters named above, a dot, a dash and a name of digits only ("2029") are
    // refused as well. Apart from that name, every entry starts with a letter, so the marked
    // character is what sets it apart.
    const std::u16string refused[] = {
        u"Zw\u007Fdel",  u"Zw\u0085nel",     u"Zw\u009Fapc",  u"Zw\u0080pad", u"Zq\tab",     u"Zq\nnewline",
        u"Zq\rcr",       u"Zw\u0001soh",     u"Zw\u001Fus",   u"Zw\u000Bvt",  u"Zw\u2028ls", u"Zw\u2029ps",
        u"Zw A\u00F1o",  u"Zw M\u00FCller",  u"Zw \u00FFy",   u"Zw.dot",      u"Zw-dash",    u"2029",
    };
    // Snapshot of the item files, so that the end of the test can show no refused name left a file
    // on either face.
    const auto files = Host().ItemFiles();
    for (const std::u16string& name : refused) {
        const std::string what = Shown(name);
        // The alert count is taken first, so that the refusals can be checked to raise no alert on
        // the sheet.
        const std::size_t alerts = Host().Host().Alerts().size();
        Host().Control("clear");
        EXPECT_EQ(Call("qnCreateTable", {TableInfo(name, "TERMINATION", false), AgeRates(20, kFour), E()}), kFalse)
            << what;
        EXPECT_EQ(Call("qnCreateScale", {ScaleInfo(name), AgeRates(60, {0, 0.01, 0.01, 0})}), kFalse) << what;
        EXPECT_EQ(Call("qnCreateSeries", {SeriesInfo(name)}), kFalse) << what;
        // The sheet's array-group command refuses with the text "Invalid group name" rather than
        // FALSE.
        EXPECT_EQ(Call("qnSaveArrayGroup", {GroupSheet(name), N(0), N(2020), N(2022), N(5), N(7), N(1), N(3),
                                            Block({{T("")}, {T("")}, {T("")}}), Block({{T("")}, {T("")}}),
                                            Block({{N(0)}, {N(0)}})}),
                  T("Invalid group name"))
            << what;
        EXPECT_EQ(Host().Host().Alerts().size(), alerts) << what;
        EXPECT_TRUE(Host().Operations().empty()) << "sheet " << what;

        // A 64-byte record whose first byte is 1 and whose other bytes are 0, passed with that
        // length, so the name is the only argument under test.
        const std::uint8_t record[64] = {1};
        EXPECT_EQ(Host().Export<decltype(qnCreateTable)>("qnCreateTable")(name.c_str(), u"", u"", u"", 2646, 2014, 1,
                                                                          20, 23, kFour.data(), -1, -1, nullptr,
                                                                          nullptr),
                  0)
            << what;
        // Scale ages 60 to 63, carrying kFour's four rates.
        EXPECT_EQ(Host().Export<decltype(qnCreateProjectionScale)>("qnCreateProjectionScale")(
                      name.c_str(), u"", u"", u"", 1, 1, 0, 0, 0, 0.0, 60, 63, 0, 0, kFour.data()),
                  0)
            << what;
        EXPECT_EQ(Host().Export<decltype(qnCreateSeries)>("qnCreateSeries")(name.c_str(), u"", u"", u"", 45000, 46000,
                                                                            2, 64),
                  0)
            << what;
        EXPECT_EQ(Host().Export<decltype(qnSaveArrayGroup)>("qnSaveArrayGroup")(name.c_str(), record, 64), 0) << what;
        EXPECT_TRUE(Host().Operations().empty()) << "library " << what;
    }
    // Across all 18 names and both faces, no item file was added or changed.
    EXPECT_TRUE(Host().ChangedItemFiles(files).empty());
}

// Random names over the characters at the rule's edges: the sheet and the
// C export answer alike, and a refusal sends nothing. Accepted names are
// written (under a name with a letter, the printable characters only).
TEST(OneNameRule, SheetAndLibraryAgreeOnRandomNames) {
    // The pool holds the units on both sides of each edge: 0x1F/0x20, 0x7E/0x7F, 0x9F/0xA0,
    // 0xF0/0xF1, 0xFF/0x100, and 0x2027 to 0x202A around the two separators. It also holds the
    // blanks, a CJK letter and punctuation.
    const char16_t pool[] = {u'A',    u'z',    u' ',    u'\t',   u'\n',   u'\r',   0x01,   0x1F,   0x20,
                             0x7E,    0x7F,    0x80,    0x85,    0x9F,    0xA0,    0xA1,   0xE9,   0xF0,
                             0xF1,    0xFF,    0x100,   0x2027,  0x2028,  0x2029,  0x202A, 0x4E2D, u'_',
                             u'~',    u'7',    u'.',    u'-',    0x1A,    0x1B};
    // A fixed seed, so the same 60 names are drawn on every run and a failure repeats.
    std::mt19937 random(119);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pool) - 1), length(0, 5);
    int refusedCount = 0, acceptedCount = 0;
    for (int i = 0; i < 60; ++i) {
        // Every third name has no "Zr" prefix, so names made only of pool units, including the
        // empty name when the length draw is 0, are tried too.
        std::u16string name = i % 3 == 0 ? u"" : u"Zr";
        // Appends 0 to 5 units drawn from the pool.
        for (std::size_t n = length(random); n > 0; --n) name += pool[pick(random)];
        const Answers a = CreateUltimateBothWays(name);
        EXPECT_EQ(a.sheet, a.library) << Shown(name);
        (a.sheet ? acceptedCount : refusedCount)++;
    }
    // Both outcomes were met, or the draw tells nothing.
    EXPECT_GT(refusedCount, 10);
    // With 60 draws, more than 10 on each side shows that the pool reaches both outcomes of the
    // rule.
    EXPECT_GT(acceptedCount, 10);
}

// The stored name of an item file: after the magic, the type and the name's
// length, the name in UTF-8.
std::string StoredName(const std::string& bytes) {
    // Reads the 32-bit length at bytes 8 to 11 in the machine's byte order; the name starts at
    // byte 12. A file shorter than 12 bytes gives "". substr stops at the end of the bytes if the
    // length runs past them.
    if (bytes.size() < 12) return "";
    std::uint32_t length = 0;
    std::memcpy(&length, bytes.data() + 8, sizeof length);
    return bytes.substr(12, length);
}
// Narrows each UTF-16 unit to one byte. That equals UTF-8 only for ASCII, which is all the names
// given to it hold: letters and spaces.
std::string Utf8(const std::u16string& ascii) { return std::string(ascii.begin(), ascii.end()); }

// Blanks at a name's ends (spaces, tabs, carriage returns, line feeds) are
// no part of it, on every call that takes a name and on both faces: created
// padded, an item is stored under the name without them ("Zq\n" as "Zq"),
// and any padding of that name deletes it, the blanks not counted against
// its 58 characters.
TEST(OneNameRule, PaddedNamesAreTrimmedOnBothFaces) {
    const char16_t blanks[] = {u' ', u'\t', u'\r', u'\n'};
    const std::u16string letters = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::mt19937 random(1127);
    std::uniform_int_distribution<int> padLength(0, 3), coin(0, 1), any(0, 1000);
    // Draws 0 to 3 blanks, each one of the four chosen by a draw modulo 4.
    const auto pad = [&] {
        std::u16string p;
        for (int n = padLength(random); n > 0; --n) p += blanks[static_cast<std::size_t>(any(random)) % 4];
        return p;
    };
    struct Case {
        std::u16string core, created, deleted;
        bool createOnSheet, deleteOnSheet;
    };
    std::vector<Case> cases;
    // The report's name, each face creating and each deleting; and a name
    // of two letters with a line feed after it.
    const std::u16string longest = u"Zz" + std::u16string(54, u'y') + u"Zz";
    for (int way = 0; way < 4; ++way)
        cases.push_back({longest, u"  " + longest + u"  ", u"  " + longest + u"  ", way / 2 == 1, way % 2 == 1});
    cases.push_back({u"Zq", u"Zq\n", u"Zq\n", true, false});
    // Created with a trailing line feed and deleted with a leading tab, so the two calls match
    // only through the trimmed name.
    cases.push_back({u"Zq", u"Zq\n", u"\tZq", false, true});
    // Random names of 2 to 58 characters (single blanks inside), most at the
    // longest, under random paddings.
    for (int i = 0; i < 32; ++i) {
        // Half the time the length is 58 minus 0 to 3, giving 55 to 58. Otherwise it is 2 plus 0
        // to 56, giving 2 to 58.
        const int length = coin(random) ? 58 - padLength(random) : 2 + any(random) % 57;
        std::u16string core = u"Zp";
        while (static_cast<int>(core.size()) < length) {
            // A blank is allowed only after a non-blank and never as the last unit, so a core
            // never ends in a blank and never holds two blanks in a row. Each chance is 150 in
            // 1001.
            const bool blank = core.back() != u' ' && static_cast<int>(core.size()) < length - 1 && any(random) < 150;
            core += blank ? u' ' : letters[static_cast<std::size_t>(any(random)) % letters.size()];
        }
        cases.push_back({core, pad() + core + pad(), pad() + core + pad(), coin(random) == 1, coin(random) == 1});
    }
    for (const Case& c : cases) {
        const std::string what = Shown(c.created) + " deleted as " + Shown(c.deleted) +
                                 (c.createOnSheet ? ", created on the sheet" : ", created by the library") +
                                 (c.deleteOnSheet ? ", deleted on the sheet" : ", deleted by the library");
        const auto before = Host().ItemFiles();
        const bool created =
            c.createOnSheet
                ? Call("qnCreateTable", {TableInfo(c.created, "TERMINATION", false), AgeRates(20, kFour), E()}) == kTrue
                : Host().Export<decltype(qnCreateTable)>("qnCreateTable")(c.created.c_str(), u"", u"", u"", 2646, 2014,
                                                                          1, 20, 23, kFour.data(), -1, -1, nullptr,
                                                                          nullptr) == 1;
        // ASSERT stops the test here, since no later check means anything without the item.
        ASSERT_TRUE(created) << what;
        const auto written = Host().ChangedItemFiles(before);
        // Exactly one file was added or changed, and it is the new item's.
        ASSERT_EQ(written.size(), 1U) << what;
        // The stored name must be the trimmed core; for example, "  Zq\n" is stored as "Zq".
        EXPECT_EQ(StoredName(Host().ItemFiles().at(written[0])), Utf8(c.core)) << what;
        // Read under any padding, on both faces, once the directory knows it.
        Host().Sync();
        EXPECT_TRUE(ImportedItem(Host(), c.core.c_str()).Found()) << what;
        EXPECT_TRUE(ImportedItem(Host(), c.deleted.c_str()).Found()) << what;
        // A found name imports as a multi-cell answer rather than a single value.
        EXPECT_EQ(Call("qnImportName", {T(c.deleted)}).kind, Value::Kind::Multi) << what;

        Host().Control("clear");
        // The C delete takes names each ended by a 0 unit, with their count (here 1). The pushed 0
        // ends the one name, and c_str adds a further terminator after it.
        std::u16string list = c.deleted;
        list.push_back(u'\0');
        const bool deleted =
            c.deleteOnSheet ? Call("qnDeleteNames", {Block({{T(c.deleted)}})}) == kTrue
                            : Host().Export<decltype(qnDeleteNames)>("qnDeleteNames")(list.c_str(), 1) == 1;
        EXPECT_TRUE(deleted) << what;
        // Exactly one send, and it is a names delete.
        EXPECT_EQ(Host().Operations(), std::vector<std::string>{"names-delete"}) << what;
        // Compared against the snapshot taken before the item was created, so an empty result
        // means the created file is gone.
        EXPECT_TRUE(Host().ChangedItemFiles(before).empty()) << what;  // the item is gone
    }
}

// A series under a padded name of 58 characters: created, given rates, its
// rates deleted and itself deleted under other paddings of its name, on
// each face.
TEST(OneNameRule, PaddedSeriesNameOnEveryCall) {
    // 2 + 54 + 2 gives 58 characters, so the trimmed name is at the length limit while each padded
    // form runs past it.
    const std::u16string core = u"Zs" + std::u16string(54, u's') + u"Zs";
    const auto padded = [&core](const char16_t* before, const char16_t* after) {
        return std::u16string(before) + core + after;
    };
    for (bool onSheet : {false, true}) {
        SCOPED_TRACE(onSheet ? "sheet" : "library");
        const auto before = Host().ItemFiles();
        // Four different paddings, one per call, so every call after the creation finds the series
        // only through its trimmed name.
        const std::u16string created = padded(u"  ", u"\n"), added = padded(u"\t", u"  "),
                             thinned = padded(u"\r\n", u""), deleted = padded(u" ", u"\t ");
        if (onSheet) {
            ASSERT_EQ(Call("qnCreateSeries", {SeriesInfo(created)}), kTrue);
            EXPECT_EQ(Call("qnAddRates", {T(added), Block({{N(45200), N(0.05)}, {N(45300), N(0.06)}}), N(0)}),
                      kTrue);
            EXPECT_EQ(Call("qnDeleteRates", {T(thinned), N(45200)}), kTrue);
            EXPECT_EQ(Call("qnDeleteNames", {Block({{T(deleted)}})}), kTrue);
        } else {
            ASSERT_EQ(Host().Export<decltype(qnCreateSeries)>("qnCreateSeries")(created.c_str(), u"", u"", u"", 45000,
                                                                                46000, 2, 64),
                      1);
            // Pairs of date and rate: 0.05 at 45200 and 0.06 at 45300, the same as the sheet's two
            // rows.
            const double rates[] = {45200, 0.05, 45300, 0.06};
            EXPECT_EQ(Host().Export<decltype(qnAddRatesToSeries)>("qnAddRatesToSeries")(added.c_str(), 0, 2, rates),
                      1);
            // Deletes the rate at 45200 that the call before added.
            const std::int32_t keys[] = {45200};
            EXPECT_EQ(Host().Export<decltype(qnDeleteRatesFromSeries)>("qnDeleteRatesFromSeries")(thinned.c_str(), 1,
                                                                                                  keys),
                      1);
            std::u16string list = deleted;
            list.push_back(u'\0');
            EXPECT_EQ(Host().Export<decltype(qnDeleteNames)>("qnDeleteNames")(list.c_str(), 1), 1);
        }
        // Against the snapshot taken before this face's pass, so the pass left no item behind.
        EXPECT_TRUE(Host().ChangedItemFiles(before).empty());  // the series is gone
    }
}

// The bytes of a name as every request ends it: its units, then a 0 unit.
std::string Ended(const std::u16string& name) {
    // The name's units in memory order, then a 0 unit. For example, "Zq" gives 6 bytes. A trailing
    // blank therefore stops a match, because the 0 unit must come straight after the last letter.
    const std::u16string ended = name + u'\0';
    return std::string(reinterpret_cast<const char*>(ended.data()), 2 * ended.size());
}
// Whether a body carries the name itself: its units, ended, after no blank.
bool CarriesBare(const std::string& body, const std::u16string& name) {
    // Checks every match of the ended name. A match at the body's start counts at once. Otherwise
    // the unit before it is rebuilt low byte first, and a blank there means the match is a padded
    // name rather than the bare one.
    const std::string bytes = Ended(name);
    for (std::size_t at = body.find(bytes); at != std::string::npos; at = body.find(bytes, at + 1)) {
        if (at < 2) return true;
        const auto before = static_cast<char16_t>(static_cast<unsigned char>(body[at - 2]) |
                                                  static_cast<unsigned char>(body[at - 1]) << 8);
        if (before != u' ' && before != u'\t' && before != u'\r' && before != u'\n') return true;
    }
    return false;
}
// The bodies of the requests the service received since the last clear.
std::vector<std::string> RequestBodies() {
    std::vector<std::string> bodies;
    // The reply to "requests" has three leading characters skipped; the rest parses as a JSON
    // array. Each entry's "data" is Base64, and a body that fails to decode is kept as an empty
    // string.
    for (const auto& r : nlohmann::json::parse(Host().Control("requests").substr(3))) {
        const auto bytes = qn::crypto::Base64Decode(r["data"].get<std::string>());
        bodies.emplace_back(bytes ? std::string(bytes->begin(), bytes->end()) : std::string());
    }
    return bodies;
}
// An array-group record of no arrays: its title, then six empty texts;
// or, `titleLast`, the six empty texts, then the title as the record's last
// bytes (no 0 unit after it).
std::vector<std::uint8_t> TitleOnlyGroup(const std::u16string& title, bool titleLast = false) {
    // Lays out a 64-byte header whose first two bytes hold the kind 29989, and seven offsets at
    // byte 32 + 4 × i. Each text is appended as a 4-byte unit count, its units and a 0 unit.
    // Example: title "Zq" first puts it at 64 (10 bytes), then six empty texts of 6 bytes each,
    // 110 bytes in all.
    std::vector<std::uint8_t> record(64, 0);
    const std::uint16_t kind = 29989;
    std::memcpy(record.data(), &kind, 2);
    for (int k = 0; k < 7; ++k) {
        // With titleLast, k = 0 to 6 gives i = 1 to 6 and then 0, so the six empty texts come
        // first and the title is appended after them.
        const int i = titleLast ? (k + 1) % 7 : k;
        const std::u16string text = i == 0 ? title : u"";
        const auto at = static_cast<std::uint32_t>(record.size());
        const auto units = static_cast<std::uint32_t>(text.size());
        std::memcpy(record.data() + 32 + 4 * i, &at, 4);
        // With titleLast the title gets no 0 unit, so "Zq" sits at 100 and the record ends at 108
        // on its last letter.
        record.resize(record.size() + 4 + 2 * text.size() + (i == 0 && titleLast ? 0 : 2), 0);
        std::memcpy(record.data() + at, &units, 4);
        std::memcpy(record.data() + at + 4, text.data(), 2 * text.size());
    }
    return record;
}
// The title in the stored record of an array group.
std::u16string StoredGroupTitle(const std::u16string& name) {
    // Reads the layout TitleOnlyGroup builds: the first text's offset at byte 32, then its unit
    // count and its units. A missing item gives "(not found)".
    const ImportedItem item(Host(), name.c_str());
    if (!item.Found()) return u"(not found)";
    const auto at = item.At<std::uint32_t>(32);
    std::u16string title(item.At<std::uint32_t>(at), u'\0');
    for (std::size_t k = 0; k < title.size(); ++k) title[k] = item.At<char16_t>(at + 4 + 2 * k);
    return title;
}

// Every call that writes an item sends its name without the blanks at its
// ends, on both faces, whichever blanks pad it; an array group saved under
// a padded title stores the title without them, as tables, scales and
// series do.
TEST(OneNameRule, EveryWriterSendsTheNameWithoutItsBlanks) {
    using Write = std::function<bool(const std::u16string& name)>;
    // Returns the pointer unchanged. Each export is fetched once here and captured by reference in
    // the writers below.
    const auto library = [](auto* function) { return function; };
    auto* createTable = library(Host().Export<decltype(qnCreateTable)>("qnCreateTable"));
    auto* createScale = library(Host().Export<decltype(qnCreateProjectionScale)>("qnCreateProjectionScale"));
    auto* createSeries = library(Host().Export<decltype(qnCreateSeries)>("qnCreateSeries"));
    auto* addRates = library(Host().Export<decltype(qnAddRatesToSeries)>("qnAddRatesToSeries"));
    auto* deleteRates = library(Host().Export<decltype(qnDeleteRatesFromSeries)>("qnDeleteRatesFromSeries"));
    auto* saveGroup = library(Host().Export<decltype(qnSaveArrayGroup)>("qnSaveArrayGroup"));
    auto* deleteNames = library(Host().Export<decltype(qnDeleteNames)>("qnDeleteNames"));
    // dated pairs a date with a rate, as in the series test. curve holds the pairs (0, 0.03) and
    // (1, 0.04), sent with 45100 as the second argument.
    const double dated[] = {45200, 0.05, 45300, 0.06};
    const double curve[] = {0, 0.03, 1, 0.04};
    // Deletes the 45200 rate that the dated write adds.
    const std::int32_t keys[] = {45200};
    struct Writer {
        const char* what;
        char kind;  // t table, s scale, r and q series (made by each face), g group: the name's own item
        Write write;
    };
    // The order matters: each series is created before its rates are added or deleted. The
    // library-made series (r) is thinned by the C delete, and the sheet-made one (q) loses 45300,
    // which the sheet's qnAddRates added.
    const Writer writers[] = {
        {"qnCreateTable", 't',
         [&](const std::u16string& n) {
             return createTable(n.c_str(), u"", u"", u"", 2646, 2014, 1, 20, 23, kFour.data(), -1, -1, nullptr,
                                nullptr) == 1;
         }},
        {"sheet qnCreateTable", 't',
         [](const std::u16string& n) {
             return Call("qnCreateTable", {TableInfo(n, "TERMINATION", false), AgeRates(20, kFour), E()}) == kTrue;
         }},
        {"qnCreateProjectionScale", 's',
         [&](const std::u16string& n) {
             return createScale(n.c_str(), u"", u"", u"", 1, 1, 0, 0, 0, 0.0, 60, 63, 0, 0, kFour.data()) == 1;
         }},
        {"sheet qnCreateScale", 's',
         [](const std::u16string& n) {
             return Call("qnCreateScale", {ScaleInfo(n), AgeRates(60, {0, 0.01, 0.01, 0})}) == kTrue;
         }},
        {"qnCreateSeries", 'r',
         [&](const std::u16string& n) { return createSeries(n.c_str(), u"", u"", u"", 45000, 46000, 2, 64) == 1; }},
        {"sheet qnCreateSeries", 'q',
         [](const std::u16string& n) { return Call("qnCreateSeries", {SeriesInfo(n)}) == kTrue; }},
        {"qnAddRatesToSeries, dated", 'r',
         [&](const std::u16string& n) { return addRates(n.c_str(), 0, 2, dated) == 1; }},
        {"qnAddRatesToSeries, a curve", 'r',
         [&](const std::u16string& n) { return addRates(n.c_str(), 45100, 2, curve) == 1; }},
        {"sheet qnAddRates", 'q',
         [](const std::u16string& n) {
             return Call("qnAddRates", {T(n), Block({{N(45200), N(0.05)}, {N(45300), N(0.06)}}), N(0)}) == kTrue;
         }},
        {"qnDeleteRatesFromSeries", 'r', [&](const std::u16string& n) { return deleteRates(n.c_str(), 1, keys) == 1; }},
        {"sheet qnDeleteRates", 'q',
         [](const std::u16string& n) { return Call("qnDeleteRates", {T(n), N(45300)}) == kTrue; }},
        {"qnSaveArrayGroup", 'g',
         [&](const std::u16string& n) {
             const std::vector<std::uint8_t> record = TitleOnlyGroup(n);
             return saveGroup(n.c_str(), record.data(), static_cast<std::int32_t>(record.size())) == 1;
         }},
        {"qnSaveArrayGroup, its title the record's last bytes", 'g',
         [&](const std::u16string& n) {
             const std::vector<std::uint8_t> record = TitleOnlyGroup(n, true);
             return saveGroup(n.c_str(), record.data(), static_cast<std::int32_t>(record.size())) == 1;
         }},
        {"sheet qnSaveArrayGroup", 'g',
         [](const std::u16string& n) {
             return Call("qnSaveArrayGroup", {GroupSheet(n), N(0), N(2020), N(2022), N(5), N(7), N(1), N(3),
                                              Block({{T("")}, {T("")}, {T("")}}), Block({{T("")}, {T("")}}),
                                              Block({{N(0)}, {N(0)}})}) == kTrue;
         }},
    };
    // Blanks before only, after only, on both sides, and mixed on both sides.
    const std::vector<std::pair<std::u16string, std::u16string>> paddings = {
        {u" ", u""}, {u"", u"\t"}, {u"\r\n", u"\n"}, {u"\t ", u" \r"}};
    for (std::size_t p = 0; p < paddings.size(); ++p) {
        const auto padded = [&](const std::u16string& core) { return paddings[p].first + core + paddings[p].second; };
        // Indexed by the position of a writer's kind in "tsrqg"; both faces of a kind write the
        // same core.
        const std::u16string names[] = {u"Zpad Table", u"Zpad Scale", u"Zpad Series", u"Zpad Sheet Series",
                                         u"Zpad Group"};
        const std::u16string kinds = u"tsrqg";
        std::u16string deleted;
        for (const Writer& w : writers) {
            const std::u16string& core = names[kinds.find(static_cast<char16_t>(w.kind))];
            const std::string what = std::string(w.what) + " of " + Shown(padded(core));
            Host().Control("clear");
            ASSERT_TRUE(w.write(padded(core))) << what;
            // After the clear, these bodies come only from this one write.
            const std::vector<std::string> bodies = RequestBodies();
            ASSERT_FALSE(bodies.empty()) << what;
            bool sent = false;
            for (const std::string& body : bodies) {
                sent = sent || CarriesBare(body, core);
                // No body may hold the padded name ended by its 0 unit, so the name is never sent
                // whole.
                EXPECT_EQ(body.find(Ended(padded(core))), std::string::npos) << what << ": sent with its blanks";
            }
            EXPECT_TRUE(sent) << what << ": the name without its blanks is in no request";
            // An array group also keeps the title inside its record, so the stored title must be
            // trimmed as well.
            if (w.kind == 'g') {
                Host().Sync();
                EXPECT_EQ(StoredGroupTitle(padded(core)), core) << what;
            }
        }
        // All five padded names, each ended by a 0 unit, for the C delete with a count of 5.
        for (const std::u16string& core : names) deleted += padded(core) + u'\0';
        Host().Control("clear");
        // Odd paddings delete on the sheet and even ones through the library, so each face deletes
        // under two paddings.
        const bool sheet = p % 2 == 1;
        if (sheet) {
            EXPECT_EQ(Call("qnDeleteNames", {Block({{T(padded(names[0]))}, {T(padded(names[1]))}, {T(padded(names[2]))},
                                                    {T(padded(names[3]))}, {T(padded(names[4]))}})}),
                      kTrue);
        } else {
            EXPECT_EQ(deleteNames(deleted.c_str(), 5), 1);
        }
        const std::vector<std::string> bodies = RequestBodies();
        // One request carries all five names.
        ASSERT_EQ(bodies.size(), 1U);
        for (const std::u16string& core : names) {
            EXPECT_TRUE(CarriesBare(bodies[0], core)) << Shown(padded(core)) << " deleted";
            EXPECT_EQ(bodies[0].find(Ended(padded(core))), std::string::npos) << Shown(padded(core)) << " deleted";
        }
    }
}

// The rates the sheet command refuses, the C export refuses too: nothing
// is sent and nothing stored.
TEST(OneRateRule, TableContentsRefusedOnBothFaces) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Ages 20 to 25; it is used only by the sheet call that must be accepted at the end.
    const Value goodUltimate = AgeRates(20, {0.01, 0.02, 0.03, 0.04, 0.05, 0.06});  // ages 20 to 25
    // The corner cell of the select grid's header row, whose other cells are the durations 0 and
    // 1.
    const Value selectCorner = T("SELECTAGE/SELECTYEAR");
    struct Case {
        const char* what;
        const char* kind;            // the sheet's word; the C kind follows it
        std::vector<double> ultimate;  // from age 20
        int firstSelect = -1;
        // Number of select rates for each select age.
        std::vector<std::int16_t> lengths;
        // Rates in age order, lengths[k] for age firstSelect + k.
        std::vector<double> select;
        bool onSheetToo = true;  // false: a select grid the sheet's layout cannot hold
    } cases[] = {
        {"rate 1.5", "TERMINATION", {0.01, 1.5, 0.03, 0.04}, -1, {}, {}, true},
        {"rate NaN", "TERMINATION", {0.01, nan, 0.03, 0.04}, -1, {}, {}, true},
        {"rate below 0", "TERMINATION", {0.01, -0.01, 0.03, 0.04}, -1, {}, {}, true},
        {"rate 1 before the last age", "RETIREMENT", {0.01, 1, 0.03, 0.04}, -1, {}, {}, true},
        {"mortality ending below 1", "MORTALITY", {0.01, 0.02, 0.03, 0.9}, -1, {}, {}, true},
        {"select rate 1.5", "TERMINATION", {0.01, 0.02, 0.03, 0.04, 0.05, 0.06}, 20, {2, 2}, {0.001, 1.5, 0.001, 0.002}, true},
        {"select rate NaN", "TERMINATION", {0.01, 0.02, 0.03, 0.04, 0.05, 0.06}, 20, {2, 2}, {0.001, nan, 0.001, 0.002}, true},
        {"select rate 1 early", "TERMINATION", {0.01, 0.02, 0.03, 0.04, 0.05, 0.06}, 20, {2, 2}, {0.001, 1, 0.001, 0.002}, true},
        {"select past the last age", "TERMINATION", {0.01, 0.02, 0.03, 0.04, 0.05, 0.06}, 24, {2, 2},
         {0.001, 0.002, 0.001, 0.002}, true},
        {"select ages short of the ultimate", "TERMINATION", {0.01, 0.02, 0.03, 0.04, 0.05, 0.06}, 16, {2, 2},
         {0.001, 0.002, 0.001, 0.002}, true},
        {"a select age short of the ultimate", "TERMINATION", {0.01, 0.02, 0.03, 0.04, 0.05, 0.06}, 18, {1, 2},
         {0.001, 0.001, 0.002}, false},
        {"a select age without rates", "TERMINATION", {0.01, 0.02, 0.03, 0.04, 0.05, 0.06}, 20, {2, 0},
         {0.001, 0.002}, false},
        {"select ages ending before the age below the ultimate", "TERMINATION",
         {0.01, 0.02, 0.03, 0.04, 0.05, 0.06}, 16, {4, 4}, {0.001, 0.002, 0.003, 0.004, 0.001, 0.002, 0.003, 0.004},
         false},
    };
    const auto files = Host().ItemFiles();
    for (const Case& c : cases) {
        const std::u16string name = u"Zr Refused Rates";
        const bool select = c.firstSelect >= 0;
        // The sheet's words map to the C kinds: MORTALITY to 2644, RETIREMENT to 2645, and
        // anything else to 2646.
        const std::int16_t kind = std::string(c.kind) == "MORTALITY" ? 2644 : std::string(c.kind) == "RETIREMENT" ? 2645 : 2646;
        // The last ultimate age: 23 for four rates, 25 for six.
        const int last = 20 + static_cast<int>(c.ultimate.size()) - 1;
        Host().Control("clear");
        // The select arguments are the first select age and the next one, the rates and the
        // lengths. Without a select period they are -1, -1 and nulls, as in the other calls.
        EXPECT_EQ(Host().Export<decltype(qnCreateTable)>("qnCreateTable")(
                      name.c_str(), u"", u"", u"", kind, 2014, 1, 20, static_cast<std::int16_t>(last),
                      c.ultimate.data(), static_cast<std::int16_t>(select ? c.firstSelect : -1),
                      static_cast<std::int16_t>(select ? c.firstSelect + 1 : -1), select ? c.select.data() : nullptr,
                      select ? c.lengths.data() : nullptr),
                  0)
            << c.what;
        EXPECT_TRUE(Host().Operations().empty()) << "library " << c.what;

        // A sheet cell holds no NaN: the sheet refuses that cell itself.
        bool onSheet = c.onSheetToo;
        // A NaN rate is tried only on the C face.
        for (double q : c.ultimate) onSheet = onSheet && !std::isnan(q);
        for (double q : c.select) onSheet = onSheet && !std::isnan(q);
        if (!onSheet) continue;
        Value grid = E();
        if (select) {
            // The sheet grid is always two ages by durations 0 and 1, filled from select[0] to
            // select[3]. Cases that do not fit this shape are marked onSheetToo false and skipped
            // above.
            std::vector<std::vector<Value>> rows = {{selectCorner, N(0), N(1)}};
            for (int k = 0; k < 2; ++k)
                rows.push_back({N(c.firstSelect + k), N(c.select[2 * k]), N(c.select[2 * k + 1])});
            grid = Block(rows);
        }
        EXPECT_EQ(Call("qnCreateTable", {TableInfo(name, c.kind, select), AgeRates(20, c.ultimate), grid}), kFalse)
            << c.what;
        EXPECT_TRUE(Host().Operations().empty()) << "sheet " << c.what;
    }
    // No case, on either face, added or changed an item file.
    EXPECT_TRUE(Host().ChangedItemFiles(files).empty());
    // The same shapes with good rates are accepted on both faces.
    const std::vector<double> ultimate = {0.01, 0.02, 0.03, 0.04, 0.05, 0.06};
    const std::vector<std::int16_t> lengths = {2, 2};
    const std::vector<double> selectRates = {0.001, 0.002, 0.001, 0.002};
    // The same layout as the refused select cases: ultimate ages 20 to 25 and select ages 20 and
    // 21 with 2 rates each, all rates below 1.
    EXPECT_EQ(Host().Export<decltype(qnCreateTable)>("qnCreateTable")(u"Zr Accepted Rates", u"", u"", u"", 2646, 2014,
                                                                      1, 20, 25, ultimate.data(), 20, 21,
                                                                      selectRates.data(), lengths.data()),
              1);
    // The sheet call uses the same name and shape as the library call just before it and must
    // answer TRUE as well.
    EXPECT_EQ(Call("qnCreateTable", {TableInfo(u"Zr Accepted Rates", "TERMINATION", true), goodUltimate,
                                     Block({{selectCorner, N(0), N(1)}, {N(20), N(0.001), N(0.002)},
                                            {N(21), N(0.001), N(0.002)}})}),
              kTrue);
}

}  // namespace
