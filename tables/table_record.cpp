/*
 * Encodes table records into byte vectors and decodes them, in one little-endian layout. Every
 * record starts with a head. At 0 it holds kind, dimension, year and gender as 16-bit values, at 8
 * a 64-bit time stamp, and from 16 a 32-bit offset for each text, followed by the total size at
 * 36. The dimension's own body starts at 40, and the NUL-terminated UTF-16 texts follow it. Reader
 * checks every offset against the record before reading. Writer appends, and PutTexts patches the
 * head once the texts' places are known.
 */
#include "tables/table_record.h"

#include <cstring>

#include "platform/entry/kept_until_unload.h"
#include "platform/win/clock.h"
#include "tables/ultimate_array.h"

namespace {

// Bounds-checked little-endian reads of a record.
class Reader {
public:
    explicit Reader(qnRecordBytes bytes) : b_(bytes) {}
    std::size_t size() const { return b_.size(); }
    bool has(std::uint64_t offset, std::uint64_t count) const {
        // Written so that offset + count never overflows: with a 40-byte record, has(40, 0) is
        // true and has(40, 8) is false.
        return offset <= b_.size() && count <= b_.size() - offset;
    }
    template <class T> T get(std::size_t offset) const {
        T v;
        // memcpy allows unaligned offsets, such as a text offset taken from the head.
        std::memcpy(&v, b_.data() + offset, sizeof(T));  // callers check bounds first
        return v;
    }
    std::int16_t i16(std::size_t o) const { return get<std::int16_t>(o); }
    std::int32_t i32(std::size_t o) const { return get<std::int32_t>(o); }
    std::uint32_t u32(std::size_t o) const { return get<std::uint32_t>(o); }
    std::int64_t i64(std::size_t o) const { return get<std::int64_t>(o); }
    // A NUL-terminated UTF-16 text at offset; false when no 0 unit lies
    // inside the record.
    bool text(std::uint64_t offset, std::u16string& out) const {
        out.clear();
        for (std::uint64_t at = offset;; at += 2) {
            // Each 2-byte unit is checked on its own, so a text without a terminating 0 fails
            // instead of reading past the record.
            if (!has(at, 2)) return false;
            const auto unit = get<char16_t>(static_cast<std::size_t>(at));
            if (unit == 0) return true;
            out.push_back(unit);
        }
    }
    void doubles(std::size_t offset, std::size_t count, double* out) const {
        if (count) std::memcpy(out, b_.data() + offset, count * 8);
    }

private:
    qnRecordBytes b_;
};

class Writer {
public:
    // Clears the vector, so every Writer starts a record from byte 0.
    explicit Writer(std::vector<std::uint8_t>& out) : out_(out) { out_.clear(); }
    template <class T> void put(T v) {
        const auto at = out_.size();
        out_.resize(at + sizeof(T));
        std::memcpy(out_.data() + at, &v, sizeof(T));
    }
    // Overwrites bytes already appended; only used on the head slots that PutHead reserved.
    template <class T> void putAt(std::size_t at, T v) { std::memcpy(out_.data() + at, &v, sizeof(T)); }
    void doubles(const double* v, std::size_t n) {
        const auto at = out_.size();
        out_.resize(at + 8 * n);
        if (n) std::memcpy(out_.data() + at, v, 8 * n);
    }
    void text(std::u16string_view s) {
        for (char16_t c : s) put<char16_t>(c);
        put<char16_t>(0);
    }
    std::size_t size() const { return out_.size(); }

private:
    std::vector<std::uint8_t>& out_;
};

std::int64_t RangeCount(int first, int last) { return last >= first ? std::int64_t{last} - first + 1 : 0; }

// The common head; the text offsets and the total are filled by EndTexts.
void PutHead(Writer& w, std::int16_t kind, std::int16_t dimension, std::int16_t year, std::int16_t gender,
             std::int64_t timeStamp) {
    // Kind, dimension, year, gender and time stamp fill bytes 0..15; the six zero words reserve
    // 16..39 for the text offsets and the total.
    w.put(kind);
    w.put(dimension);
    w.put(year);
    w.put(gender);
    w.put(timeStamp);
    for (int i = 0; i < 6; ++i) w.put<std::uint32_t>(0);
}

void PutTexts(Writer& w, const std::u16string_view (&texts)[qnRecordTextCount]) {
    for (int i = 0; i < qnRecordTextCount; ++i) {
        // Each text's offset is the size before it is written, so the offsets rise in the order
        // name, description, comments, published reference, created by.
        w.putAt<std::uint32_t>(16 + 4 * i, static_cast<std::uint32_t>(w.size()));
        w.text(texts[i]);
    }
    // The total is written after the last text, so it equals the record's full size.
    w.putAt<std::uint32_t>(36, static_cast<std::uint32_t>(w.size()));
}

// A null text becomes an empty view and is written as a lone 0 unit.
std::u16string_view View(const char16_t* s) { return s ? std::u16string_view(s) : std::u16string_view(); }

void TextViews(const qnRecordTexts& t, std::u16string_view (&out)[qnRecordTextCount]) {
    out[0] = View(t.name);
    out[1] = View(t.description);
    out[2] = View(t.comments);
    out[3] = View(t.publishedReference);
    out[4] = View(t.createdBy);
}

// The head and texts the builders share, then the table's own encoding.
bool EncodeWithTexts(const qnArrayType& table, const qnRecordTexts& texts, std::int16_t kind, std::int16_t year,
                     std::int16_t gender, std::int64_t timeStamp, std::vector<std::uint8_t>& body) {
    // Copies the texts into owned strings so that qnEncodeTableRecord takes one info structure for
    // every table it writes.
    qnTableRecordInfo info;
    info.kind = kind;
    info.year = year;
    info.gender = gender;
    info.timeStamp = timeStamp;
    std::u16string_view views[qnRecordTextCount];
    TextViews(texts, views);
    for (int i = 0; i < qnRecordTextCount; ++i) info.texts[i].assign(views[i]);
    return qnEncodeTableRecord(table, info, body);
}

bool DecrementNameOk(const char16_t* name) {
    // Rejects null, empty, and names starting with a space; a name longer than 58 units is
    // rejected too.
    if (name == nullptr || name[0] == 0 || name[0] == u' ') return false;
    return std::char_traits<char16_t>::length(name) <= 58;
}

// Needs at least four ages, up to 150: 0..3 passes, 0..2 fails.
bool DecrementAgesOk(int first, int last) { return first >= 0 && last <= 150 && last >= first + 3; }
// A select block on the sheet may hold as few as two select ages.
bool SelectAgesOk(int first, int last) { return first >= 0 && last <= 150 && last >= first + 1; }
// A single age (first == last) passes here.
bool ScaleAgesOk(int first, int last) { return first >= 0 && last <= 150 && last >= first; }

}  // namespace

