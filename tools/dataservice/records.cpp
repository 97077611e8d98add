/*
 * Encodes and decodes the service's binary payloads and checks the records that clients ask to
 * store. ByteWriter pads to an even offset before each value, and ByteReader skips to an even
 * offset before each read, so the two agree on layout. The reader keeps a failure flag; once it is
 * set, every later read fails and returns zero or empty, so callers can test ok() once after a run
 * of reads. The Check functions read fixed offsets with Get and reject anything whose offsets,
 * counts or values fall outside the record, reporting the reason through why. IsItemNameUsable and
 * IsTableNameUsable apply the name rules that the directory relies on.
 */
#include "tools/dataservice/records.h"

#include <cmath>

namespace qn::standin {

bool ByteReader::Take(std::size_t n, std::size_t* at) {
    // Values sit at even offsets, as the client's buffer writes them.
    const std::size_t start = (at_ + 1) & ~std::size_t{1};
    // Comparing n with size minus start avoids overflow in start + n. For example, at_ 3 rounds up
    // to 4, and a 4-byte read then ends at 8.
    if (!ok_ || start > bytes_.size() || n > bytes_.size() - start) {
        ok_ = false;
        return false;
    }
    *at = start;
    at_ = start + n;
    return true;
}

std::int16_t ByteReader::I16() {
    std::size_t at;
    // After a failure the value is 0, and the flag stays set for the following reads.
    return Take(2, &at) ? Get<std::int16_t>(bytes_, at) : 0;
}
std::int32_t ByteReader::I32() {
    std::size_t at;
    return Take(4, &at) ? Get<std::int32_t>(bytes_, at) : 0;
}
std::int64_t ByteReader::I64() {
    std::size_t at;
    return Take(8, &at) ? Get<std::int64_t>(bytes_, at) : 0;
}

std::u16string ByteReader::WideString(std::size_t maxUnits) {
    // Layout: a 32-bit unit count, the units, then a zero unit, so a count of 3 takes 8 bytes. A
    // negative count, or one over maxUnits, fails.
    const std::int32_t n = I32();
    if (!ok_ || n < 0 || static_cast<std::size_t>(n) > maxUnits) {
        ok_ = false;
        return {};
    }
    std::size_t at;
    if (!Take(2 * static_cast<std::size_t>(n) + 2, &at)) return {};
    std::u16string text(static_cast<std::size_t>(n), u'\0');
    if (n) std::memcpy(text.data(), bytes_.data() + at, 2 * static_cast<std::size_t>(n));
    // A non-zero terminator marks the read as failed, but the text is still returned. Any units
    // after an embedded zero are dropped.
    if (Get<std::uint16_t>(bytes_, at + 2 * static_cast<std::size_t>(n)) != 0) ok_ = false;
    const auto nul = text.find(u'\0');
    if (nul != std::u16string::npos) text.resize(nul);
    return text;
}

Bytes ByteReader::Raw(std::size_t n) {
    std::size_t at;
    if (!Take(n, &at)) return {};
    return Bytes(bytes_.begin() + static_cast<std::ptrdiff_t>(at),
                 bytes_.begin() + static_cast<std::ptrdiff_t>(at + n));
}

void ByteWriter::Put(const void* data, std::size_t n) {
    // Pads to even before every value, matching ByteReader::Take. After 3 raw bytes, a following
    // U32 starts at offset 4.
    if (bytes_.size() % 2) bytes_.push_back(0);
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
}

void ByteWriter::WideString(std::u16string_view text) {
    U32(static_cast<std::uint32_t>(text.size()));
    Put(text.data(), 2 * text.size());
    U16(0);
}

void ByteWriter::Message(const Bytes& body) {
    // The length prefix counts the 128-byte header too, so a 148-byte body gives 276. Only the
    // body size at header byte 20 is set.
    U32(static_cast<std::uint32_t>(128 + body.size()));
    Bytes header(128, 0);
    Set<std::uint32_t>(header, 20, static_cast<std::uint32_t>(body.size()));
    Put(header.data(), header.size());
    Put(body.data(), body.size());
}

std::optional<std::u16string> TextAt(const Bytes& bytes, std::size_t offset, std::size_t limit) {
    // Reads zero-terminated UTF-16 from offset up to limit. An odd offset, an offset at or past
    // limit, a limit past the record, or no terminator before limit gives nullopt; a zero first
    // unit gives an empty text.
    if (offset % 2 || offset >= limit || limit > bytes.size()) return std::nullopt;
    std::u16string text;
    for (std::size_t at = offset; at + 2 <= limit; at += 2) {
        const auto unit = Get<char16_t>(bytes, at);
        if (unit == 0) return text;
        text.push_back(unit);
    }
    return std::nullopt;
}

namespace {

bool Refuse(std::string& why, const char* text) {
    why = text;
    return false;
}

// Callers check the range first; a NaN or an infinity fails.
bool FiniteValues(const Bytes& bytes, std::size_t at, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isfinite(Get<double>(bytes, at + 8 * i))) return false;
    return true;
}

// Ages run from 0 to 150 inclusive, with the last not before the first.
bool AgesOk(std::int16_t first, std::int16_t last) { return first >= 0 && last <= 150 && last >= first; }

// A counted text of an array-group record: 32-bit count, units, 0 unit.
bool CountedTextOk(const Bytes& bytes, std::uint32_t offset, bool nonEmpty) {
    // 64-bit sums keep a count near 2^32 from wrapping past the size check. A count of 2 at offset
    // 64 needs bytes up to 74.
    if (offset % 2 || std::uint64_t{offset} + 4 > bytes.size()) return false;
    const std::uint32_t count = Get<std::uint32_t>(bytes, offset);
    const std::uint64_t end = std::uint64_t{offset} + 4 + 2 * std::uint64_t{count} + 2;
    if (end > bytes.size()) return false;
    if (nonEmpty && count == 0) return false;
    return Get<std::uint16_t>(bytes, static_cast<std::size_t>(end - 2)) == 0;
}

}  // namespace

