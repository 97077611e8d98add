/*
 * Implements qnBuffer2, a serialization buffer whose storage holds a fixed-size header followed by
 * a body. One cursor is shared by reads and writes, and length_ marks the end of the body. Storage
 * is the inline array, heap memory the buffer owns (ownsStorage_), or a caller's record it only
 * borrows; only owned heap is ever freed. Writers align the cursor down to even, grow through
 * reserve and put 4-byte counts before arrays, blocks and strings; readers check bounds with
 * readable and mirror that layout. Digests, scrambling and the file and message forms build on
 * these.
 */
#include "runtime/buffer.h"

#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "runtime/date_text.h"
#include "runtime/digest.h"
#include "runtime/files.h"
#include "runtime/random.h"
#include "runtime/text.h"

// ReadU32, WriteU32 and the typed copies use native byte order, so this assertion is what fixes
// the stored order.
static_assert(std::endian::native == std::endian::little, "the body encoding is little-endian in memory");

namespace {

constexpr std::uint64_t kLargestCapacity = INT32_MAX;  // capacities are signed 32-bit

// memcpy allows unaligned offsets in both header and body.
std::uint32_t ReadU32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void WriteU32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

// Clears the low bit: cursor 5 becomes 4, so typed writes and reads start on an even byte.
std::uint32_t Even(std::uint32_t offset) { return offset & ~1U; }

}  // namespace

// Starts on the zeroed inline array, so header fields read as zero before anything is written.
qnBuffer2::qnBuffer2() : storage_(inline_) { std::memset(inline_, 0, sizeof inline_); }

qnBuffer2::~qnBuffer2() { freeOwnedHeap(); }

std::uint8_t* qnBuffer2::allocateRecord(std::size_t bytes) {
    // Asks for at least one byte, so a zero-size request still yields a block. This calloc memory
    // pairs with the std::free in freeRecord and freeOwnedHeap.
    return static_cast<std::uint8_t*>(std::calloc(1, bytes ? bytes : 1));
}

void qnBuffer2::freeRecord(void* record) { std::free(record); }

// Frees only memory the buffer owns and never inline storage or borrowed records. The flag is
// cleared, so a second call frees nothing.
void qnBuffer2::freeOwnedHeap() {
    if (ownsStorage_) std::free(storage_);
    ownsStorage_ = false;
}

// The empty state that most operations fall back to: owned heap released, inline array zeroed,
// cursor and length back to 0.
void qnBuffer2::useInline() {
    freeOwnedHeap();
    storage_ = inline_;
    capacity_ = kInlineSize;
    std::memset(inline_, 0, sizeof inline_);
    cursor_ = 0;
    length_ = 0;
}

std::uint32_t qnBuffer2::headerU32(std::uint32_t offset) const { return ReadU32(storage_ + offset); }
void qnBuffer2::setHeaderU32(std::uint32_t offset, std::uint32_t value) { WriteU32(storage_ + offset, value); }

// Eight-byte fields at kSession and kStamp, read and written through memcpy.
std::int64_t qnBuffer2::session() const {
    std::int64_t v;
    std::memcpy(&v, storage_ + kSession, 8);
    return v;
}
void qnBuffer2::setSession(std::int64_t value) { std::memcpy(storage_ + kSession, &value, 8); }
std::int64_t qnBuffer2::stamp() const {
    std::int64_t v;
    std::memcpy(&v, storage_ + kStamp, 8);
    return v;
}
void qnBuffer2::setStamp(std::int64_t value) { std::memcpy(storage_ + kStamp, &value, 8); }

// ---------------------------------------------------------------- storage

bool qnBuffer2::reserve(std::uint64_t n) {
    // Makes room for n more bytes past the cursor, header included. With cursor 0 and n 100, the
    // new capacity is (4324 / 8192 + 1) × 8192 = 8192. Nothing changes when the capacity already
    // suffices.
    if (n > kLargestCapacity) return false;
    const std::uint64_t needed = std::uint64_t{cursor_} + n + kHeaderSize;
    if (capacity_ >= needed) return true;
    // 8 KiB steps with at least 4 KiB of headroom; computed wide so that it
    // cannot overflow, and refused beyond a signed 32-bit capacity.
    const std::uint64_t capacity = ((std::uint64_t{cursor_} + n + 4224) / 8192 + 1) * 8192;
    if (capacity > kLargestCapacity) return false;
    auto* block = static_cast<std::uint8_t*>(std::calloc(1, capacity));
    if (!block) return false;
    // Copies only header and body, bounded by the old capacity, and calloc leaves the rest zero. A
    // borrowed record is left as it was, and the buffer now owns the new block.
    std::memcpy(block, storage_, std::min<std::uint64_t>(kHeaderSize + std::uint64_t{length_}, capacity_));
    freeOwnedHeap();
    storage_ = block;
    ownsStorage_ = true;
    capacity_ = static_cast<std::uint32_t>(capacity);
    return true;
}

