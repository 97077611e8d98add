// The table-administration exports as the administrator, against the
// stand-in data service: create, import, change and delete round trips for
// a table, a scale, a series and an array group, each read back through the
// store's lookups; and every check that refuses a request before it is sent.
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/import_layout.h"
#include "runtime/text.h"
#include "tables/lookup_mortality.h"
#include "tables/series_prepare.h"
#include "tables/series_store.h"
#include "tests/core/admin_fixture.h"
#include "tools/dataservice/samples.h"

namespace admin_test {
namespace {

using AdminTest = AdminTestBase<true>;

// Copies sizeof(T) bytes out of the detail record's rows at a byte offset with memcpy, so fields
// at any alignment, including the pointers the import stores inside the record, are read without
// casting the buffer to T. The offset is not checked, so callers keep to the bytes the import
// wrote.
template <class T> T At(const qnDetailRecord* detail, std::size_t offset) {
    T value;
    std::memcpy(&value, reinterpret_cast<const std::uint8_t*>(detail->rows) + offset, sizeof value);
    return value;
}
// Gives the address of a byte inside the record's rows; the tests compare it with a stored pointer
// field to show that an imported array sits in the same buffer, straight after the fixed head.
const std::uint8_t* Row(const qnDetailRecord* detail, std::size_t offset) {
    return reinterpret_cast<const std::uint8_t*>(detail->rows) + offset;
}
// The text a pointer field of the import layout points at.
std::u16string TextAt(const qnDetailRecord* detail, std::size_t field) {
    // Reads the pointer stored at the field and copies the text up to its terminating zero, so the
    // field must point at zero-terminated text.
    return std::u16string(At<const char16_t*>(detail, field));
}
// The record's pointer carries no length, so the caller passes the count, such as 41 for an
// ultimate table with ages 20 to 60.
std::vector<double> DoublesAt(const qnDetailRecord* detail, std::size_t field, std::size_t n) {
    const double* p = At<const double*>(detail, field);
    return std::vector<double>(p, p + n);
}

// Builds count values first, first + step, first + 2·step and so on; Ramp(41, 0.01, 0.001) gives
// 0.01 at index 0 (age 20) and 0.05 at index 40 (age 60), and a negative step gives a falling
// ramp, as in the scale test.
std::vector<double> Ramp(int count, double first, double step) {
    std::vector<double> v;
    for (int i = 0; i < count; ++i) v.push_back(first + step * i);
    return v;
}

// An ASSERT inside a void helper only leaves the helper, so a failed synchronisation marks the
// test failed but the calling test goes on.
void Sync() {
    double directoryTime = 0;
    ASSERT_EQ(qnSyncWithServer(&directoryTime), 1);
}

// Every text of the import head: the record's five, then kind, gender and
// the creation time under the manual clock.
void ExpectTexts(const qnDetailRecord* d, const char16_t* title, const char16_t* kind, const char16_t* gender) {
    // Both tables and scales are checked through this helper, so these offsets hold for the heads
    // of both kinds of record.
    EXPECT_EQ(TextAt(d, 24), title);
    EXPECT_EQ(TextAt(d, 40), u"About it");
    EXPECT_EQ(TextAt(d, 48), u"Made by a test");
    EXPECT_EQ(TextAt(d, 56), u"Nowhere");
    EXPECT_EQ(TextAt(d, 8), u"Demo Administrator");
    EXPECT_EQ(TextAt(d, 32), kind);
    EXPECT_EQ(TextAt(d, 64), gender);
    EXPECT_EQ(TextAt(d, 16), u"Jan 1, 2026 @ 12:00:00.123 UTC");
}

// Under this fixture the rights check must report 1, the success value the other exports also
// return.
TEST_F(AdminTest, AdministratorHasRights) { EXPECT_EQ(qnHasAdminRights(), 1); }

TEST_F(AdminTest, UltimateTableRoundTrip) {
    const char16_t* name = u"Admin Termination Table";
    const std::vector<double> q = Ramp(41, 0.01, 0.001);  // ages 20 to 60
    // The -1, -1 and the two nulls give no select part; the select test below passes 30, 33, a
    // rate array and lengths in those places.
    ASSERT_EQ(qnCreateTable(name, u"About it", u"Made by a test", u"Nowhere", 2646, 2021, 2, 20, 60, q.data(), -1,
                            -1, nullptr, nullptr),
              1);
    // The create sends exactly one request and reads nothing back.
    EXPECT_EQ(Operations(), std::vector<std::string>{"mortality-write"});
    // The first read comes after a synchronisation; the rewrite further down is read back without
    // one, which is what that step checks.
    Sync();
    qnMortalityTable* table = qnGetMortalityTable(name);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetDimension(), 1);
    // Rates are indexed by age minus the first age: age 25 reads q[5], 0.015. The comparison is
    // exact because the doubles pass through unchanged.
    for (int age = 20; age <= 60; ++age) EXPECT_EQ(table->GetRates()->Value(age), q[age - 20]) << age;
    EXPECT_EQ(std::u16string(table->GetHeader()->GetCreatedBy()), u"Demo Administrator");
    table->unlock();

