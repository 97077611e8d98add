// A table replaced through the C export while recalculation threads read it
// on the sheet, through the host against the stand-in data service: every
// tpxy naming the table for both lives, by the same text or by two texts
// over it, answers one version for both, never one life on each side of a
// write, and a read begun after a write returned answers that write's
// version or a later one.
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "tests/worksheet/commands/commands_host.h"

namespace {

using namespace commands_test;

CommandsHost& Host() { return CommandsHost::Get(true); }

constexpr const char16_t* kTable = u"ZSheetPair";
constexpr int kWrites = 16;
constexpr int kReaders = 3;

// q60 of version k: k + 1 written in binary and read in base 3, so that no
// survival of one version times another's is a version's survival squared.
double VersionRate(int k) {
    double value = 0, digit = 1;
    for (unsigned n = static_cast<unsigned>(k + 1); n != 0; n >>= 1, digit *= 3)
        if (n & 1u) value += digit;
    return value / 1000.0;
}

bool WriteVersion(int k) {
    const double q[] = {VersionRate(k), 0.1, 0.2, 1.0};
    return Host().Export<decltype(qnCreateTable)>("qnCreateTable")(kTable, u"", u"", u"", 2644, 2020, 1, 60, 63, q, -1,
                                                                   -1, nullptr, nullptr) == 1;
}

// The two lives' texts and each one's factor on q60.
struct Pair {
    const char16_t* first;
    const char16_t* second;
    double factor1, factor2;
};
const Pair kPairs[] = {
    {kTable, kTable, 1.0, 1.0},
    {kTable, u"zsheetpair", 1.0, 1.0},
    {u"ZSheetPair * 0.5", kTable, 0.5, 1.0},
};

double Expected(const Pair& p, int k) {
    return (1.0 - p.factor1 * VersionRate(k)) * (1.0 - p.factor2 * VersionRate(k));
}

// The version whose rates give `value` for the pair; -1 when none does.
int VersionOf(const Pair& p, double value) {
    for (int k = 0; k <= kWrites; ++k)
        if (std::fabs(value - Expected(p, k)) <= 1e-13) return k;
    return -1;
}

double Tpxy(const Pair& p) {
    const Value v = Host().Call("tpxy", {N(60), N(60), N(1), T(std::u16string(p.first)), T(std::u16string(p.second))});
    return v.kind == Value::Kind::Num ? v.num : -1.0;
}

TEST(AdminThreads, SheetTpxyOfATableBeingReplacedReadsOneVersion) {
    ASSERT_TRUE(WriteVersion(0));
    Host().Sync();
    for (const Pair& p : kPairs) ASSERT_EQ(VersionOf(p, Tpxy(p)), 0);

    std::atomic<int> begun{0}, returned{0};
    std::atomic<bool> writing{true};
    std::atomic<int> wrong{0}, reads{0};
    std::vector<std::string> shown(kReaders);
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r)
        readers.emplace_back([&, r] {
            for (int i = r; writing.load(); ++i) {
                const Pair& p = kPairs[i % std::size(kPairs)];
                const int after = returned.load();
                const double value = Tpxy(p);
                const int atMost = begun.load();
                const int version = VersionOf(p, value);
                ++reads;
                if (version >= after && version <= atMost) continue;
                if (wrong++ < 5)
                    shown[r] += std::to_string(value) + " (version " + std::to_string(version) + ") after write " +
                                std::to_string(after) + "; ";
            }
        });
    bool written = true;
    for (int k = 1; k <= kWrites && written; ++k) {
        begun = k;
        written = WriteVersion(k);
        if (written) returned = k;
        std::this_thread::yield();
    }
    writing = false;
    for (std::thread& t : readers) t.join();
    ASSERT_TRUE(written);
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(wrong.load(), 0) << shown[0] << shown[1] << shown[2];
    for (const Pair& p : kPairs) EXPECT_EQ(VersionOf(p, Tpxy(p)), kWrites);
}

}  // namespace