// n is a total body size; only the part beyond the cursor is requested from reserve.
bool qnBuffer2::ensureBodyCapacity(std::uint32_t n) {
    if (capacity_ >= std::uint64_t{n} + kHeaderSize) return true;
    return reserve(n > cursor_ ? n - cursor_ : 0);
}

// Either drops to inline storage or zeroes the current storage, header included, and keeps its
// capacity. It drops to inline when freeHeap is set on heap memory, or for any borrowed record.
void qnBuffer2::reset(bool freeHeap) {
    // A record that is not ours is never freed nor wiped.
    if ((freeHeap && !isInline()) || (!isInline() && !ownsStorage_)) {
        useInline();
        return;
    }
    std::memset(storage_, 0, capacity_);
    cursor_ = 0;
    length_ = 0;
}

void qnBuffer2::init() { useInline(); }

// Origins 0, 1 and 2 measure from the body start, the cursor and the body end; any other origin
// fails and leaves the cursor unchanged.
bool qnBuffer2::seek(std::int64_t offset, int origin, std::uint32_t* outPosition) {
    std::int64_t base;
    switch (origin) {
        case 0: base = 0; break;
        case 1: base = cursor_; break;
        case 2: base = length_; break;
        default: return false;
    }
    if (!setPosition(base + offset)) return false;
    if (outPosition) *outPosition = cursor_;
    return true;
}

// Accepts any position up to UINT32_MAX, even one past length_; readers then fail in readable.
bool qnBuffer2::setPosition(std::int64_t p) {
    if (p < 0 || p > UINT32_MAX) return false;
    cursor_ = static_cast<std::uint32_t>(p);
    return true;
}

// Moves by n 2-byte units. Past the end it stops at length_ and reports failure; before the start
// it leaves the cursor alone.
bool qnBuffer2::skipUnits(std::int32_t n) {
    const std::int64_t target = std::int64_t{cursor_} + 2 * std::int64_t{n};
    if (target < 0) return false;
    if (target > length_) {
        cursor_ = length_;
        return false;
    }
    cursor_ = static_cast<std::uint32_t>(target);
    return true;
}

// Drops the bytes the cursor has passed and moves the rest to the body start; the header is
// untouched.
void qnBuffer2::compact() {
    if (cursor_ >= length_) {
        length_ = 0;
    } else {
        std::memmove(body(), body() + cursor_, length_ - cursor_);
        length_ -= cursor_;
    }
    cursor_ = 0;
}

// The cursor is zeroed so reserve sizes for the other's whole body, and it is restored if that
// fails. On success, header, body, cursor and length all match the other buffer.
bool qnBuffer2::copyFrom(const qnBuffer2& other) {
    if (&other == this) return true;
    const std::uint32_t savedCursor = cursor_;
    cursor_ = 0;
    if (!reserve(other.length_)) {
        cursor_ = savedCursor;
        return false;
    }
    std::memcpy(storage_, other.storage_, kHeaderSize + std::size_t{other.length_});
    cursor_ = other.cursor_;
    length_ = other.length_;
    return true;
}

void qnBuffer2::copyHeader(const qnBuffer2& other) {
    if (&other != this) std::memcpy(storage_, other.storage_, kHeaderSize);
}

// Takes the other's owned heap memory directly and copies inline or borrowed storage instead.
// Either way the other ends empty on inline storage.
void qnBuffer2::takeFrom(qnBuffer2& other) {
    if (&other == this) return;
    // Storage that is too small, or borrowed, is dropped first, so the reset(false) below only
    // wipes memory this buffer may write.
    if (!isInline() && (length_ < other.length_ || !ownsStorage_)) useInline();
    reset(false);
    if (other.isInline() || !other.ownsStorage_) {
        // A failed copy (no memory) leaves this buffer empty; the other is
        // emptied either way, as a move would.
        copyFrom(other);
        other.useInline();
        return;
    }
    freeOwnedHeap();
    storage_ = other.storage_;
    ownsStorage_ = true;
    capacity_ = other.capacity_;
    cursor_ = other.cursor_;
    length_ = other.length_;
    // The other's flag is cleared before useInline, so the other does not free the block just
    // taken.
    other.ownsStorage_ = false;
    other.useInline();
}

// Borrows a record whose kBodySize field gives its room, and keeps the last kDigestSize bytes of
// that room out of the readable length. With room 120, length is 100 and capacity is 120 plus the
// header.
bool qnBuffer2::attachRecord(std::uint8_t* record) {
    useInline();
    if (!record) return false;
    const std::int32_t room = static_cast<std::int32_t>(ReadU32(record + kBodySize));
    // The last 20 bytes of the room are the digest position; a record too
    // short to hold them has nothing readable and is refused.
    if (room < static_cast<std::int32_t>(kDigestSize) ||
        std::uint64_t(room) + kHeaderSize > kLargestCapacity)
        return false;
    storage_ = record;
    ownsStorage_ = false;
    capacity_ = static_cast<std::uint32_t>(room) + kHeaderSize;
    length_ = static_cast<std::uint32_t>(room) - kDigestSize;
    cursor_ = 0;
    return true;
}

