// Mortality tables, array groups, data items and the pools that hold them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "code_of.h"
#include "tables/generational_array.h"
#include "tables/pools.h"
#include "tables/ultimate_array.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// ------------------------------------------------------------ mortality table

std::unique_ptr<qnMortalityTable> UltimateTable() {
    const double q[] = {0.1, 0.5, 1.0};
    auto rates = std::make_unique<qnUltimateArray>(100, 102, q);
    rates->SetKind(qnKindMortality);
    return std::make_unique<qnMortalityTable>(nullptr, std::move(rates));
}

TEST(MortalityTable, UltimateRatesAndReaders) {
    auto t = UltimateTable();
    EXPECT_EQ(t->kind, 2644);
    t->BuildSurvivorship();
    EXPECT_EQ(t->GetDimension(), 1);
    EXPECT_EQ(t->GetMinAge(), 100);
    EXPECT_EQ(t->GetMaxAge(), 102);
    EXPECT_FALSE(t->IsSelect());
    EXPECT_EQ(t->GetSurvivorshipAt(101), 900000.0);
    EXPECT_EQ(t->GetSurvivorshipAt(102), 450000.0);
    EXPECT_EQ(t->GetSurvivorshipAt(107), 0.0);
    EXPECT_DOUBLE_EQ(t->SurvivorsAt(100.5), 950000.0);
    EXPECT_DOUBLE_EQ(t->DeathProbabilityAt(101), 0.5);
    EXPECT_EQ(t->DeathProbabilityAt(104), 1.0);
    EXPECT_EQ(t->GetRates()->Value(110), 1.0);  // certain above the table
    EXPECT_FALSE(t->GetHeader()->IsValid());
}

TEST(MortalityTable, TriangularRatesConvertedFromASelectTable) {
    std::vector<double> ultimate(11, 0.2);
    std::int16_t lengths[2] = {2, 2};
    std::int32_t offsets[2] = {0, 2};
    double select[4] = {0.01, 0.02, 0.03, 0.04};
    qnSelectandUltimateArray s(60, 70, ultimate.data(), 60, 61, lengths, offsets, select);
    s.SetKind(qnKindMortality);
    qnMortalityTable direct(nullptr, std::make_unique<qnSelectandUltimateArray>(s));
    EXPECT_TRUE(direct.IsSelect());
    EXPECT_EQ(CodeOf([&] { direct.BuildSurvivorship(); }), qnErrSurvivorshipDimension);

    auto g = qnSelectToGenerational(s);
    g->SetNoProjection(true);
    qnMortalityTable t(nullptr, std::move(g));
    t.BuildSurvivorship();
    EXPECT_EQ(t.GetDimension(), 4);
    EXPECT_TRUE(t.IsSelect());
    EXPECT_EQ(t.GetMinAge(), 60);
    EXPECT_EQ(t.GetMaxSelectAge(), 70);
    EXPECT_EQ(t.GetRowCount(), 11);
    EXPECT_EQ(t.GetSelectRate(62, 61), 0.04);
    EXPECT_EQ(t.GetSelectRate(63, 61), 0.2);
    auto* l = dynamic_cast<qnGenerationalArray*>(t.GetSurvivorship());
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(l->GetNoProjection());
    EXPECT_EQ(l->LastRow(), 76);
    EXPECT_EQ(l->ValueAt(61, 2), 1000000.0 * 0.97 * 0.96);
    EXPECT_EQ(CodeOf([&] { t.SurvivorsAt(61.0); }), qnErrSelectRates);
}

// ------------------------------------------------------------ array groups

