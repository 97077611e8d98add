/*
 * Checks the SHA-1 accumulator: known digests, the byte layout each typed appender feeds in,
 * rejection of negative sizes, verify starting from a fresh state, and the 128-, 64- and 32-bit
 * folds of the 20-byte digest. It also checks a SHA-256 accumulator and the fixed-length name
 * code.
 */
#include "runtime/digest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/crypto/crypto.h"

namespace {

std::string Hex(const std::uint8_t* d, std::size_t n) { return qn::crypto::ToHex(d, n); }

TEST(Digest, KnownSha1Values) {
    qnCryptoHash2 hash;
    EXPECT_EQ(Hex(hash.result(), 20), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    hash.addBytes("", 0);  // nothing added, digest unchanged
    // Reading result() does not end accumulation: bytes added later still extend the same stream,
    // giving the digest of "abc".
    EXPECT_EQ(Hex(hash.result(), 20), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    hash.addBytes("abc", 3);
    EXPECT_EQ(Hex(hash.result(), 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
    hash.reset();
    EXPECT_EQ(Hex(hash.result(), 20), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(Digest, AppendersAddLittleEndianBytes) {
    struct Case {
        void (*add)(qnCryptoHash2&);
        std::string bytes;
    };
    const Case cases[] = {
        {[](qnCryptoHash2& h) { h.addInt(1); }, std::string("\x01\x00\x00\x00", 4)},
        {[](qnCryptoHash2& h) { h.addInt64(-2); }, std::string("\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8)},
        {[](qnCryptoHash2& h) { h.addUInt64(0x0102030405060708ULL); }, std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8)},
        {[](qnCryptoHash2& h) { h.addText(u"abc"); }, std::string("a\0b\0c\0", 6)},
        {[](qnCryptoHash2& h) { h.addWText(u"abc"); }, std::string("a\0b\0c\0", 6)},
        {[](qnCryptoHash2& h) { h.addWTextWithTerminator(u"ab"); }, std::string("a\0b\0\0\0", 6)},
        {[](qnCryptoHash2& h) { h.addWText(nullptr); }, std::string()},
    };
    // Each appender is judged by hashing its expected raw bytes directly and comparing the two
    // digests. Integers go in little-endian, UTF-16 text goes in as low-then-high byte pairs with
    // no terminator unless one is asked for, and a null string adds nothing.
    for (const Case& c : cases) {
        qnCryptoHash2 viaAppender, viaBytes;
        c.add(viaAppender);
        viaBytes.addBytes(c.bytes.data(), static_cast<std::int32_t>(c.bytes.size()));
        EXPECT_EQ(Hex(viaAppender.result(), 20), Hex(viaBytes.result(), 20)) << c.bytes.size();
    }
}

TEST(Digest, NegativeSizesThrow) {
    qnCryptoHash2 hash;
    try {
        hash.addBytes("x", -1);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Negative hash size");
    }
    std::uint8_t expected[20] = {};
    // verify rejects a negative size with the same exception type as addBytes.
    EXPECT_THROW(hash.verify(expected, "x", -5), std::invalid_argument);
}

TEST(Digest, VerifyResetsFirst) {
    qnCryptoHash2 hash;
    hash.addBytes("junk", 4);
    const auto empty = qn::crypto::Sha1(nullptr, 0);
    // The earlier "junk" bytes do not count, so verify hashes only its own input.
    EXPECT_TRUE(hash.verify(empty.data(), nullptr, 0));
    const auto abc = qn::crypto::Sha1("abc", 3);
    EXPECT_TRUE(hash.verify(abc.data(), "abc", 3));
    EXPECT_FALSE(hash.verify(abc.data(), "abd", 3));
}

// The folds checked against their byte rules on a real digest.
TEST(Digest, FoldsFollowTheirDefinition) {
    qnCryptoHash2 hash;
    hash.addBytes("fold me", 7);
    std::uint8_t d[20];
    hash.copyResult(d);
    // Reads width bytes starting at at as a little-endian number; for example, bytes 01 02 give
    // 0x0201.
    auto word = [&](int at, int width) {
        std::uint64_t v = 0;
        for (int i = width - 1; i >= 0; --i) v = (v << 8) | d[at + i];
        return v;
    };
    std::uint8_t folded[16];
    hash.fold128(folded);
    // fold128 puts bytes 8 to 15 first, with the last four digest bytes XORed into the first four
    // of them, and bytes 0 to 7 after.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(folded[i], d[8 + i] ^ (i < 4 ? d[16 + i] : 0)) << i;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(folded[8 + i], d[i]) << i;
    EXPECT_EQ(hash.fold64(), word(0, 8) ^ word(8, 8) ^ word(16, 4));
    EXPECT_EQ(hash.fold32(), static_cast<std::uint32_t>(word(0, 4) ^ word(4, 4) ^ word(8, 4) ^ word(12, 4) ^ word(16, 4)));
    EXPECT_EQ(qnCryptoHash2::digestSize(), 20);
}

TEST(Digest, Sha256SelectorAndNameCode) {
    // Selector 1 makes the accumulator produce a SHA-256 digest, checked here on "abc".
    qnHashAccumulator accumulator{1, {'a', 'b', 'c'}};
    const std::string digest = qnHashResult(accumulator);
    EXPECT_EQ(Hex(reinterpret_cast<const std::uint8_t*>(digest.data()), digest.size()),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    const qnNameCode a(u"Server", 443), b(u"Server", 444);
    // The name code is 13 characters long, changes with either the name or the number, and repeats
    // for equal inputs.
    EXPECT_EQ(a.text().size(), 13u);
    EXPECT_NE(a.text(), b.text());
    EXPECT_EQ(a.text(), qnNameCode(u"Server", 443).text());
}

}  // namespace