// Like attachRecord, but the whole room is readable body and only a negative room is refused.
bool qnBuffer2::adoptRecord(std::uint8_t* record) {
    useInline();
    if (!record) return false;
    const std::int32_t room = static_cast<std::int32_t>(ReadU32(record + kBodySize));
    if (room < 0 || std::uint64_t(room) + kHeaderSize > kLargestCapacity) return false;
    storage_ = record;
    ownsStorage_ = false;
    capacity_ = static_cast<std::uint32_t>(room) + kHeaderSize;
    length_ = static_cast<std::uint32_t>(room);
    cursor_ = 0;
    return true;
}

// Returns the capacity (room plus header), or 0 when the record is refused.
std::int32_t qnBuffer2::adoptRecordReset(std::uint8_t* record) {
    if (!adoptRecord(record)) return 0;
    return static_cast<std::int32_t>(capacity_);
}

// Hands out the storage as a record and leaves the buffer empty. Owned heap passes over as it is,
// with its kBodySize field set to the full room. Anything else is copied into a record sized to
// header plus body, with the field set to the body length. Both paths give calloc memory, which
// freeRecord releases.
bool qnBuffer2::detach(std::uint8_t** outRecord) {
    if (!outRecord) return false;
    std::uint8_t* record;
    if (isInline() || !ownsStorage_) {
        record = allocateRecord(kHeaderSize + std::size_t{length_});
        if (!record) return false;
        std::memcpy(record, storage_, kHeaderSize + std::size_t{length_});
        WriteU32(record + kBodySize, length_);
    } else {
        record = storage_;
        WriteU32(record + kBodySize, capacity_ - kHeaderSize);
        ownsStorage_ = false;  // handed over
    }
    useInline();
    *outRecord = record;
    return true;
}

// ---------------------------------------------------------------- writers

bool qnBuffer2::prepareWrite(std::uint64_t bytes, std::uint32_t* at) {
    // Aligns the cursor down to even and makes room, and at receives the aligned start. On failure
    // the cursor is restored and nothing is written.
    if (bytes > kLargestCapacity) return false;
    const std::uint32_t saved = cursor_;
    cursor_ = Even(cursor_);
    if (!reserve(static_cast<std::uint32_t>(bytes))) {
        cursor_ = saved;
        return false;
    }
    *at = cursor_;
    return true;
}

// A write inside the body moves the cursor but never shrinks length_.
void qnBuffer2::finishWrite(std::uint32_t at, std::uint64_t bytes) {
    cursor_ = at + static_cast<std::uint32_t>(bytes);
    if (cursor_ > length_) length_ = cursor_;
}

bool qnBuffer2::write(const void* data, std::uint32_t bytes) {
    std::uint32_t at;
    if (!prepareWrite(bytes, &at)) return false;
    if (bytes) std::memcpy(body() + at, data, bytes);
    finishWrite(at, bytes);
    return true;
}

// Scalars are stored as their native bytes, 2, 4, 8 or 16 wide, with no count.
bool qnBuffer2::appendShort(std::int16_t value) { return write(&value, 2); }
bool qnBuffer2::appendUShort(std::uint16_t value) { return write(&value, 2); }
bool qnBuffer2::appendInt(std::int32_t value) { return write(&value, 4); }
bool qnBuffer2::appendUInt(std::uint32_t value) { return write(&value, 4); }
bool qnBuffer2::appendInt64(std::int64_t value) { return write(&value, 8); }
bool qnBuffer2::appendUInt64(std::uint64_t value) { return write(&value, 8); }
bool qnBuffer2::appendDouble(double value) { return write(&value, 8); }
bool qnBuffer2::appendInt128(__int128 value) { return write(&value, 16); }
bool qnBuffer2::appendUInt128(unsigned __int128 value) { return write(&value, 16); }

// Layout is a 4-byte count followed by the elements, so three ints take 4 + 12 = 16 bytes. A
// negative count, or a null pointer with elements, writes nothing.
template <class T>
bool qnBuffer2::appendArray(const T* values, std::int32_t n) {
    if (n < 0 || (n > 0 && !values)) return false;
    const std::uint64_t bytes = 4 + std::uint64_t(n) * sizeof(T);
    std::uint32_t at;
    if (!prepareWrite(bytes, &at)) return false;
    WriteU32(body() + at, static_cast<std::uint32_t>(n));
    if (n) std::memcpy(body() + at + 4, values, std::size_t(n) * sizeof(T));
    finishWrite(at, bytes);
    return true;
}

