// OpenSSL's start with one of its allocations refused, for every allocation
// it makes: the start answers false, and every digest then fails, or it
// answers true and every digest is right (a start cut short inside its
// default context may answer success all the same). Each run is a child process of
// this program, which never starts OpenSSL itself, so that each child's
// start is its process's first; OpenSSL takes its memory through functions
// of this test, set before its first allocation.
#include <openssl/crypto.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "platform/crypto/crypto.h"

namespace qn {
namespace {

long g_beforeRefusal = -1;  // allocations left before the refused one; -1: none refused
bool g_refused = false;

void* Allocate(std::size_t size, const char*, int) {
    if (g_beforeRefusal >= 0 && g_beforeRefusal-- == 0) {
        g_refused = true;
        return nullptr;
    }
    return std::malloc(size);
}
void* Reallocate(void* block, std::size_t size, const char*, int) {
    if (g_beforeRefusal >= 0 && g_beforeRefusal-- == 0) {
        g_refused = true;
        return nullptr;
    }
    return std::realloc(block, size);
}
void Free(void* block, const char*, int) { std::free(block); }

enum Outcome { kRight = 0, kStartFailedDigestsFail = 1, kNothingRefused = 2, kWrong = 3, kNoMemoryHooks = 4 };

// One child: the k-th allocation of the start refused (counted from 0),
// memory back after it.
[[noreturn]] void Child(long k) {
    if (CRYPTO_set_mem_functions(Allocate, Reallocate, Free) != 1) _exit(kNoMemoryHooks);
    g_beforeRefusal = k;
    const bool started = crypto::StartLibrary();
    g_beforeRefusal = -1;
    int rightDigests = 0, failedDigests = 0;
    for (int i = 0; i < 2; ++i) {
        try {
            const auto sha1 = crypto::Sha1("abc", 3);
            const auto sha256 = crypto::Sha256("abc", 3);
            if (crypto::ToHex(sha1.data(), sha1.size()) == "a9993e364706816aba3e25717850c26c9cd0d89d" &&
                crypto::ToHex(sha256.data(), sha256.size()) ==
                    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad")
                ++rightDigests;
        } catch (const std::bad_alloc&) {
            ++failedDigests;
        }
    }
    if (!g_refused) _exit(started && rightDigests == 2 ? kNothingRefused : kWrong);
    if (started) _exit(rightDigests == 2 ? kRight : kWrong);
    _exit(failedDigests == 2 ? kStartFailedDigestsFail : kWrong);
}

TEST(CryptoStart, EveryRefusedAllocationAnswersAFailedStartOrRightDigests) {
    long runs = 0, failedStarts = 0;
    // Every one of the first allocations (the default context and its locks
    // are made among them), then every 16th: a run takes a tenth of a
    // second, most of it the system's configuration read anew.
    for (long k = 0;; k += k < 64 ? 1 : 16) {
        ASSERT_LT(k, 100000) << "the start never ended without a refusal";
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) Child(k);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "allocation " << k << ": ended by signal " << WTERMSIG(status);
        const int outcome = WEXITSTATUS(status);
        ASSERT_NE(outcome, kNoMemoryHooks) << "OpenSSL allocated before the test could take its memory";
        ASSERT_NE(outcome, kWrong) << "allocation " << k << " refused: a start that answered "
                                   << "otherwise than its digests";
        if (outcome == kNothingRefused) break;
        ++runs;
        if (outcome == kStartFailedDigestsFail) ++failedStarts;
    }
    EXPECT_GT(runs, 0);
    EXPECT_GT(failedStarts, 0);
    std::printf("%ld refused allocations, %ld failed starts\n", runs, failedStarts);
}

}  // namespace
}  // namespace qn
