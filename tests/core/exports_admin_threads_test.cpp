// A table replaced through the administration exports while other threads
// read it: every read that begins after a write returned answers that
// write's rates or a later write's, through the table's name and through
// expressions over it, and never a rate that no write made (one call reads
// each name once, a call naming the table for two lives included). Against
// the stand-in data service.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/exports_conventions.h"
#include "tables/lookup_mortality.h"
#include "tests/core/admin_fixture.h"

namespace admin_test {
namespace {

using AdminThreadsTest = AdminTestBase<true>;

constexpr const char16_t* kTable = u"ZStale";
constexpr const char16_t* kScale = u"ZScale";
constexpr int kWrites = 24;
constexpr int kReaders = 3;
constexpr double kInterest = 0.05;

// The rate at 60 of version k. The values are k + 1 written in binary and
// read in base 3: no one of them is the mean of two others, so a rate
// blended from two versions is never any version's rate.
double VersionRate(int k) {
    std::int64_t value = 0, digit = 1;
    for (unsigned n = static_cast<unsigned>(k + 1); n != 0; n >>= 1, digit *= 3)
        if (n & 1u) value += digit;
    return static_cast<double>(value) / 1000.0;
}

bool Near(double a, double b) { return std::fabs(a - b) <= 1e-12 * std::fmax(1.0, std::fabs(b)); }

// Ages 60 to 63: q60 of the version, then 0.1, 0.2 and the certain last age.
std::vector<double> VersionRates(int k) { return {VersionRate(k), 0.1, 0.2, 1.0}; }

bool WriteVersion(int k) {
    const std::vector<double> q = VersionRates(k);
    return qnCreateTable(kTable, u"", u"", u"", 2644, 2020, 1, 60, 63, q.data(), -1, -1, nullptr, nullptr) == 1;
}

// A whole-life annuity-due of 1 a year from 60 on the version's rates.
double VersionAnnuity(int k) {
    const std::vector<double> q = VersionRates(k);
    const double v = 1.0 / (1.0 + kInterest);
    double sum = 0.0, survival = 1.0, discount = 1.0;
    for (double rate : q) {
        sum += survival * discount;
        survival *= 1.0 - rate;
        discount *= v;
    }
    return sum;
}

// One way of reading the table and what version k answers through it.
struct Read {
    const char* label;
    double (*call)();
    double (*expected)(int k);
};

// A one-axis scale improves a rate by (1 - r) a year: 1% over the ten years
// from the table's year, 2020, to 2030.
const double kProjection = std::pow(1.0 - 0.01, 10);

double Projected(int k) { return VersionRate(k) * kProjection; }

// Survival from 60 to 60 + t (t = 0 to 4) on version k, its rate at 60
// multiplied by `factor` (an expression's, or the projection's).
double Survival(int k, int t, double factor) {
    const std::vector<double> q = VersionRates(k);
    double s = 1.0;
    for (int a = 0; a < t; ++a) s *= 1.0 - (a == 0 ? factor * q[0] : q[static_cast<std::size_t>(a)]);
    return s;
}
// Two lives of 60, each on version k of the table through its own form.
double JointSurvival(int k, double factor1, double factor2) {
    return Survival(k, 1, factor1) * Survival(k, 1, factor2);
}
double JointAnnuity(int k, double factor1, double factor2) {
    double sum = 0.0;
    for (int t = 0; t < 4; ++t)
        sum += Survival(k, t, factor1) * Survival(k, t, factor2) * std::pow(1.0 + kInterest, -t);
    return sum;
}

// A reversion to a spouse of 60 on the member's death at 60 or later, both
// on the table, monthly: its first value, or the failure value.
const qnRateSchedule kLevelBenefit[1] = {{0.0, 0.0, 1.0, 0.0}};
double ReversionOnTheTable(const char16_t* member, const char16_t* spouse) {
    qnDetailRecord* detail = AcquireDetailMemory(12);
    const double* pairs = qnxsprev2(60, 60, 60, 60, 60, 60, 0, 0, 100, 121, 12, kLevelBenefit, kInterest, member,
                                    spouse, 121, 0, detail);
    const double value = pairs != nullptr ? pairs[1] : QN_FAILURE_VALUE;
    ReleaseDetailMemory(detail);
    return value;
}
// Two-life calls whose values are measured for each version, with no write
// under way, rather than written out: every other two-life entry point. Each
// version's values stand apart, so that a call that mixed two versions
// would answer no version's value.
double (*const kMeasuredCalls[])() = {
    [] { return ReversionOnTheTable(u"ZStale", u"ZStale"); },
    [] { return qn_lxy(61, 61, u"ZStale", u"zstale * 1", -1, -1); },
    [] { return qn_tqxy(60, 60, 1, u"ZStale * 1", u"ZStale", -1, -1); },
    [] { return vbtpxy(60, 60, 1, "ZStale", "ZSTALE", -1, -1); },
    [] { return qn_JointLifeExp(60, 60, u"ZStale", u"ZStale * 1", -1, -1); },
    [] { return qn_LSA(60, 60, 1, 1, 0.5, kInterest, u"ZStale", u"ZStale", -1, -1, 0, false, nullptr); },
    [] { return qn_AAxy(60, 60, 1, kInterest, u"ZStale * 1", u"ZStale", -1, -1, 0, nullptr); },
    [] { return qn_LSI(60, 60, 1, kInterest, u"ZStale", u"ZStale * 1", -1, -1, 0, nullptr); },
};
constexpr std::size_t kMeasuredCount = std::size(kMeasuredCalls);
// g_measured[c][k]: call c on version k (MakeItems fills it).
std::vector<double> g_measured[kMeasuredCount];
template <std::size_t C> double Measured(int k) {
    return k >= 0 && k < static_cast<int>(g_measured[C].size()) ? g_measured[C][static_cast<std::size_t>(k)] : -1.0;
}

// Calls that name the table for both lives, the same text or two texts
// over it: a call reads one version for both.
const Read kPairReads[] = {
    {"qn_tpxy ZStale, ZStale", [] { return qn_tpxy(60, 60, 1, u"ZStale", u"ZStale", -1, -1); },
     [](int k) { return JointSurvival(k, 1.0, 1.0); }},
    {"qn_tpxy ZStale, zstale", [] { return qn_tpxy(60, 60, 1, u"ZStale", u"zstale", -1, -1); },
     [](int k) { return JointSurvival(k, 1.0, 1.0); }},
    {"qn_tpxy ZStale, ZStale * 0.5", [] { return qn_tpxy(60, 60, 1, u"ZStale", u"ZStale * 0.5", -1, -1); },
     [](int k) { return JointSurvival(k, 1.0, 0.5); }},
    {"qn_tpxy ZStale * 0.5, ZStale", [] { return qn_tpxy(60, 60, 1, u"ZStale * 0.5", u"ZStale", -1, -1); },
     [](int k) { return JointSurvival(k, 0.5, 1.0); }},
    {"qn_tpxy projection, ZStale * 1",
     [] { return qn_tpxy(60, 60, 1, u"ZStale -> ZScale ( 2030 )", u"ZStale * 1", -1, -1); },
     [](int k) { return JointSurvival(k, kProjection, 1.0); }},
    {"qn_tpqxy ZStale, ZStale * 1", [] { return qn_tpqxy(60, 60, 1, u"ZStale", u"ZStale * 1", -1, -1); },
     [](int k) { return JointSurvival(k, 1.0, 1.0) - Survival(k, 2, 1.0) * Survival(k, 2, 1.0); }},
    {"qn_axy ZStale, ZStale",
     [] { return qn_axy(60, 60, 1, kInterest, u"ZStale", u"ZStale", -1, -1, 0, false, nullptr); },
     [](int k) { return JointAnnuity(k, 1.0, 1.0); }},
    {"qn_axy ZStale * 1, ZStale",
     [] { return qn_axy(60, 60, 1, kInterest, u"ZStale * 1", u"ZStale", -1, -1, 0, false, nullptr); },
     [](int k) { return JointAnnuity(k, 1.0, 1.0); }},
    {"qnxsprev2 ZStale, ZStale", kMeasuredCalls[0], Measured<0>},
    {"qnxsprev2 ZStale, ZSTALE * 1", [] { return ReversionOnTheTable(u"ZStale", u"ZSTALE * 1"); }, Measured<0>},
    {"qn_lxy ZStale, zstale * 1", kMeasuredCalls[1], Measured<1>},
    {"qn_tqxy ZStale * 1, ZStale", kMeasuredCalls[2], Measured<2>},
    {"vbtpxy ZStale, ZSTALE", kMeasuredCalls[3], Measured<3>},
    {"qn_JointLifeExp ZStale, ZStale * 1", kMeasuredCalls[4], Measured<4>},
    {"qn_LSA ZStale, ZStale", kMeasuredCalls[5], Measured<5>},
    {"qn_AAxy ZStale * 1, ZStale", kMeasuredCalls[6], Measured<6>},
    {"qn_LSI ZStale, ZStale * 1", kMeasuredCalls[7], Measured<7>},
};
constexpr int kPairReadCount = static_cast<int>(std::size(kPairReads));

const Read kReads[] = {
    {"ZStale", [] { return qn_qx(60, u"ZStale", 0); }, [](int k) { return VersionRate(k); }},
    {"ZStale * 1", [] { return qn_qx(60, u"ZStale * 1", 0); }, [](int k) { return VersionRate(k); }},
    {"ZStale * 0.5", [] { return qn_qx(60, u"ZStale * 0.5", 0); }, [](int k) { return 0.5 * VersionRate(k); }},
    {"0.5 * ZStale + 0.5 * ZStale", [] { return qn_qx(60, u"0.5 * ZStale + 0.5 * ZStale", 0); },
     [](int k) { return VersionRate(k); }},
    {"ZStale -> ZScale ( 2030 )", [] { return qn_qx(60, u"ZStale -> ZScale ( 2030 )", 0); }, Projected},
    {"qn_ax of ZStale * 1", [] { return qn_ax(60, 1, kInterest, u"ZStale * 1", 0, 0, false, nullptr); },
     [](int k) { return VersionAnnuity(k); }},
};
constexpr int kReadCount = static_cast<int>(std::size(kReads));


// The version whose rates give `value` through `read`; -1 when none does.
int VersionOf(const Read& read, double value) {
    for (int k = 0; k <= kWrites; ++k)
        if (Near(value, read.expected(k))) return k;
    return -1;
}

struct Finding {
    const char* label = nullptr;
    double value = 0;
    int version = 0, returned = 0, begun = 0;
};

// Made once for the program: new names are found after a synchronisation.
// The measured calls are measured on each version with no other call under
// way; each version's values stand apart from every other's.
void MakeItems() {
    static const bool made = [] {
        const double improvement[] = {0.01, 0.01, 0.01, 0.01};
        EXPECT_TRUE(WriteVersion(0));
        EXPECT_EQ(qnCreateProjectionScale(kScale, u"", u"", u"", 1, 1, 0, 0, 0, 0.0, 60, 63, 0, 0, improvement), 1);
        double directoryTime = 0;
        EXPECT_EQ(qnSyncWithServer(&directoryTime), 1);
        for (int k = 0; k <= kWrites; ++k) {
            EXPECT_TRUE(WriteVersion(k));
            for (std::size_t c = 0; c < kMeasuredCount; ++c) {
                std::vector<double>& values = g_measured[c];
                values.push_back(kMeasuredCalls[c]());
                EXPECT_GE(values.back(), 0.0) << c;
                for (int j = 0; j < k; ++j) EXPECT_FALSE(Near(values[j], values.back())) << c << ": " << j << " " << k;
            }
        }
        return true;
    }();
    (void)made;
}

TEST_F(AdminThreadsTest, EveryReadAfterAWriteSeesItThroughEveryExpression) {
    MakeItems();
    ASSERT_TRUE(WriteVersion(0));
    for (const Read& read : kReads) ASSERT_EQ(VersionOf(read, read.call()), 0) << read.label;
    for (const Read& read : kPairReads) ASSERT_EQ(VersionOf(read, read.call()), 0) << read.label;

    // Writes begun and returned: a read begun after write k returned must
    // answer version k or later, and none later than the last write begun.
    std::atomic<int> begun{0}, returned{0};
    std::atomic<bool> writing{true};
    std::vector<std::vector<Finding>> findings(kReaders);
    std::vector<std::vector<Finding>> lastReads(kReaders);
    std::vector<long> readCounts(kReaders, 0);
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
        readers.emplace_back([&, r] {
            auto check = [&](const Read& read, std::vector<Finding>& out) {
                const int after = returned.load(std::memory_order_seq_cst);
                const double value = read.call();
                const int atMost = begun.load(std::memory_order_seq_cst);
                const int version = VersionOf(read, value);
                ++readCounts[r];
                if (version < after || version > atMost) out.push_back({read.label, value, version, after, atMost});
            };
            // The single reads and the pair reads in turn.
            for (int i = r; writing.load(std::memory_order_seq_cst); ++i) {
                check(kReads[i % kReadCount], findings[r]);
                check(kPairReads[i % kPairReadCount], findings[r]);
            }
            // The writer has ended: the last version, at once.
            for (const Read& read : kReads) check(read, lastReads[r]);
            for (const Read& read : kPairReads) check(read, lastReads[r]);
        });
    }
    bool written = true;
    for (int k = 1; k <= kWrites && written; ++k) {
        begun.store(k, std::memory_order_seq_cst);
        written = WriteVersion(k);
        if (written) returned.store(k, std::memory_order_seq_cst);
        std::this_thread::yield();
    }
    writing.store(false, std::memory_order_seq_cst);
    for (std::thread& t : readers) t.join();
    ASSERT_TRUE(written);