bool qnBuffer2::appendShortArray(const std::int16_t* v, std::int32_t n) { return appendArray(v, n); }
bool qnBuffer2::appendUShortArray(const std::uint16_t* v, std::int32_t n) { return appendArray(v, n); }
bool qnBuffer2::appendIntArray(const std::int32_t* v, std::int32_t n) { return appendArray(v, n); }
bool qnBuffer2::appendUIntArray(const std::uint32_t* v, std::int32_t n) { return appendArray(v, n); }
bool qnBuffer2::appendInt64Array(const std::int64_t* v, std::int32_t n) { return appendArray(v, n); }
bool qnBuffer2::appendUInt64Array(const std::uint64_t* v, std::int32_t n) { return appendArray(v, n); }
bool qnBuffer2::appendDoubleArray(const double* v, std::int32_t n) { return appendArray(v, n); }

// Bytes behind a count prefix; odd lengths are refused so that later fields stay even.
bool qnBuffer2::appendBlock(const void* bytes, std::int32_t n) {
    if ((n & 1) != 0) return false;
    return appendArray(static_cast<const std::uint8_t*>(bytes), n);
}

// Bytes with no count, so the reader must already know the length, as readBytes does.
bool qnBuffer2::appendRaw(const void* bytes, std::int32_t n) {
    if (n < 0 || (n & 1) != 0 || (n > 0 && !bytes)) return false;
    return write(bytes, static_cast<std::uint32_t>(n));
}

// units counts 2-byte units, so 3 units write 6 zero bytes.
bool qnBuffer2::appendZeros(std::int32_t units) {
    if (units < 0) return false;
    const std::uint64_t bytes = 2 * std::uint64_t(units);
    std::uint32_t at;
    if (!prepareWrite(bytes, &at)) return false;
    std::memset(body() + at, 0, bytes);
    finishWrite(at, bytes);
    return true;
}

// Layout is a 4-byte unit count, the units, then one zero unit; the count excludes that
// terminator. outBytes receives the size StringBytes gives.
bool qnBuffer2::appendStringUnits(const char16_t* units, std::uint32_t n, std::uint32_t* outBytes) {
    if (n > (kLargestCapacity - 6) / 2) return false;
    const std::uint64_t bytes = StringBytes(n);
    std::uint32_t at;
    if (!prepareWrite(bytes, &at)) return false;
    WriteU32(body() + at, n);
    if (n) std::memcpy(body() + at + 4, units, 2 * std::size_t(n));
    std::memset(body() + at + 4 + 2 * std::size_t(n), 0, 2);
    finishWrite(at, bytes);
    if (outBytes) *outBytes = static_cast<std::uint32_t>(bytes);
    return true;
}

// A null text is written as an empty string.
bool qnBuffer2::appendWString(const char16_t* text, std::uint32_t* outBytes) {
    std::size_t n = 0;
    if (text)
        while (text[n] != 0) ++n;
    if (n > UINT32_MAX) return false;
    return appendStringUnits(text, static_cast<std::uint32_t>(n), outBytes);
}

bool qnBuffer2::appendText(std::u16string_view text, std::uint32_t* outBytes) {
    if (text.size() > UINT32_MAX) return false;
    return appendStringUnits(text.data(), static_cast<std::uint32_t>(text.size()), outBytes);
}

// Stops at m units or at the first zero unit; a negative m gives an empty string.
bool qnBuffer2::appendWStringMax(const char16_t* text, std::int32_t m, std::uint32_t* outBytes) {
    std::uint32_t n = 0;
    const std::uint32_t limit = m < 0 ? 0 : static_cast<std::uint32_t>(m);
    if (text)
        while (n < limit && text[n] != 0) ++n;
    return appendStringUnits(text, n, outBytes);
}

// Converted to UTF-16 by qnToWide first, then stored as appendText stores it.
bool qnBuffer2::appendUtf8String(const char* text, std::uint32_t* outBytes) {
    const std::u16string wide = qnToWide(text, qnCodePageUtf8);
    return appendText(wide, outBytes);
}

// Embeds the other buffer whole, header and body, behind a 4-byte size. The other's kBodySize
// field is set first so readMessage can check it, which changes the other's header even if the
// write then fails.
bool qnBuffer2::appendMessage(qnBuffer2& other) {
    if (&other == this) return false;
    const std::uint64_t embedded = kHeaderSize + std::uint64_t{other.length_};
    if (embedded > kLargestCapacity - 4) return false;
    other.setBodySizeField(static_cast<std::int32_t>(other.length_));
    std::uint32_t at;
    if (!prepareWrite(4 + embedded, &at)) return false;
    WriteU32(body() + at, static_cast<std::uint32_t>(embedded));
    std::memcpy(body() + at + 4, other.storage_, embedded);
    finishWrite(at, 4 + embedded);
    return true;
}

// Stores the other's body as a counted byte array; a length above INT32_MAX is cut to INT32_MAX.
bool qnBuffer2::appendBody(const qnBuffer2& other) {
    if (&other == this) return false;
    return appendArray(other.body(), static_cast<std::int32_t>(std::min<std::uint64_t>(other.length_, INT32_MAX)));
}