// A group record: head, directory, then for each array its counted name
// and its values.
Bytes GroupRecord(const std::vector<std::u16string>& names, int count = -1000) {
    const int n = static_cast<int>(names.size());
    Bytes b(64 + 40 * n, 0);
    auto put = [&b](std::size_t at, auto v) { std::memcpy(b.data() + at, &v, sizeof v); };
    auto text = [&b](std::u16string_view s) {
        const auto at = static_cast<std::uint32_t>(b.size());
        const auto units = static_cast<std::uint32_t>(s.size());
        b.resize(b.size() + 4 + 2 * s.size() + 2, 0);
        std::memcpy(b.data() + at, &units, 4);
        std::memcpy(b.data() + at + 4, s.data(), 2 * s.size());
        return at;
    };
    put(0, std::int16_t{29989});
    put(2, static_cast<std::int16_t>(count == -1000 ? n : count));
    put(8, std::int64_t{77});
    put(32, text(u"Wage base"));
    for (int i = 0; i < n; ++i) {
        const std::size_t e = 64 + 40 * i;
        put(e + 0, text(names[i]));
        put(e + 4, text(u"about " + names[i]));
        if (b.size() % 8) b.resize(b.size() + 8 - b.size() % 8, 0);
        put(e + 16, static_cast<std::uint32_t>(b.size()));
        put(e + 24, std::int32_t{2000});
        put(e + 28, std::int32_t{2002});
        for (int y = 0; y < 3; ++y) {
            const double v = 1000.0 * (i + 1) + y;
            b.resize(b.size() + 8);
            std::memcpy(b.data() + b.size() - 8, &v, 8);
        }
    }
    return b;
}

TEST(ArrayGroup, FindsArraysByNormalisedName) {
    const Bytes record = GroupRecord({u"A", u"B", u"C"});
    qnArrayGroup g(record);
    ASSERT_FALSE(g.IsInvalid());
    EXPECT_EQ(g.kind, 29989);
    EXPECT_EQ(g.GetCount(), 3);
    EXPECT_EQ(std::u16string(g.GetTitle()), u"Wage base");
    EXPECT_EQ(g.GetValue8(), 77);
    const qnArrayHandle* b = g.FindArray(u"  b ");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetIndex(), 1);
    EXPECT_EQ(b->GetFirstYear(), 2000);
    EXPECT_EQ(b->GetLastYear(), 2002);
    EXPECT_EQ(b->GetValues()[2], 2002.0);
    EXPECT_EQ(std::u16string(b->GetDescription()), u"about B");
    EXPECT_EQ(std::u16string(b->GetComments()), u"");
    EXPECT_EQ(g.FindArray(u"D"), nullptr);
    EXPECT_EQ(g.RecordCopy(), record);
}

TEST(ArrayGroup, BrokenRecordsMakeAnInvalidGroup) {
    std::vector<std::u16string> many;
    for (int i = 0; i < 33; ++i) many.push_back(u"a" + std::u16string(1, char16_t(u'A' + i)));
    EXPECT_TRUE(qnArrayGroup(GroupRecord(many)).IsInvalid());
    many.pop_back();
    EXPECT_FALSE(qnArrayGroup(GroupRecord(many)).IsInvalid());
    EXPECT_TRUE(qnArrayGroup(GroupRecord({u"A"}, -3)).IsInvalid());
    EXPECT_TRUE(qnArrayGroup(GroupRecord({u"A"}, 5)).IsInvalid());  // directory past the end

    const Bytes good = GroupRecord({u"A", u"B"});
    const Bytes cut(good.begin(), good.end() - 8);  // last values run past the end
    EXPECT_TRUE(qnArrayGroup(cut).IsInvalid());
    EXPECT_TRUE(qnArrayGroup(Bytes(good.begin(), good.begin() + 63)).IsInvalid());
    Bytes badText = good;
    const std::uint32_t far = 0xFFFFFFF0u;
    std::memcpy(badText.data() + 64 + 4, &far, 4);
    EXPECT_TRUE(qnArrayGroup(badText).IsInvalid());
    Bytes longCount = good;
    std::uint32_t nameAt;
    std::memcpy(&nameAt, good.data() + 64, 4);
    const std::uint32_t units = 0x7FFFFFFF;
    std::memcpy(longCount.data() + nameAt, &units, 4);
    EXPECT_TRUE(qnArrayGroup(longCount).IsInvalid());
    Bytes years = good;
    const std::int32_t late = 9999;
    std::memcpy(years.data() + 64 + 28, &late, 4);
    EXPECT_TRUE(qnArrayGroup(years).IsInvalid());
}

