#pragma once
// SHA-1 digests of accumulated bytes, with the short folds that name files
// and check records. Used for integrity and naming only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The bytes collected for one digest and the algorithm that will hash them
// (0 = SHA-1, any other value = SHA-256).
struct qnHashAccumulator {
    int selector = 0;
    std::vector<std::uint8_t> bytes;
};

// The digest of the accumulated bytes (20 bytes for SHA-1, 32 for SHA-256).
// Throws std::runtime_error "Windows hash operation failed" when the hash
// provider fails.
std::string qnHashResult(const qnHashAccumulator& accumulator);

class qnCryptoHash2 {
public:
    qnCryptoHash2() = default;
    virtual ~qnCryptoHash2() = default;

    // n < 0 throws std::invalid_argument "Negative hash size".
    void addBytes(const void* bytes, std::int32_t n);
    void addInt(std::int32_t value);    // 4 bytes, little-endian
    void addInt64(std::int64_t value);  // 8 bytes, little-endian
    void addUInt64(std::uint64_t value);
    // UTF-16 units without the terminator (a null text adds nothing).
    void addWText(const char16_t* text);
    void addText(std::u16string_view text);
    // UTF-16 units and the 0 unit.
    void addWTextWithTerminator(const char16_t* text);
    void reset();

    // The 20-byte digest, computed only when the bytes changed since.
    const std::uint8_t* result();
    void copyResult(std::uint8_t* destination);
    bool equalsDigest(const std::uint8_t* expected);
    // Empties the accumulator, adds the data, compares with the expected digest.
    bool verify(const std::uint8_t* expected, const void* data, std::int32_t n);

    void fold128(std::uint8_t* destination);
    std::uint64_t fold64();
    std::uint32_t fold32();
    static constexpr int digestSize() { return 20; }

private:
    void appendText(const char16_t* units, std::size_t count, bool terminator);

    bool dirty_ = true;
    qnHashAccumulator accumulator_;
    std::uint8_t digest_[20] = {};
};

// A short text code for a name and a 64-bit value: 13 characters of the
// RFC 4648 base32 alphabet from the 64-bit fold of their digest.
class qnNameCode {
public:
    qnNameCode(std::u16string_view name, std::uint64_t value);
    const std::u16string& text() const { return text_; }

private:
    std::u16string text_;
};
