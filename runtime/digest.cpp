/*
 * Collects bytes for a digest in memory and hashes them, through the platform crypto layer, only
 * when a result is asked for. qnCryptoHash2 leaves its accumulator's selector at 0, so its digest
 * is SHA-1, 20 bytes, cached in digest_ until an add or reset marks it dirty again. The folds XOR
 * parts of that digest down to 16, 8 or 4 bytes. qnNameCode writes the 8-byte fold as 13 base32
 * characters.
 */
#include "runtime/digest.h"

#include <cstring>
#include <stdexcept>

#include "platform/crypto/crypto.h"

namespace {

// Lowest byte first: width 4 of 0x01020304 appends 04 03 02 01.
void AppendLittleEndian(std::vector<std::uint8_t>& bytes, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Reverse of AppendLittleEndian, reading from the highest byte down.
std::uint64_t ReadLittleEndian(const std::uint8_t* p, int width) {
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | p[i];
    return value;
}

// A null text counts as empty.
std::size_t TextLength(const char16_t* text) {
    std::size_t n = 0;
    if (text)
        while (text[n] != 0) ++n;
    return n;
}

}  // namespace

// bad_alloc passes through unchanged, and any other standard exception becomes the one
// runtime_error. An empty accumulator is hashed as a null pointer with size 0.
std::string qnHashResult(const qnHashAccumulator& accumulator) {
    try {
        const void* data = accumulator.bytes.empty() ? nullptr : accumulator.bytes.data();
        if (accumulator.selector == 0) {
            const auto digest = qn::crypto::Sha1(data, accumulator.bytes.size());
            return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
        }
        const auto digest = qn::crypto::Sha256(data, accumulator.bytes.size());
        return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        throw std::runtime_error("Windows hash operation failed");
    }
}

// Even n == 0 marks the digest dirty, though bytes is then never read.
void qnCryptoHash2::addBytes(const void* bytes, std::int32_t n) {
    if (n < 0) throw std::invalid_argument("Negative hash size");
    dirty_ = true;
    if (n == 0) return;
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    accumulator_.bytes.insert(accumulator_.bytes.end(), p, p + n);
}

// Two's complement bytes: -1 adds FF FF FF FF.
void qnCryptoHash2::addInt(std::int32_t value) {
    dirty_ = true;
    AppendLittleEndian(accumulator_.bytes, static_cast<std::uint32_t>(value), 4);
}

void qnCryptoHash2::addInt64(std::int64_t value) {
    dirty_ = true;
    AppendLittleEndian(accumulator_.bytes, static_cast<std::uint64_t>(value), 8);
}

void qnCryptoHash2::addUInt64(std::uint64_t value) {
    dirty_ = true;
    AppendLittleEndian(accumulator_.bytes, value, 8);
}

void qnCryptoHash2::appendText(const char16_t* units, std::size_t count, bool terminator) {
    // The byte count must fit in 31 bits, terminator included.
    if (count + (terminator ? 1 : 0) >= (std::size_t{1} << 30)) throw std::invalid_argument("Negative hash size");
    dirty_ = true;
    for (std::size_t i = 0; i < count; ++i) AppendLittleEndian(accumulator_.bytes, units[i], 2);
    // The terminator is two zero bytes, like any other unit.
    if (terminator) AppendLittleEndian(accumulator_.bytes, 0, 2);
}

void qnCryptoHash2::addWText(const char16_t* text) { appendText(text, TextLength(text), false); }
void qnCryptoHash2::addText(std::u16string_view text) { appendText(text.data(), text.size(), false); }
void qnCryptoHash2::addWTextWithTerminator(const char16_t* text) { appendText(text, TextLength(text), true); }

// Marks the digest dirty, so the next result recomputes it over no bytes.
void qnCryptoHash2::reset() {
    accumulator_.bytes.clear();
    dirty_ = true;
}

const std::uint8_t* qnCryptoHash2::result() {
    if (dirty_) {
        const std::string digest = qnHashResult(accumulator_);
        // Copies the first 20 bytes of the digest, which is all of a SHA-1 digest.
        std::memcpy(digest_, digest.data(), sizeof digest_);
        dirty_ = false;
    }
    return digest_;
}

// destination needs room for 20 bytes.
void qnCryptoHash2::copyResult(std::uint8_t* destination) { std::memcpy(destination, result(), 20); }

bool qnCryptoHash2::equalsDigest(const std::uint8_t* expected) { return std::memcmp(result(), expected, 20) == 0; }

// Any bytes added earlier are dropped first.
bool qnCryptoHash2::verify(const std::uint8_t* expected, const void* data, std::int32_t n) {
    if (n < 0) throw std::invalid_argument("Negative hash size");
    reset();
    addBytes(data, n);
    return equalsDigest(expected);
}

// Result bytes 0..7 are digest bytes 8..15, with the first four XORed with digest bytes 16..19.
// Result bytes 8..15 are digest bytes 0..7.
void qnCryptoHash2::fold128(std::uint8_t* destination) {
    const std::uint8_t* d = result();
    std::uint8_t out[16];
    std::memcpy(out, d + 8, 8);
    for (int i = 0; i < 4; ++i) out[i] ^= d[16 + i];
    std::memcpy(out + 8, d, 8);
    std::memcpy(destination, out, 16);
}

// XOR of two 8-byte little-endian words and the last four bytes, zero-extended.
std::uint64_t qnCryptoHash2::fold64() {
    const std::uint8_t* d = result();
    return ReadLittleEndian(d, 8) ^ ReadLittleEndian(d + 8, 8) ^ ReadLittleEndian(d + 16, 4);
}

// XOR of the five 4-byte words that make up all 20 bytes.
std::uint32_t qnCryptoHash2::fold32() {
    const std::uint8_t* d = result();
    std::uint32_t value = 0;
    for (int i = 0; i < 5; ++i) value ^= static_cast<std::uint32_t>(ReadLittleEndian(d + 4 * i, 4));
    return value;
}

qnNameCode::qnNameCode(std::u16string_view name, std::uint64_t value) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    // The name's UTF-16 units are hashed, then the value as 8 little-endian bytes.
    qnCryptoHash2 hash;
    hash.addText(name);
    hash.addUInt64(value);
    std::uint64_t bits = hash.fold64();
    text_.resize(13);
    // Characters are filled from the end, five bits each, from the low bits up. 13 × 5 = 65 bits,
    // so the first character gets only the top 4 bits and is always one of A to P.
    for (int i = 12; i >= 0; --i) {
        text_[static_cast<std::size_t>(i)] = static_cast<char16_t>(kAlphabet[bits & 31U]);
        bits >>= 5;
    }
}