// ------------------------------------------------------------ data items

TEST(ServerData, KindOfTheItem) {
    qnServerData d;
    EXPECT_EQ(d.GetKind(), 0);
    auto record = std::make_unique<qnBuffer2>();
    const std::int16_t head[2] = {2644, 3};
    ASSERT_TRUE(record->appendRaw(head, 4));
    record->setReplyType(2644);
    d.SetRecord(std::move(record));
    EXPECT_EQ(d.kind, 2644);
    EXPECT_EQ(d.GetKind(), (2644 & 0x0A54 & ~0xFF) | 1);
    d.Clear();
    EXPECT_EQ(d.kind, 0);
    EXPECT_EQ(d.GetRecord(), nullptr);
}

TEST(StoredSeries, EpochsLoadAndDrop) {
    auto index = std::make_unique<qnBuffer2>();
    const std::uint16_t head[3] = {0, 0, 3};
    ASSERT_TRUE(index->appendRaw(head, 6));
    qnStoredSeries s(std::move(index), std::make_unique<qnBuffer2>(), 1);
    EXPECT_EQ(s.EpochCount(), 3);
    EXPECT_EQ(s.Epoch(0), nullptr);
    EXPECT_NE(s.Epoch(1), nullptr);
    EXPECT_EQ(s.Epoch(3), nullptr);
    EXPECT_FALSE(s.SetEpoch(5, std::make_unique<qnBuffer2>()));
    s.DropEpochs();
    EXPECT_EQ(s.Epoch(1), nullptr);
    EXPECT_EQ(s.index->size(), 0u);
}

// ------------------------------------------------------------ pools

struct PoolFixture : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(qnMortalityPoolCreate(1024));
        ASSERT_TRUE(qnInitArrayGroupPool(512));
        ASSERT_TRUE(qnInterestSeriesPoolCreate(1024));
    }
    void TearDown() override {
        qnMortalityPoolDestroy();
        qnArrayGroupPoolDestroy();
        qnFreeSeriesStore();
    }
    static void Insert(const std::u16string& name) {
        ASSERT_TRUE(qnMortalityPool->add(UltimateTable().release(), name));
    }
};

TEST_F(PoolFixture, SweepsKeepTablesThatAreHeld) {
    Insert(u"Held");
    Insert(u"Free");
    qnLockedObject* held = qnMortalityPool->findKind(u"held", 2644);
    ASSERT_NE(held, nullptr);
    qnMortalityPoolSweep();
    EXPECT_EQ(qnMortalityPoolCount(), 1);
    EXPECT_FALSE(qnMortalityPoolRemove(u"Held"));
    held->unlock();
    EXPECT_TRUE(qnMortalityPoolRemove(u"Held"));
    EXPECT_EQ(qnMortalityPoolCount(), 0);
}

TEST_F(PoolFixture, SweepIfAboveSweepsOnlyPastTheLimit) {
    for (int i = 0; i < 3; ++i) Insert(u"t" + std::u16string(1, char16_t(u'0' + i)));
    std::int32_t token = qnMortalityPool->beginToken();
    EXPECT_TRUE(qnMortalityPoolSweepIfAbove(3, token));
    EXPECT_EQ(qnMortalityPool->countWithToken(token), 3);
    EXPECT_TRUE(qnMortalityPoolSweepIfAbove(2, token));
    EXPECT_EQ(qnMortalityPool->countWithToken(token), 0);
    qnMortalityPool->endToken(token);
}

TEST_F(PoolFixture, InvalidGroupsAndSeriesPool) {
    ASSERT_TRUE(qnArrayGroupPool->add(new qnArrayGroup(GroupRecord({u"A"})), u"Wage base"));
    EXPECT_EQ(qnArrayGroupPoolCount(), 1);
    qnArrayGroupPoolSweep();
    EXPECT_EQ(qnArrayGroupPoolCount(), 0);
    auto index = std::make_unique<qnBuffer2>();
    ASSERT_TRUE(qnInterestSeriesPool->add(new qnStoredSeries(std::move(index)), u"Yield curve"));
    qnInterestSeriesPoolSweep();  // frees every series
    EXPECT_EQ(qnInterestSeriesPool->count(), 0);
}

