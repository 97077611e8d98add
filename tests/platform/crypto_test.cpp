/*
 * Checks Base64 encoding and decoding, SHA-1 and SHA-256 digests, and incremental hashing against
 * fixed expected values.
 */
#include "platform/crypto/crypto.h"

#include <gtest/gtest.h>

namespace qn::crypto {
namespace {

TEST(CryptoTest, Base64MatchesRfc4648Vectors) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(Base64Encode(plain), encoded);
        const auto decoded = Base64Decode(encoded);
        ASSERT_TRUE(decoded.has_value()) << encoded;
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), plain);
    }
}

TEST(CryptoTest, Base64RejectsMalformedText) {
    // Malformed inputs: a character outside the alphabet, a lone character, padding before data,
    // and too much padding.
    for (const char* bad : {"Zm9v!", "Z", "Zm9=v", "Zg==="}) {
        EXPECT_FALSE(Base64Decode(bad).has_value()) << bad;
    }
    // Line breaks inside the text are skipped rather than refused.
    EXPECT_TRUE(Base64Decode("Zm9v\r\nYmFy").has_value());
}

TEST(CryptoTest, DigestsMatchPublishedVectors) {
    const std::string abc = "abc";
    const auto sha1 = Sha1(abc.data(), abc.size());
    EXPECT_EQ(ToHex(sha1.data(), sha1.size()), "a9993e364706816aba3e25717850c26c9cd0d89d");
    const auto sha256 = Sha256(abc.data(), abc.size());
    EXPECT_EQ(ToHex(sha256.data(), sha256.size()),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    // Feeding the input in two Updates gives the one-shot digest; Finish returns the 20 bytes
    // written.
    Hasher hasher(Hasher::Algorithm::Sha1);
    hasher.Update("a", 1);
    hasher.Update("bc", 2);
    std::uint8_t out[20];
    ASSERT_EQ(hasher.Finish(out), 20u);
    EXPECT_EQ(ToHex(out, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

}  // namespace
}  // namespace qn::crypto