// count is narrowed to 16 bits, and a negative result is refused. After a 4-byte count, the words
// come from qnRandomFill 64 at a time through a stack array.
bool qnBuffer2::appendRandomWords(std::int32_t count) {
    const std::int16_t c = static_cast<std::int16_t>(count);
    if (c < 0) return false;
    const std::uint64_t bytes = 4 + 4 * std::uint64_t(c);
    std::uint32_t at;
    if (!prepareWrite(bytes, &at)) return false;
    WriteU32(body() + at, static_cast<std::uint32_t>(c));
    std::uint32_t words[64];
    for (std::int32_t done = 0; done < c;) {
        const std::int32_t chunk = std::min<std::int32_t>(64, c - done);
        qnRandomFill(chunk, words);
        std::memcpy(body() + at + 4 + 4 * std::size_t(done), words, 4 * std::size_t(chunk));
        done += chunk;
    }
    finishWrite(at, bytes);
    return true;
}

// Hashes either the body alone or header plus body, and stores the kDigestSize-byte result as the
// final body bytes, extending length_.
bool qnBuffer2::appendDigest(bool withHeader) {
    // Right behind the last body byte, even when an embedded body of odd
    // length left the body odd: every byte is covered and none overwritten.
    cursor_ = length_;
    if (!reserve(kDigestSize)) return false;
    const std::uint32_t at = length_;
    qnCryptoHash2 hash;
    if (withHeader)
        hash.addBytes(storage_, static_cast<std::int32_t>(kHeaderSize + at));
    else
        hash.addBytes(body(), static_cast<std::int32_t>(at));
    hash.copyResult(body() + at);
    finishWrite(at, kDigestSize);
    return true;
}

bool qnBuffer2::appendMessageDigest() { return appendDigest(true); }
bool qnBuffer2::appendBodyDigest() { return appendDigest(false); }

// ---------------------------------------------------------------- readers

bool qnBuffer2::readable(std::uint64_t bytes, std::uint32_t* at) const {
    // Checks that the bytes fit between the even-aligned cursor and length_, summed in 64 bits so
    // large counts cannot wrap. It never moves the cursor.
    const std::uint32_t start = Even(cursor_);
    if (std::uint64_t{start} + bytes > length_) return false;
    *at = start;
    return true;
}

// Fails without moving the cursor when out is null or the bytes are not there.
bool qnBuffer2::readFixed(void* out, std::uint32_t bytes) {
    std::uint32_t at;
    if (!out || !readable(bytes, &at)) return false;
    std::memcpy(out, body() + at, bytes);
    cursor_ = at + bytes;
    return true;
}

bool qnBuffer2::readShort(std::int16_t* out) { return readFixed(out, 2); }
bool qnBuffer2::readUShort(std::uint16_t* out) { return readFixed(out, 2); }
bool qnBuffer2::readInt(std::int32_t* out) { return readFixed(out, 4); }
bool qnBuffer2::readUInt(std::uint32_t* out) { return readFixed(out, 4); }
bool qnBuffer2::readInt64(std::int64_t* out) { return readFixed(out, 8); }
bool qnBuffer2::readUInt64(std::uint64_t* out) { return readFixed(out, 8); }
bool qnBuffer2::readInt64Bytes(void* out) { return readFixed(out, 8); }
bool qnBuffer2::readDouble(double* out) { return readFixed(out, 8); }
bool qnBuffer2::readInt128(__int128* out) { return readFixed(out, 16); }
bool qnBuffer2::readUInt128(unsigned __int128* out) { return readFixed(out, 16); }

// Reads the next int without advancing the cursor.
bool qnBuffer2::peekInt(std::int32_t* out) const {
    std::uint32_t at;
    if (!out || !readable(4, &at)) return false;
    std::memcpy(out, body() + at, 4);
    return true;
}

// Returns a pointer into storage rather than a copy. It stays valid only until the storage moves
// or is cleared, as reserve, reset and useInline do.
bool qnBuffer2::readInt128Ref(const std::uint8_t** out) {
    std::uint32_t at;
    if (!out || !readable(16, &at)) return false;
    *out = body() + at;
    cursor_ = at + 16;
    return true;
}

bool qnBuffer2::readCount(std::int32_t* out) { return readFixed(out, 4); }

// Copies at most capacity elements but always skips the whole array, so a short destination loses
// the rest. outCount gets the copied number, not the stored one. If the count is read but the body
// check fails, the cursor stays past the count.
template <class T>
bool qnBuffer2::readArray(T* dest, std::int32_t capacity, std::int32_t* outCount) {
    std::int32_t n;
    if (!readCount(&n)) return false;
    std::uint32_t at;
    if (n < 0 || !readable(std::uint64_t(n) * sizeof(T), &at)) return false;
    const std::int32_t copied = capacity <= 0 || !dest ? 0 : std::min(n, capacity);
    if (copied) std::memcpy(dest, body() + at, std::size_t(copied) * sizeof(T));
    if (outCount) *outCount = copied;
    cursor_ = at + static_cast<std::uint32_t>(std::uint64_t(n) * sizeof(T));
    return true;
}

