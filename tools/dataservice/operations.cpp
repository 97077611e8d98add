// The data operations the stand-in service answers. Each one is a handler
// in the registry; the item store holds what the operations read and write.
// Names from requests are matched after normalisation by the store and
// never become paths; everything a client asks to store is checked first,
// because every client later reads it back.
#include <atomic>
#include <chrono>
#include <climits>
#include <map>
#include <memory>
#include <mutex>
#include <random>

#include "platform/win/utf.h"
#include "tools/dataservice/records.h"
#include "tools/dataservice/service.h"

namespace qn::standin {

using qn::win::Utf16ToUtf8;
using qn::win::Utf8ToUtf16;

namespace {

// Item type stored for interest series. LoadSeries accepts only items of this type, and
// series-delete removes only this type.
constexpr std::int32_t kInterestSeriesType = 3803;
// The only kind projection-write accepts and the only item type projection-delete removes.
constexpr std::int32_t kScaleType = 19186;
// Item type under which array-write stores groups. A name already held by an item of another type
// is refused with 409.
constexpr std::int32_t kArrayGroupType = 29989;
// A bit mask rather than one type: IsDecrementKind accepts any kind that has all of these bits
// set, so 0x0A54 and 0x0A55 both qualify.
constexpr std::int32_t kDecrementBits = 0x0A54;
constexpr std::uint32_t kSeriesMagic = 0x52534E51;  // "QNSR"
// Highest key a new series may reach. Together with kMaxEpochs it sets how short the epochs of a
// long series may be.
constexpr std::int32_t kMaxKey = 262144;
// Upper bound on epochs, enforced on create and on decode. It keeps the index body small enough
// for its 16-bit text offsets and epoch numbers.
constexpr std::size_t kMaxEpochs = 2048;
// Longest series text in UTF-16 units. Decoding fails on any longer text.
constexpr std::size_t kTextLimit = 255;

bool IsDecrementKind(std::int32_t kind) { return (kind & kDecrementBits) == kDecrementBits; }

// Wall-clock milliseconds since the epoch. It is used for the directory time, series versions and
// array-group save stamps.
std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Shared by every handler that RegisterStandardOperations registers. The role decides whether
// writes run, and directoryTime is the value reported by session, directory and version, which
// each successful write raises.
struct State {
    ServiceSettings settings;
    std::atomic<std::int64_t> directoryTime{NowMs()};
    std::mutex writeLock;  // one write at a time: series change by read-modify-write

    // Moves the directory time to the clock or, if that is not later, to one past the old value,
    // so each change gives a strictly larger time even within one millisecond or after the clock
    // steps back. For example, 1000 with the clock at 1000 becomes 1001. On a race, the
    // compare-exchange reloads before and the loop retries.
    void Changed() {
        std::int64_t before = directoryTime.load();
        std::int64_t next;
        do next = std::max(NowMs(), before + 1);
        while (!directoryTime.compare_exchange_weak(before, next));
    }
};

// Success reply. Only item-read passes a non-zero type, which is the stored item's own type.
DataReply Ok(Bytes data = {}, std::int32_t type = 0) {
    DataReply reply;
    reply.data = std::move(data);
    reply.type = type;
    return reply;
}
DataReply NotFound() { return DataReply::Failure(404, "DEMO_ITEM_NOT_FOUND"); }
DataReply BadRequest(const std::string& why = "DEMO_BAD_REQUEST") { return DataReply::Failure(400, why); }
DataReply Denied() { return DataReply::Failure(403, "DEMO_ACCESS_DENIED"); }
DataReply Refused(const std::string& why) { return DataReply::Failure(422, "DEMO_INVALID_RECORD: " + why); }

// ---------------------------------------------------------------- series

struct Series {
    std::u16string texts[5];  // title, description, comments, published reference, creator
    // Keys per epoch. It must be non-zero, because EpochCount and SeriesRead divide by it.
    std::uint16_t epochLength = 1;
    std::uint16_t averageRates = 0;
    // Inclusive key range of the series. A decoded or created series never has latest below
    // earliest.
    std::int32_t earliest = 1, latest = 1;
    // Creation sets it to the clock, and each rates write raises it by at least one.
    std::uint64_t version = 1;
    // Records by key, kept in order. Rates writes admit only keys within earliest..latest.
    std::map<std::int32_t, Bytes> records;