TEST(Pools, OperationsWithoutPoolsDoNothing) {
    EXPECT_EQ(qnMortalityPool, nullptr);
    qnMortalityPoolSweep();
    qnServerCollectionSweep();
    qnInterestSeriesPoolSweep();
    EXPECT_EQ(qnMortalityPoolCount(), 0);
    EXPECT_FALSE(qnArrayGroupPoolRemove(u"x"));
}

TEST_F(PoolFixture, ThreadsHoldingOneTableWhileAskingForAnotherDoNotDeadlock) {
    Insert(u"T1");
    Insert(u"T2");
    auto worker = [](const char16_t* first, const char16_t* second) {
        for (int i = 0; i < 2000; ++i) {
            qnLockedObject* a = qnMortalityPool->findKind(first, 2644);
            qnLockedObject* b = qnMortalityPool->findKind(second, 2644);
            ASSERT_NE(a, nullptr);
            ASSERT_NE(b, nullptr);
            b->unlock();
            a->unlock();
        }
    };
    // One thread holds T1 and asks the pool for T2 while others wait for
    // T1: the waiters must not keep the pool locked while they wait.
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k) threads.emplace_back(worker, u"T1", u"T2");
    for (auto& t : threads) t.join();
    EXPECT_EQ(qnMortalityPoolCount(), 2);
}

TEST_F(PoolFixture, TablesHeldByOtherThreadsSurviveConcurrentSweeps) {
    Insert(u"T1");
    Insert(u"T2");
    for (int i = 0; i < 50; ++i) Insert(u"filler " + std::u16string{char16_t(u'0' + i / 10), char16_t(u'0' + i % 10)});
    std::atomic<int> holding{0};
    std::atomic<bool> swept{false};
    auto holder = [&](const char16_t* name) {
        auto* t = static_cast<qnMortalityTable*>(qnMortalityPool->findKind(name, 2644));
        ASSERT_NE(t, nullptr);
        ++holding;
        while (!swept.load()) std::this_thread::yield();
        EXPECT_EQ(t->GetRates()->Value(101), 0.5);  // still alive
        t->unlock();
    };
    std::vector<std::thread> threads;
    for (const char16_t* name : {u"T1", u"T2"}) threads.emplace_back(holder, name);
    std::thread sweeper([&] {
        while (holding.load() < 2) std::this_thread::yield();
        for (int i = 0; i < 20; ++i) qnMortalityPoolSweep();
        swept = true;
    });
    sweeper.join();
    for (auto& t : threads) t.join();
    EXPECT_EQ(qnMortalityPoolCount(), 2);
    qnMortalityPoolSweep();
    EXPECT_EQ(qnMortalityPoolCount(), 0);
}

TEST_F(PoolFixture, ConcurrentBuildersOfOneNameEndWithOneObject) {
    std::atomic<int> inserted{0};
    std::vector<std::thread> threads;
    std::vector<qnLockedObject*> got(8, nullptr);
    for (int k = 0; k < 8; ++k)
        threads.emplace_back([&, k] {
            auto* mine = UltimateTable().release();
            mine->lock();
            qnLockedObject* use = mine;
            if (qnMortalityPool->add(mine, u"Shared")) {
                ++inserted;
            } else {
                // Lost the race: drop ours and take the winner's.
                mine->unlock();
                delete mine;
                use = qnMortalityPool->findKind(u"Shared", 2644);
            }
            got[k] = use;
            if (use) use->unlock();
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(inserted.load(), 1);
    for (qnLockedObject* o : got) EXPECT_EQ(o, got[0]);
    EXPECT_NE(got[0], nullptr);
    EXPECT_EQ(qnMortalityPoolCount(), 1);
}

}  // namespace
