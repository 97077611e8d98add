// Mortality tables, stored expressions and array groups looked up by name
// or expression, fetched over HTTPS from the stand-in data service serving
// the sample items.
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "dataservice/setup.h"
#include "tables/expression/expression_parser.h"
#include "dataservice/table_writers.h"
#include "tables/lookup_mortality.h"
#include "runtime/text.h"
#include "tables/pools.h"
#include "tables/service_sources.h"
#include "tables/store_writes.h"
#include "tests/tables/lookup_fixture.h"
#include "tools/dataservice/samples.h"

namespace qn::lookup_testing {
namespace {

double Makeham(int age) {
    return 1.0 - std::exp(-0.00022 - 0.0000027 * std::pow(1.124, age) * 0.124 / std::log(1.124));
}

int Count(const std::vector<std::string>& operations, const std::string& name) {
    int n = 0;
    for (const auto& op : operations) n += op == name;
    return n;
}

TEST_F(LookupTest, StoredTableIsFetchedOnceThenServedFromThePool) {
    qnMortalityTable* table = qnGetMortalityTable(u"Standard Ultimate Life Table");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(Count(Operations(), "item-read"), 1);
    EXPECT_EQ(table->GetDimension(), 1);
    EXPECT_EQ(table->GetMinAge(), 20);
    EXPECT_EQ(table->GetMaxAge(), 120);
    EXPECT_NEAR(table->GetRates()->Value(65), Makeham(65), 1e-15);
    EXPECT_EQ(table->GetHeader()->GetTableYear(), 2010);
    EXPECT_EQ(table->GetHeader()->GetGender(), 3);
    ASSERT_NE(table->GetSurvivorship(), nullptr);
    EXPECT_NEAR(table->GetSurvivorshipAt(21) / table->GetSurvivorshipAt(20), 1.0 - Makeham(20), 1e-12);

    Control("clear");
    // The same name, written differently, is the same pooled table.
    qnMortalityTable* again = qnGetMortalityTable(u"  standard ULTIMATE   life table ");
    EXPECT_EQ(again, table);
    EXPECT_TRUE(Operations().empty());
    again->unlock();
    table->unlock();
}

TEST_F(LookupTest, SelectTableComesBackTriangular) {
    qnMortalityTable* table = qnGetMortalityTable(u"Standard Select Life Table");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetDimension(), 4);
    EXPECT_TRUE(table->IsSelect());
    EXPECT_EQ(table->GetHeader()->GetRecordKind(), 4);
    EXPECT_NEAR(table->GetSelectRate(50, 50), 0.81 * Makeham(50), 1e-15);
    EXPECT_NEAR(table->GetSelectRate(51, 50), 0.9 * Makeham(51), 1e-15);
    EXPECT_NEAR(table->GetSelectRate(52, 50), Makeham(52), 1e-15);
    table->unlock();
}

TEST_F(LookupTest, ExpressionsOverStoredTables) {
    // Evaluated from two stored tables; pooled under its own text.
    const char16_t* text = u"0.5 * standard ultimate life table + 0.5 * standard select life table";
    qnMortalityTable* mixed = qnGetMortalityTable(text);
    ASSERT_NE(mixed, nullptr);
    EXPECT_TRUE(mixed->IsSelect());
    EXPECT_EQ(std::u16string(mixed->GetHeader()->GetTitle()), text);
    EXPECT_NEAR(mixed->GetSelectRate(50, 50), 0.5 * Makeham(50) + 0.5 * 0.81 * Makeham(50), 1e-15);
    mixed->unlock();

    // A stored expression naming a table and a scale: generational, with
    // the stored item's gender.
    qnMortalityTable* generational = qnGetMortalityTable(u"Standard Generational Table");
    ASSERT_NE(generational, nullptr);
    EXPECT_EQ(generational->GetDimension(), 4);
    EXPECT_FALSE(generational->IsSelect());
    EXPECT_EQ(generational->GetHeader()->GetRecordKind(), 3);
    EXPECT_EQ(generational->GetHeader()->GetGender(), 3);
    // Row 60, five years on: age 65 in 2015 under 1.2% yearly improvement
    // (the scale at 65 is 0.02 * 45 / 50).
    const double s65 = 0.02 * 45.0 / 50.0;
    EXPECT_NEAR(generational->GetRates()->ValueAt(60, 5), Makeham(65) * std::pow(1.0 - s65, 5), 1e-12);
    generational->unlock();
}

TEST_F(LookupTest, MissingAndRefusedTables) {
    // Not in the service's directory: nothing is asked for.
    EXPECT_EQ(qnGetMortalityTable(u"No Such Table"), nullptr);
    EXPECT_TRUE(Operations().empty());
    // Not a decrement table.
    EXPECT_EQ(qnGetMortalityTable(u"Sample Improvement Scale"), nullptr);
    EXPECT_EQ(qnGetMortalityTable(u"standard ultimate life table +"), nullptr);

    // A retired projection parameter leaves its code for the calling thread
    // until the next lookup starts.
    EXPECT_EQ(qnGetMortalityTable(u"standard ultimate life table(year = 2010)"), nullptr);
    EXPECT_EQ(qnGetTableLookupError(), 11);
    qnMortalityTable* table = qnGetMortalityTable(u"Standard Ultimate Life Table");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(qnGetTableLookupError(), 0);
    table->unlock();
}

TEST_F(LookupTest, ItemThatFailedToLoadIsFetchedAgainLater) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Control("next op=item-read status=500"), "ok");
    EXPECT_EQ(qnFindArrayGroup(u"US Annual Pension Limits"), nullptr);
    EXPECT_EQ(Count(Operations(), "item-read"), 3);

    qnCloudSetCooldownUntil(0);
    qnArrayGroup* group = qnFindArrayGroup(u"US Annual Pension Limits");
    ASSERT_NE(group, nullptr);
    const qnArrayHandle* limit = group->FindArray(u"defined benefit dollar limit");
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->GetValues()[2024 - limit->GetFirstYear()], 275000.0);
    group->unlock();

    Control("clear");
    qnArrayGroup* again = qnFindArrayGroup(u"us annual pension limits");
    EXPECT_EQ(again, group);
    EXPECT_TRUE(Operations().empty());
    if (again) again->unlock();
}