bool qnBuffer2::readShortArray(std::int16_t* d, std::int32_t c, std::int32_t* n) { return readArray(d, c, n); }
bool qnBuffer2::readUShortArray(std::uint16_t* d, std::int32_t c, std::int32_t* n) { return readArray(d, c, n); }
bool qnBuffer2::readIntArray(std::int32_t* d, std::int32_t c, std::int32_t* n) { return readArray(d, c, n); }
bool qnBuffer2::readUIntArray(std::uint32_t* d, std::int32_t c, std::int32_t* n) { return readArray(d, c, n); }
bool qnBuffer2::readInt64Array(std::int64_t* d, std::int32_t c, std::int32_t* n) { return readArray(d, c, n); }
bool qnBuffer2::readUInt64Array(std::uint64_t* d, std::int32_t c, std::int32_t* n) { return readArray(d, c, n); }
bool qnBuffer2::readDoubleArray(double* d, std::int32_t c, std::int32_t* n) { return readArray(d, c, n); }

// Like readArray without copying: the pointer and count refer to the elements in place in storage.
bool qnBuffer2::readArrayRef(std::uint32_t elementSize, const std::uint8_t** out, std::int32_t* outCount) {
    if (!out) return false;
    std::int32_t n;
    if (!readCount(&n)) return false;
    std::uint32_t at;
    if (n < 0 || !readable(std::uint64_t(n) * elementSize, &at)) return false;
    *out = body() + at;
    if (outCount) *outCount = n;
    cursor_ = at + n * elementSize;
    return true;
}

bool qnBuffer2::readShortArrayRef(const std::uint8_t** o, std::int32_t* n) { return readArrayRef(2, o, n); }
bool qnBuffer2::readIntArrayRef(const std::uint8_t** o, std::int32_t* n) { return readArrayRef(4, o, n); }
bool qnBuffer2::readInt64ArrayRef(const std::uint8_t** o, std::int32_t* n) { return readArrayRef(8, o, n); }

// All or nothing: capacity must be even, and the stored length must be even, non-negative and
// within capacity.
bool qnBuffer2::readBlock(void* dest, std::int32_t capacity, std::int32_t* outLength) {
    if ((capacity & 1) != 0) return false;
    std::int32_t n;
    if (!readCount(&n)) return false;
    std::uint32_t at;
    if (n < 0 || (n & 1) != 0 || n > capacity || !readable(std::uint32_t(n), &at)) return false;
    if (n && !dest) return false;
    if (n) std::memcpy(dest, body() + at, std::size_t(n));
    if (outLength) *outLength = n;
    cursor_ = at + std::uint32_t(n);
    return true;
}

// Appends the block's bytes to the other buffer at its cursor; this cursor moves only when that
// write succeeds.
bool qnBuffer2::readBlockInto(qnBuffer2& other) {
    if (&other == this) return false;
    std::int32_t n;
    if (!readCount(&n)) return false;
    std::uint32_t at;
    if (n < 0 || (n & 1) != 0 || !readable(std::uint32_t(n), &at)) return false;
    if (!other.write(body() + at, std::uint32_t(n))) return false;
    cursor_ = at + std::uint32_t(n);
    return true;
}

// Unlike readBlockInto, an odd length is allowed. A zero count returns at once, with the cursor
// past the count.
bool qnBuffer2::readBodyInto(qnBuffer2& other) {
    if (&other == this) return false;
    std::int32_t n;
    if (!readCount(&n)) return false;
    if (n == 0) return true;
    std::uint32_t at;
    if (n < 0 || !readable(std::uint32_t(n), &at)) return false;
    if (!other.write(body() + at, std::uint32_t(n))) return false;
    cursor_ = at + std::uint32_t(n);
    return true;
}

// Fixed-length bytes with no count; odd lengths are refused and zero reads nothing.
bool qnBuffer2::readBytes(void* dest, std::int32_t n) {
    if (n < 0 || (n & 1) != 0) return false;
    if (n == 0) return true;
    return readFixed(dest, std::uint32_t(n));
}

// Any length, odd included; the pointer refers into storage, as readInt128Ref's does.
bool qnBuffer2::readBytesRef(const std::uint8_t** out, std::int32_t n) {
    std::uint32_t at;
    if (!out || n < 0 || !readable(std::uint32_t(n), &at)) return false;
    *out = body() + at;
    cursor_ = at + std::uint32_t(n);
    return true;
}

// Reverses appendMessage, and the embedded size must cover at least a header. The other receives
// header and body with cursor 0. The result says whether the embedded kBodySize field matches the
// body length; on a mismatch, the other already holds the copy.
bool qnBuffer2::readMessage(qnBuffer2& other) {
    if (&other == this) return false;
    std::int32_t embedded;
    if (!readCount(&embedded)) return false;
    std::uint32_t at;
    if (embedded < static_cast<std::int32_t>(kHeaderSize) || !readable(std::uint32_t(embedded), &at)) return false;
    const std::uint32_t bodyLength = std::uint32_t(embedded) - kHeaderSize;
    other.reset(false);
    if (!other.reserve(bodyLength)) return false;
    std::memcpy(other.storage_, body() + at, std::size_t(embedded));
    other.length_ = bodyLength;
    other.cursor_ = 0;
    cursor_ = at + std::uint32_t(embedded);
    return other.bodySizeField() == static_cast<std::int32_t>(bodyLength);
}