// ------------------------------------------------------------------ reading

bool qnReadTableRecordInfo(qnRecordBytes record, qnTableRecordInfo& info) {
    // Fills a local copy and moves it into info only on success, so a failing record leaves info
    // untouched.
    const Reader r(record);
    if (!r.has(0, qnRecordHeadBytes)) return false;
    qnTableRecordInfo out;
    out.kind = r.i16(0);
    out.dimension = r.i16(2);
    out.year = r.i16(4);
    out.gender = r.i16(6);
    out.timeStamp = r.i64(8);
    for (int i = 0; i < qnRecordTextCount; ++i)
        if (!r.text(r.u32(16 + 4 * i), out.texts[i])) return false;
    // Only dimension 3 carries an expression, stored as a text at the start of the body.
    if (out.dimension == 3 && !r.text(qnRecordHeadBytes, out.expression)) return false;
    info = std::move(out);
    return true;
}

bool qnItemHeader::ReadFromRecord(qnRecordBytes record) {
    // Resets first, so any early return leaves a default-constructed header.
    Clear();
    const Reader r(record);
    if (!r.has(0, qnRecordHeadBytes)) return false;
    tableKind_ = r.i16(0);
    recordKind_ = r.i16(2);
    year_ = r.i16(4);
    gender_ = r.i16(6);
    timeStamp_ = r.i64(8);
    // The dimension is kept in recordKind_, and only dimensions 1, 2 and 3 are accepted here,
    // although MakeTable also builds dimension 5.
    if (recordKind_ != 1 && recordKind_ != 2 && recordKind_ != 3) return false;
    qnTableRecordInfo info;
    // The head is read a second time there to get the texts and, for dimension 3, the expression.
    if (!qnReadTableRecordInfo(record, info)) return false;
    expression_ = std::move(info.expression);
    for (int i = 0; i < qnRecordTextCount; ++i) texts_[i] = std::move(info.texts[i]);
    valid_ = true;
    return true;
}