    // One buffer serves every import in this test, and each import writes it again.
    qnDetailMemory detail(366);
    ASSERT_EQ(qnImportNamedItem(name, detail.get()), 1);
    const qnDetailRecord* d = detail.get();
    EXPECT_EQ(At<std::int16_t>(d, 0), 2646);
    EXPECT_EQ(At<std::int16_t>(d, 2), 1);
    EXPECT_EQ(At<std::int16_t>(d, 72), 2021);
    // This byte is 0 for this ultimate table and 1 for the select table below.
    EXPECT_EQ(At<std::uint8_t>(d, 74), 0);
    EXPECT_EQ(At<std::int16_t>(d, 76), 20);
    EXPECT_EQ(At<std::int16_t>(d, 78), 60);
    // The rates pointer points back into the record, to byte 88 straight after the head; with a
    // select part the head is longer and the rates start at 112.
    EXPECT_EQ(At<const double*>(d, 80), reinterpret_cast<const double*>(Row(d, 88)));
    EXPECT_EQ(DoublesAt(d, 80, 41), q);
    // The gender argument 2 reads back as "Female", and 1 as "Male" in the select test.
    ExpectTexts(d, name, u"Termination", u"Female");

    // Changed rates replace the pooled copy at once.
    const std::vector<double> changed = Ramp(41, 0.02, 0.0005);
    // Creating under the same name changes the table; no synchronisation follows, so the rates
    // read at the next step come from this process's store, updated by the write itself.
    ASSERT_EQ(qnCreateTable(name, u"About it", u"Made by a test", u"Nowhere", 2646, 2021, 2, 20, 60, changed.data(),
                            -1, -1, nullptr, nullptr),
              1);
    table = qnGetMortalityTable(name);
    ASSERT_NE(table, nullptr);
    for (int age = 20; age <= 60; ++age) EXPECT_EQ(table->GetRates()->Value(age), changed[age - 20]) << age;
    table->unlock();

