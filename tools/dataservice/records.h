#pragma once
// The byte forms the stand-in service reads and writes, written from the
// record layouts on their own (not through the client's code), so that a
// layout mistake on either side shows up in tests instead of cancelling out.
// All integers little-endian. A "wide string" is a 32-bit unit count, the
// UTF-16 units and a 0 unit.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qn::standin {

using Bytes = std::vector<std::uint8_t>;

// Reads values at a cursor; every read is checked against the end and a
// failed read leaves ok() false for good.
class ByteReader {
public:
    explicit ByteReader(const Bytes& bytes) : bytes_(bytes) {}
    bool ok() const { return ok_; }
    std::size_t position() const { return at_; }
    std::size_t left() const { return ok_ ? bytes_.size() - at_ : 0; }
    bool AtEnd() const { return ok_ && at_ == bytes_.size(); }

    std::int16_t I16();
    std::uint16_t U16() { return static_cast<std::uint16_t>(I16()); }
    std::int32_t I32();
    std::uint32_t U32() { return static_cast<std::uint32_t>(I32()); }
    std::int64_t I64();
    // A wide string of at most maxUnits units (longer fails).
    std::u16string WideString(std::size_t maxUnits);
    // n raw bytes.
    Bytes Raw(std::size_t n);

private:
    bool Take(std::size_t n, std::size_t* at);
    const Bytes& bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

class ByteWriter {
public:
    void I16(std::int16_t v) { Put(&v, 2); }
    void U16(std::uint16_t v) { Put(&v, 2); }
    void I32(std::int32_t v) { Put(&v, 4); }
    void U32(std::uint32_t v) { Put(&v, 4); }
    void I64(std::int64_t v) { Put(&v, 8); }
    void U64(std::uint64_t v) { Put(&v, 8); }
    void F64(double v) { Put(&v, 8); }
    void WideString(std::u16string_view text);
    void Raw(const Bytes& bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
    // An embedded message: 32-bit length 128 + m, a 128-byte header whose
    // 32-bit field at 20 is m, then the m body bytes.
    void Message(const Bytes& body);
    void Put(const void* data, std::size_t n);
    Bytes& bytes() { return bytes_; }

private:
    Bytes bytes_;
};

template <class T>
T Get(const Bytes& bytes, std::size_t at) {
    T value{};
    if (at + sizeof(T) <= bytes.size()) std::memcpy(&value, bytes.data() + at, sizeof(T));
    return value;
}
template <class T>
void Set(Bytes& bytes, std::size_t at, T value) {
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

// A NUL-terminated UTF-16 text at `offset`, which must end inside the bytes.
std::optional<std::u16string> TextAt(const Bytes& bytes, std::size_t offset, std::size_t limit);

// Checks of what clients ask the service to store. On refusal the text says why.
bool CheckTableRecord(const Bytes& record, std::string& why);
bool CheckArrayGroupRecord(const Bytes& record, std::string& why);
// A prepared series: 32-bit size 16 + 32 m, base, layout, timing, m, 0, m segments.
bool CheckPreparedSeries(const Bytes& record, std::string& why);

// The title (first text) of a table record, when readable.
std::optional<std::u16string> TableRecordTitle(const Bytes& record);

// Item names: 1 to 58 units after normalisation.
bool IsItemNameUsable(std::u16string_view name);
// Table names may hold none of the table-expression operators.
bool IsTableNameUsable(std::u16string_view name);

}  // namespace qn::standin
