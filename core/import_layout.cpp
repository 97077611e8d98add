#include "core/import_layout.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/date_text.h"
#include "tables/array_type.h"
#include "tables/pools.h"
#include "tables/scales.h"
#include "tables/ultimate_array.h"

namespace {

constexpr std::int32_t kArrayGroupKind = qnArrayGroupKind;
constexpr std::size_t kArrayGroupHeadBytes = 64;
constexpr std::size_t kArrayGroupTextField = 60;
constexpr std::u16string_view kTimeStampPattern = u"MMM d, yyyy @ hh:mm:ss.zzz UTC";

// Built in a vector with pointer fields holding offsets; placed at the
// caller's memory only once it is known to fit.
class Layout {
public:
    template <class T> void Put(std::size_t at, T value) {
        if (bytes_.size() < at + sizeof(T)) bytes_.resize(at + sizeof(T), 0);
        std::memcpy(bytes_.data() + at, &value, sizeof(T));
    }
    // A pointer field at `field` to the layout's offset `target`.
    void PointAt(std::size_t field, std::size_t target) {
        Put<std::uint64_t>(field, target);
        pointers_.push_back(field);
    }
    // Zeros up to `n` bytes: the fixed head of a form.
    void Reserve(std::size_t n) {
        if (bytes_.size() < n) bytes_.resize(n, 0);
    }
    std::size_t Append(const void* data, std::size_t n) {
        const std::size_t at = bytes_.size();
        bytes_.resize(at + n);
        if (n) std::memcpy(bytes_.data() + at, data, n);
        return at;
    }
    std::size_t AppendText(std::u16string_view text) {
        const std::size_t at = Append(text.data(), 2 * text.size());
        Put<char16_t>(bytes_.size(), 0);
        return at;
    }
    std::size_t Place(std::uint8_t* out, std::size_t capacity) const {
        if (bytes_.size() > capacity) return 0;
        std::memcpy(out, bytes_.data(), bytes_.size());
        for (std::size_t field : pointers_) {
            std::uint64_t offset;
            std::memcpy(&offset, out + field, 8);
            const auto address = reinterpret_cast<std::uintptr_t>(out + offset);
            std::memcpy(out + field, &address, sizeof address);
        }
        return bytes_.size();
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::vector<std::size_t> pointers_;
};

std::u16string_view KindText(std::int16_t kind, std::int16_t dimension) {
    switch (kind) {
    case qnKindMortality: return u"Mortality";
    case qnKindRetirement: return u"Retirement";
    case qnKindTermination: return u"Termination";
    case qnKindDisability: return u"Disability";
    default: return dimension == 5 ? u"2D" : u"1D";
    }
}

std::u16string_view GenderText(std::int16_t gender) {
    switch (gender) {
    case 1: return u"Male";
    case 2: return u"Female";
    case 3: return u"Unisex";
    case 5: return u"Other";
    default: return u"Unknown";
    }
}

std::u16string TimeStampText(std::int64_t msecs) { return qnDateTimeToString({msecs, true}, kTimeStampPattern); }

std::size_t AppendDoubles(Layout& layout, const double* values, std::size_t n) {
    return layout.Append(values, 8 * n);
}

void LayOutUltimate(Layout& layout, const qnTableRecordInfo& info, const qnUltimateArray& table) {
    layout.Reserve(88);
    layout.Put<std::int16_t>(72, info.year);
    layout.Put<std::uint8_t>(74, 0);
    layout.Put<std::int16_t>(76, table.GetFirstAge());
    layout.Put<std::int16_t>(78, table.GetLastAge());
    layout.PointAt(80, AppendDoubles(layout, table.Data(), table.Count()));
}

void LayOutSelect(Layout& layout, const qnTableRecordInfo& info, const qnSelectandUltimateArray& table) {
    layout.Reserve(112);
    layout.Put<std::int16_t>(72, info.year);
    layout.Put<std::uint8_t>(74, 1);
    layout.Put<std::int16_t>(76, table.FirstAge());
    layout.Put<std::int16_t>(78, table.LastAge());
    layout.Put<std::int16_t>(88, table.FirstRow());
    layout.Put<std::int16_t>(90, table.LastRow());
    const auto ultimate = table.UltimateValues();
    const auto select = table.AllSelectValues();
    const auto lengths = table.Lengths();
    layout.PointAt(80, AppendDoubles(layout, ultimate.data(), ultimate.size()));
    layout.PointAt(104, AppendDoubles(layout, select.data(), select.size()));
    layout.PointAt(96, layout.Append(lengths.data(), 2 * lengths.size()));
}

void LayOutScale(Layout& layout, const qnUltimateArray& table) {
    layout.Reserve(88);
    layout.Put<std::int16_t>(72, table.GetFirstAge());
    layout.Put<std::int16_t>(74, table.GetLastAge());
    layout.PointAt(80, AppendDoubles(layout, table.Data(), table.Count()));
}

void LayOutScale2D(Layout& layout, const qnScale2D& table) {
    layout.Reserve(104);
    const qnScaleExtension& optional = table.Extension();
    layout.Put<std::uint8_t>(72, optional.flag != 0 ? 1 : 0);
    layout.Put<std::int16_t>(74, optional.first);
    layout.Put<std::int16_t>(76, optional.second);
    layout.Put<double>(80, optional.third);
    layout.Put<std::int16_t>(88, table.GetFirstAge());
    layout.Put<std::int16_t>(90, table.GetLastAge());
    layout.Put<std::int16_t>(92, table.GetFirstYear());
    layout.Put<std::int16_t>(94, table.GetLastYear());
    layout.PointAt(96, AppendDoubles(layout, table.Values().data(), table.Values().size()));
}

// The head's numbers and the kind's data; false when the kind and dimension
// have no layout.
bool LayOutData(Layout& layout, const qnTableRecordInfo& info, const qnArrayType& table) {
    const bool decrement = info.kind >= qnKindMortality && info.kind <= qnKindDisability;
    const bool scale = info.kind == qnKindScale;
    if (decrement && info.dimension == 1) {
        if (const auto* u = dynamic_cast<const qnUltimateArray*>(&table)) return LayOutUltimate(layout, info, *u), true;
    } else if (decrement && info.dimension == 2) {
        if (const auto* s = dynamic_cast<const qnSelectandUltimateArray*>(&table))
            return LayOutSelect(layout, info, *s), true;
    } else if (scale && info.dimension == 1) {
        if (const auto* u = dynamic_cast<const qnUltimateArray*>(&table)) return LayOutScale(layout, *u), true;
    } else if (scale && info.dimension == 5) {
        if (const auto* c = dynamic_cast<const qnScale2D*>(&table)) return LayOutScale2D(layout, *c), true;
    }
    return false;
}

void LayOutTexts(Layout& layout, const qnTableRecordInfo& info) {
    const std::size_t title = layout.AppendText(info.texts[0]);
    const std::size_t description = layout.AppendText(info.texts[1]);
    const std::size_t comments = layout.AppendText(info.texts[2]);
    const std::size_t reference = layout.AppendText(info.texts[3]);
    const std::size_t createdBy = layout.AppendText(info.texts[4]);
    const std::size_t kind = layout.AppendText(KindText(info.kind, info.dimension));
    const std::size_t gender = layout.AppendText(GenderText(info.gender));
    const std::size_t stamp = layout.AppendText(TimeStampText(info.timeStamp));
    layout.PointAt(8, createdBy);
    layout.PointAt(16, stamp);
    layout.PointAt(24, title);
    layout.PointAt(32, kind);
    layout.PointAt(40, description);
    layout.PointAt(48, comments);
    layout.PointAt(56, reference);
    layout.PointAt(64, gender);
}

std::size_t LayOutTable(qnRecordBytes body, std::uint8_t* out, std::size_t capacity) {
    qnTableRecordInfo info;
    if (!qnReadTableRecordInfo(body, info)) return 0;
    const std::unique_ptr<qnArrayType> table = qnMakeTableFromRecord(body);
    if (!table) return 0;
    Layout layout;
    layout.Put<std::int16_t>(0, info.kind);
    layout.Put<std::int16_t>(2, info.dimension);
    if (!LayOutData(layout, info, *table)) return 0;
    LayOutTexts(layout, info);
    return layout.Place(out, capacity);
}

// The record as stored, its length in the 32-bit field at 60 (where the
// date text that follows it starts), then that text.
std::size_t LayOutArrayGroup(qnRecordBytes body, std::uint8_t* out, std::size_t capacity) {
    if (body.size() < kArrayGroupHeadBytes || body.size() > UINT32_MAX) return 0;
    Layout layout;
    layout.Append(body.data(), body.size());
    layout.Put<std::uint32_t>(kArrayGroupTextField, static_cast<std::uint32_t>(body.size()));
    std::int64_t stamp;
    std::memcpy(&stamp, body.data() + 8, sizeof stamp);
    layout.AppendText(TimeStampText(stamp));
    return layout.Place(out, capacity);
}

}  // namespace

std::size_t qnLayOutImportedItem(qnRecordBytes body, std::int32_t itemKind, std::uint8_t* out,
                                 std::size_t capacity) {
    if (out == nullptr || body.size() < 4) return 0;
    try {
        std::int16_t kind;
        std::memcpy(&kind, body.data(), sizeof kind);
        if (itemKind == kArrayGroupKind || kind == kArrayGroupKind) return LayOutArrayGroup(body, out, capacity);
        return LayOutTable(body, out, capacity);
    } catch (...) {
        return 0;  // a malformed record, or memory ran out
    }
}
