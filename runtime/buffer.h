#pragma once
// The byte container for records and messages: a 128-byte header followed by
// a body of untagged little-endian values written and read at a cursor.
// Requests and replies of the data service, table records and the per-server
// directory cache (in a scrambled, digest-checked file form) live in it.
//
// Every read is checked against the body length; a failed read writes nothing
// to its destination. The file form detects damage, not tampering: its
// keystream is derived from words stored in the file, so nothing secret may
// be kept in it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class qnBuffer2 {
public:
    static constexpr std::uint32_t kHeaderSize = 128;
    static constexpr std::uint32_t kInlineSize = 1024;
    static constexpr std::uint32_t kDigestSize = 20;

    // Header offsets (bytes).
    static constexpr std::uint32_t kRandomWord0 = 0;
    static constexpr std::uint32_t kRandomWord1 = 4;
    static constexpr std::uint32_t kSession = 8;
    static constexpr std::uint32_t kCommand = 16;
    static constexpr std::uint32_t kBodySize = 20;
    static constexpr std::uint32_t kStamp = 24;
    static constexpr std::uint32_t kReplyType = 120;
    static constexpr std::uint32_t kStatus = 124;

    qnBuffer2();
    virtual ~qnBuffer2();
    qnBuffer2(const qnBuffer2&) = delete;
    qnBuffer2& operator=(const qnBuffer2&) = delete;

    // Records: storage blocks (header, then body) handed in and out. A record
    // from detach is released with freeRecord.
    static std::uint8_t* allocateRecord(std::size_t bytes);
    static void freeRecord(void* record);

    // ---- storage and cursor
    // Room for n more bytes at the cursor. The storage grows to what is
    // needed in 8 KiB steps, so a writer of a long list reserves the whole
    // list's room first rather than growing (and copying) at every step.
    bool reserve(std::uint64_t n);
    bool ensureBodyCapacity(std::uint32_t n);
    void reset(bool freeHeap);
    void init();
    std::uint8_t* header() { return storage_; }
    const std::uint8_t* header() const { return storage_; }
    std::uint8_t* body() { return storage_ + kHeaderSize; }
    const std::uint8_t* body() const { return storage_ + kHeaderSize; }
    std::uint32_t size() const { return length_; }
    std::uint32_t position() const { return cursor_; }
    std::uint8_t* cursorPointer() { return body() + cursor_; }
    std::uint8_t* endPointer() { return body() + length_; }
    bool isInline() const { return storage_ == inline_; }
    std::uint32_t capacity() const { return capacity_; }

    // origin 0 start, 1 cursor, 2 body length; a negative result fails.
    bool seek(std::int64_t offset, int origin, std::uint32_t* outPosition);
    bool setPosition(std::int64_t p);
    void rewind() { cursor_ = 0; }
    void seekEnd() { cursor_ = length_; }
    bool skipUnits(std::int32_t n);
    bool canRead(std::uint32_t n) const { return std::uint64_t{length_} >= std::uint64_t{cursor_} + n; }
    void compact();

    bool copyFrom(const qnBuffer2& other);
    bool copyTo(qnBuffer2& target) const { return target.copyFrom(*this); }
    void copyHeader(const qnBuffer2& other);
    void takeFrom(qnBuffer2& other);

    // Uses the record as storage without owning it: body length = header
    // body size - 20 (the digest position is not readable). False, with the
    // buffer empty on its inline area, for a null record or one whose body
    // size cannot hold its digest.
    bool attachRecord(std::uint8_t* record);
    // Hands the storage over as a record; the buffer returns to its zeroed
    // inline area.
    bool detach(std::uint8_t** outRecord);
    bool adoptRecord(std::uint8_t* record);
    std::int32_t adoptRecordReset(std::uint8_t* record);

    // ---- header fields
    std::uint32_t randomWord(int i) const { return headerU32(i == 0 ? kRandomWord0 : kRandomWord1); }
    std::int64_t session() const;
    void setSession(std::int64_t value);
    std::int32_t command() const { return static_cast<std::int32_t>(headerU32(kCommand)); }
    void setCommand(std::int32_t value) { setHeaderU32(kCommand, static_cast<std::uint32_t>(value)); }
    std::int32_t bodySizeField() const { return static_cast<std::int32_t>(headerU32(kBodySize)); }
    void setBodySizeField(std::int32_t value) { setHeaderU32(kBodySize, static_cast<std::uint32_t>(value)); }
    std::int64_t stamp() const;
    void setStamp(std::int64_t value);
    std::int32_t replyType() const { return static_cast<std::int32_t>(headerU32(kReplyType)); }
    void setReplyType(std::int32_t value) { setHeaderU32(kReplyType, static_cast<std::uint32_t>(value)); }
    std::int32_t status() const { return static_cast<std::int32_t>(headerU32(kStatus)); }
    void setStatus(std::int32_t value) { setHeaderU32(kStatus, static_cast<std::uint32_t>(value)); }

    // ---- writers: false when room cannot be obtained or an argument is refused
    bool appendShort(std::int16_t value);
    bool appendUShort(std::uint16_t value);
    bool appendInt(std::int32_t value);
    bool appendUInt(std::uint32_t value);
    bool appendInt64(std::int64_t value);
    bool appendUInt64(std::uint64_t value);
    bool appendDouble(double value);
    bool appendInt128(__int128 value);
    bool appendUInt128(unsigned __int128 value);
    bool appendShortArray(const std::int16_t* values, std::int32_t n);
    bool appendUShortArray(const std::uint16_t* values, std::int32_t n);
    bool appendIntArray(const std::int32_t* values, std::int32_t n);
    bool appendUIntArray(const std::uint32_t* values, std::int32_t n);
    bool appendInt64Array(const std::int64_t* values, std::int32_t n);
    bool appendUInt64Array(const std::uint64_t* values, std::int32_t n);
    bool appendDoubleArray(const double* values, std::int32_t n);
    bool appendBlock(const void* bytes, std::int32_t n);
    bool appendRaw(const void* bytes, std::int32_t n);
    bool appendZeros(std::int32_t units);
    // The bytes appendWString and appendText write for a text of `units`
    // UTF-16 units: its length, the units and a 0 unit.
    static constexpr std::uint64_t StringBytes(std::uint64_t units) { return 4 + 2 * units + 2; }
    bool appendWString(const char16_t* text, std::uint32_t* outBytes = nullptr);
    bool appendText(std::u16string_view text, std::uint32_t* outBytes = nullptr);
    bool appendWStringMax(const char16_t* text, std::int32_t m, std::uint32_t* outBytes = nullptr);
    // Converts first; passes on the conversion error.
    bool appendUtf8String(const char* text, std::uint32_t* outBytes = nullptr);
    bool appendMessage(qnBuffer2& other);
    bool appendBody(const qnBuffer2& other);
    bool appendRandomWords(std::int32_t count);
    bool appendMessageDigest();
    bool appendBodyDigest();

    // ---- readers
    bool readShort(std::int16_t* out);
    bool readUShort(std::uint16_t* out);
    bool readInt(std::int32_t* out);
    bool readUInt(std::uint32_t* out);
    bool peekInt(std::int32_t* out) const;
    bool readInt64(std::int64_t* out);
    bool readUInt64(std::uint64_t* out);
    bool readInt64Bytes(void* out);  // the 8 bytes as they are
    bool readDouble(double* out);
    bool readInt128(__int128* out);
    bool readUInt128(unsigned __int128* out);
    bool readInt128Ref(const std::uint8_t** out);
    // Copy min(count, capacity) elements, report that number and move past
    // the whole array.
    bool readShortArray(std::int16_t* dest, std::int32_t capacity, std::int32_t* outCount);
    bool readUShortArray(std::uint16_t* dest, std::int32_t capacity, std::int32_t* outCount);
    bool readIntArray(std::int32_t* dest, std::int32_t capacity, std::int32_t* outCount);
    bool readUIntArray(std::uint32_t* dest, std::int32_t capacity, std::int32_t* outCount);
    bool readInt64Array(std::int64_t* dest, std::int32_t capacity, std::int32_t* outCount);
    bool readUInt64Array(std::uint64_t* dest, std::int32_t capacity, std::int32_t* outCount);
    bool readDoubleArray(double* dest, std::int32_t capacity, std::int32_t* outCount);
    // Pointers in place. The elements sit at even offsets only: copy them out
    // with memcpy rather than dereferencing wider types.
    bool readShortArrayRef(const std::uint8_t** out, std::int32_t* outCount);
    bool readIntArrayRef(const std::uint8_t** out, std::int32_t* outCount);
    bool readInt64ArrayRef(const std::uint8_t** out, std::int32_t* outCount);
    bool readBlock(void* dest, std::int32_t capacity, std::int32_t* outLength);
    bool readBlockInto(qnBuffer2& other);
    bool readBodyInto(qnBuffer2& other);
    bool readBytes(void* dest, std::int32_t n);
    bool readBytesRef(const std::uint8_t** out, std::int32_t n);
    bool readMessage(qnBuffer2& other);
    bool readString(std::u16string* out);
    // Copies min(n, capacity) units and always a 0 after them: dest holds
    // capacity + 1 units.
    bool readStringInto(char16_t* dest, std::int32_t capacity, std::int32_t* outCount);
    bool readStringRef(const char16_t** out, std::int32_t* outCount);
    bool skipBlock();
    bool skipIntArray();
    bool skipString();

    // ---- file and raw message forms
    // Scrambled, digest-protected file; the buffer stays scrambled after a
    // save and is meant to be discarded.
    bool saveToFile(std::u16string_view path, std::int32_t minimumLength = 0);
    // Refuses a missing, short, oversized or damaged file and then holds an
    // empty body; never a partly read one.
    bool loadFromFile(std::u16string_view path);
    // Header, body and 20-byte digest in one piece of memory (copied).
    bool openMessage(const std::uint8_t* bytes, std::uint32_t length, bool scrambled);

