// A response's text is written into one malloc'd block that the C caller
// takes over as it is; growing it must keep what was written, and text
// written in place keeps only what it marks as written.
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "valuation/request/response_buffer.h"

namespace zv = zrval::projection;

namespace {

TEST(ResponseText, GrowsPastItsRoomAndIsTakenOverNulTerminated) {
    struct growth {
        std::size_t reserved, pieces;
    };
    // No room, a little, and room for all of it at once.
    for (const growth g : {growth{0, 50000}, growth{10, 3000}, growth{1 << 20, 1000}}) {
        zv::response_text text;
        text.reserve(g.reserved);
        std::string expected;
        for (std::size_t i = 0; i < g.pieces; ++i) {
            const std::string piece = std::to_string(i * 7919) + ",";
            text.append(piece);
            text.push_back('|');
            // In place, with more room asked for than is kept, as numbers
            // are written; the bytes past the end are overwritten next.
            char* at = text.room(piece.size() + 40);
            std::memset(at, '#', piece.size() + 40);
            std::memcpy(at, piece.data(), piece.size());
            text.written(at + piece.size());
            expected += piece + '|' + piece;
        }
        ASSERT_EQ(text.view(), expected);
        zv::response_text moved = std::move(text);
        EXPECT_EQ(text.size(), 0u);
        char* taken = moved.release();
        EXPECT_EQ(std::strlen(taken), expected.size());
        EXPECT_EQ(std::string(taken), expected);
        EXPECT_EQ(moved.size(), 0u);
        std::free(taken);
    }
}

// A text with a limit on its growth doubles its room up to the limit only,
// and past it takes what is asked for and a little more.
TEST(ResponseText, GrowthStopsDoublingAtItsLimit) {
    zv::response_text text;
    text.limit_growth(100000);
    const std::string piece(1000, 'x');
    while (text.size() < 99000) text.append(piece);
    EXPECT_EQ(text.capacity(), 100000u);
    text.append(piece);
    text.append(piece);
    EXPECT_EQ(text.capacity(), 101000u + 65536u);
    EXPECT_EQ(text.view(), std::string(101000, 'x'));
}

// Writing in place keeps only an end within the room asked for, and a
// text's own bytes cannot be appended to it (growing would move them first).
// This program is compiled checked (see the folder's CMakeLists.txt).
#if defined(NDEBUG) && !defined(QN_CHECKED)
#error "the response text's preconditions are tested in a checked build only"
#endif
TEST(ResponseText, PreconditionsAreChecked) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto written_past_room = [] {
        zv::response_text text;
        char* at = text.room(10);
        text.written(at + text.capacity() + 1);
    };
    const auto written_before_end = [] {
        zv::response_text text;
        text.append("abc");
        text.written(text.data() + 1);
    };
    const auto self_append = [] {
        zv::response_text text;
        text.append("abcdefgh");
        const char* end = text.room(0);
        text.append(end - 6, 4);
    };
    EXPECT_DEATH(written_past_room(), "precondition failed");
    EXPECT_DEATH(written_before_end(), "precondition failed");
    EXPECT_DEATH(self_append(), "precondition failed");
}

TEST(ResponseText, AnEmptyTextIsTakenOverAsAnEmptyString) {
    zv::response_text text;
    EXPECT_EQ(text.view(), "");
    char* taken = text.release();
    ASSERT_NE(taken, nullptr);
    EXPECT_STREQ(taken, "");
    std::free(taken);
}

} // namespace