    // A deleted table is no longer used by this process, pooled or not.
    ASSERT_EQ(qnDeleteNames(NameList({name}).c_str(), 1), 1);
    // After the delete the lookup and the import fail at once, and the synchronisation that
    // follows does not bring the table back.
    EXPECT_EQ(qnGetMortalityTable(name), nullptr);
    EXPECT_EQ(qnImportNamedItem(name, detail.get()), 0);
    Sync();
    EXPECT_EQ(qnGetMortalityTable(name), nullptr);
}

// The header's decrement kinds: each is written and read back with its
// type, and only mortality must end in a rate of 1; any other kind is
// refused before anything is sent (one with every bit of 0x0A54 too: the
// table it made could not be read back).
TEST_F(AdminTest, TableKindsOfTheDecrements) {
    const std::vector<double> q = Ramp(5, 0.1, 0.05);  // ages 60 to 64, the last rate 0.3
    // A null type marks a kind whose create must return 0 and send nothing.
    struct Case {
        const char16_t* name;
        std::int16_t kind;
        const char16_t* type;  // as the import reads it back; null: refused
    } cases[] = {
        {u"Admin Kind Retirement", 2645, u"Retirement"},
        {u"Admin Kind Termination", 2646, u"Termination"},
        {u"Admin Kind Disability", 2647, u"Disability"},
        {u"Admin Kind Other", 0x0A5C, nullptr},  // every bit of 0x0A54, but no decrement
        {u"Admin Kind Mortality", 2644, nullptr},  // its last rate is not 1
        {u"Admin Kind None", 0, nullptr},
        {u"Admin Kind Factor", 15018, nullptr},
        {u"Admin Kind Short", 2643, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The count of requests before the create; a refused case must leave it unchanged, which
        // shows the refusal happens before any request.
        const std::size_t sent = Operations().size();
        ASSERT_EQ(qnCreateTable(c.name, u"", u"", u"", c.kind, 2026, 1, 60, 64, q.data(), -1, -1, nullptr, nullptr),
                  c.type ? 1 : 0);
        if (!c.type) {
            EXPECT_EQ(Operations().size(), sent);
            continue;
        }
        Sync();
        qnDetailMemory detail(366);
        ASSERT_EQ(qnImportNamedItem(c.name, detail.get()), 1);
        // The kind comes back exactly as given, and the type text at offset 32 follows from it.
        EXPECT_EQ(At<std::int16_t>(detail.get(), 0), c.kind);
        EXPECT_EQ(TextAt(detail.get(), 32), c.type);
    }
}

TEST_F(AdminTest, SelectTableRoundTrip) {
    const char16_t* name = u"Admin Select Table";
    std::vector<double> ultimate = Ramp(81, 0.001, 0.0005);  // ages 20 to 100
    ultimate.back() = 1.0;                                    // a mortality table ends in 1
    const std::int16_t lengths[] = {3, 3, 2, 2};                    // select ages 30 to 33
    // Ten select rates, the sum of the lengths 3 + 3 + 2 + 2, in order of issue age and then
    // duration.
    const std::vector<double> select = Ramp(10, 0.0001, 0.0001);
    ASSERT_EQ(qnCreateTable(name, u"About it", u"Made by a test", u"Nowhere", 2644, 2015, 1, 20, 100,
                            ultimate.data(), 30, 33, select.data(), lengths),
              1);
    Sync();
    qnMortalityTable* table = qnGetMortalityTable(name);
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->IsSelect());
    // k walks the select rates in the order they were given: issue 30 takes k 0 to 2 (ages 30 to
    // 32), and issue 31 takes k 3 to 5 (ages 31 to 33).
    int k = 0;
    for (int issue = 30; issue <= 33; ++issue)
        for (int t = 0; t < lengths[issue - 30]; ++t, ++k)
            EXPECT_EQ(table->GetSelectRate(issue + t, issue), select[k]) << issue << " " << t;
    // Issue age 33 has a select period of two years, so age 40 falls back to the ultimate rate for
    // age 40, ultimate[40 - 20].
    EXPECT_EQ(table->GetSelectRate(40, 33), ultimate[20]);
    table->unlock();

    qnDetailMemory detail(366);
    ASSERT_EQ(qnImportNamedItem(name, detail.get()), 1);
    const qnDetailRecord* d = detail.get();
    // 2 here, where the ultimate table wrote 1 at this offset.
    EXPECT_EQ(At<std::int16_t>(d, 2), 2);
    EXPECT_EQ(At<std::int16_t>(d, 72), 2015);
    EXPECT_EQ(At<std::uint8_t>(d, 74), 1);
    EXPECT_EQ(At<std::int16_t>(d, 76), 20);
    EXPECT_EQ(At<std::int16_t>(d, 78), 100);
    // The select part adds the first and last select ages at 88 and 90, the lengths pointer at 96
    // and the select rates pointer at 104, so the ultimate rates move from byte 88 to byte 112.
    EXPECT_EQ(At<std::int16_t>(d, 88), 30);
    EXPECT_EQ(At<std::int16_t>(d, 90), 33);
    EXPECT_EQ(At<const double*>(d, 80), reinterpret_cast<const double*>(Row(d, 112)));
    EXPECT_EQ(DoublesAt(d, 80, 81), ultimate);
    EXPECT_EQ(DoublesAt(d, 104, 10), select);
    const std::int16_t* importedLengths = At<const std::int16_t*>(d, 96);
    EXPECT_EQ(std::vector<std::int16_t>(importedLengths, importedLengths + 4),
              std::vector<std::int16_t>(lengths, lengths + 4));
    ExpectTexts(d, name, u"Mortality", u"Male");
    // Deleted at the end, so the service no longer holds this table once the test is over.
    ASSERT_EQ(qnDeleteNames(NameList({name}).c_str(), 1), 1);
}

TEST_F(AdminTest, ScalesRoundTrip) {
    const char16_t* oneAxis = u"Admin Scale One";
    const char16_t* twoAxis = u"Admin Scale Two";
    const std::vector<double> rates1 = Ramp(11, 0.02, -0.001);  // ages 0 to 10
    // Type 1 ignores the optional block and the years, even unusable ones.
    ASSERT_EQ(qnCreateProjectionScale(oneAxis, u"About it", u"Made by a test", u"Nowhere", 1, 3, 1, 7, 8, 0.5, 0, 10,
                                      9999, 1, rates1.data()),
              1);
    const std::vector<double> rates2 = Ramp(12, 0.01, 0.001);  // ages 60 to 62 by years 2020 to 2023
    // The 12 rates are 3 ages (60 to 62) times 4 years (2020 to 2023); 2015, 2027 and 0.0125 come
    // back as the scale's extension and at offsets 74, 76 and 80 of the import.
    ASSERT_EQ(qnCreateProjectionScale(twoAxis, u"About it", u"Made by a test", u"Nowhere", 2, 5, 1, 2015, 2027,
                                      0.0125, 60, 62, 2020, 2023, rates2.data()),
              1);
    Sync();

    // The item comes back locked; scale1 is built from its body and used after the unlock, so the
    // test relies on the built table not needing the item.
    qnServerData* item = qnGetServerData(oneAxis, false);
    ASSERT_NE(item, nullptr);
    qnTableRecordInfo info;
    ASSERT_TRUE(qnReadTableRecordInfo(item->Body(), info));
    // The record's year is 2000 although 7 and 8 were passed, because type 1 ignores the years.
    EXPECT_EQ(info.year, 2000);
    auto scale1 = qnMakeTableFromRecord(item->Body());
    item->unlock();
    for (int age = 0; age <= 10; ++age) EXPECT_EQ(scale1->Value(age), rates1[age]) << age;

    item = qnGetServerData(twoAxis, false);
    ASSERT_NE(item, nullptr);
    auto scale2 = qnMakeTableFromRecord(item->Body());
    item->unlock();
    // A reference dynamic_cast throws std::bad_cast when the built table is not two-dimensional,
    // and the test framework reports that as a failure.
    const auto& two = dynamic_cast<const qnScale2D&>(*scale2);
    EXPECT_EQ(two.Values(), rates2);
    EXPECT_EQ(two.Extension().first, 2015);
    EXPECT_EQ(two.Extension().third, 0.0125);

    qnDetailMemory detail(366);
    ASSERT_EQ(qnImportNamedItem(oneAxis, detail.get()), 1);
    const qnDetailRecord* d = detail.get();
    EXPECT_EQ(At<std::int16_t>(d, 0), 19186);
    EXPECT_EQ(At<std::int16_t>(d, 2), 1);
    // A one-axis scale stores its first and last ages at 72 and 74, then a rates pointer at 80
    // that points to byte 88, where the 11 rates follow.
    EXPECT_EQ(At<std::int16_t>(d, 72), 0);
    EXPECT_EQ(At<std::int16_t>(d, 74), 10);
    EXPECT_EQ(At<const double*>(d, 80), reinterpret_cast<const double*>(Row(d, 88)));
    EXPECT_EQ(DoublesAt(d, 80, 11), rates1);
    ExpectTexts(d, oneAxis, u"1D", u"Unisex");

    // The same buffer is imported into again, and d still points at it, so the checks below see
    // the two-axis record.
    ASSERT_EQ(qnImportNamedItem(twoAxis, detail.get()), 1);
    EXPECT_EQ(At<std::int16_t>(d, 2), 5);
    EXPECT_EQ(At<std::uint8_t>(d, 72), 1);
    EXPECT_EQ(At<std::int16_t>(d, 74), 2015);
    EXPECT_EQ(At<std::int16_t>(d, 76), 2027);
    EXPECT_EQ(At<double>(d, 80), 0.0125);
    EXPECT_EQ(At<std::int16_t>(d, 88), 60);
    EXPECT_EQ(At<std::int16_t>(d, 90), 62);
    EXPECT_EQ(At<std::int16_t>(d, 92), 2020);
    EXPECT_EQ(At<std::int16_t>(d, 94), 2023);
    // After the age range at 88 and 90 and the year range at 92 and 94, the rates pointer at 96
    // points to byte 104.
    EXPECT_EQ(At<const double*>(d, 96), reinterpret_cast<const double*>(Row(d, 104)));
    EXPECT_EQ(DoublesAt(d, 96, 12), rates2);
    ExpectTexts(d, twoAxis, u"2D", u"Other");

    // Both go in one request.
    Control("clear");
    ASSERT_EQ(qnDeleteNames(NameList({oneAxis, twoAxis}).c_str(), 2), 1);
    EXPECT_EQ(Operations(), std::vector<std::string>{"names-delete"});
    // One request deleted both names, and both lookups fail straight away, with no
    // synchronisation.
    EXPECT_EQ(qnGetServerData(oneAxis, false), nullptr);
    EXPECT_EQ(qnGetServerData(twoAxis, false), nullptr);
}

// The prepared rate record stored for a key: its head and segments.
struct StoredRates {
    qnPreparedSeriesHead head{};
    std::vector<qnRateSchedule> segments;
};
// Reads the record stored under exactly this key (qnRuleEqual). It returns false when the lookup
// fails, and copies the head from the start of the buffer and head.count segments from byte 16.
bool ReadRates(const char16_t* name, std::int32_t key, StoredRates& out) {
    std::vector<std::uint8_t> record(qnRateRecordBytes);
    if (!qnGetInterestSeriesRate(name, key, qnRuleEqual, record.data(), qnRateRecordBytes)) return false;
    std::memcpy(&out.head, record.data(), sizeof out.head);
    out.segments.resize(out.head.count);
    std::memcpy(out.segments.data(), record.data() + 16, sizeof(qnRateSchedule) * out.head.count);
    return true;
}

TEST_F(AdminTest, SeriesRoundTrip) {
    const char16_t* name = u"Admin Yield Curve";
    // Creating the series is a single request, with nothing read back.
    ASSERT_EQ(qnCreateSeries(name, u"About it", u"Made by a test", u"Nowhere", 45000, 46000, 2, 64), 1);
    EXPECT_EQ(Operations(), std::vector<std::string>{"series-create"});

    // A term structure at one date; the first time carries the forward
    // convention and the caller's pairs come back unchanged.
    const std::vector<double> curve = {65534, 0.03, 1, 0.035, 5, 0.04};
    std::vector<double> caller = curve;
    ASSERT_EQ(qnAddRatesToSeries(name, 45100.0, 3, caller.data()), 1);
    EXPECT_EQ(caller, curve);
    StoredRates stored;
    ASSERT_TRUE(ReadRates(name, 45100, stored));
    // The segments are stored in the reverse order of the caller's pairs: the pair with time 5 and
    // rate 0.04 comes first, and the first pair, rate 0.03, comes last with origin time 0 rather
    // than the time it was given.
    EXPECT_EQ(stored.head.timing, qnTimingForward);
    ASSERT_EQ(stored.segments.size(), 3u);
    EXPECT_EQ(stored.segments[0].annualRate, 0.04);
    EXPECT_EQ(stored.segments[0].originTime, 5.0);
    EXPECT_EQ(stored.segments[1].annualRate, 0.035);
    EXPECT_EQ(stored.segments[2].annualRate, 0.03);
    EXPECT_EQ(stored.segments[2].originTime, 0.0);

    // Dated yearly rates, one per date.
    const std::vector<double> dated = {45200.0, 0.05, 45300.0, 0.06};
    // A date of 0 switches to dated pairs (date, rate): each date gets a record of its own with a
    // single segment.
    ASSERT_EQ(qnAddRatesToSeries(name, 0.0, 2, dated.data()), 1);
    ASSERT_TRUE(ReadRates(name, 45200, stored));
    ASSERT_EQ(stored.segments.size(), 1u);
    EXPECT_EQ(stored.segments[0].annualRate, 0.05);
    ASSERT_TRUE(ReadRates(name, 45300, stored));
    EXPECT_EQ(stored.segments[0].annualRate, 0.06);

    const std::int32_t gone[] = {45200};
    // Deleting key 45200 leaves 45300 in place.
    ASSERT_EQ(qnDeleteRatesFromSeries(name, 1, gone), 1);
    EXPECT_FALSE(ReadRates(name, 45200, stored));
    EXPECT_TRUE(ReadRates(name, 45300, stored));

    ASSERT_EQ(qnDeleteNames(NameList({name}).c_str(), 1), 1);
    EXPECT_FALSE(ReadRates(name, 45300, stored));
    // Once the series is deleted, adding rates to its name returns 0.
    EXPECT_EQ(qnAddRatesToSeries(name, 0.0, 2, dated.data()), 0);
}

// Two arrays whose values are multiplied by scale; 1.5 turns Limit B's 10 and 20 into 15 and 30.
// The fixed save time written at byte 8 lets the test show that the service puts its own time
// there.
std::vector<std::uint8_t> GroupRecord(double scale) {
    using qn::standin::SampleArray;
    const std::vector<SampleArray> arrays = {
        {u"Limit A", u"First limit", u"", u"", 2020, {1000 * scale, 2000 * scale, 3000 * scale}},
        {u"Limit B", u"Second limit", u"", u"", 2019, {10 * scale, 20 * scale}},
    };
    std::vector<std::uint8_t> record = qn::standin::EncodeArrayGroupRecord(u"Admin Limits", arrays);
    // A save time the service replaces with its own.
    const std::int64_t saved = 1709647387250;  // 2024-03-05 14:03:07.250 UTC
    std::memcpy(record.data() + 8, &saved, sizeof saved);
    return record;
}

// Returns an empty vector when the group or the array is missing. It reads last year minus first
// year plus one values, 3 for Limit A, and unlocks the group before returning.
std::vector<double> GroupValues(const char16_t* group, const char16_t* array) {
    qnArrayGroup* found = qnFindArrayGroup(group);
    if (found == nullptr) return {};
    std::vector<double> out;
    if (const qnArrayHandle* h = found->FindArray(array))
        out.assign(h->GetValues(), h->GetValues() + (h->GetLastYear() - h->GetFirstYear() + 1));
    found->unlock();
    return out;
}

// Wall-clock milliseconds since the epoch, used to bracket the save time the service records.
std::int64_t RealMsecs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

TEST_F(AdminTest, ArrayGroupRoundTrip) {
    const char16_t* name = u"Admin Limits";
    const std::vector<std::uint8_t> record = GroupRecord(1.0);
    // The save is bracketed by these two readings, so the stored time must fall between them; this
    // relies on the service and the test sharing a clock.
    const std::int64_t before = RealMsecs();
    ASSERT_EQ(qnSaveArrayGroup(name, record.data(), static_cast<std::int32_t>(record.size())), 1);
    const std::int64_t after = RealMsecs();
    Sync();
    EXPECT_EQ(GroupValues(name, u"Limit A"), (std::vector<double>{1000, 2000, 3000}));
    EXPECT_EQ(GroupValues(name, u"Limit B"), (std::vector<double>{10, 20}));

    // The record as stored, with the time the service saved it at 8, the
    // date text's offset at 60, then the text.
    qnDetailMemory detail(366);
    ASSERT_EQ(qnImportNamedItem(name, detail.get()), 1);
    const qnDetailRecord* d = detail.get();
    const std::int64_t saved = At<std::int64_t>(d, 8);
    EXPECT_GE(saved, before);
    EXPECT_LE(saved, after);
    std::vector<std::uint8_t> expected = record;
    const auto length = static_cast<std::uint32_t>(record.size());
    // Apart from the save time, the stored record must match the sent one except at byte 60, where
    // the record's length is written: the text starts right after the record.
    std::memcpy(expected.data() + 8, &saved, 8);
    std::memcpy(expected.data() + 60, &length, 4);
    EXPECT_EQ(0, std::memcmp(Row(d, 0), expected.data(), expected.size()));
    // The date text of the save time, laid out for a record that holds a
    // time one knows.
    std::vector<std::uint8_t> laidOut(record.size() + 128);
    // The buffer is 128 bytes longer than the record, leaving room for the date text, which starts
    // at the record's length.
    ASSERT_GT(qnLayOutImportedItem(record, 29989, laidOut.data(), laidOut.size()), 0u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(laidOut.data() + length)),
              u"Mar 5, 2024 @ 14:03:07.250 UTC");