private:
    std::uint32_t headerU32(std::uint32_t offset) const;
    void setHeaderU32(std::uint32_t offset, std::uint32_t value);
    void useInline();
    void freeOwnedHeap();
    // Room for `bytes` at the even cursor; returns the write offset.
    bool prepareWrite(std::uint64_t bytes, std::uint32_t* at);
    void finishWrite(std::uint32_t at, std::uint64_t bytes);
    bool write(const void* data, std::uint32_t bytes);
    template <class T>
    bool appendArray(const T* values, std::int32_t n);
    // Offset of `bytes` readable at the even cursor, or false.
    bool readable(std::uint64_t bytes, std::uint32_t* at) const;
    bool readFixed(void* out, std::uint32_t bytes);
    // Reads a 32-bit count or length at the cursor (moving past it).
    bool readCount(std::int32_t* out);
    template <class T>
    bool readArray(T* dest, std::int32_t capacity, std::int32_t* outCount);
    bool readArrayRef(std::uint32_t elementSize, const std::uint8_t** out, std::int32_t* outCount);
    bool appendStringUnits(const char16_t* units, std::uint32_t n, std::uint32_t* outBytes);
    bool appendDigest(bool withHeader);
    void scramble(std::uint64_t seed, std::uint32_t from, std::uint32_t units);

    std::uint32_t cursor_ = 0;
    std::uint32_t length_ = 0;
    std::uint32_t capacity_ = kInlineSize;
    std::uint8_t* storage_;
    bool ownsStorage_ = false;  // true for a heap block of our own
    alignas(16) std::uint8_t inline_[kInlineSize];
};