    for (int r = 0; r < kReaders; ++r) {
        EXPECT_GT(readCounts[r], 0) << "reader " << r;
        for (const std::vector<Finding>* list : {&findings[r], &lastReads[r]}) {
            EXPECT_TRUE(list->empty()) << list->size() << " reads of reader " << r << " out of order";
            for (std::size_t i = 0; i < list->size() && i < 5; ++i) {
                const Finding& f = (*list)[i];
                ADD_FAILURE() << f.label << " answered " << f.value << " (version " << f.version
                              << ", -1: no version) after write " << f.returned << " returned, with write " << f.begun
                              << " the last begun";
            }
        }
    }
    for (const Read& read : kReads) EXPECT_EQ(VersionOf(read, read.call()), kWrites) << read.label;
    for (const Read& read : kPairReads) EXPECT_EQ(VersionOf(read, read.call()), kWrites) << read.label;
}

// The store's lookup with a write of the table run on another thread right
// after one chosen lookup: a write that lands between the two lookups of a
// call naming the table for both lives.
std::atomic<int> g_lookupsBeforeWrite{-1};
std::atomic<int> g_writeVersion{0};
qnMortalityTable* LookupThenWrite(const char16_t* text) {
    qnMortalityTable* table = qnGetMortalityTable(text);
    if (g_lookupsBeforeWrite.fetch_sub(1) == 0) std::thread([] { EXPECT_TRUE(WriteVersion(g_writeVersion)); }).join();
    return table;
}
struct WriteBetweenLookups {
    WriteBetweenLookups() { qn::core::detail::SetTableLookupForTests(LookupThenWrite); }
    ~WriteBetweenLookups() {
        qn::core::detail::SetTableLookupForTests(nullptr);
        g_lookupsBeforeWrite = -1;
    }
};

// A write lands after the first lookup of a call that names the table for
// both lives: the call began before the write returned, so it may answer
// either version, but one version for both lives; the next call answers the
// written one.
TEST_F(AdminThreadsTest, ACallNamingTheTableForTwoLivesReadsOneVersion) {
    MakeItems();
    int version = 0;
    ASSERT_TRUE(WriteVersion(version));
    for (const Read& read : kPairReads) {
        ASSERT_EQ(VersionOf(read, read.call()), version) << read.label;
        {
            const WriteBetweenLookups seam;
            g_writeVersion = ++version;
            g_lookupsBeforeWrite = 0;
            const double value = read.call();
            EXPECT_LE(g_lookupsBeforeWrite.load(), -2) << read.label << ": the write ran after the first lookup";
            const int answered = VersionOf(read, value);
            EXPECT_TRUE(answered == version - 1 || answered == version)
                << read.label << " answered " << value << " (version " << answered
                << ", -1: no version) with write " << version << " landing between its lookups";
        }
        EXPECT_EQ(VersionOf(read, read.call()), version) << read.label;
    }
}

// A deletion is seen at once as well: a read begun after it returned finds
// no table, through the name and through expressions over it.
TEST_F(AdminThreadsTest, ReadsAfterADeletionFindNoTable) {
    MakeItems();
    ASSERT_TRUE(WriteVersion(3));
    for (const Read& read : kReads) ASSERT_NE(read.call(), QN_FAILURE_VALUE) << read.label;
    const std::u16string list = NameList({kTable});
    ASSERT_EQ(qnDeleteNames(list.c_str(), 1), 1);
    for (const Read& read : kReads) EXPECT_EQ(read.call(), QN_FAILURE_VALUE) << read.label;
    // Made again and found again after a synchronisation, for the next run.
    ASSERT_TRUE(WriteVersion(0));
    double directoryTime = 0;
    ASSERT_EQ(qnSyncWithServer(&directoryTime), 1);
    for (const Read& read : kReads) EXPECT_EQ(VersionOf(read, read.call()), 0) << read.label;
}

}  // namespace
}  // namespace admin_test