// Stops at the first zero unit, so an embedded zero shortens the result; the cursor still passes
// the whole stored string.
bool qnBuffer2::readString(std::u16string* out) {
    const char16_t* units;
    std::int32_t n;
    if (!out || !readStringRef(&units, &n)) return false;
    std::int32_t used = 0;
    while (used < n && units[used] != 0) ++used;
    out->assign(units, std::size_t(used));
    return true;
}

// Requires a zero unit right after the n units; a string without it is refused.
bool qnBuffer2::readStringRef(const char16_t** out, std::int32_t* outCount) {
    if (!out) return false;
    std::int32_t n;
    if (!readCount(&n)) return false;
    std::uint32_t at;
    if (n < 0 || !readable(2 * std::uint64_t(n) + 2, &at)) return false;
    const char16_t* units = reinterpret_cast<const char16_t*>(body() + at);
    if (units[n] != 0) return false;
    *out = units;
    if (outCount) *outCount = n;
    cursor_ = at + 2 * std::uint32_t(n) + 2;
    return true;
}

// dest needs room for capacity + 1 units, since the terminator goes at dest[copied]. A longer
// stored string is cut to capacity and skipped whole.
bool qnBuffer2::readStringInto(char16_t* dest, std::int32_t capacity, std::int32_t* outCount) {
    if (!dest || capacity < 0) return false;
    std::int32_t n;
    if (!readCount(&n)) return false;
    std::uint32_t at;
    if (n < 0 || !readable(2 * std::uint64_t(n) + 2, &at)) return false;
    const std::int32_t copied = std::min(n, capacity);
    std::memcpy(dest, body() + at, 2 * std::size_t(copied));
    // Always terminated, whatever the stored unit after the text holds.
    dest[copied] = 0;
    if (outCount) *outCount = copied;
    cursor_ = at + 2 * std::uint32_t(n) + 2;
    return true;
}

// Passes over a counted block under the same even-length rule as readBlock.
bool qnBuffer2::skipBlock() {
    std::int32_t n;
    if (!readCount(&n)) return false;
    std::uint32_t at;
    if (n < 0 || (n & 1) != 0 || !readable(std::uint32_t(n), &at)) return false;
    cursor_ = at + std::uint32_t(n);
    return true;
}

bool qnBuffer2::skipIntArray() {
    const std::uint8_t* ignored;
    return readArrayRef(4, &ignored, nullptr);
}

bool qnBuffer2::skipString() {
    const char16_t* ignored;
    return readStringRef(&ignored, nullptr);
}

// ---------------------------------------------------------------- file form

void qnBuffer2::scramble(std::uint64_t seed, std::uint32_t from, std::uint32_t units) {
    // XORs units 2-byte units, starting at storage offset from, with a keystream seeded by seed.
    // XOR undoes itself, so the same call with the same seed restores the bytes.
    qnRandom keystream;
    keystream.reseed(seed);
    std::uint8_t* p = storage_ + from;
    for (std::uint32_t i = 0; i < units; ++i, p += 2) {
        std::uint16_t unit;
        std::memcpy(&unit, p, 2);
        unit ^= keystream.next16();
        std::memcpy(p, &unit, 2);
    }
}

// Pads if asked, fills the header with random words, stamps it and appends a digest over header
// and body. It then scrambles everything from byte 8 on and writes header, body and digest in one
// call.
bool qnBuffer2::saveToFile(std::u16string_view path, std::int32_t minimumLength) {
    if (length_ == 0) return false;
    cursor_ = length_;
    // Padding is a random-word array appended to the body, so the digest covers it; more than
    // 32767 words is refused.
    if (minimumLength > 0 && std::int64_t{kHeaderSize} + length_ + kDigestSize < minimumLength) {
        const std::int64_t gap = std::int64_t{minimumLength} - length_;
        const std::int64_t words = (gap - 148) / 4 + (gap % 4 != 0 ? 1 : 0);
        if (words > 32767 || !appendRandomWords(static_cast<std::int32_t>(words))) return false;
    }
    std::uint32_t words[32];
    qnRandomFill(32, words);
    // Every header field set earlier is replaced by random words; only the stamp is written
    // afterwards.
    std::memcpy(storage_, words, kHeaderSize);
    setStamp(qnCurrentMsecs());
    if (!appendMessageDigest()) return false;

    // Word 0 is stored XORed with word 1, and the seed is built from both. loadFromFile undoes the
    // XOR and so rebuilds the same seed.
    const std::uint32_t word0 = randomWord(0);
    const std::uint32_t word1 = randomWord(1);
    const std::uint64_t seed = (std::uint64_t{word1} << 32) | word0;
    setHeaderU32(kRandomWord0, word0 ^ word1);
    const std::uint32_t total = kHeaderSize + length_;
    scramble(seed, 8, (total - 8) / 2);

    qnFile file{std::u16string(path)};
    if (!file.Open(qnFile::ModeWrite | qnFile::ModeTruncate)) return false;
    const bool written = file.Write(storage_, total) == static_cast<std::int64_t>(total) && file.Flush();
    file.Close();
    return written;
}

