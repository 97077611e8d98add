// Stored interest series over HTTPS from the stand-in data service: rates
// found by date and rule and prepared as rate schedules, epochs read on
// demand, the information block, and series written and read back.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "dataservice/connection.h"
#include "runtime/memory_pool.h"
#include "runtime/serial_date.h"
#include "dataservice/series_writers.h"
#include "tables/series_prepare.h"
#include "tables/series_store.h"
#include "tests/pool_held.h"
#include "tests/tables/lookup_fixture.h"

namespace qn::lookup_testing {
namespace {

struct RateRecord {
    qnPreparedSeriesHead head;
    qnRateSchedule segments[qnRateRecordMaxSegments];
};
static_assert(sizeof(RateRecord) == qnRateRecordBytes);

// The sample series' spot rate for a term in years, for the month counted
// from January 2018.
double SampleRate(int month, int term) {
    const double b1 = -0.02 + 0.01 * std::sin(2.0 * M_PI * month / 60.0);
    const double x = term / 3.0;
    const double loading = (1.0 - std::exp(-x)) / x;
    return std::round((0.04 + b1 * loading + 0.01 * (loading - std::exp(-x))) * 10000.0) / 10000.0;
}

int Count(const std::vector<std::string>& operations, const std::string& name) {
    int n = 0;
    for (const auto& op : operations) n += op == name;
    return n;
}

class SeriesStoreTest : public LookupTest {};

// Writes one yearly rate the way another client would: straight to the
// service, so the series this process holds is not told.
void WriteAsAnotherClient(const char16_t* name, std::int32_t key, double rate) {
    std::vector<std::uint8_t> series(qnPreparedSeriesBytes);
    ASSERT_TRUE(qnBuildRateSeries(1, 1, 0.0, &rate, series.data()));
    std::memcpy(series.data() + 4, &key, 4);
    std::uint32_t size;
    std::memcpy(&size, series.data(), 4);
    qnBuffer2 body;
    ASSERT_TRUE(body.appendWString(name) && body.appendInt(key) &&
                body.appendBlock(series.data(), static_cast<std::int32_t>(size)) && body.appendInt(0));
    qnConnectionLease lease;
    ASSERT_TRUE(lease.connection);
    ASSERT_TRUE(lease.connection->WriteRates(body));
    ASSERT_EQ(lease.connection->ReplyStatus(), 0);
}

TEST_F(SeriesStoreTest, RatesPreparedForSeveralValuationDates) {
    struct Case {
        const char16_t* query;
        std::int32_t found;  // serial date of the record, 0: none
        int month;           // months from January 2018
        double shift;
    } cases[] = {
        {u"Sample Yield Curve  >=  1/15/2020", qnDateSerial(1, 2, 2020), 25, 0},
        {u"Sample Yield Curve  <=  1/15/2020", qnDateSerial(1, 1, 2020), 24, 0},
        {u"sample yield curve  >  2/1/2020", qnDateSerial(1, 3, 2020), 26, 0},
        {u"Sample Yield Curve  =  1/15/2020", 0, 0, 0},
        {u"Sample Yield Curve  =  6/1/2018  @  2.5", qnDateSerial(1, 6, 2018), 5, 2.5},
        // 1.26 tolerances before the step of year 4: in its segment.
        {u"Sample Yield Curve  =  6/1/2018  @  3.999999996", qnDateSerial(1, 6, 2018), 5, 3.999999996},
        {u"Sample Yield Curve  <  1/1/2018", 0, 0, 0},
        {u"Sample Yield Curve  >=  12/2/2022", 0, 0, 0},
        {u"Sample Yield Curve", 0, 0, 0},
        {u"No Such Series  =  1/1/2020", 0, 0, 0},
    };
    for (const auto& c : cases) {
        RateRecord record{};
        double shift = -1;
        const bool ok = qn_GetRateFromInterestSeries(c.query, &shift, &record);
        ASSERT_EQ(ok, c.found != 0) << c.found;
        if (!ok) continue;
        EXPECT_EQ(record.head.base, c.found);
        EXPECT_NEAR(shift, c.shift, 1e-15);
        const int n = record.head.count;
        ASSERT_GE(n, 1);
        const qnRateSchedule& terminal = record.segments[n - 1];
        EXPECT_EQ(terminal.originTime, 0.0);
        EXPECT_EQ(terminal.fromTime, 0.0);
        if (c.shift == 0) {
            // Year 0 discounts at the one-year rate, year 10 at the spot rate
            // of the eleventh year.
            EXPECT_DOUBLE_EQ(terminal.annualRate, SampleRate(c.month, 1));
            const qnRateSchedule* s = record.segments;
            EXPECT_NEAR(qnRateSchedule::DiscountAt(s, 10.0), 1.0 / std::pow(1.0 + SampleRate(c.month, 11), 10), 1e-12);
        } else {
            // Re-based: discounting measured from the shift on, from the
            // segment the lookup finds in force there.
            RateRecord plain{};
            std::u16string unshifted(c.query);
            unshifted.resize(unshifted.find(u"  @"));
            const double from = shift;
            ASSERT_TRUE(qn_GetRateFromInterestSeries(unshifted.c_str(), &shift, &plain));
            const double at = qnRateSchedule::DiscountAt(plain.segments, from);
            EXPECT_EQ(qnRateSchedule::DiscountAt(record.segments, 0.0), 1.0);
            EXPECT_NEAR(qnRateSchedule::DiscountAt(record.segments, 5.0),
                        qnRateSchedule::DiscountAt(plain.segments, from + 5.0) / at, 1e-12);
        }
    }
}

TEST_F(SeriesStoreTest, IndexFirstThenEpochsOnDemand) {
    qnInterestSeriesPoolSweep();
    Control("clear");
    RateRecord record{};
    double shift;
    ASSERT_TRUE(qn_GetRateFromInterestSeries(u"Sample Yield Curve  >=  3/1/2019", &shift, &record));
    EXPECT_EQ(Count(Operations(), "series-read"), 1);
    // The same epoch again: no request.
    ASSERT_TRUE(qn_GetRateFromInterestSeries(u"Sample Yield Curve  <=  3/10/2019", &shift, &record));
    EXPECT_EQ(Operations().size(), 1u);
    // Another epoch: only that epoch is read.
    ASSERT_TRUE(qn_GetRateFromInterestSeries(u"Sample Yield Curve  =  7/1/2021", &shift, &record));
    EXPECT_EQ(Count(Operations(), "series-epoch"), 1);
    EXPECT_EQ(record.head.base, qnDateSerial(1, 7, 2021));
    // After the latest record, with the series held: false without asking.
    Control("clear");
    EXPECT_FALSE(qn_GetRateFromInterestSeries(u"Sample Yield Curve  >  12/1/2022", &shift, &record));
    EXPECT_TRUE(Operations().empty());

    void* info = nullptr;
    ASSERT_TRUE(qn_SeriesInformation(u"Sample Yield Curve", &info));
    std::uint16_t titleAt;
    std::memcpy(&titleAt, static_cast<const std::uint8_t*>(info) + 44, 2);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(static_cast<const std::uint8_t*>(info) + titleAt)),
              u"Sample Yield Curve");
    std::int32_t stored;
    std::memcpy(&stored, static_cast<const std::uint8_t*>(info) + 40, 4);
    EXPECT_EQ(stored, 60);
    qn_ReleasePooledMemoryPtr(info);
}

