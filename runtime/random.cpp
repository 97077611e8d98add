/*
 * Generates pseudo-random numbers by combining two recurrences, each over a ring of four 64-bit
 * slots and each reduced by its own modulus; the difference of the two gives every 32-bit output.
 * The seed words s1_ and s2_ are restored from fixed tables and partly overwritten by reseed,
 * reseedPair or seed32, and start then copies them into the rings, so every seeding path ends in
 * start. next16 and next64 are built on next. One process-wide instance, made on first use under a
 * recursive mutex and seeded from the tick count, backs qnRandomInt, qnRandomInt64 and
 * qnRandomFill.
 */
#include "runtime/random.h"

#include <memory>
#include <mutex>
#include <new>

#include "platform/entry/kept_until_unload.h"
#include "platform/win/clock.h"

namespace {

// The system's fixed initial state. Files written by one build are read by
// another only when these stay the same.
constexpr std::uint64_t kSeed1[4] = {0x5A17C3E1ULL, 0x2B9D4F07ULL, 0x71E3A95BULL, 0x0C6F2D83ULL};
constexpr std::uint64_t kSeed2[4] = {0x3D8B6E19ULL, 0x6A04F1C7ULL, 0x19C5B73DULL, 0x4E27A0F5ULL};
// Stand-ins for a tick count of 0 or 0xFFFFFFFF, which would seed poorly.
constexpr std::uint32_t kTickZero = 0x6B43A9B5U;
constexpr std::uint32_t kTickFull = 0x1F123BB5U;

constexpr std::uint64_t kLow32 = 0xFFFFFFFFULL;

// The mutex is a function-local static, so it exists on first use. It is recursive because the
// public entry points hold it while calling qnCreateGlobalRandom, which locks it again.
std::recursive_timed_mutex& GlobalMutex() {
    static std::recursive_timed_mutex mutex;
    return mutex;
}
// Guarded by GlobalMutex; kept through an exit: calls on other threads may
// still draw from it.
qn::entry::KeptUntilUnload<std::unique_ptr<qnRandom>> keptGlobalInstance;
constinit std::unique_ptr<qnRandom>& globalInstance = keptGlobalInstance.get();

// Only the low 32 bits of the 64-bit tick count are kept.
std::uint32_t TickCount() { return static_cast<std::uint32_t>(qn::win::GetTickCount64()); }

}  // namespace

qnRandom::qnRandom() {
    restoreSeeds();
    start();
}

qnRandom::qnRandom(std::uint32_t seed) { seed32(seed); }

qnRandom::qnRandom(std::uint64_t seed) { reseed(seed); }

void qnRandom::restoreSeeds() {
    for (int i = 0; i < 4; ++i) {
        s1_[i] = kSeed1[i];
        s2_[i] = kSeed2[i];
    }
}

void qnRandom::start() {
    for (int i = 0; i < 4; ++i) {
        x_[i] = s1_[i];
        y_[i] = s2_[i];
    }
    // With ringIndex_ at 2, the first next writes slot 3 from slot 0 (older) and slot 1 (recent).
    // A halfToggle_ of 1 makes the next next16 draw a fresh value.
    ringIndex_ = 2;
    halfToggle_ = 1;
}

void qnRandom::rewind() { start(); }

void qnRandom::reseed(std::uint64_t a) {
    restoreSeeds();
    if (a != 0) {
        // Only the upper 32 bits of each seed word change. For example, a = 0x0000000500000007
        // puts 7 in the upper half of s1_[2] and 5 in the upper half of s2_[1].
        s1_[2] = (s1_[2] & kLow32) | ((a & kLow32) << 32);
        s2_[1] = (s2_[1] & kLow32) | (a & ~kLow32);
    }
    start();
}

void qnRandom::reseedPair(std::uint64_t a, std::uint64_t b) {
    // reseed already calls start, but the b words are written after that, so start must run again
    // to load them into the rings.
    reseed(a);
    if (b != 0) {
        s1_[0] = (s1_[0] & kLow32) | ((b & kLow32) << 32);
        s2_[0] = (s2_[0] & kLow32) | (b & ~kLow32);
    }
    start();
}