// Reverses saveToFile: reads the whole file into storage, restores word 0, unscrambles with the
// rebuilt seed, and checks the digest that ends the file against everything before it.
bool qnBuffer2::loadFromFile(std::u16string_view path) {
    if (!qnFileExists(path)) return false;
    qnFile file{std::u16string(path)};
    const bool opened = file.Open(qnFile::ModeRead);
    std::int64_t size = opened ? file.Size() : 0;
    if (size < 0) size = 0;
    // The file must hold more than a header and a digest, and its size must fit a signed 32-bit
    // value.
    if (size <= kHeaderSize + kDigestSize || size > INT32_MAX) return false;
    const auto total = static_cast<std::uint32_t>(size);

    // reset(false) leaves the cursor at 0, so reserve sizes for the whole file.
    reset(false);
    if (!reserve(total - kHeaderSize)) return false;
    if (file.Read(storage_, total) != static_cast<std::int64_t>(total)) {
        reset(false);
        return false;
    }
    file.Close();

    // Must come before the scramble: the seed uses the real word 0, which the file holds only
    // XORed with word 1.
    setHeaderU32(kRandomWord0, randomWord(0) ^ randomWord(1));
    scramble((std::uint64_t{randomWord(1)} << 32) | randomWord(0), 8, (total - 8) / 2);
    qnCryptoHash2 hash;
    if (!hash.verify(storage_ + total - kDigestSize, storage_, static_cast<std::int32_t>(total - kDigestSize))) {
        reset(false);  // nothing of a damaged file stays readable
        return false;
    }
    // The body length comes from the file size, not from the header's kBodySize field.
    length_ = total - kHeaderSize - kDigestSize;
    cursor_ = 0;
    // The digest lies past the body; clear it so that later writes start clean.
    std::memset(body() + length_, 0, kDigestSize);
    return true;
}

// Reads a message from memory into a fresh record. It optionally unscrambles the record, then
// checks the kBodySize field against the given length and verifies the digest. Finally it takes
// the record as owned storage, with the header cleared except for its stamp. The input bytes are
// copied, never changed.
bool qnBuffer2::openMessage(const std::uint8_t* bytes, std::uint32_t length, bool scrambled) {
    if (!bytes || length < kHeaderSize + kDigestSize || length > kLargestCapacity) return false;
    auto* block = allocateRecord(length);
    if (!block) return false;
    std::memcpy(block, bytes, length);
    qnRandom keystream;
    std::uint64_t seed;
    // The seed is the first 8 bytes as they stand; the unscrambling below starts after them.
    std::memcpy(&seed, block, 8);
    keystream.reseed(seed);
    auto unscramble = [&](std::uint32_t from, std::uint32_t units) {
        for (std::uint32_t i = 0; i < units; ++i) {
            std::uint16_t unit;
            std::memcpy(&unit, block + from + 2 * i, 2);
            unit ^= keystream.next16();
            std::memcpy(block + from + 2 * i, &unit, 2);
        }
    };
    // The keystream runs on across both calls, so the header part must be unscrambled before the
    // body.
    if (scrambled) unscramble(8, 60);
    const std::int32_t bodySize = static_cast<std::int32_t>(ReadU32(block + kBodySize));
    // The length must equal header plus body plus digest exactly; on a mismatch the copy is freed
    // and this buffer is untouched.
    if (bodySize < 0 || std::uint64_t(bodySize) != std::uint64_t{length} - kHeaderSize - kDigestSize) {
        freeRecord(block);
        return false;
    }
    if (scrambled) unscramble(kHeaderSize, (std::uint32_t(bodySize) + kDigestSize) / 2);
    qnCryptoHash2 hash;
    if (!hash.verify(block + kHeaderSize + bodySize, block, static_cast<std::int32_t>(kHeaderSize + bodySize))) {
        freeRecord(block);
        return false;
    }
    // The old storage is released only now, so every failure above leaves the buffer as it was.
    useInline();
    storage_ = block;
    ownsStorage_ = true;
    // Capacity is the full input length, so the digest stays in storage after the body, unlike
    // loadFromFile, which clears it.
    capacity_ = length;
    length_ = std::uint32_t(bodySize);
    cursor_ = 0;
    // Only the stamp survives the header wipe.
    const std::int64_t keptStamp = stamp();
    std::memset(storage_, 0, kHeaderSize);
    setStamp(keptStamp);
    return true;
}