std::optional<std::u16string> TableRecordTitle(const Bytes& record) {
    if (record.size() < 40) return std::nullopt;
    return TextAt(record, Get<std::uint32_t>(record, 16), record.size());
}

bool CheckTableRecord(const Bytes& record, std::string& why) {
    // The record size must be even.
    if (record.size() < 40 || record.size() % 2) return Refuse(why, "record shorter than its head");
    std::size_t dataEnd = record.size();
    // Five text offsets sit at bytes 16 to 35. Each must start past the 40-byte head and end
    // inside the record, and the smallest becomes dataEnd, the limit for numeric data, so values
    // never overlap texts.
    for (int i = 0; i < 5; ++i) {
        const std::uint32_t offset = Get<std::uint32_t>(record, 16 + 4 * i);
        if (offset < 40 || !TextAt(record, offset, record.size())) return Refuse(why, "text outside the record");
        if (offset < dataEnd) dataEnd = offset;
    }
    if (Get<std::uint32_t>(record, 36) > record.size()) return Refuse(why, "total length beyond the record");
    const auto title = TableRecordTitle(record);
    if (!title || !IsItemNameUsable(*title)) return Refuse(why, "unusable title");
    const std::int16_t dimension = Get<std::int16_t>(record, 2);
    switch (dimension) {
        case 1: {
            const auto first = Get<std::int16_t>(record, 40), last = Get<std::int16_t>(record, 42);
            if (!AgesOk(first, last)) return Refuse(why, "ages out of range");
            // Dimension 1: ages at bytes 40 and 42, then one double per age from 48. Ages 20 to 29
            // give 10 values ending at byte 128, which must not pass dataEnd.
            const std::size_t n = static_cast<std::size_t>(last - first + 1);
            if (48 + 8 * n > dataEnd) return Refuse(why, "values outside the record");
            if (!FiniteValues(record, 48, n)) return Refuse(why, "values not finite");
            return true;
        }
        case 2: {
            const auto first = Get<std::int16_t>(record, 40), last = Get<std::int16_t>(record, 42);
            const auto firstSelect = Get<std::int16_t>(record, 44), lastSelect = Get<std::int16_t>(record, 46);
            const auto total = Get<std::int32_t>(record, 48);
            if (!AgesOk(first, last) || !AgesOk(firstSelect, lastSelect) || total < 0)
                return Refuse(why, "ages out of range");
            const std::size_t nu = static_cast<std::size_t>(last - first + 1);
            const std::size_t ns = static_cast<std::size_t>(lastSelect - firstSelect + 1);
            // Dimension 2: nu doubles, then total doubles, then ns 32-bit starts and ns 16-bit
            // lengths, hence 6 bytes per select age.
            const std::uint64_t end = 56 + 8 * std::uint64_t(nu) + 8 * std::uint64_t(total) + 6 * std::uint64_t(ns);
            if (end > dataEnd) return Refuse(why, "values outside the record");
            if (!FiniteValues(record, 56, nu + static_cast<std::size_t>(total))) return Refuse(why, "values not finite");
            const std::size_t starts = 56 + 8 * (nu + static_cast<std::size_t>(total));
            const std::size_t lengths = starts + 4 * ns;
            std::int64_t sum = 0;
            // Each start must equal the sum of the lengths before it: lengths 3 and 2 need starts
            // 0 and 3 and a total of 5.
            for (std::size_t i = 0; i < ns; ++i) {
                const auto length = Get<std::int16_t>(record, lengths + 2 * i);
                if (length < 0 || Get<std::int32_t>(record, starts + 4 * i) != sum)
                    return Refuse(why, "select lengths do not match their starts");
                sum += length;
            }
            if (sum != total) return Refuse(why, "select lengths do not add up");
            return true;
        }
        case 3: {
            // Dimension 3: a non-empty expression text at byte 40 that ends before dataEnd.
            const auto expression = TextAt(record, 40, dataEnd);
            if (!expression || expression->empty()) return Refuse(why, "no expression");
            return true;
        }
        case 5: {
            const auto first = Get<std::int16_t>(record, 40), last = Get<std::int16_t>(record, 42);
            const auto firstYear = Get<std::int16_t>(record, 44), lastYear = Get<std::int16_t>(record, 46);
            if (!AgesOk(first, last) || lastYear < firstYear) return Refuse(why, "ages or years out of range");
            // Dimension 5: an ages-by-years grid of doubles from byte 64. Three ages and two years
            // need 6 values ending at byte 112. Widening to 64 bits keeps the product from
            // wrapping.
            const std::uint64_t n =
                std::uint64_t(last - first + 1) * std::uint64_t(static_cast<std::int32_t>(lastYear) - firstYear + 1);
            if (64 + 8 * n > dataEnd) return Refuse(why, "values outside the record");
            if (!FiniteValues(record, 64, static_cast<std::size_t>(n))) return Refuse(why, "values not finite");
            return true;
        }
        default:
            // Dimension 4 and every other value not handled above end here.
            return Refuse(why, "unknown record dimension");
    }
}

