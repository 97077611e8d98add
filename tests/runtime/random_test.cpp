/*
 * Checks qnRandom by comparing its output with Reference, which recomputes the same recurrence
 * over a growing history, and pins a few literal outputs for seeded states. Each test builds its
 * own generators, so the order in which the tests run does not matter. The last test uses the
 * process-wide instance instead.
 */
#include "runtime/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The fixed initial state. Files written by earlier builds are read only while
// these stay the same, so the test pins them.
constexpr std::uint64_t kSeed1[4] = {0x5A17C3E1ULL, 0x2B9D4F07ULL, 0x71E3A95BULL, 0x0C6F2D83ULL};
constexpr std::uint64_t kSeed2[4] = {0x3D8B6E19ULL, 0x6A04F1C7ULL, 0x19C5B73DULL, 0x4E27A0F5ULL};

// The recurrence written over a growing history rather than a ring:
// x_k = 810728 x_{k-3} + 1403580 x_{k-2} (mod m1), y_k = 527612 y_{k-2} +
// 1370589 y_{k-3} (mod m2), products and sum wrapping in 64 bits; the state
// after a start is the history x_{-3..-1} = s1[0..2].
std::vector<std::uint32_t> Reference(const std::uint64_t* s1, const std::uint64_t* s2, int count) {
    std::vector<std::uint64_t> x{s1[0], s1[1], s1[2]}, y{s2[0], s2[1], s2[2]};
    std::vector<std::uint32_t> out;
    for (int k = 0; k < count; ++k) {
        const std::size_t n = x.size();
        // With n = 3 on the first step, this reads s1[0] and s1[1], so only the first three seed
        // words feed the history.
        x.push_back((810728ULL * x[n - 3] + 1403580ULL * x[n - 2]) % 4294967087ULL);
        y.push_back((527612ULL * y[n - 2] + 1370589ULL * y[n - 3]) % 4294944443ULL);
        // The difference is taken in signed 64 bits and then cut to 32, so a negative result
        // wraps: x = 1 and y = 3 give -2, which becomes 0xFFFFFFFE.
        out.push_back(static_cast<std::uint32_t>(static_cast<std::int64_t>(x.back()) - static_cast<std::int64_t>(y.back())));
    }
    return out;
}

std::vector<std::uint32_t> Outputs(qnRandom& generator, int count) {
    std::vector<std::uint32_t> out;
    for (int i = 0; i < count; ++i) out.push_back(generator.next());
    return out;
}

TEST(ScramblingGenerator, FixedStateMatchesItsDefinition) {
    qnRandom generator;
    EXPECT_EQ(Outputs(generator, 6),
              (std::vector<std::uint32_t>{0x86f30d05, 0x3eaa16cc, 0xd8c138a3, 0x952b515e, 0xef0b506a, 0x7073fd04}));
    qnRandom again;
    EXPECT_EQ(Outputs(again, 5000), Reference(kSeed1, kSeed2, 5000));
}

TEST(ScramblingGenerator, ReseedPutsHighBitsThatWrapInTheProducts) {
    const std::uint64_t a = 0x0123456789ABCDEFULL;
    std::uint64_t s1[4], s2[4];
    for (int i = 0; i < 4; ++i) s1[i] = kSeed1[i], s2[i] = kSeed2[i];
    // These two lines build the state that seeding with a is expected to give: the low half of a
    // goes into the top of s1[2], and the high half into the top of s2[1].
    s1[2] |= (a & 0xFFFFFFFFULL) << 32;
    s2[1] |= a & 0xFFFFFFFF00000000ULL;
    qnRandom generator(a);
    EXPECT_EQ(Outputs(generator, 4), (std::vector<std::uint32_t>{0x516026ca, 0x0b951142, 0x5d3195d0, 0x9f31b1ba}));
    // The two words passed here are the low and high halves of a, so the outputs should match
    // Reference started from s1 and s2.
    generator.reseedWords(0x89ABCDEFU, 0x01234567U);
    EXPECT_EQ(Outputs(generator, 2000), Reference(s1, s2, 2000));
}

TEST(ScramblingGenerator, Seed32XorsBitsSixteenToThirtyOne) {
    const std::uint32_t t = 0xBEEF1234U;
    qnRandom generator(t);
    EXPECT_EQ(Outputs(generator, 4), (std::vector<std::uint32_t>{0x4b71b78c, 0x60dbeaad, 0xbf2bdc62, 0xe4d43128}));
}

TEST(ScramblingGenerator, RestartRewindAndReseedZero) {
    qnRandom fixed;
    const auto expected = Outputs(fixed, 10);

    qnRandom generator(std::uint64_t{77});
    // Seeding with 0 gives the fixed default state, so the output matches that of a default-built
    // generator.
    generator.reseed(std::uint64_t{0});
    EXPECT_EQ(Outputs(generator, 10), expected);
    generator.restart();
    EXPECT_EQ(Outputs(generator, 10), expected);

    qnRandom seeded(std::uint64_t{0xABCDEF});
    const auto first = Outputs(seeded, 7);
    // rewind goes back to the last seeded state, not to the fixed state.
    seeded.rewind();
    EXPECT_EQ(Outputs(seeded, 7), first);

    // reseedPair with b = 0 is reseed(a).
    qnRandom pair, single(std::uint64_t{0x1234});
    pair.reseedPair(0x1234, 0);
    EXPECT_EQ(Outputs(pair, 10), Outputs(single, 10));
}

TEST(ScramblingGenerator, HalvesAndSixtyFourBitOutputs) {
    qnRandom plain, halves, wide;
    const std::uint32_t a = plain.next(), b = plain.next();
    // next16 gives the high half of a word first, then the low half; the third call starts the
    // next word.
    EXPECT_EQ(halves.next16(), a >> 16);
    EXPECT_EQ(halves.next16(), a & 0xFFFFU);
    EXPECT_EQ(halves.next16(), b >> 16);
    // The first word supplies the high 32 bits.
    EXPECT_EQ(wide.next64(), (std::uint64_t{a} << 32) | b);
}

TEST(ScramblingGenerator, ProcessWideInstanceServesWords) {
    EXPECT_TRUE(qnCreateGlobalRandom());
    std::uint32_t words[64] = {};
    qnRandomFill(64, words);
    int distinct = 0;
    for (int i = 1; i < 64; ++i) distinct += words[i] != words[0];
    // This is a loose check: at least 61 of the 63 later words must differ from the first.
    EXPECT_GT(distinct, 60);
    EXPECT_NE(qnRandomInt64(), qnRandomInt64());
}

}  // namespace
