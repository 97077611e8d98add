#pragma once
// Base64 and SHA digests over OpenSSL's libcrypto: the conversions and
// hashes the system otherwise takes from the platform's crypto services.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qn::crypto {

// Starts the library with the system's configuration, without the texts of
// its error codes and without a clean-up at exit. Nothing starts it while
// the add-in loads: the first digest does, and code that calls the library
// directly runs this first (the library's first start in a process decides
// whether its clean-up runs at exit). False when the library could not
// start (for want of memory), after which every digest throws
// std::bad_alloc.
bool StartLibrary();

// Standard base64 (RFC 4648 alphabet, '=' padding, no line breaks).
std::string Base64Encode(const void* data, std::size_t size);
inline std::string Base64Encode(std::string_view bytes) { return Base64Encode(bytes.data(), bytes.size()); }
// Decodes standard base64; white space is skipped. Empty optional when the
// text is not valid base64.
std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text);

using Sha1Digest = std::array<std::uint8_t, 20>;
using Sha256Digest = std::array<std::uint8_t, 32>;

Sha1Digest Sha1(const void* data, std::size_t size);
Sha256Digest Sha256(const void* data, std::size_t size);

// Incremental hashing, for data that arrives in pieces.
class Hasher {
public:
    enum class Algorithm { Sha1, Sha256 };
    explicit Hasher(Algorithm algorithm);
    ~Hasher();
    Hasher(const Hasher&) = delete;
    Hasher& operator=(const Hasher&) = delete;
    void Update(const void* data, std::size_t size);
    // Writes the digest (20 or 32 bytes) and starts over.
    std::size_t Finish(std::uint8_t* out);
    std::size_t DigestSize() const;

private:
    Algorithm algorithm_;
    void* context_;
};

std::string ToHex(const std::uint8_t* data, std::size_t size);

}  // namespace qn::crypto
