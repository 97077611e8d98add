#include "tools/dataservice/samples.h"

#include <chrono>
#include <cmath>

#include "platform/win/utf.h"

namespace qn::standin {

using qn::win::Utf16ToUtf8;

double MakehamQ(int age) {
    // Age 120 is the table's last age, so no one survives the year; any higher age also gives 1.
    if (age >= 120) return 1.0;
    // At age 20 the exponent is about 0.00022 + 0.00003, so q comes out near 0.00025.
    const double A = 0.00022, B = 0.0000027, c = 1.124;
    // Survival over one year: exp(-integral of A + B c^t from x to x + 1).
    return 1.0 - std::exp(-A - B * std::pow(c, age) * (c - 1.0) / std::log(c));
}

Bytes EncodeUltimateRecord(const std::u16string& title, std::int16_t kind, std::int16_t year, std::int16_t gender,
                           std::int16_t firstAge, const std::vector<double>& values,
                           const std::u16string (&texts)[4]) {
    // Fixed part: kind at 0, 1 at 2, year at 4, gender at 6, a millisecond clock stamp at 8, five
    // text offsets at 16 to 32, total length at 36, first and last age at 40 and 42, four zero
    // bytes, then the values from 48.
    ByteWriter w;
    w.I16(kind);
    w.I16(1);
    w.I16(year);
    w.I16(gender);
    w.I64(std::chrono::duration_cast<std::chrono::milliseconds>(
              std::chrono::system_clock::now().time_since_epoch())
              .count());
    for (int i = 0; i < 6; ++i) w.U32(0);  // text offsets and total length, set below
    w.I16(firstAge);
    w.I16(static_cast<std::int16_t>(firstAge + static_cast<int>(values.size()) - 1));
    w.U32(0);
    for (double v : values) w.F64(v);
    Bytes& bytes = w.bytes();
    const std::u16string* all[5] = {&title, &texts[0], &texts[1], &texts[2], &texts[3]};
    for (int i = 0; i < 5; ++i) {
        // Each offset is the size before that text's units go in, so with 101 values the title
        // starts at 48 + 808 = 856.
        Set<std::uint32_t>(bytes, 16 + 4 * static_cast<std::size_t>(i), static_cast<std::uint32_t>(bytes.size()));
        w.Put(all[i]->data(), 2 * all[i]->size());
        w.U16(0);
    }
    Set<std::uint32_t>(bytes, 36, static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

Bytes EncodeArrayGroupRecord(std::u16string_view title, const std::vector<SampleArray>& arrays) {
    // A zeroed 64-byte header plus a 40-byte entry per array comes first, and texts and values are
    // appended after it, so with two arrays the title text starts at 144.
    Bytes record(64 + 40 * arrays.size(), 0);
    Set<std::int16_t>(record, 0, 29989);
    Set<std::int16_t>(record, 2, static_cast<std::int16_t>(arrays.size()));
    // A counted text: 32-bit unit count, the units, a 0 unit.
    auto text = [&](std::u16string_view t) {
        const auto at = static_cast<std::uint32_t>(record.size());
        record.resize(record.size() + 4 + 2 * t.size() + 2, 0);
        Set<std::uint32_t>(record, at, static_cast<std::uint32_t>(t.size()));
        if (!t.empty()) std::memcpy(record.data() + at + 4, t.data(), 2 * t.size());
        return at;
    };
    Set<std::uint32_t>(record, 32, text(title));
    for (std::size_t i = 1; i < 7; ++i) Set<std::uint32_t>(record, 32 + 4 * i, text(u""));
    for (std::size_t a = 0; a < arrays.size(); ++a) {
        const SampleArray& array = arrays[a];
        const std::size_t entry = 64 + 40 * a;
        Set<std::uint32_t>(record, entry + 0, text(array.name));
        Set<std::uint32_t>(record, entry + 4, text(array.description));
        Set<std::uint32_t>(record, entry + 8, text(array.comments));
        Set<std::uint32_t>(record, entry + 12, text(array.publishedReference));
        Set<std::uint32_t>(record, entry + 20, text(u""));
        Set<std::int32_t>(record, entry + 24, array.firstYear);
        Set<std::int32_t>(record, entry + 28, array.firstYear + static_cast<std::int32_t>(array.values.size()) - 1);
        // The values offset is taken only after this array's five texts are appended, so its
        // values follow them directly.
        Set<std::uint32_t>(record, entry + 16, static_cast<std::uint32_t>(record.size()));
        for (double v : array.values) {
            record.resize(record.size() + 8);
            Set<double>(record, record.size() - 8, v);
        }
    }
    return record;
}

bool WriteSampleItems(ItemStore& items) {
    const std::u16string name = u"Standard Ultimate Life Table";
    // An item already stored under this name counts as success and is left unchanged.
    if (items.Read(Utf16ToUtf8(name))) return true;
    std::vector<double> q;
    for (int age = 20; age <= 120; ++age) q.push_back(MakehamQ(age));
    const std::u16string texts[4] = {
        u"Makeham's law with A = 0.00022, B = 0.0000027, c = 1.124; ages 20 to 120, q = 1 at 120",
        u"Sample table of the stand-in data service",
        u"Generated from the closed-form model",
        u"qn-dataservice",
    };
    return items.Write({Utf16ToUtf8(name), 2644, EncodeUltimateRecord(name, 2644, 2010, 3, 20, q, texts)});
}

}  // namespace qn::standin