// The information copies take pooled blocks of their size. With every one
// held (the copies of 32 calls not given back, or any other holder): held
// by the calling thread, the next call answers false at once; held by
// another, it waits for a copy to be given back and answers the
// information, or answers false once its wait runs out.
TEST_F(SeriesStoreTest, InformationWaitsBrieflyForAnotherThreadsBlocksNeverForItsOwn) {
    void* info = nullptr;
    ASSERT_TRUE(qn_SeriesInformation(u"Sample Yield Curve", &info));
    qnPoolBlock* block;
    std::memcpy(&block, static_cast<const std::uint8_t*>(info) - 8, sizeof block);
    const int sizeClass = block->sizeClass;
    const std::vector<std::uint8_t> information(static_cast<const std::uint8_t*>(info),
                                                static_cast<const std::uint8_t*>(info) + 54);
    qn_ReleasePooledMemoryPtr(info);

    const auto holdWithCopies = [&](qn::testing::PoolClassHeld<>& held) {
        for (int i = 0; i < qnPoolBlocksPerClass; ++i) {  // copies of this thread, none given back
            void* copy = nullptr;
            ASSERT_TRUE(qn_SeriesInformation(u"Sample Yield Curve", &copy)) << i;
            std::memcpy(&block, static_cast<const std::uint8_t*>(copy) - 8, sizeof block);
            held.Adopt(block);
        }
    };
    void* extra = nullptr;
    const auto call = [&] { return qn_SeriesInformation(u"Sample Yield Curve", &extra); };
    {
        SCOPED_TRACE("own hold");
        bool answer = true;
        extra = &answer;
        EXPECT_TRUE(qn::testing::AnswersWithoutWaitingOnItsOwnHold(sizeClass, call, &answer, holdWithCopies));
        EXPECT_FALSE(answer);
        EXPECT_EQ(extra, nullptr);
    }
    {
        // While the call waits it holds no lock of the series: a rate lookup
        // of the same series answers meanwhile, and the copies are given
        // back only after it.
        SCOPED_TRACE("held apart, given back");
        qn::testing::PoolClassHeld held(sizeClass, false);
        holdWithCopies(held);
        bool answer = false;
        extra = nullptr;
        const auto lookupThenRelease = [&] {
            RateRecord record{};
            double shift = 0;
            const bool found = qn_GetRateFromInterestSeries(u"Sample Yield Curve  >=  3/1/2019", &shift, &record);
            return found && held.All();  // the lookup answered with every copy still held
        };
        std::atomic<bool> finished{false};
        std::thread caller([&] {
            answer = call();
            finished = true;
        });
        qnSemaphore* classUnits = qnPoolClassSemaphore(sizeClass);
        while (!finished.load() && qnSemaphoreWaiting(*classUnits) == 0) std::this_thread::yield();
        EXPECT_FALSE(finished.load()) << "did not wait for a release";
        EXPECT_TRUE(lookupThenRelease());
        held.Release();
        caller.join();
        EXPECT_TRUE(answer);
        ASSERT_NE(extra, nullptr);
        EXPECT_TRUE(std::equal(information.begin(), information.end(), static_cast<const std::uint8_t*>(extra)));
        qn_ReleasePooledMemoryPtr(extra);
    }
    {
        SCOPED_TRACE("held apart, none given back");
        qn::testing::PoolClassHeld held(sizeClass, false);
        holdWithCopies(held);
        bool answer = true;
        extra = &answer;
        EXPECT_TRUE(qn::testing::AnswersWhenItsWaitRunsOut(held, sizeClass, call, &answer));
        EXPECT_FALSE(answer);
        EXPECT_EQ(extra, nullptr);
    }
    {
        // A name with no information to copy waits on no class.
        SCOPED_TRACE("no such series, the smallest class held apart");
        qn::testing::PoolClassHeld held(0);
        bool answer = true;
        extra = &answer;
        const auto none = [&] { return qn_SeriesInformation(u"No Such Series", &extra); };
        EXPECT_TRUE(qn::testing::AnswersWithoutWaiting(held, 0, none, &answer));
        EXPECT_FALSE(answer);
        EXPECT_EQ(extra, nullptr);
    }
    EXPECT_EQ(qnPoolClassFree(sizeClass), qnPoolBlocksPerClass);
}