void qnItemHeader::Clear() { *this = qnItemHeader(); }

const qnItemHeader& qnItemHeader::Empty() {
    // Kept through an exit: calls on other threads may still read it.
    static qn::entry::KeptUntilUnload<const qnItemHeader> empty;
    return *empty;
}

void qnItemHeader::SetDynamic(std::int16_t kind, std::u16string_view expression) {
    Clear();
    tableKind_ = kind;
    gender_ = 0;
    // Marks the header as an expression record (dimension 3), as qnBuildExpressionRecord writes.
    recordKind_ = 3;
    year_ = 0;
    timeStamp_ = qn::win::CurrentClock().UtcMilliseconds();
    expression_.assign(expression);
    // The expression doubles as the name text; the comments and created-by texts get fixed
    // strings.
    texts_[0].assign(expression);
    texts_[2] = u"Table created dynamically by Quennel";
    texts_[4] = u"Quennel Macro Processor";
    valid_ = true;
}

std::unique_ptr<qnItemHeader> qnItemHeader::MakeDynamic(std::int16_t kind, std::u16string_view expression) {
    auto header = std::make_unique<qnItemHeader>();
    header->SetDynamic(kind, expression);
    return header;
}

namespace {

std::unique_ptr<qnArrayType> MakeTable(qnRecordBytes record) {
    const Reader r(record);
    // Every malformed record, from a short head to an unknown dimension, raises the same error.
    if (!r.has(0, qnRecordHeadBytes)) qnThrow(qnErrRecordDimension);
    const std::int16_t kind = r.i16(0), dimension = r.i16(2), year = r.i16(4), gender = r.i16(6);
    std::unique_ptr<qnArrayType> table;
    switch (dimension) {
    case 1: {
        if (!r.has(40, 8)) qnThrow(qnErrRecordDimension);
        const std::int16_t first = r.i16(40), last = r.i16(42);
        // For example, first 20 and last 24 give 5 values at bytes 48..87, so the record needs at
        // least 88 bytes; last below first gives 0 and throws.
        const std::int64_t n = RangeCount(first, last);
        if (n == 0 || !r.has(48, static_cast<std::uint64_t>(n) * 8)) qnThrow(qnErrRecordDimension);
        auto t = std::make_unique<qnUltimateArray>(first, last);
        r.doubles(48, static_cast<std::size_t>(n), t->Data());
        table = std::move(t);
        break;
    }
    case 2: {
        if (!r.has(40, 16)) qnThrow(qnErrRecordDimension);
        const std::int16_t first = r.i16(40), last = r.i16(42), firstRow = r.i16(44), lastRow = r.i16(46);
        const std::int32_t selectCount = r.i32(48);
        const std::int64_t ages = RangeCount(first, last), rows = RangeCount(firstRow, lastRow);
        // A select table without issue ages is not one the writers make.
        if (ages == 0 || rows == 0 || selectCount < 0) qnThrow(qnErrRecordDimension);
        // The layout is ultimate values from 56, then the select values, the 32-bit row offsets
        // and the 16-bit row lengths. For 3 ages, selectCount 4 and 2 rows: selectAt 80, offsetsAt
        // 112, lengthsAt 120, end 124.
        const std::uint64_t ultimateAt = 56, selectAt = ultimateAt + 8 * static_cast<std::uint64_t>(ages);
        const std::uint64_t offsetsAt = selectAt + 8 * static_cast<std::uint64_t>(selectCount);
        const std::uint64_t lengthsAt = offsetsAt + 4 * static_cast<std::uint64_t>(rows);
        // One check covers the whole body from 56 to the last length; the sums are 64-bit, so
        // counts read from the record cannot wrap them.
        if (!r.has(56, lengthsAt + 2 * static_cast<std::uint64_t>(rows) - 56)) qnThrow(qnErrRecordDimension);
        std::vector<std::int32_t> offsets(static_cast<std::size_t>(rows));
        std::vector<std::int16_t> lengths(static_cast<std::size_t>(rows));
        std::int64_t total = 0;
        for (std::int64_t k = 0; k < rows; ++k) {
            offsets[k] = r.i32(static_cast<std::size_t>(offsetsAt + 4 * k));
            lengths[k] = r.i16(static_cast<std::size_t>(lengthsAt + 2 * k));
            if (lengths[k] < 0) qnThrow(qnErrRecordDimension);
            total += lengths[k];
        }
        // The lengths must add up to exactly the select values stored, and each row's slice,
        // offset plus length, must lie within them.
        if (total != selectCount) qnThrow(qnErrRecordDimension);
        for (std::int64_t k = 0; k < rows; ++k)
            if (offsets[k] < 0 || std::int64_t{offsets[k]} + lengths[k] > total) qnThrow(qnErrRecordDimension);
        std::vector<double> ultimate(static_cast<std::size_t>(ages)), select(static_cast<std::size_t>(selectCount));
        r.doubles(static_cast<std::size_t>(ultimateAt), ultimate.size(), ultimate.data());
        r.doubles(static_cast<std::size_t>(selectAt), select.size(), select.data());
        auto filled = std::make_unique<qnSelectandUltimateArray>(first, last, ultimate.data(), firstRow, lastRow,
                                                                 lengths.data(), offsets.data(), select.data());
        table = std::move(filled);
        break;
    }
    case 5: {
        if (!r.has(40, 24)) qnThrow(qnErrRecordDimension);
        const std::int16_t firstAge = r.i16(40), lastAge = r.i16(42), firstYear = r.i16(44), lastYear = r.i16(46);
        const std::int64_t ages = RangeCount(firstAge, lastAge), years = RangeCount(firstYear, lastYear);
        // Ages times years values start at 64; the extension fields sit at 48..63 in front of
        // them.
        if (ages == 0 || years == 0 || !r.has(64, static_cast<std::uint64_t>(ages * years) * 8))
            qnThrow(qnErrRecordDimension);
        std::vector<double> values(static_cast<std::size_t>(ages * years));
        r.doubles(64, values.size(), values.data());
        auto t = std::make_unique<qnScale2D>(firstAge, lastAge, firstYear, lastYear, values.data());
        // The extension is read as three 16-bit values at 48, 50 and 52 and a double at 56; bytes
        // 54..55 are skipped.
        t->SetExtension({r.i16(48), r.i16(50), r.i16(52), r.get<double>(56)});
        table = std::move(t);
        break;
    }
    default:
        qnThrow(qnErrRecordDimension);
    }
    table->SetDimension(dimension);
    // The record's kind without the kind's default fills: they stay unset
    // until the kind is set again.
    const std::int32_t la = table->RawLowAgeFill(), ha = table->RawHighAgeFill();
    const std::int32_t lc = table->RawLowCellFill(), hc = table->RawHighCellFill();
    // The order matters: the raw fills are read before SetKind and restored right after it, so the
    // kind's defaults do not replace them.
    table->SetKind(kind);
    table->SetFillValues(la, ha, lc, hc);
    table->SetYear(year);
    table->SetGender(gender);
    return table;
}

}  // namespace