bool CheckArrayGroupRecord(const Bytes& record, std::string& why) {
    if (record.size() < 64 || record.size() % 2) return Refuse(why, "record shorter than its head");
    // The same value as the item type that array-write stores under.
    if (Get<std::int16_t>(record, 0) != 29989) return Refuse(why, "not an array group");
    const std::int16_t n = Get<std::int16_t>(record, 2);
    if (n < 0 || n > 32) return Refuse(why, "array count out of range");
    // A 64-byte head, then one 40-byte directory entry per array.
    if (64 + 40 * static_cast<std::size_t>(n) > record.size()) return Refuse(why, "directory outside the record");
    // Seven group text offsets at bytes 32 to 59; only the first text must be non-empty.
    for (int i = 0; i < 7; ++i)
        if (!CountedTextOk(record, Get<std::uint32_t>(record, 32 + 4 * i), i == 0))
            return Refuse(why, "group text outside the record");
    for (std::int16_t a = 0; a < n; ++a) {
        const std::size_t entry = 64 + 40 * static_cast<std::size_t>(a);
        // Entry texts sit at +0, +4, +8, +12 and +20, the first of them non-empty. +16 holds the
        // values offset, and +24/+28 hold the inclusive year range, with one double per year.
        for (int t : {0, 4, 8, 12, 20})
            if (!CountedTextOk(record, Get<std::uint32_t>(record, entry + t), t == 0))
                return Refuse(why, "array text outside the record");
        const auto first = Get<std::int32_t>(record, entry + 24), last = Get<std::int32_t>(record, entry + 28);
        if (first < 1800 || last > 2300 || last < first) return Refuse(why, "years out of range");
        const std::uint32_t values = Get<std::uint32_t>(record, entry + 16);
        const std::uint64_t count = static_cast<std::uint64_t>(last - first + 1);
        // The values offset must be even and past the head, and all the values must fit in the
        // record.
        if (values % 2 || values < 64 || std::uint64_t{values} + 8 * count > record.size())
            return Refuse(why, "values outside the record");
        if (!FiniteValues(record, values, static_cast<std::size_t>(count))) return Refuse(why, "values not finite");
    }
    return true;
}

