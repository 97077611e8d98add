#include "runtime/worksheet_support.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

int qnCompareSortKeys(const qnSortKey& a, const qnSortKey& b) {
    if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
    switch (a.kind) {
        case qnSortKey::Number:
            return a.number < b.number ? -1 : (b.number < a.number ? 1 : 0);
        case qnSortKey::Text: {
            std::size_t n = std::min(a.text.size(), b.text.size());
            int c = n ? std::memcmp(a.text.data(), b.text.data(), n) : 0;
            if (c != 0) return c < 0 ? -1 : 1;
            if (a.text.size() == b.text.size()) return 0;
            return a.text.size() < b.text.size() ? -1 : 1;
        }
        case qnSortKey::Boolean:
            return a.flag == b.flag ? 0 : (a.flag ? 1 : -1);
        case qnSortKey::Other:
        case qnSortKey::Empty:
            return 0;
    }
    return 0;
}

int qnCompareDoublesAsc(const void* a, const void* b) {
    double x = *static_cast<const double*>(a), y = *static_cast<const double*>(b);
    return x < y ? -1 : (y < x ? 1 : 0);
}

int qnCompareDoublesDesc(const void* a, const void* b) { return qnCompareDoublesAsc(b, a); }

double qnHighestAverage(double* values, std::int32_t n, std::int32_t count, std::int16_t anyN) {
    // An empty range or no count to average has no answer; the caller turns
    // NaN into its failure.
    if (values == nullptr || count < 1 || n < 1) return std::numeric_limits<double>::quiet_NaN();
    if (n >= count) {
        double sum = 0.0;
        for (std::int32_t i = 0; i < count; ++i) sum += values[i];
        return sum / count;
    }
    if (anyN != 0) {
        std::sort(values, values + count, std::greater<double>());
        double sum = 0.0;
        for (std::int32_t i = 0; i < n; ++i) sum += values[i];
        return sum / n;
    }
    double sum = 0.0;
    for (std::int32_t i = 0; i < n; ++i) sum += values[i];
    double best = sum;
    for (std::int32_t i = n; i < count; ++i) {
        sum += values[i];
        sum -= values[i - n];
        if (sum > best) best = sum;
    }
    return best / n;
}

double qnRoundDecimals(double x, std::int32_t n) {
    // Within the 32-bit range std::trunc gives what the integer conversion
    // gives; outside it the conversion would be undefined.
    if (n == 0) return std::trunc(x + 0.5);
    const double p = std::pow(10.0, n);
    return std::trunc(p * x + 0.5) / p;
}

// ---------------------------------------------------------------- SHA-1

void qnSha1Reset(qnSha1Context& context) {
    static constexpr std::uint32_t kInitial[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    std::copy(kInitial, kInitial + 5, context.state);
    context.lengthLow = context.lengthHigh = 0;
    context.computed = context.corrupted = 0;
    context.hasher.emplace(qn::crypto::Hasher::Algorithm::Sha1);
}

void qnSha1Input(qnSha1Context& context, const void* bytes, std::uint64_t length) {
    if (length == 0) return;
    if (context.computed || context.corrupted || !context.hasher || bytes == nullptr) {
        context.corrupted = 1;
        return;
    }
    const std::uint64_t bits = (static_cast<std::uint64_t>(context.lengthHigh) << 32) | context.lengthLow;
    const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - bits;
    if (length > room / 8) {
        context.corrupted = 1;
        return;
    }
    const std::uint64_t total = bits + length * 8;
    context.lengthLow = static_cast<std::uint32_t>(total);
    context.lengthHigh = static_cast<std::uint32_t>(total >> 32);
    context.hasher->Update(bytes, static_cast<std::size_t>(length));
}

bool qnSha1Result(qnSha1Context& context) {
    if (context.corrupted) return false;
    if (context.computed) return true;
    if (!context.hasher) return false;
    std::uint8_t digest[20];
    context.hasher->Finish(digest);
    for (int i = 0; i < 5; ++i)
        context.state[i] = (std::uint32_t{digest[4 * i]} << 24) | (std::uint32_t{digest[4 * i + 1]} << 16) |
                           (std::uint32_t{digest[4 * i + 2]} << 8) | digest[4 * i + 3];
    context.computed = 1;
    return true;
}

void qnSha1Digest(const qnSha1Context& context, std::uint8_t out[20]) {
    for (int i = 0; i < 5; ++i) {
        out[4 * i] = static_cast<std::uint8_t>(context.state[i] >> 24);
        out[4 * i + 1] = static_cast<std::uint8_t>(context.state[i] >> 16);
        out[4 * i + 2] = static_cast<std::uint8_t>(context.state[i] >> 8);
        out[4 * i + 3] = static_cast<std::uint8_t>(context.state[i]);
    }
}