    // Epochs needed to cover earliest..latest inclusively, rounded up. With earliest 1, latest 100
    // and epochLength 10, this is (99 + 10) / 10 = 10.
    std::size_t EpochCount() const {
        return (static_cast<std::size_t>(latest - earliest) + epochLength) / epochLength;
    }
    // First key of epoch e. With the numbers above, epoch 3 starts at 31 and covers keys 31 to 40.
    std::int32_t Base(std::size_t e) const { return earliest + static_cast<std::int32_t>(e) * epochLength; }
};

// Serialises the whole series, records included, as the stored item body. DecodeSeries reads the
// fields back in the same order.
Bytes EncodeSeries(const Series& s) {
    ByteWriter w;
    w.U32(kSeriesMagic);
    for (const auto& text : s.texts) w.WideString(text);
    w.U16(s.epochLength);
    w.U16(s.averageRates);
    w.I32(s.earliest);
    w.I32(s.latest);
    w.U64(s.version);
    w.U32(static_cast<std::uint32_t>(s.records.size()));
    for (const auto& [key, record] : s.records) {
        w.I32(key);
        w.U32(static_cast<std::uint32_t>(record.size()));
        w.Raw(record);
    }
    return std::move(w.bytes());
}

// Fails on a wrong magic, any short read, a zero epoch length, latest before earliest, too many
// epochs, a record length past the end, or trailing bytes. The range test runs before EpochCount,
// so the count is never taken over a reversed range. A repeated key keeps the later record.
std::optional<Series> DecodeSeries(const Bytes& bytes) {
    ByteReader r(bytes);
    Series s;
    if (r.U32() != kSeriesMagic) return std::nullopt;
    for (auto& text : s.texts) text = r.WideString(kTextLimit);
    s.epochLength = r.U16();
    s.averageRates = r.U16();
    s.earliest = r.I32();
    s.latest = r.I32();
    // Reads the eight bytes written by U64 as signed, and the cast restores the unsigned value.
    s.version = static_cast<std::uint64_t>(r.I64());
    const std::uint32_t count = r.U32();
    if (!r.ok() || s.epochLength == 0 || s.latest < s.earliest || s.EpochCount() > kMaxEpochs) return std::nullopt;
    for (std::uint32_t i = 0; i < count && r.ok(); ++i) {
        const std::int32_t key = r.I32();
        const std::uint32_t length = r.U32();
        if (length > r.left()) return std::nullopt;
        s.records[key] = r.Raw(length);
    }
    if (!r.AtEnd()) return std::nullopt;
    return s;
}

// The index body: the information block (fields, per-epoch key ranges and
// the texts) that clients read first.
Bytes SeriesIndex(const Series& s) {
    const std::size_t epochs = s.EpochCount();
    // A 68-byte fixed head plus one 8-byte first/last key pair per epoch, with the texts appended
    // afterwards. Head bytes that are not set stay zero.
    Bytes body(68 + 8 * epochs, 0);
    Set<std::uint16_t>(body, 4, static_cast<std::uint16_t>(epochs));
    Set<std::uint16_t>(body, 6, s.epochLength);
    Set<std::int32_t>(body, 8, s.earliest);
    Set<std::int32_t>(body, 12, s.latest);
    Set<std::uint64_t>(body, 16, s.version);
    // Lowest and highest stored keys, both 0 when the series has no records.
    Set<std::int32_t>(body, 32, s.records.empty() ? 0 : s.records.begin()->first);
    Set<std::int32_t>(body, 36, s.records.empty() ? 0 : s.records.rbegin()->first);
    Set<std::int32_t>(body, 40, static_cast<std::int32_t>(s.records.size()));
    Set<std::uint16_t>(body, 56, s.averageRates);
    for (std::size_t e = 0; e < epochs; ++e) {
        // An empty epoch: a first key above every key and a last key below,
        // so that searches step over it.
        std::int32_t first = INT32_MAX, last = 0;
        const std::int32_t base = s.Base(e);
        // Because the map is ordered, lower_bound visits exactly this epoch's keys in ascending
        // order.
        for (auto it = s.records.lower_bound(base); it != s.records.end() && it->first < base + s.epochLength; ++it) {
            first = std::min(first, it->first);
            last = std::max(last, it->first);
        }
        Set<std::int32_t>(body, 68 + 8 * e, first);
        Set<std::int32_t>(body, 72 + 8 * e, last);
    }
    // Each text's byte offset goes into the 16-bit slots at 44 to 52, then the text follows, low
    // byte first, ending in a zero unit. The slot at 54 gets the final size. With at most 2048
    // epochs and 255-unit texts, the body stays within 19012 bytes.
    for (int i = 0; i < 5; ++i) {
        Set<std::uint16_t>(body, 44 + 2 * static_cast<std::size_t>(i), static_cast<std::uint16_t>(body.size()));
        for (char16_t c : s.texts[i]) body.push_back(static_cast<std::uint8_t>(c)), body.push_back(static_cast<std::uint8_t>(c >> 8));
        body.push_back(0);
        body.push_back(0);
    }
    Set<std::uint16_t>(body, 54, static_cast<std::uint16_t>(body.size()));
    return body;
}

// An epoch body: one 32-bit offset per key of the epoch, then the records.
Bytes SeriesEpoch(const Series& s, std::size_t e) {
    const std::int32_t base = s.Base(e);
    // A table of epochLength 32-bit offsets. A key without a record keeps offset 0, and offsets
    // count from the start of the body, so with epochLength 10 the first record starts at byte 40.
    Bytes body(4 * static_cast<std::size_t>(s.epochLength), 0);
    for (auto it = s.records.lower_bound(base); it != s.records.end() && it->first < base + s.epochLength; ++it) {
        // The slot index is the key minus the epoch's first key.
        Set<std::uint32_t>(body, 4 * static_cast<std::size_t>(it->first - base), static_cast<std::uint32_t>(body.size()));
        body.insert(body.end(), it->second.begin(), it->second.end());
    }
    return body;
}

// Sends the index and then, when an epoch is given, flag 1, the epoch number and that epoch's
// body; otherwise it sends flag 0. The epoch number fits 16 bits because epochs never exceed
// kMaxEpochs.
Bytes SeriesReply(const Series& s, std::optional<std::size_t> epoch) {
    ByteWriter w;
    w.Message(SeriesIndex(s));
    if (epoch) {
        w.I16(1);
        w.I16(static_cast<std::int16_t>(*epoch));
        w.Message(SeriesEpoch(s, *epoch));
    } else {
        w.I16(0);
    }
    return std::move(w.bytes());
}

// A missing item, an item of another type and an undecodable body all give nullopt, which every
// caller answers as not found.
std::optional<Series> LoadSeries(const ItemStore& items, std::u16string_view name) {
    auto item = items.Read(Utf16ToUtf8(name));
    if (!item || item->type != kInterestSeriesType) return std::nullopt;
    return DecodeSeries(item->body);
}

bool SaveSeries(ItemStore& items, std::u16string_view name, const Series& s) {
    Item item{Utf16ToUtf8(name), kInterestSeriesType, EncodeSeries(s)};
    if (auto existing = items.Read(item.name)) item.name = existing->name;  // keep the name as first written
    return items.Write(item);
}

// ---------------------------------------------------------------- directory

std::u16string DirectoryName(std::u16string_view name) {
    // Collapses each run of white space to one space and drops leading and trailing runs, so two
    // spaces, Rate, a tab, table and a space become Rate table. It uses the same white-space set
    // as IsItemNameUsable, so any name that check accepts yields 1 to 58 units here.
    std::u16string out;
    bool pending = false;
    for (char16_t c : name) {
        if ((c >= 9 && c <= 13) || c == 32 || c == 0x85 || c == 0xA0) {
            // A space becomes pending only after some text, and it is written only before the next
            // non-space character, which is what drops the outer runs.
            pending = !out.empty();
            continue;
        }
        if (pending) out.push_back(u' ');
        pending = false;
        out.push_back(c);
    }
    return out;
}

// Record 0 (the header, with the directory time at 120), then one record per
// item whose name fits.
Bytes DirectoryRecords(const ItemStore& items, std::int64_t time) {
    // Every record is 128 bytes. The header record is all zero apart from the time.
    Bytes records(128, 0);
    Set<std::int64_t>(records, 120, time);
    for (const ItemEntry& item : items.Entries()) {
        const std::u16string name = DirectoryName(Utf8ToUtf16(item.name));
        // Skips names that do not fit the 58-unit field, and types that are 0 or outside 16 bits,
        // because the record holds the type as int16.
        if (name.empty() || name.size() > 58 || item.type == 0 || item.type > INT16_MAX || item.type < INT16_MIN)
            continue;
        Bytes record(128, 0);
        Set<std::int16_t>(record, 0, static_cast<std::int16_t>(item.type));
        // At most 58 units fill bytes 2 to 117, so bytes 118 and 119 stay zero and end the name.
        std::memcpy(record.data() + 2, name.data(), 2 * name.size());
        records.insert(records.end(), record.begin(), record.end());
    }
    return records;
}

// ---------------------------------------------------------------- handlers

DataReply Session(const DataRequest&, ItemStore& items, State& state) {
    const bool admin = state.settings.role == Role::Administrator;
    ByteWriter w;
    w.WideString(admin ? u"Demo Administrator" : u"Demo User");
    w.WideString(u"Quennex demo service");
    w.WideString(admin ? u"administrator" : u"user");
    w.WideString(admin ? u"demo-admin;Demo Administrator" : u"demo-user;Demo User");
    std::random_device random;
    std::int64_t session = 0;
    while (session == 0) session = (static_cast<std::int64_t>(random()) << 32) ^ random();
    w.I64(session);
    w.I16(admin ? 2 : 1);  // role
    w.I16(0);
    w.I16(4);  // connections
    w.I16(0);
    w.I16(0);
    w.I16(0);
    const Bytes records = DirectoryRecords(items, state.directoryTime.load());
    // The count includes the header record: three listed items give 512 bytes and a count of 4.
    w.U32(static_cast<std::uint32_t>(records.size() / 128));
    w.Raw(records);
    w.I16(3);  // default age method
    w.I16(3);  // default service method
    return Ok(std::move(w.bytes()));
}

DataReply Directory(const DataRequest&, ItemStore& items, State& state) {
    return Ok(DirectoryRecords(items, state.directoryTime.load()));
}

// Replies with the directory time alone, which every successful write raises through
// State::Changed.
DataReply Version(const DataRequest&, ItemStore&, State& state) {
    ByteWriter w;
    w.I64(state.directoryTime.load());
    return Ok(std::move(w.bytes()));
}

// Lists every stored name as the store holds it, without the normalisation or the 58-unit limit
// that the directory applies.
DataReply Names(const DataRequest&, ItemStore& items, State&) {
    const auto list = items.Entries();
    ByteWriter w;
    w.U32(static_cast<std::uint32_t>(list.size()));
    for (const ItemEntry& item : list) w.WideString(Utf8ToUtf16(item.name));
    return Ok(std::move(w.bytes()));
}

// An unreadable or unusable name is answered as not found rather than as a bad request. A found
// item's stored type goes back with its body.
DataReply ItemRead(const DataRequest& request, ItemStore& items, State&) {
    ByteReader r(request.data);
    const std::u16string name = r.WideString(4096);
    if (!r.ok() || !IsItemNameUsable(name)) return NotFound();
    auto item = items.Read(Utf16ToUtf8(name));
    if (!item) return NotFound();
    return Ok(std::move(item->body), item->type);
}

DataReply SeriesRead(const DataRequest& request, ItemStore& items, State&) {
    ByteReader r(request.data);
    const std::u16string name = r.WideString(4096);
    const std::int32_t key = r.I32();
    if (!r.ok()) return BadRequest();
    auto series = LoadSeries(items, name);
    if (!series) return NotFound();
    std::optional<std::size_t> epoch;
    // Key 0, or a key outside the series' dates, asks for the index alone; any other key also
    // sends its epoch. For example, earliest 1, epochLength 10 and key 25 give epoch 24 / 10 = 2.
    if (key != 0 && key >= series->earliest && key <= series->latest)
        epoch = static_cast<std::size_t>(key - series->earliest) / series->epochLength;
    return Ok(SeriesReply(*series, epoch));
}

DataReply SeriesEpochRead(const DataRequest& request, ItemStore& items, State&) {
    ByteReader r(request.data);
    // In this request the epoch number comes before the name, unlike series-read.
    const std::int16_t epoch = r.I16();
    const std::u16string name = r.WideString(4096);
    if (!r.ok()) return BadRequest();
    auto series = LoadSeries(items, name);
    if (!series) return NotFound();
    // Checked after loading, since the epoch count depends on the stored series.
    if (epoch < 0 || static_cast<std::size_t>(epoch) >= series->EpochCount()) return BadRequest("DEMO_NO_SUCH_EPOCH");
    return Ok(SeriesReply(*series, static_cast<std::size_t>(epoch)));
}

// Stores a table record under its title.
DataReply WriteTable(const DataRequest& request, ItemStore& items, State& state, bool scale) {
    std::string why;
    // CheckTableRecord runs first, so the record is at least 40 bytes and has a terminated title,
    // which makes dereferencing TableRecordTitle below valid.
    if (!CheckTableRecord(request.data, why)) return Refused(why);
    const std::int16_t kind = Get<std::int16_t>(request.data, 0);
    const std::int16_t dimension = Get<std::int16_t>(request.data, 2);
    // projection-write takes only kScaleType records of dimension 1 or 5. mortality-write takes
    // any decrement kind of dimension 1 to 3.
    if (scale ? (kind != kScaleType || (dimension != 1 && dimension != 5))
              : (!IsDecrementKind(kind) || dimension < 1 || dimension > 3))
        return Refused("wrong kind or dimension for this operation");
    const std::u16string title = *TableRecordTitle(request.data);
    if (!IsTableNameUsable(title)) return Refused("name holds table-expression operators");
    // The lock spans the family check and the write, so no other write can land in between.
    std::lock_guard<std::mutex> guard(state.writeLock);
    // An existing item of the same family is overwritten; an item of another family under that
    // name is refused with 409.
    if (auto existing = items.Read(Utf16ToUtf8(title))) {
        const bool sameFamily = scale ? existing->type == kScaleType : IsDecrementKind(existing->type);
        if (!sameFamily) return DataReply::Failure(409, "DEMO_ITEM_EXISTS");
    }
    // Stored under the normalised title, with the record's own kind as its item type. The
    // directory time moves only after the store succeeds.
    if (!items.Write({Utf16ToUtf8(DirectoryName(title)), kind, request.data})) return DataReply::Failure(500, "DEMO_STORE_FAILED");
    state.Changed();
    return Ok();
}

DataReply ArrayWrite(const DataRequest& request, ItemStore& items, State& state) {
    // Request: the name, a 32-bit byte length and the record, with nothing after it.
    ByteReader r(request.data);
    const std::u16string name = r.WideString(4096);
    const std::uint32_t length = r.U32();
    if (!r.ok() || length > r.left()) return BadRequest();
    Bytes record = r.Raw(length);
    if (!r.AtEnd() || !IsItemNameUsable(name)) return BadRequest();
    std::string why;
    if (!CheckArrayGroupRecord(record, why)) return Refused(why);
    // The store keeps when the group was saved (milliseconds since 1970,
    // UTC, at bytes 8 to 15), as a real service does; an import shows it.
    Set<std::int64_t>(record, 8, NowMs());
    std::lock_guard<std::mutex> guard(state.writeLock);
    // The lookup, the type check and the write all happen under the lock. An existing group of the
    // same type is replaced.
    if (auto existing = items.Read(Utf16ToUtf8(name)); existing && existing->type != kArrayGroupType)
        return DataReply::Failure(409, "DEMO_ITEM_EXISTS");
    if (!items.Write({Utf16ToUtf8(DirectoryName(name)), kArrayGroupType, record}))
        return DataReply::Failure(500, "DEMO_STORE_FAILED");
    state.Changed();
    return Ok();
}

// Deletes one named item of the given family (any when type is 0).
DataReply DeleteNamed(const DataRequest& request, ItemStore& items, State& state, bool (*family)(std::int32_t)) {
    // A null family accepts any type. An item of another family is answered as not found, like a
    // missing one. Reading and removing under the write lock keeps the check and the removal
    // together.
    ByteReader r(request.data);
    const std::u16string name = r.WideString(4096);
    if (!r.ok() || !r.AtEnd()) return BadRequest();
    std::lock_guard<std::mutex> guard(state.writeLock);
    auto item = items.Read(Utf16ToUtf8(name));
    if (!item || (family && !family(item->type))) return NotFound();
    if (!items.Remove(Utf16ToUtf8(name))) return DataReply::Failure(500, "DEMO_STORE_FAILED");
    state.Changed();
    return Ok();
}

DataReply NamesDelete(const DataRequest& request, ItemStore& items, State& state) {
    ByteReader r(request.data);
    // Up to 4096 names, each at most 58 units as sent. The names are not checked for usability,
    // and each removal's result is ignored, so the reply is success and the directory time moves
    // even when nothing was removed.
    const std::uint32_t count = r.U32();
    if (!r.ok() || count > 4096) return BadRequest();
    std::vector<std::u16string> names;
    for (std::uint32_t i = 0; i < count; ++i) names.push_back(r.WideString(58));
    if (!r.ok() || !r.AtEnd()) return BadRequest();
    std::lock_guard<std::mutex> guard(state.writeLock);
    for (const auto& name : names) items.Remove(Utf16ToUtf8(name));  // a name already gone is no failure
    state.Changed();
    return Ok();
}

DataReply SeriesCreate(const DataRequest& request, ItemStore& items, State& state) {
    ByteReader r(request.data);
    // Request: the name, epoch length, average rates, earliest and latest keys, the name again
    // (which must match), then the four texts after the title. The title itself is the normalised
    // name.
    const std::u16string name = r.WideString(4096);
    const std::uint32_t epochLength = r.U32();
    const std::uint32_t averageRates = r.U32();
    const std::int32_t earliest = r.I32();
    const std::int32_t latest = r.I32();
    const std::u16string again = r.WideString(4096);
    Series s;
    for (int i = 1; i < 5; ++i) s.texts[i] = r.WideString(kTextLimit);
    if (!r.ok() || !r.AtEnd() || again != name || !IsItemNameUsable(name)) return BadRequest();
    // epochLength and averageRates must fit 16 bits, and keys run from 1 to kMaxKey.
    if (epochLength == 0 || epochLength > 65535 || averageRates > 65535 || earliest < 1 || latest > kMaxKey ||
        latest < earliest)
        return Refused("series dates or epoch length out of range");
    s.texts[0] = DirectoryName(name);
    s.epochLength = static_cast<std::uint16_t>(epochLength);
    s.averageRates = static_cast<std::uint16_t>(averageRates);
    s.earliest = earliest;
    s.latest = latest;
    s.version = static_cast<std::uint64_t>(NowMs());
    // Tested after the fields are set, because EpochCount reads them. Earliest 1, latest 262144
    // and length 1 give 262144 epochs and are refused; length 128 gives (262143 + 128) / 128 =
    // 2048 and passes.
    if (s.EpochCount() > kMaxEpochs) return Refused("too many epochs");
    std::lock_guard<std::mutex> guard(state.writeLock);
    // An existing item of any type blocks creation.
    if (items.Read(Utf16ToUtf8(name))) return DataReply::Failure(409, "DEMO_ITEM_EXISTS");
    if (!SaveSeries(items, DirectoryName(name), s)) return DataReply::Failure(500, "DEMO_STORE_FAILED");
    state.Changed();
    // The reply is the bare index body, not the framed reply that series-read sends.
    return Ok(SeriesIndex(s));
}

DataReply RatesChange(const DataRequest& request, ItemStore& items, State& state, bool write) {
    // Request: the name, then entries ended by key 0. A write entry is a key, a 32-bit length and
    // a prepared series; a delete entry is the key alone. The lock is held from load to save, so
    // the read-modify-write cannot interleave with another write.
    ByteReader r(request.data);
    const std::u16string name = r.WideString(4096);
    if (!r.ok()) return BadRequest();
    std::lock_guard<std::mutex> guard(state.writeLock);
    auto series = LoadSeries(items, name);
    if (!series) return NotFound();
    // Any bad entry returns before SaveSeries, so the loaded copy is dropped and the stored series
    // stays as it was.
    for (;;) {
        const std::int32_t key = r.I32();
        if (!r.ok()) return BadRequest();
        if (key == 0) break;
        if (key < series->earliest || key > series->latest) return Refused("key outside the series' dates");
        if (!write) {
            // Erasing a key that has no record is not an error.
            series->records.erase(key);
            continue;
        }
        const std::int32_t length = r.I32();
        if (!r.ok() || length < 0 || static_cast<std::size_t>(length) > r.left()) return BadRequest();
        Bytes record = r.Raw(static_cast<std::size_t>(length));
        std::string why;
        if (!CheckPreparedSeries(record, why)) return Refused(why);
        // The base held at byte 4 of the record must equal the key it is stored under.
        if (Get<std::int32_t>(record, 4) != key) return Refused("series base does not match its key");
        series->records[key] = std::move(record);
    }
    if (!r.AtEnd()) return BadRequest();
    // The version rises by at least one even within a millisecond, and jumps to the clock when the
    // clock is later.
    series->version = std::max<std::uint64_t>(series->version + 1, static_cast<std::uint64_t>(NowMs()));
    // Saved under the request's name; SaveSeries keeps the spelling already stored.
    if (!SaveSeries(items, name, *series)) return DataReply::Failure(500, "DEMO_STORE_FAILED");
    state.Changed();
    return Ok();
}

}  // namespace

// Accepts exactly admin, administrator or user. Any other text, including a different letter case,
// gives nullopt.
std::optional<Role> ParseRole(std::string_view text) {
    if (text == "admin" || text == "administrator") return Role::Administrator;
    if (text == "user") return Role::User;
    return std::nullopt;
}

void RegisterStandardOperations(OperationRegistry& registry, const ServiceSettings& settings) {
    // One State is shared by every registered handler through the captured shared_ptr, so all
    // operations see one directory time and one write lock, and the state outlives this call.
    auto state = std::make_shared<State>();
    // A copy, so later changes to the caller's settings do not reach the handlers.
    state->settings = settings;
    using Handler = DataReply (*)(const DataRequest&, ItemStore&, State&);
    // Read handlers run for any role.
    auto read = [&](const char* name, Handler handler) {
        registry.Add(name, [state, handler](const DataRequest& request, ItemStore& items) {
            return handler(request, items, *state);
        });
    };
    // Writes belong to the administrator; the service, not the client, says no.
    auto write = [&](const char* name, std::function<DataReply(const DataRequest&, ItemStore&, State&)> handler) {
        registry.Add(name, [state, handler](const DataRequest& request, ItemStore& items) {
            // The role is tested on every call, before the handler reads the request.
            if (state->settings.role != Role::Administrator) return Denied();
            return handler(request, items, *state);
        });
    };

    // "ping" answers with the bytes it was sent (none, from the system's
    // client), so a round trip can be checked byte for byte.
    registry.Add("ping", [](const DataRequest& request, ItemStore&) { return Ok(request.data); });
    read("session", &Session);
    read("directory", &Directory);
    read("version", &Version);
    read("names", &Names);
    read("item-read", &ItemRead);
    read("series-read", &SeriesRead);
    read("series-epoch", &SeriesEpochRead);

    // One WriteTable serves both families; the flag picks which kinds and dimensions it accepts.
    write("mortality-write", [](const DataRequest& q, ItemStore& i, State& s) { return WriteTable(q, i, s, false); });
    write("projection-write", [](const DataRequest& q, ItemStore& i, State& s) { return WriteTable(q, i, s, true); });
    write("array-write", &ArrayWrite);
    // item-delete passes no family, so it removes an item of any type.
    write("item-delete", [](const DataRequest& q, ItemStore& i, State& s) { return DeleteNamed(q, i, s, nullptr); });
    write("mortality-delete", [](const DataRequest& q, ItemStore& i, State& s) {
        // A captureless lambda converts to the function pointer that DeleteNamed takes.
        return DeleteNamed(q, i, s, [](std::int32_t t) { return IsDecrementKind(t); });
    });
    write("projection-delete", [](const DataRequest& q, ItemStore& i, State& s) {
        return DeleteNamed(q, i, s, [](std::int32_t t) { return t == kScaleType; });
    });
    write("series-delete", [](const DataRequest& q, ItemStore& i, State& s) {
        return DeleteNamed(q, i, s, [](std::int32_t t) { return t == kInterestSeriesType; });
    });
    write("names-delete", &NamesDelete);
    write("series-create", &SeriesCreate);
    write("rates-write", [](const DataRequest& q, ItemStore& i, State& s) { return RatesChange(q, i, s, true); });
    write("rates-delete", [](const DataRequest& q, ItemStore& i, State& s) { return RatesChange(q, i, s, false); });
}

}  // namespace qn::standin