bool CheckPreparedSeries(const Bytes& record, std::string& why) {
    // At least a 16-byte head and one 32-byte segment.
    if (record.size() < 16 + 32) return Refuse(why, "series shorter than one segment");
    const std::uint32_t size = Get<std::uint32_t>(record, 0);
    const std::uint16_t layout = Get<std::uint16_t>(record, 8), timing = Get<std::uint16_t>(record, 10);
    const std::uint16_t m = Get<std::uint16_t>(record, 12);
    // The size at byte 0 must equal both the record length and 16 + 32 × m, where m at byte 12
    // counts 1 to 511 segments of four doubles; m 2 gives 80 bytes.
    if (size != record.size() || m == 0 || m > 511 || size != 16u + 32u * m) return Refuse(why, "series size");
    if (layout > 2 || (timing != 0 && timing != 65534 && timing != 65535) || Get<std::uint16_t>(record, 14) != 0)
        return Refuse(why, "series layout or timing");
    if (!FiniteValues(record, 16, 4 * static_cast<std::size_t>(m))) return Refuse(why, "values not finite");
    const std::size_t last = 16 + 32 * (static_cast<std::size_t>(m) - 1);
    // The last segment's first and fourth doubles must both be zero; with m 2 that segment starts
    // at byte 48.
    if (Get<double>(record, last) != 0.0 || Get<double>(record, last + 24) != 0.0)
        return Refuse(why, "series does not end at time 0");
    return true;
}

bool IsItemNameUsable(std::u16string_view name) {
    // Outer white space dropped, inner runs one space: 1..58 units remain.
    std::size_t units = 0;
    bool pending = false, any = false;
    for (char16_t c : name) {
        const bool space = (c >= 9 && c <= 13) || c == 32 || c == 0x85 || c == 0xA0;
        if (space) {
            pending = any;
            continue;
        }
        // A zero unit makes the name unusable anywhere in it.
        if (c == 0) return false;
        // A pending space counts only when more text follows, so a space, a, two spaces, b and a
        // space count as 3 units, the length DirectoryName produces.
        units += pending ? 2 : 1;
        pending = false;
        any = true;
    }
    return any && units <= 58;
}

bool IsTableNameUsable(std::u16string_view name) {
    if (!IsItemNameUsable(name)) return false;
    for (char16_t c : name)
        if (std::u16string_view(u"!%()*+-/:;<=>@^|.").find(c) != std::u16string_view::npos) return false;
    bool digitsOnly = true;
    for (char16_t c : name)
        if (!(c >= u'0' && c <= u'9') && c != u' ') digitsOnly = false;
    return !digitsOnly;
}

}  // namespace qn::standin