TEST_F(SeriesStoreTest, ANewerIndexReplacesTheHeldOneBetweenEpochReads) {
    const char16_t* name = u"Shared Series";
    ASSERT_TRUE(qnCreateInterestSeries(name, u"", u"", u"", u"tester", 64, 2, qnDateSerial(1, 1, 2024),
                                       qnDateSerial(31, 12, 2025)));
    const std::int32_t early = qnDateSerial(1, 7, 2024), late = qnDateSerial(1, 2, 2025);  // two epochs
    const double rate = 0.03;
    ASSERT_TRUE(qnWriteRateSeriesToServer(name, early, &rate, 1, 1));
    ASSERT_TRUE(qnWriteRateSeriesToServer(name, late, &rate, 1, 1));
    RateRecord record{};
    auto rateAt = [&](std::int32_t key) {
        record = RateRecord{};
        if (!qnGetInterestSeriesRate(name, key, qnRuleEqual, &record, sizeof record)) return -1.0;
        return record.segments[record.head.count - 1].annualRate;
    };
    EXPECT_DOUBLE_EQ(rateAt(early), 0.03);

    WriteAsAnotherClient(name, early, 0.05);
    EXPECT_DOUBLE_EQ(rateAt(early), 0.03) << "the held epoch answers until a newer index is seen";
    Control("clear");
    EXPECT_DOUBLE_EQ(rateAt(late), 0.03);
    EXPECT_EQ(Count(Operations(), "series-epoch"), 1);
    // That epoch read brought the newer index: the epochs read under the old
    // one are gone, so the early rates are read again and are the new ones.
    EXPECT_DOUBLE_EQ(rateAt(early), 0.05);
    EXPECT_EQ(Count(Operations(), "series-epoch"), 2);
    EXPECT_DOUBLE_EQ(rateAt(late), 0.03);
    EXPECT_EQ(Count(Operations(), "series-epoch"), 2) << "the epoch that came with the newer index is kept";
    ASSERT_TRUE(qnDeleteInterestSeries(name));
}