std::unique_ptr<qnArrayType> qnMakeTableFromRecord(qnRecordBytes record) {
    // An empty record gives null without an error.
    if (record.empty()) return nullptr;
    try {
        return MakeTable(record);
    } catch (const std::bad_alloc&) {
        // Only std::bad_alloc becomes null; anything else thrown while building leaves this call.
        return nullptr;
    }
}

// ------------------------------------------------------------------ writing

bool qnBuildMortalityRecord(const qnRecordTexts& texts, std::int16_t kind, std::int16_t year, std::int16_t gender,
                            std::int16_t firstAge, std::int16_t lastAge, const double* rates,
                            std::int64_t timeStamp, std::vector<std::uint8_t>& body) {
    // Checks the name, the kind and an age range of at least four ages before it reads any rates;
    // on failure body is left as it was.
    if (!DecrementNameOk(texts.name) || rates == nullptr || !qnIsDecrementKind(kind) ||
        !DecrementAgesOk(firstAge, lastAge))
        return false;
    // Wraps the rates in an ultimate array so that the shared encoder writes the record.
    qnUltimateArray table(firstAge, lastAge, rates);
    return EncodeWithTexts(table, texts, kind, year, gender, timeStamp, body);
}

bool qnBuildSelectMortalityRecord(const qnRecordTexts& texts, std::int16_t kind, std::int16_t year,
                                  std::int16_t gender, std::int16_t firstAge, std::int16_t lastAge,
                                  const double* ultimateRates, std::int16_t firstSelectAge,
                                  std::int16_t lastSelectAge, const double* selectRates,
                                  const std::int16_t* selectLengths, std::int64_t timeStamp,
                                  std::vector<std::uint8_t>& body) {
    if (!DecrementNameOk(texts.name) || ultimateRates == nullptr || selectRates == nullptr ||
        selectLengths == nullptr || !qnIsDecrementKind(kind) || !DecrementAgesOk(firstAge, lastAge) ||
        !SelectAgesOk(firstSelectAge, lastSelectAge))
        return false;
    // There is one row per select age, from firstSelectAge to lastSelectAge.
    const int rows = lastSelectAge - firstSelectAge + 1;
    std::vector<std::int32_t> offsets(static_cast<std::size_t>(rows));
    std::int32_t sum = 0;
    for (int k = 0; k < rows; ++k) {
        if (selectLengths[k] < 0) return false;
        // The offsets are running sums of the lengths: lengths 3, 2, 0 give offsets 0, 3, 5.
        offsets[k] = sum;
        sum += selectLengths[k];
    }
    qnSelectandUltimateArray table(firstAge, lastAge, ultimateRates, firstSelectAge, lastSelectAge, selectLengths,
                                   offsets.data(), selectRates);
    return EncodeWithTexts(table, texts, kind, year, gender, timeStamp, body);
}

