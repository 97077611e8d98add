// The import layout's bounds: an item is written whole or not at all, and
// only forms it has a layout for.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "core/import_layout.h"
#include "tables/table_record.h"

namespace {

std::vector<std::uint8_t> ScaleRecord(int ages) {
    std::vector<double> rates(static_cast<std::size_t>(ages), 0.01);
    qnRecordTexts texts;
    texts.name = u"Layout Scale";
    std::vector<std::uint8_t> body;
    EXPECT_TRUE(qnBuildScaleRecord(texts, 2000, 1, 0, static_cast<std::int16_t>(ages - 1), rates.data(), 0, body));
    return body;
}

TEST(ImportLayout, AnItemThatDoesNotFitIsRefusedAndNothingIsWritten) {
    const std::vector<std::uint8_t> record = ScaleRecord(100);
    std::vector<std::uint64_t> memory(4096, 0);
    auto* out = reinterpret_cast<std::uint8_t*>(memory.data());
    const std::size_t needed = qnLayOutImportedItem(record, 0, out, memory.size() * 8);
    ASSERT_GT(needed, 88u + 800u);

    std::vector<std::uint64_t> guarded(needed / 8 + 2, 0xA5A5A5A5A5A5A5A5ull);
    const std::vector<std::uint64_t> untouched = guarded;
    auto* small = reinterpret_cast<std::uint8_t*>(guarded.data());
    EXPECT_EQ(qnLayOutImportedItem(record, 0, small, needed - 1), 0u);
    EXPECT_EQ(guarded, untouched);
    EXPECT_EQ(qnLayOutImportedItem(record, 0, small, needed), needed);
    EXPECT_EQ(0, std::memcmp(small + needed, untouched.data(), guarded.size() * 8 - needed));
}

TEST(ImportLayout, FormsWithoutALayoutWriteNothing) {
    std::vector<std::uint8_t> other = ScaleRecord(10);
    const std::int16_t unknownKind = 15018;
    std::memcpy(other.data(), &unknownKind, 2);
    std::vector<std::uint8_t> truncated = ScaleRecord(10);
    truncated.resize(60);
    std::vector<std::uint64_t> memory(512, 0);
    auto* out = reinterpret_cast<std::uint8_t*>(memory.data());
    EXPECT_EQ(qnLayOutImportedItem(other, 0, out, memory.size() * 8), 0u);
    EXPECT_EQ(qnLayOutImportedItem(truncated, 0, out, memory.size() * 8), 0u);
    EXPECT_EQ(qnLayOutImportedItem({}, 0, out, memory.size() * 8), 0u);
    EXPECT_EQ(memory, std::vector<std::uint64_t>(512, 0));
}

}  // namespace