    // Saved again with other values: this process uses them at once.
    const std::vector<std::uint8_t> changed = GroupRecord(1.5);
    ASSERT_EQ(qnSaveArrayGroup(name, changed.data(), static_cast<std::int32_t>(changed.size())), 1);
    // No synchronisation comes between the second save and this read; the new values 15 and 30
    // come from the save itself.
    EXPECT_EQ(GroupValues(name, u"Limit B"), (std::vector<double>{15, 30}));

    ASSERT_EQ(qnDeleteNames(NameList({name}).c_str(), 1), 1);
    EXPECT_EQ(qnFindArrayGroup(name), nullptr);
}

// A write rebuilds only what reads the written name: every pooled table and
// array group that does not read it stays as it is (the very object, not
// read again), whether it reads one name or several; every one that reads
// it is built again from the written item, read once.
TEST_F(AdminTest, AWriteRebuildsOnlyWhatReadsTheWrittenName) {
    // The current version of each item, counting from 1. Each write below raises its counter
    // before writing, so the expected-rate lambdas follow it.
    struct Versions {
        int a = 1, b = 1, s = 1, g = 1;
    } v;
    // Four rates for ages 60 to 63 that end in 1.0, as a mortality kind must.
    const auto writeTable = [](const char16_t* name, double q60) {
        const double q[] = {q60, 0.1, 0.2, 1.0};
        return qnCreateTable(name, u"", u"", u"", 2644, 2020, 1, 60, 63, q, -1, -1, nullptr, nullptr) == 1;
    };
    const auto writeScale = [](int version) {
        const double r = 0.01 * version;
        const double improvement[] = {r, r, r, r};
        // A type-1 scale for ages 60 to 63 with the same improvement r at each age.
        return qnCreateProjectionScale(u"ZRs", u"", u"", u"", 1, 1, 0, 0, 0, 0.0, 60, 63, 0, 0, improvement) == 1;
    };
    const auto writeGroup = [](int version) {
        const std::vector<std::uint8_t> record = qn::standin::EncodeArrayGroupRecord(
            u"ZRg", {{u"Version", u"", u"", u"", 2020, {static_cast<double>(version)}}});
        return qnSaveArrayGroup(u"ZRg", record.data(), static_cast<std::int32_t>(record.size())) == 1;
    };
    const auto qa = [&v] { return 0.01 * v.a; };
    const auto qb = [&v] { return 0.02 * v.b; };
    // q times (1 - 0.01·s) to the power 10; with s = 1 that is about 0.904·q. The exponent 10
    // matches the gap between the tables' year 2020 and the 2030 in the expressions.
    const auto projected = [&v](double q) { return q * std::pow(1.0 - 0.01 * v.s, 10); };
    ASSERT_TRUE(writeTable(u"ZRa", qa()) && writeTable(u"ZRb", qb()) && writeScale(v.s) && writeGroup(v.g));
    Sync();
    struct Table {
        const char16_t* text;
        // The letters of the stored items each expression reads; none reads the group g.
        std::u16string reads;  // the stored names it reads, as letters
        std::function<double()> q60;
    };
    const Table tables[] = {
        {u"ZRa", u"a", qa},
        {u"ZRb", u"b", qb},
        {u"ZRa * 0.5", u"a", [&] { return 0.5 * qa(); }},
        {u"0.5 * ZRa + 0.5 * ZRb", u"ab", [&] { return 0.5 * qa() + 0.5 * qb(); }},
        {u"ZRb -> ZRs ( 2030 )", u"bs", [&] { return projected(qb()); }},
        {u"ZRa -> ZRs ( 2030 )", u"as", [&] { return projected(qa()); }},
    };
    struct Write {
        char16_t name;
        std::function<bool()> write;
    };
    // The writes go in the order a, s, b, g, and each raises its version inside the lambda, so the
    // write and the expected values use the same new version.
    const Write writes[] = {
        {u'a', [&] { return writeTable(u"ZRa", 0.01 * ++v.a); }},
        {u's', [&] { return writeScale(++v.s); }},
        {u'b', [&] { return writeTable(u"ZRb", 0.02 * ++v.b); }},
        {u'g', [&] { return writeGroup(++v.g); }},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(std::string("a write of ZR") + static_cast<char>(w.name));
        // Each held through the write, so that a table built again cannot
        // take its place in memory.
        std::vector<qnMortalityTable*> held;
        // Every table and the group are looked up and held locked before the write and released
        // only after the comparison.
        for (const Table& t : tables) {
            held.push_back(qnGetMortalityTable(t.text));
            ASSERT_NE(held.back(), nullptr);
        }
        qnArrayGroup* group = qnFindArrayGroup(u"ZRg");
        ASSERT_NE(group, nullptr);
        ASSERT_TRUE(w.write());
        // Cleared after the write, so the request check at the end counts only the reads caused by
        // the lookups.
        Control("clear");
        for (std::size_t k = 0; k < std::size(tables); ++k) {
            const Table& t = tables[k];
            qnMortalityTable* now = qnGetMortalityTable(t.text);
            ASSERT_NE(now, nullptr);
            const bool reads = t.reads.find(w.name) != std::u16string::npos;
            // A new object means the table was rebuilt; a write of s must rebuild only the two
            // projected tables, and a write of a must rebuild the four that read ZRa.
            EXPECT_EQ(now != held[k], reads) << qnUtf16ToUtf8(t.text);
            // A tolerance of 1e-15 because sums such as 0.5·qa + 0.5·qb are worked out separately
            // from the store's rates.
            EXPECT_NEAR(now->GetRates()->Value(60), t.q60(), 1e-15) << qnUtf16ToUtf8(t.text);
            now->unlock();
            held[k]->unlock();
        }
        qnArrayGroup* groupNow = qnFindArrayGroup(u"ZRg");
        ASSERT_NE(groupNow, nullptr);
        // The group is replaced only by its own write, and its single value equals the current
        // version v.g.
        EXPECT_EQ(groupNow != group, w.name == u'g');
        EXPECT_EQ(groupNow->FindArray(u"Version")->GetValues()[0], v.g);
        groupNow->unlock();
        group->unlock();
        // The written item alone was read again, once.
        EXPECT_EQ(Operations(), std::vector<std::string>{"item-read"});
    }
    // All four names go in one request.
    ASSERT_EQ(qnDeleteNames(NameList({u"ZRa", u"ZRb", u"ZRs", u"ZRg"}).c_str(), 4), 1);
}