void qnRandom::seed32(std::uint32_t a) {
    restoreSeeds();
    if (a != 0) {
        // For example, a = 0x00030002 XORs 2 into bits 16..31 of s1_[2] and 3 into bits 16..31 of
        // s2_[1].
        s1_[2] ^= static_cast<std::uint64_t>(a & 0xFFFFU) << 16;
        s2_[1] ^= static_cast<std::uint64_t>(a >> 16) << 16;
    }
    start();
}

std::uint32_t qnRandom::next() {
    const unsigned n = (ringIndex_ + 1U) & 3U;
    const unsigned older = (n + 1U) & 3U;   // written three steps ago
    const unsigned recent = (n + 2U) & 3U;  // written two steps ago
    // Unsigned 64-bit products and sum, wrapping before the remainder.
    x_[n] = (810728ULL * x_[older] + 1403580ULL * x_[recent]) % kModulus1;
    y_[n] = (527612ULL * y_[recent] + 1370589ULL * y_[older]) % kModulus2;
    ringIndex_ = static_cast<std::uint16_t>(n);
    // Both values are below their moduli, so the signed difference cannot overflow. C++ gives the
    // remainder the sign of d.
    const std::int64_t d = static_cast<std::int64_t>(x_[n]) - static_cast<std::int64_t>(y_[n]);
    return static_cast<std::uint32_t>(d % static_cast<std::int64_t>(kModulus1));
}

std::uint16_t qnRandom::next16() {
    const bool fresh = halfToggle_ != 0;
    halfToggle_ ^= 1;
    if (fresh) {
        cached_ = next();
        return static_cast<std::uint16_t>(cached_ >> 16);
    }
    return static_cast<std::uint16_t>(cached_ & 0xFFFFU);
}

std::uint64_t qnRandom::next64() {
    // The first draw is taken in its own statement, so it is the one that lands in the high half.
    const std::uint64_t high = next();
    return (high << 32) | next();
}

bool qnCreateGlobalRandom() {
    std::lock_guard<std::recursive_timed_mutex> hold(GlobalMutex());
    // An existing instance is returned without reseeding, so the tick seed is taken only once.
    if (globalInstance) return true;
    std::uint32_t tick = TickCount();
    if (tick == 0) tick = kTickZero;
    if (tick == 0xFFFFFFFFU) tick = kTickFull;
    // With nothrow new, an allocation failure gives null: the instance stays empty, false is
    // returned, and the next call tries again.
    globalInstance.reset(new (std::nothrow) qnRandom(tick));
    return globalInstance != nullptr;
}

std::uint32_t qnRandomInt() {
    std::lock_guard<std::recursive_timed_mutex> hold(GlobalMutex());
    // Creation and the draw happen under one hold, so no other thread can change the instance in
    // between.
    if (!qnCreateGlobalRandom()) return TickCount();
    return globalInstance->next();
}

std::uint64_t qnRandomInt64() {
    std::lock_guard<std::recursive_timed_mutex> hold(GlobalMutex());
    if (!qnCreateGlobalRandom()) {
        const std::uint32_t t = TickCount();
        // In the fallback the high word is t + 1 wrapped in 32 bits: t = 0xFFFFFFFF gives a high
        // word of 0.
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(t + 1)) << 32) | t;
    }
    return globalInstance->next64();
}

void qnRandomFill(std::int32_t n, std::uint32_t* destination) {
    // These checks come before the lock: a non-positive count or a null destination writes
    // nothing.
    if (n <= 0 || !destination) return;
    std::lock_guard<std::recursive_timed_mutex> hold(GlobalMutex());
    if (!qnCreateGlobalRandom()) {
        const std::uint32_t t = TickCount();
        // In the fallback the values are consecutive tick values, wrapping in 32 bits.
        for (std::int32_t i = 0; i < n; ++i) destination[i] = t + static_cast<std::uint32_t>(i);
        return;
    }
    for (std::int32_t i = 0; i < n; ++i) destination[i] = globalInstance->next();
}