bool qnBuildScaleRecord(const qnRecordTexts& texts, std::int16_t year, std::int16_t gender, std::int16_t firstAge,
                        std::int16_t lastAge, const double* rates, std::int64_t timeStamp,
                        std::vector<std::uint8_t>& body) {
    // Unlike the decrement builders, a scale only needs a name that is not null; its content and
    // length are not checked, and the kind is always qnKindScale.
    if (texts.name == nullptr || rates == nullptr || !ScaleAgesOk(firstAge, lastAge)) return false;
    qnUltimateArray table(firstAge, lastAge, rates);
    return EncodeWithTexts(table, texts, qnKindScale, year, gender, timeStamp, body);
}

bool qnBuildScale2DRecord(const qnRecordTexts& texts, std::int16_t year, std::int16_t gender,
                          std::int16_t firstAge, std::int16_t lastAge, std::int16_t firstYear,
                          std::int16_t lastYear, const qnScaleExtension* extension, const double* rates,
                          std::int64_t timeStamp, std::vector<std::uint8_t>& body) {
    if (texts.name == nullptr || rates == nullptr || !ScaleAgesOk(firstAge, lastAge) || lastYear < firstYear)
        return false;
    qnScale2D table(firstAge, lastAge, firstYear, lastYear, rates);
    // The block is written only when the caller's flag says it is there.
    if (extension != nullptr && (extension->flag & 0xFF) != 0)
        table.SetExtension({1, extension->first, extension->second, extension->third});
    return EncodeWithTexts(table, texts, qnKindScale, year, gender, timeStamp, body);
}