TEST_F(AdminTest, ServiceRefusalIsFailure) {
    // The export checks none of a series' numbers; the service refuses these.
    EXPECT_EQ(qnCreateSeries(u"Admin Backwards Series", u"", u"", u"", 46000, 45000, 2, 64), 0);
    EXPECT_EQ(Operations(), std::vector<std::string>{"series-create"});
}

TEST_F(AdminTest, RefusedBeforeAnythingIsSent) {
    // 200 rates, more than any case below reads.
    const std::vector<double> q = Ramp(200, 0.01, 0.001);
    const std::int16_t lengths[] = {2, 2, 2, 2};
    const std::vector<double> pairs = Ramp(2 * 8193, 1.0, 0.0);  // dates 1, rates 1: only counts matter below
    // 1024 values, enough for the 512 pairs of the term-structure count case.
    const std::vector<double> rates(2 * 512, 0.01);
    const std::vector<std::uint8_t> group = GroupRecord(1.0);
    std::vector<std::uint8_t> notGroup = group;
    // Zeroing the first byte gives the "group first word" case.
    notGroup[0] = 0;
    // Keys 0 and 262145 lie outside the range 1 to 262144 the cases test, while 45000 lies inside
    // it.
    const std::int32_t keyZero[] = {0}, keyHigh[] = {262145}, fine[] = {45000};
    const std::u16string twoNamesOneEmpty = NameList({u"Admin Limits", u""});
    const char16_t* series = u"Admin Refusal Series";
    // Made for real before the cases, so that "series twice" and the rate cases refer to an
    // existing series; it is one of the two requests expected at the end.
    ASSERT_EQ(qnCreateSeries(series, u"", u"", u"", 45000, 46000, 2, 64), 1);
    const double badDate[] = {262145.0, 0.05};
    const double wildRate[] = {45100.0, 1.5};
    const double termStructure[] = {0, 0.03, 1, 0.04};
    // Half of a character pair, which the service would keep as U+FFFD: the
    // item could never be found under the name given.
    const auto halfPair = [](std::u16string_view before, std::u16string_view after) {
        return std::u16string(before) + char16_t{0xD800} + std::u16string(after);
    };
    const std::u16string halfTable = halfPair(u"Lone", u" Table"), halfScale = halfPair(u"Lone", u" Scale");
    const std::u16string halfSeries = halfPair(u"Lone", u" Series"), halfGroup = halfPair(u"Lone", u" Group");
    // Ends in a lone second half of a pair, with no first half before it.
    const std::u16string lowHalf = u"Lone " + std::u16string(1, char16_t{0xDC00});
    // Stored under the name the service would make of the half-pair name
    // below: deleting that name must leave it in place.
    const char16_t* replaced = u"Lone\uFFFD Kept Table";
    // The second real request: a table under the replaced name, which the half-pair delete below
    // must not touch.
    ASSERT_EQ(qnCreateTable(replaced, u"", u"", u"", 2646, 2020, 1, 20, 60, q.data(), -1, -1, nullptr, nullptr), 1);
    const std::u16string halfKept = halfPair(u"Lone", u" Kept Table");

    // The list's initialisers call the exports in the order written, so every call has run before
    // the loop checks any result.
    struct Case {
        const char* what;
        std::int16_t result;
    } cases[] = {
        {"name with an operator", qnCreateTable(u"Bad+Name", u"", u"", u"", 2644, 2020, 1, 20, 60, q.data(), -1, -1,
                                                nullptr, nullptr)},
        {"empty name", qnCreateTable(u"", u"", u"", u"", 2644, 2020, 1, 20, 60, q.data(), -1, -1, nullptr, nullptr)},
        {"kind without 0x0A54", qnCreateTable(u"Admin Refused", u"", u"", u"", 2600, 2020, 1, 20, 60, q.data(), -1,
                                              -1, nullptr, nullptr)},
        {"first age below 0", qnCreateTable(u"Admin Refused", u"", u"", u"", 2644, 2020, 1, -1, 60, q.data(), -1, -1,
                                            nullptr, nullptr)},
        {"last age above 150", qnCreateTable(u"Admin Refused", u"", u"", u"", 2644, 2020, 1, 20, 151, q.data(), -1,
                                             -1, nullptr, nullptr)},
        {"three ages", qnCreateTable(u"Admin Refused", u"", u"", u"", 2644, 2020, 1, 20, 22, q.data(), -1, -1,
                                     nullptr, nullptr)},
        {"no rates", qnCreateTable(u"Admin Refused", u"", u"", u"", 2644, 2020, 1, 20, 60, nullptr, -1, -1, nullptr,
                                   nullptr)},
        {"one select age", qnCreateTable(u"Admin Refused", u"", u"", u"", 2644, 2020, 1, 20, 60, q.data(), 30, 30,
                                            q.data(), lengths)},
        {"negative select ages with arrays", qnCreateTable(u"Admin Refused", u"", u"", u"", 2644, 2020, 1, 20, 60,
                                                           q.data(), -1, -1, q.data(), lengths)},
        {"select ages without lengths", qnCreateTable(u"Admin Refused", u"", u"", u"", 2644, 2020, 1, 20, 60,
                                                      q.data(), 30, 33, q.data(), nullptr)},
        {"scale type 3", qnCreateProjectionScale(u"Admin Refused", u"", u"", u"", 3, 1, 0, 0, 0, 0.0, 0, 10, 2020,
                                                 2021, q.data())},
        {"scale last age above 150", qnCreateProjectionScale(u"Admin Refused", u"", u"", u"", 1, 1, 0, 0, 0, 0.0, 0,
                                                             151, 0, 0, q.data())},
        {"scale years backwards", qnCreateProjectionScale(u"Admin Refused", u"", u"", u"", 2, 1, 0, 0, 0, 0.0, 0, 10,
                                                          2021, 2020, q.data())},
        {"series name taken", qnCreateSeries(exports_test::kUltimate, u"", u"", u"", 45000, 46000, 2, 64)},
        {"series twice", qnCreateSeries(series, u"", u"", u"", 45000, 46000, 2, 64)},
        {"dated count 8193", qnAddRatesToSeries(series, 0.0, 8193, pairs.data())},
        {"dated count 0", qnAddRatesToSeries(series, 0.0, 0, pairs.data())},
        {"dated key above 262144", qnAddRatesToSeries(series, 0.0, 1, badDate)},
        {"rate outside 0.99", qnAddRatesToSeries(series, 0.0, 1, wildRate)},
        {"term structure key 131073", qnAddRatesToSeries(series, 131073.0, 2, termStructure)},
        {"term structure key 0", qnAddRatesToSeries(series, 0.5, 2, termStructure)},
        {"term structure count 512", qnAddRatesToSeries(series, 45100.0, 512, rates.data())},
        {"date not a number", qnAddRatesToSeries(series, std::nan(""), 2, termStructure)},
        {"rates to an unknown series", qnAddRatesToSeries(u"Admin No Such Series", 45100.0, 2, termStructure)},
        {"rates to a table", qnAddRatesToSeries(exports_test::kUltimate, 45100.0, 2, termStructure)},
        {"delete count 0", qnDeleteRatesFromSeries(series, 0, fine)},
        {"delete count 65537", qnDeleteRatesFromSeries(series, 65537, fine)},
        {"delete key 0", qnDeleteRatesFromSeries(series, 1, keyZero)},
        {"delete key 262145", qnDeleteRatesFromSeries(series, 1, keyHigh)},
        {"delete names count 0", qnDeleteNames(twoNamesOneEmpty.c_str(), 0)},
        {"delete names with an empty one", qnDeleteNames(twoNamesOneEmpty.c_str(), 2)},
        {"delete names null", qnDeleteNames(nullptr, 1)},
        {"group first word", qnSaveArrayGroup(u"Admin Refused", notGroup.data(),
                                              static_cast<std::int32_t>(notGroup.size()))},
        {"group odd length", qnSaveArrayGroup(u"Admin Refused", group.data(),
                                              static_cast<std::int32_t>(group.size() - 1))},
        {"group length 0", qnSaveArrayGroup(u"Admin Refused", group.data(), 0)},
        {"group name", qnSaveArrayGroup(u"Bad*Group", group.data(), static_cast<std::int32_t>(group.size()))},
        {"table name with half of a character pair",
         qnCreateTable(halfTable.c_str(), u"", u"", u"", 2644, 2020, 1, 20, 60, q.data(), -1, -1, nullptr, nullptr)},
        {"table name ending in the second half of a pair",
         qnCreateTable(lowHalf.c_str(), u"", u"", u"", 2644, 2020, 1, 20, 60, q.data(), -1, -1, nullptr, nullptr)},
        {"scale name with half of a character pair",
         qnCreateProjectionScale(halfScale.c_str(), u"", u"", u"", 1, 1, 0, 0, 0, 0.0, 0, 10, 0, 0, q.data())},
        // Made first, so that the rates below would find it if it were made.
        {"series name with half of a character pair",
         qnCreateSeries(halfSeries.c_str(), u"", u"", u"", 45000, 46000, 2, 64)},
        {"rates to a name with half of a character pair",
         qnAddRatesToSeries(halfSeries.c_str(), 45100.0, 2, termStructure)},
        {"group name with half of a character pair",
         qnSaveArrayGroup(halfGroup.c_str(), group.data(), static_cast<std::int32_t>(group.size()))},
        {"delete a name with half of a character pair",
         qnDeleteNames(NameList({u"Admin Limits", halfKept}).c_str(), 2)},
    };
    // Every case must return 0.
    for (const Case& c : cases) EXPECT_EQ(c.result, 0) << c.what;
    // Only the series and the table made above.
    EXPECT_EQ(Operations(), (std::vector<std::string>{"series-create", "mortality-write"}));
    Sync();
    // The half-pair delete was refused as a whole, valid name included, so the table under the
    // replaced name is still found.
    qnMortalityTable* kept = qnGetMortalityTable(replaced);
    ASSERT_NE(kept, nullptr);
    kept->unlock();
    // Removes the two items this test made.
    ASSERT_EQ(qnDeleteNames(NameList({series, replaced}).c_str(), 2), 1);
}

}  // namespace
}  // namespace admin_test
