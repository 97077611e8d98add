#include "platform/crypto/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <new>
#include <stdexcept>

namespace qn::crypto {

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int DecodeChar(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// The library started, on the first digest: never while the add-in loads,
// where a failed start could not be answered (see StartLibrary). A start
// that failed stays failed, as the library's own does, and every digest
// then throws std::bad_alloc.
bool Started() {
    static const bool started = StartLibrary();
    return started;
}

const EVP_MD* Md(Hasher::Algorithm algorithm) {
    if (!Started()) throw std::bad_alloc();
    return algorithm == Hasher::Algorithm::Sha1 ? EVP_sha1() : EVP_sha256();
}
}  // namespace

bool StartLibrary() {
    // Loading the texts of the library's error codes costs most of a
    // millisecond in every process, and nothing here shows them: failures
    // are reported by their codes. The system's configuration is read as
    // ever, and applies to every TLS connection. The library's first start
    // in a process decides whether it registers its clean-up with the exit:
    // never, so that an exit leaves its state to the threads still inside
    // requests and digests (the system takes it with the process).
    constexpr std::uint64_t kOptions =
        OPENSSL_INIT_LOAD_CONFIG | OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS | OPENSSL_INIT_NO_ATEXIT;
    if (OPENSSL_init_crypto(kOptions, nullptr) != 1) return false;
    // A start cut short by a refused allocation can still answer success
    // with the default context half made (a lock missing), which the first
    // digest would then use: the context answers whether its own start
    // completed.
    return OSSL_LIB_CTX_get0_global_default() != nullptr;
}

std::string Base64Encode(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (i < size) {
        std::uint32_t v = bytes[i] << 16;
        if (i + 1 < size) v |= bytes[i + 1] << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < size ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t accumulator = 0;
    int bits = 0;
    std::size_t symbols = 0;
    std::size_t padding = 0;
    for (char c : text) {
        if (c == ' ' || c == '\r' || c == '\n' || c == '\t') continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        if (padding > 0) return std::nullopt;  // data after padding
        const int value = DecodeChar(c);
        if (value < 0) return std::nullopt;
        ++symbols;
        accumulator = (accumulator << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((accumulator >> bits) & 0xFF));
        }
    }
    if (padding > 2 || symbols % 4 == 1) return std::nullopt;
    if (padding > 0 && (symbols + padding) % 4 != 0) return std::nullopt;
    return out;
}

Hasher::Hasher(Algorithm algorithm) : algorithm_(algorithm), context_(nullptr) {
    // The library is started before anything of it is used.
    const EVP_MD* md = Md(algorithm_);
    context_ = EVP_MD_CTX_new();
    if (!context_ || EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(context_), md, nullptr) != 1) {
        EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_));
        throw std::bad_alloc();
    }
}

Hasher::~Hasher() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_)); }

void Hasher::Update(const void* data, std::size_t size) {
    EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_), data, size);
}

std::size_t Hasher::Finish(std::uint8_t* out) {
    unsigned int length = 0;
    auto* ctx = static_cast<EVP_MD_CTX*>(context_);
    EVP_DigestFinal_ex(ctx, out, &length);
    EVP_DigestInit_ex(ctx, Md(algorithm_), nullptr);
    return length;
}

std::size_t Hasher::DigestSize() const { return algorithm_ == Algorithm::Sha1 ? 20 : 32; }

Sha1Digest Sha1(const void* data, std::size_t size) {
    Sha1Digest digest{};
    unsigned int length = 0;
    if (EVP_Digest(data, size, digest.data(), &length, Md(Hasher::Algorithm::Sha1), nullptr) != 1)
        throw std::bad_alloc();
    return digest;
}

Sha256Digest Sha256(const void* data, std::size_t size) {
    Sha256Digest digest{};
    unsigned int length = 0;
    if (EVP_Digest(data, size, digest.data(), &length, Md(Hasher::Algorithm::Sha256), nullptr) != 1)
        throw std::bad_alloc();
    return digest;
}

std::string ToHex(const std::uint8_t* data, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

}  // namespace qn::crypto