TEST_F(LookupTest, ThreadsBuildingTheSameTableShareOneObject) {
    const char16_t* text = u"standard ultimate life table * 1.05";
    constexpr int kThreads = 6;
    std::vector<qnMortalityTable*> found(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&found, text, i] {
            found[i] = qnGetMortalityTable(text);
            if (found[i]) found[i]->unlock();
        });
    for (auto& t : threads) t.join();
    ASSERT_NE(found[0], nullptr);
    for (auto* table : found) EXPECT_EQ(table, found[0]);
    qnMortalityTable* table = qnGetMortalityTable(text);
    ASSERT_EQ(table, found[0]);
    EXPECT_NEAR(table->GetRates()->Value(70), 1.05 * Makeham(70), 1e-15);
    table->unlock();
}

// Past 2048 tables the next new table sweeps the pool first: every table no
// thread holds goes, a held one stays usable, and a table this thread looked
// up before (and may remember) is built afresh when asked for again.
TEST_F(LookupTest, MoreThan2048TablesAreSweptKeepingHeldOnes) {
    const std::u16string base = u"Standard Ultimate Life Table * ";
    qnMortalityTable* held = qnGetMortalityTable((base + u"0.5").c_str());
    ASSERT_NE(held, nullptr);
    qnMortalityTable* remembered = qnGetMortalityTable((base + u"0.25").c_str());
    ASSERT_NE(remembered, nullptr);
    remembered->unlock();
    for (int k = 0; qnMortalityPoolCount() <= 2048; ++k) {
        const std::string factor = "0." + std::to_string(100000 + k);
        qnMortalityTable* t = qnGetMortalityTable((base + qnUtf8ToUtf16(factor)).c_str());
        ASSERT_NE(t, nullptr) << factor;
        t->unlock();
    }
    qnMortalityTable* next = qnGetMortalityTable((base + u"0.75").c_str());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(qnMortalityPoolCount(), 2) << "the held table and the new one";
    EXPECT_NEAR(held->GetRates()->Value(65), 0.5 * Makeham(65), 1e-15);
    EXPECT_NEAR(next->GetRates()->Value(65), 0.75 * Makeham(65), 1e-15);
    qnMortalityTable* again = qnGetMortalityTable((base + u"0.25").c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_NEAR(again->GetRates()->Value(65), 0.25 * Makeham(65), 1e-15);
    EXPECT_NEAR(again->GetSurvivorshipAt(66) / again->GetSurvivorshipAt(65), 1.0 - 0.25 * Makeham(65), 1e-12);
    EXPECT_EQ(qnMortalityPoolCount(), 3);
    again->unlock();
    next->unlock();
    held->unlock();
}

// Past 256 array groups the next new group sweeps the pool the same way.
TEST_F(LookupTest, MoreThan256ArrayGroupsAreSweptKeepingHeldOnes) {
    qnArrayGroupPoolSweep();
    qnArrayGroup* held = qnFindArrayGroup(u"US Social Security Rates");
    ASSERT_NE(held, nullptr);
    const std::vector<std::uint8_t> record = held->RecordCopy();
    for (int k = 0; qnArrayGroupPoolCount() <= 256; ++k) {
        auto* copy = new qnArrayGroup(qnRecordBytes(record));
        ASSERT_TRUE(qnArrayGroupPool->add(copy, u"Copied group " + qnUtf8ToUtf16(std::to_string(k))));
    }
    qnArrayGroup* limits = qnFindArrayGroup(u"US Annual Pension Limits");
    ASSERT_NE(limits, nullptr);
    EXPECT_EQ(qnArrayGroupPoolCount(), 2) << "the held group and the new one";
    const qnArrayHandle* cola = held->FindArray(u"Social Security COLA");
    ASSERT_NE(cola, nullptr);
    EXPECT_DOUBLE_EQ(cola->GetValues()[2022 - cola->GetFirstYear()], 0.087);
    const qnArrayHandle* limit = limits->FindArray(u"Compensation Limit");
    ASSERT_NE(limit, nullptr);
    EXPECT_DOUBLE_EQ(limit->GetValues()[2024 - limit->GetFirstYear()], 345000);
    limits->unlock();
    held->unlock();
}

TEST_F(LookupTest, WrittenTableIsFoundAfterSynchronising) {
    std::vector<double> q(81);
    for (int a = 20; a <= 100; ++a) q[a - 20] = a == 100 ? 1.0 : 0.001 * (a - 19);
    qnRecordTexts texts;
    texts.name = u"Written Test Table";
    texts.createdBy = u"tester";
    ASSERT_TRUE(qnWriteMortalityTable(texts, 2644, 2020, 1, 20, 100, q.data()));
    texts.name = u"bad.name";
    EXPECT_FALSE(qnWriteMortalityTable(texts, 2644, 2020, 1, 20, 100, q.data()));

    // New items join the directory when it is read again.
    EXPECT_EQ(qnGetMortalityTable(u"Written Test Table"), nullptr);
    double directoryTime = 0;
    ASSERT_EQ(qnSyncWithServer(&directoryTime), 1);
    qnMortalityTable* table = qnGetMortalityTable(u"written test table");
    ASSERT_NE(table, nullptr);
    EXPECT_DOUBLE_EQ(table->GetRates()->Value(50), 0.031);
    EXPECT_EQ(table->GetHeader()->GetGender(), 1);
    EXPECT_EQ(std::u16string(table->GetHeader()->GetCreatedBy()), u"tester");
    table->unlock();
}

// A table rewritten as an administration call writes it: counted as a
// write from before it is sent until after (tables/store_writes.h). q50 of
// version k is k / 1000.
constexpr const char16_t* kNoted = u"Noted Test Table";
double NotedRate(int version) { return version / 1000.0; }
// `whileUnderWay` runs once the write is counted as begun, before it is sent.
void WriteNoted(int version, const std::function<void()>& whileUnderWay = {}) {
    std::vector<double> q(81, 0.01);
    q[50 - 20] = NotedRate(version);
    q.back() = 1.0;
    qnRecordTexts texts;
    texts.name = kNoted;
    texts.createdBy = u"tester";
    const qnStoreWrite write(kNoted);
    if (whileUnderWay) whileUnderWay();
    ASSERT_TRUE(qnWriteMortalityTable(texts, 2644, 2020, 1, 20, 100, q.data()));
}
// An array group written the same way: its one array holds the version.
constexpr const char16_t* kNotedGroup = u"Noted Test Group";
void WriteNotedGroup(int version, const std::function<void()>& whileUnderWay = {}) {
    const std::vector<std::uint8_t> record =
        qn::standin::EncodeArrayGroupRecord(kNotedGroup, {{u"Version", u"", u"", u"", 2020, {double(version)}}});
    const qnStoreWrite write(kNotedGroup);
    if (whileUnderWay) whileUnderWay();
    ASSERT_TRUE(qnStoreArrayGroup(kNotedGroup, record.data(), static_cast<std::uint32_t>(record.size())));
}
void MakeNoted() {
    static const bool made = [] {
        WriteNoted(1);
        WriteNotedGroup(1);
        double directoryTime = 0;
        EXPECT_EQ(qnSyncWithServer(&directoryTime), 1);
        return true;
    }();
    (void)made;
}
double NotedRateThrough(const char16_t* text) {
    qnMortalityTable* table = qnGetMortalityTable(text);
    if (table == nullptr) return -1;
    const double rate = table->GetRates()->Value(50);
    table->unlock();
    return rate;
}

// The service's items, with a step run once right after the next read of
// one item: a write that lands while a lookup holds what it read, before
// the lookup pools what it builds from it.
class WriteAfterRead : public qnItemSource {
public:
    WriteAfterRead(std::shared_ptr<qnItemSource> inner, std::function<void()> step, const char16_t* item = kNoted)
        : inner_(std::move(inner)), step_(std::move(step)), item_(item) {}
    bool IsNameAllowed(const char16_t* name, std::int16_t type) override { return inner_->IsNameAllowed(name, type); }
    std::unique_ptr<qnBuffer2> ReadItem(const char16_t* name) override {
        std::unique_ptr<qnBuffer2> record = inner_->ReadItem(name);
        ++reads;
        if (step_ && qnNameKey(name).view() == qnNameKey(item_).view()) std::exchange(step_, nullptr)();
        return record;
    }
    std::atomic<int> reads = 0;

private:
    std::shared_ptr<qnItemSource> inner_;
    std::function<void()> step_;
    const char16_t* item_;
};

// Installs the source for one scope.
struct UsingSource {
    explicit UsingSource(std::shared_ptr<qnItemSource> source) : previous(qnSetItemSource(std::move(source))) {}
    ~UsingSource() { qnSetItemSource(previous); }
    std::shared_ptr<qnItemSource> previous;
};

// A lookup begun before a write may answer what it read; every lookup
// begun after the write returned answers the write's rates, however the
// earlier one read: a table held through the write, an item whose fetch
// was under way, a table built from it, and through expressions.
TEST_F(LookupTest, WhatWasReadBeforeAWriteIsNeverHandedOutAfterIt) {
    MakeNoted();
    const std::u16string times = std::u16string(kNoted) + u" * 1";
    const std::u16string half = u"0.5 * " + std::u16string(kNoted) + u" + 0.5 * " + kNoted;
    const std::vector<const char16_t*> texts = {kNoted, times.c_str(), half.c_str()};
    int version = 1;
    WriteNoted(version);

    // Held through the write: the holder keeps its table, later lookups
    // find the new one.
    for (const char16_t* text : texts) {
        qnMortalityTable* held = qnGetMortalityTable(text);
        ASSERT_NE(held, nullptr);
        WriteNoted(++version);
        qnMortalityTable* later = qnGetMortalityTable(text);
        ASSERT_NE(later, nullptr);
        EXPECT_NE(later, held);
        EXPECT_DOUBLE_EQ(later->GetRates()->Value(50), NotedRate(version));
        EXPECT_DOUBLE_EQ(held->GetRates()->Value(50), NotedRate(version - 1));
        later->unlock();
        held->unlock();
        EXPECT_DOUBLE_EQ(NotedRateThrough(text), NotedRate(version));
    }

    // The write lands while the item is being fetched: the lookup under way
    // answers the rates it read, every later one the written rates. The
    // mean of the table with itself reads the item once, so it is one of the
    // two versions and never a blend.
    for (const char16_t* text : texts) {
        const int before = version++;
        auto source = std::make_shared<WriteAfterRead>(qnGetItemSource(), [version] { WriteNoted(version); });
        UsingSource using_(source);
        qnMortalityPoolSweep();
        qnServerCollectionSweep();
        EXPECT_DOUBLE_EQ(NotedRateThrough(text), NotedRate(before)) << std::string(text, text + 3);
        EXPECT_EQ(source->reads, 1);
        EXPECT_DOUBLE_EQ(NotedRateThrough(text), NotedRate(version));
        EXPECT_EQ(source->reads, 2);  // the item read again, once
        EXPECT_DOUBLE_EQ(NotedRateThrough(text), NotedRate(version));
        EXPECT_EQ(source->reads, 2);
    }
}

double NotedGroupVersion() {
    qnArrayGroup* group = qnFindArrayGroup(kNotedGroup);
    if (group == nullptr) return -1;
    const qnArrayHandle* array = group->FindArray(u"Version");
    const double version = array != nullptr ? array->GetValues()[0] : -2;
    group->unlock();
    return version;
}

// The race of a lookup with a write: the lookup's fetch reads the item, a
// write of it lands (on this thread, or on another while the fetch is
// stopped right after its read), then the lookup pools what it built from
// what it read. The lookup answers what it read, as it began before the
// write returned; nothing of it stays pooled, so the next lookup reads the
// item again, once, and answers the write's version.
TEST_F(LookupTest, AWriteBetweenAFetchAndItsInsertLeavesNothingOldPooled) {
    MakeNoted();
    const std::u16string times = std::u16string(kNoted) + u" * 1";
    struct Form {
        const char* what;
        const char16_t* item;
        std::function<double()> read;  // the version read
        void (*write)(int version);
    };
    const Form forms[] = {
        {"table", kNoted, [] { return NotedRateThrough(kNoted) * 1000; }, [](int v) { WriteNoted(v); }},
        {"expression", kNoted, [&times] { return NotedRateThrough(times.c_str()) * 1000; },
         [](int v) { WriteNoted(v); }},
        {"array group", kNotedGroup, NotedGroupVersion, [](int v) { WriteNotedGroup(v); }},
    };
    int version = 1;
    for (const Form& form : forms) {
        for (const bool elsewhere : {false, true}) {
            SCOPED_TRACE(std::string(form.what) + (elsewhere ? ", written on another thread" : ", written here"));
            form.write(++version);
            const int before = version++;
            std::promise<void> stopped, resume;
            std::function<void()> step = [&form, version] { form.write(version); };
            if (elsewhere)
                step = [&stopped, &resume] {
                    stopped.set_value();
                    resume.get_future().wait_for(std::chrono::seconds(20));
                };
            auto source = std::make_shared<WriteAfterRead>(qnGetItemSource(), step, form.item);
            UsingSource using_(source);
            qnMortalityPoolSweep();
            qnArrayGroupPoolSweep();
            qnServerCollectionSweep();
            double racing = 0;
            std::thread lookup([&] { racing = form.read(); });
            if (elsewhere) {
                ASSERT_EQ(stopped.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
                form.write(version);
                resume.set_value();
            }
            lookup.join();
            EXPECT_EQ(racing, before);
            EXPECT_EQ(source->reads, 1);
            EXPECT_EQ(form.read(), version);
            EXPECT_EQ(source->reads, 2);  // the item read again, once
            EXPECT_EQ(form.read(), version);
            EXPECT_EQ(source->reads, 2);
        }
    }
}

// A lookup that begins while a write of its name is under way (counted as
// begun, not yet sent) reads the item as it was; what it built from that
// read leaves the pools when the write ends, so that every lookup after the
// write returned answers the written version.
TEST_F(LookupTest, ALookupDuringAWriteLeavesNothingOldPooled) {
    MakeNoted();
    const std::u16string times = std::u16string(kNoted) + u" * 1";
    struct Form {
        const char* what;
        std::function<double()> read;  // the version read
        void (*write)(int version, const std::function<void()>& whileUnderWay);
    };
    const Form forms[] = {
        {"table", [] { return NotedRateThrough(kNoted) * 1000; }, WriteNoted},
        {"expression", [&times] { return NotedRateThrough(times.c_str()) * 1000; }, WriteNoted},
        {"array group", NotedGroupVersion, WriteNotedGroup},
    };
    int version = 60;
    for (const Form& form : forms) {
        SCOPED_TRACE(form.what);
        form.write(++version, {});
        const int before = version++;
        qnMortalityPoolSweep();
        qnArrayGroupPoolSweep();
        qnServerCollectionSweep();
        double during = 0;
        form.write(version, [&] { during = form.read(); });
        EXPECT_EQ(during, before);
        EXPECT_EQ(form.read(), version);
    }
}

// Two tables built for one call read each stored item once, however the
// item changes meanwhile: a write that lands right after the first read
// leaves both on the version read, where two lookups would read two.
TEST_F(LookupTest, TwoTablesBuiltFromOneReadingShowOneVersion) {
    MakeNoted();
    const std::u16string times = std::u16string(kNoted) + u" * 1";
    int version = 40;
    WriteNoted(version);
    for (const char16_t* second : {kNoted, times.c_str()}) {
        const int before = version++;
        auto source = std::make_shared<WriteAfterRead>(qnGetItemSource(), [version] { WriteNoted(version); });
        UsingSource using_(source);
        qnMortalityPoolSweep();
        qnServerCollectionSweep();
        std::unique_ptr<qnMortalityTable> table1, table2;
        ASSERT_TRUE(qnBuildMortalityTables(kNoted, second, table1, table2));
        EXPECT_EQ(table1->GetRates()->Value(50), NotedRate(before));
        EXPECT_EQ(table2->GetRates()->Value(50), NotedRate(before));
        EXPECT_EQ(source->reads, 1);
        EXPECT_EQ(NotedRateThrough(second), NotedRate(version));
    }
}

}  // namespace
}  // namespace qn::lookup_testing