TEST_F(SeriesStoreTest, SeriesWrittenAndQueried) {
    const std::int32_t first = qnDateSerial(1, 1, 2024);
    const std::int32_t last = qnDateSerial(31, 12, 2025);
    ASSERT_TRUE(qnCreateInterestSeries(u"Written Series", u"Written by a test", u"", u"", u"tester", 64, 2, first,
                                       last));
    EXPECT_FALSE(qnCreateInterestSeries(u"Written Series", u"", u"", u"", u"tester", 64, 2, first, last));

    const double yearly[] = {0.03, 0.035, 0.04};
    const std::int32_t key = qnDateSerial(1, 7, 2024);
    ASSERT_TRUE(qnWriteRateSeriesToServer(u"Written Series", key, yearly, 3, 1));
    const double wild[] = {1.5};
    EXPECT_FALSE(qnWriteRateSeriesToServer(u"Written Series", key, wild, 1, 1));
    EXPECT_FALSE(qnWriteRateSeriesToServer(u"Written Series", 0, yearly, 3, 1));
    EXPECT_FALSE(qnWriteRateSeriesToServer(u"Sample Improvement Scale", key, yearly, 3, 1));

    // The series held since its creation shows the written rates at once.
    RateRecord record{};
    ASSERT_TRUE(qnGetInterestSeriesRate(u"Written Series", key + 10, qnRuleAtOrBefore, &record, sizeof record));
    EXPECT_EQ(record.head.base, key);
    ASSERT_EQ(record.head.count, 3);
    EXPECT_DOUBLE_EQ(record.segments[0].annualRate, 0.04);
    // Too small a buffer: refused rather than overrun.
    EXPECT_FALSE(qnGetInterestSeriesRate(u"Written Series", key, qnRuleEqual, &record, 64));

    ASSERT_TRUE(qnRemoveRatesFromSeries(u"Written Series", 1, &key));
    EXPECT_FALSE(qnGetInterestSeriesRate(u"Written Series", key, qnRuleEqual, &record, sizeof record));
    const std::int32_t outside = 300000;
    EXPECT_FALSE(qnRemoveRatesFromSeries(u"Written Series", 1, &outside));

    // Several records in one request; one refused record sends nothing.
    const double pairs[] = {0, 0.02, 5, 0.03};
    qnSeriesListEntry entries[] = {{0, qnDateSerial(1, 1, 2025), 2, 2, pairs},
                                   {0, qnDateSerial(1, 2, 2025), 3, 1, yearly}};
    Control("clear");
    entries[1].key = 0;
    EXPECT_FALSE(qnWriteSeriesListToServer(u"Written Series", 2, entries));
    EXPECT_TRUE(Operations().empty());
    entries[1].key = qnDateSerial(1, 2, 2025);
    ASSERT_TRUE(qnWriteSeriesListToServer(u"Written Series", 2, entries));
    ASSERT_TRUE(qnGetInterestSeriesRate(u"Written Series", qnDateSerial(15, 1, 2025), qnRuleAtOrAfter, &record,
                                        sizeof record));
    EXPECT_EQ(record.head.base, qnDateSerial(1, 2, 2025));
    ASSERT_TRUE(qnGetInterestSeriesRate(u"Written Series", qnDateSerial(15, 1, 2025), qnRuleAtOrBefore, &record,
                                        sizeof record));
    EXPECT_EQ(record.head.base, qnDateSerial(1, 1, 2025));
    EXPECT_EQ(record.head.timing, 0);
    EXPECT_EQ(record.head.count, 2);

    ASSERT_TRUE(qnDeleteInterestSeries(u"Written Series"));
    EXPECT_FALSE(qnGetInterestSeriesRate(u"Written Series", qnDateSerial(1, 2, 2025), qnRuleEqual, &record,
                                         sizeof record));
}

}  // namespace
}  // namespace qn::lookup_testing