bool qnBuildExpressionRecord(const qnRecordTexts& texts, std::int16_t kind, std::int16_t year,
                             std::int16_t gender, std::u16string_view expression, std::int64_t timeStamp,
                             std::vector<std::uint8_t>& body) {
    // Only the name is checked; the expression is written as given, with no table behind it.
    if (!DecrementNameOk(texts.name)) return false;
    std::vector<std::uint8_t> out;
    Writer w(out);
    // The expression text follows the 40-byte head at once, where qnReadTableRecordInfo reads a
    // dimension-3 expression; PutTexts then places the other texts after it.
    PutHead(w, kind, 3, year, gender, timeStamp);
    w.text(expression);
    std::u16string_view views[qnRecordTextCount];
    TextViews(texts, views);
    PutTexts(w, views);
    // The swap hands the finished record over; body changes only on success.
    body.swap(out);
    return true;
}

bool qnEncodeTableRecord(const qnArrayType& table, const qnTableRecordInfo& info,
                         std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> out;
    Writer w(out);
    const std::int16_t dimension = table.GetDimension();
    // The array's type and its dimension must both match; a mismatch falls through to the later
    // branches and ends in false.
    if (const auto* u = dynamic_cast<const qnUltimateArray*>(&table); u && dimension == 1) {
        PutHead(w, info.kind, 1, info.year, info.gender, info.timeStamp);
        w.put(u->GetFirstAge());
        w.put(u->GetLastAge());
        // This zero word pads the body so the values start at 48, where MakeTable reads them.
        w.put<std::uint32_t>(0);
        w.doubles(u->Data(), u->Count());
    } else if (const auto* s = dynamic_cast<const qnSelectandUltimateArray*>(&table); s && dimension == 2) {
        PutHead(w, info.kind, 2, info.year, info.gender, info.timeStamp);
        w.put(s->FirstAge());
        w.put(s->LastAge());
        w.put(s->FirstRow());
        w.put(s->LastRow());
        w.put(s->SelectCount());
        // This zero word pads the body so the ultimate values start at 56.
        w.put<std::uint32_t>(0);
        w.doubles(s->UltimateValues().data(), s->UltimateValues().size());
        w.doubles(s->AllSelectValues().data(), s->AllSelectValues().size());
        for (std::int32_t o : s->Offsets()) w.put(o);
        for (std::int16_t l : s->Lengths()) w.put(l);
    } else if (const auto* c = dynamic_cast<const qnScale2D*>(&table); c && dimension == 5) {
        PutHead(w, info.kind, 5, info.year, info.gender, info.timeStamp);
        w.put(c->GetFirstAge());
        w.put(c->GetLastAge());
        w.put(c->GetFirstYear());
        w.put(c->GetLastYear());
        const qnScaleExtension& e = c->Extension();
        // The extension fields go at 48, 50 and 52, then a 16-bit pad, so that third lands at 56
        // and the values at 64.
        w.put(e.flag);
        w.put(e.first);
        w.put(e.second);
        w.put<std::int16_t>(0);
        w.put(e.third);
        w.doubles(c->Values().data(), c->Values().size());
    } else {
        return false;
    }
    std::u16string_view views[qnRecordTextCount];
    // The views point into info's strings, which outlive the call to PutTexts.
    for (int i = 0; i < qnRecordTextCount; ++i) views[i] = info.texts[i];
    PutTexts(w, views);
    body.swap(out);
    return true;
}
