#pragma once
// The deterministic scrambling generator: two components of 64-bit
// arithmetic over rings of four slots. With its fixed initial state it yields
// the keystream of the buffer's file form and the name-hash permutation, so
// that state must never change once files exist. One process-wide instance,
// seeded from the tick count, supplies random header words and padding.
//
// Nothing here is fit for secrets: the state is fixed or guessable.
#include <cstdint>

class qnRandom {
public:
    static constexpr std::uint64_t kModulus1 = 4294967087ULL;  // 2^32 - 209
    static constexpr std::uint64_t kModulus2 = 4294944443ULL;  // 2^32 - 22853

    qnRandom();                               // fixed initial state, started
    explicit qnRandom(std::uint32_t seed);    // fixed state, then seed32
    explicit qnRandom(std::uint64_t seed);    // fixed state, then reseed

    // Restores the fixed seed words; when a != 0 its low half goes to bits
    // 32..63 of s1[2] and its high half to bits 32..63 of s2[1]; starts.
    void reseed(std::uint64_t a);
    void reseed(std::int64_t a) { reseed(static_cast<std::uint64_t>(a)); }
    void reseedWords(std::uint32_t low, std::uint32_t high) {
        reseed((static_cast<std::uint64_t>(high) << 32) | low);
    }
    // As reseed(a); a non-zero b also sets bits 32..63 of s1[0] (low half)
    // and s2[0] (high half).
    void reseedPair(std::uint64_t a, std::uint64_t b);
    // Restores the fixed seed words; a non-zero a XORs bits 16..31 of s1[2]
    // with its low 16 bits and of s2[1] with its high 16 bits; starts.
    void seed32(std::uint32_t a);
    void restart() { reseed(std::uint64_t{0}); }
    // Starts again from the current seed words: the sequence repeats.
    void rewind();
    // Fixed seed words back, without starting.
    void restoreSeeds();

    std::uint32_t next();
    // High half of a fresh next, then the low half of the same value.
    std::uint16_t next16();
    // Two next values, the first in the high 32 bits.
    std::uint64_t next64();

private:
    void start();

    std::uint32_t cached_ = 0;
    std::uint16_t halfToggle_ = 1;
    std::uint16_t ringIndex_ = 2;
    std::uint64_t x_[4] = {};
    std::uint64_t y_[4] = {};
    std::uint64_t s1_[4] = {};
    std::uint64_t s2_[4] = {};
};

// The process-wide instance, each call under its recursive timed mutex. When
// the instance cannot be created the tick count stands in.
std::uint32_t qnRandomInt();
std::uint64_t qnRandomInt64();
void qnRandomFill(std::int32_t n, std::uint32_t* destination);
bool qnCreateGlobalRandom();
