#include "runtime/buffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes BodyOf(const qnBuffer2& buffer) { return Bytes(buffer.body(), buffer.body() + buffer.size()); }

TEST(Buffer, EncodingsAsBytes) {
    const std::int16_t shorts[] = {1, -2};
    const std::int32_t ints[] = {0x01020304};
    const std::uint8_t block[] = {0xAA, 0xBB};
    struct Case {
        const char* what;
        std::function<bool(qnBuffer2&)> write;
        Bytes bytes;
    };
    const Case cases[] = {
        {"short", [](qnBuffer2& b) { return b.appendShort(-2); }, {0xFE, 0xFF}},
        {"int", [](qnBuffer2& b) { return b.appendInt(0x01020304); }, {4, 3, 2, 1}},
        {"int64", [](qnBuffer2& b) { return b.appendInt64(-1); }, Bytes(8, 0xFF)},
        {"double", [](qnBuffer2& b) { return b.appendDouble(1.0); }, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"int128", [](qnBuffer2& b) { return b.appendUInt128((static_cast<unsigned __int128>(2) << 64) | 1); },
         {1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}},
        {"short array", [&](qnBuffer2& b) { return b.appendShortArray(shorts, 2); }, {2, 0, 0, 0, 1, 0, 0xFE, 0xFF}},
        {"int array", [&](qnBuffer2& b) { return b.appendIntArray(ints, 1); }, {1, 0, 0, 0, 4, 3, 2, 1}},
        {"block", [&](qnBuffer2& b) { return b.appendBlock(block, 2); }, {2, 0, 0, 0, 0xAA, 0xBB}},
        {"raw", [&](qnBuffer2& b) { return b.appendRaw(block, 2); }, {0xAA, 0xBB}},
        {"zeros", [](qnBuffer2& b) { return b.appendZeros(2); }, {0, 0, 0, 0}},
        {"string", [](qnBuffer2& b) { return b.appendText(u"ab"); }, {2, 0, 0, 0, 'a', 0, 'b', 0, 0, 0}},
        {"empty string", [](qnBuffer2& b) { return b.appendWString(nullptr); }, {0, 0, 0, 0, 0, 0}},
        {"cut string", [](qnBuffer2& b) { return b.appendWStringMax(u"abc", 1); }, {1, 0, 0, 0, 'a', 0, 0, 0}},
        {"utf8 string", [](qnBuffer2& b) { return b.appendUtf8String("\xC3\xA9"); }, {1, 0, 0, 0, 0xE9, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        qnBuffer2 buffer;
        ASSERT_TRUE(c.write(buffer)) << c.what;
        EXPECT_EQ(BodyOf(buffer), c.bytes) << c.what;
        EXPECT_EQ(buffer.position(), c.bytes.size()) << c.what;
    }
}

TEST(Buffer, StringWritersReportTheirSize) {
    qnBuffer2 buffer;
    std::uint32_t bytes = 0;
    ASSERT_TRUE(buffer.appendWString(u"", &bytes));
    EXPECT_EQ(bytes, 6u);
    ASSERT_TRUE(buffer.appendText(u"abcd", &bytes));
    EXPECT_EQ(bytes, 14u);
}

TEST(Buffer, RoundTripOfEveryReader) {
    qnBuffer2 buffer;
    const std::int64_t longs[] = {5, -6, 7};
    const std::uint8_t block[] = {1, 2, 3, 4};
    ASSERT_TRUE(buffer.appendShort(-3));
    ASSERT_TRUE(buffer.appendUInt(0xDEADBEEF));
    ASSERT_TRUE(buffer.appendInt64(-9));
    ASSERT_TRUE(buffer.appendDouble(2.5));
    ASSERT_TRUE(buffer.appendInt128(-1));
    ASSERT_TRUE(buffer.appendInt64Array(longs, 3));
    ASSERT_TRUE(buffer.appendBlock(block, 4));
    ASSERT_TRUE(buffer.appendText(u"text"));
    ASSERT_TRUE(buffer.appendRandomWords(3));
    buffer.rewind();

    std::int16_t s;
    std::uint32_t u;
    std::int64_t l;
    double d;
    __int128 wide;
    std::int64_t got[3];
    std::int32_t n;
    std::uint8_t into[4];
    std::u16string text;
    ASSERT_TRUE(buffer.readShort(&s));
    ASSERT_TRUE(buffer.readUInt(&u));
    ASSERT_TRUE(buffer.readInt64(&l));
    ASSERT_TRUE(buffer.readDouble(&d));
    ASSERT_TRUE(buffer.readInt128(&wide));
    ASSERT_TRUE(buffer.readInt64Array(got, 3, &n));
    ASSERT_TRUE(buffer.readBlock(into, 4, &n));
    ASSERT_TRUE(buffer.readString(&text));
    ASSERT_TRUE(buffer.skipIntArray());  // the padding has the same shape
    EXPECT_EQ(s, -3);
    EXPECT_EQ(u, 0xDEADBEEF);
    EXPECT_EQ(l, -9);
    EXPECT_EQ(d, 2.5);
    EXPECT_TRUE(wide == -1);
    EXPECT_EQ(got[2], 7);
    EXPECT_EQ(std::memcmp(into, block, 4), 0);
    EXPECT_EQ(text, u"text");
    EXPECT_EQ(buffer.position(), buffer.size());
    EXPECT_FALSE(buffer.readShort(&s));
}

TEST(Buffer, GrowthKeepsHeaderAndBody) {
    qnBuffer2 buffer;
    buffer.setCommand(77);
    ASSERT_TRUE(buffer.appendZeros(448));  // 896 bytes fit inline
    EXPECT_TRUE(buffer.isInline());
    EXPECT_EQ(buffer.capacity(), 1024u);
    buffer.seek(-2, 2, nullptr);
    ASSERT_TRUE(buffer.appendShort(0x1234));
    ASSERT_TRUE(buffer.appendShort(0x5678));
    EXPECT_FALSE(buffer.isInline());
    EXPECT_EQ(buffer.capacity(), 8192u);
    EXPECT_EQ(buffer.command(), 77);
    EXPECT_EQ(buffer.size(), 898u);
    std::int16_t v;
    buffer.setPosition(894);
    ASSERT_TRUE(buffer.readShort(&v));
    EXPECT_EQ(v, 0x1234);
    buffer.reset(true);
    EXPECT_TRUE(buffer.isInline());
    EXPECT_EQ(buffer.command(), 0);
}

TEST(Buffer, RefusedWritesChangeNothing) {
    qnBuffer2 buffer;
    buffer.appendInt(1);
    const std::uint8_t bytes[3] = {};
    EXPECT_FALSE(buffer.appendBlock(bytes, 3));
    EXPECT_FALSE(buffer.appendRaw(bytes, 3));
    EXPECT_FALSE(buffer.appendRandomWords(-1));
    EXPECT_FALSE(buffer.appendRandomWords(0x8000));  // negative as 16 bits
    EXPECT_EQ(buffer.size(), 4u);
    EXPECT_EQ(buffer.position(), 4u);
}

TEST(Buffer, CursorMoves) {
    qnBuffer2 buffer;
    buffer.appendZeros(4);
    std::uint32_t at = 99;
    EXPECT_FALSE(buffer.seek(-1, 0, &at));
    EXPECT_EQ(buffer.position(), 8u);
    EXPECT_FALSE(buffer.seek(0, 3, &at));
    EXPECT_TRUE(buffer.seek(-2, 1, &at));
    EXPECT_EQ(at, 6u);
    EXPECT_FALSE(buffer.skipUnits(5));
    EXPECT_EQ(buffer.position(), 8u);
    buffer.setPosition(2);
    buffer.compact();
    EXPECT_EQ(buffer.size(), 6u);
    EXPECT_EQ(buffer.position(), 0u);
}

// Damaged or hostile bodies: every counted read stays inside the body and
// moves only past the count it read.
TEST(Buffer, CountedReadsAreBoundsChecked) {
    struct Case {
        const char* what;
        std::int32_t count;
        std::function<bool(qnBuffer2&)> read;
    };
    std::u16string text;
    char16_t units[8];
    std::int32_t n;
    std::int16_t shorts[8];
    std::uint8_t bytes[8];
    qnBuffer2 target;
    const Case cases[] = {
        {"string past the end", 100, [&](qnBuffer2& b) { return b.readString(&text); }},
        {"negative string", -1, [&](qnBuffer2& b) { return b.readString(&text); }},
        {"huge string", 0x7FFFFFFF, [&](qnBuffer2& b) { return b.readStringInto(units, 7, &n); }},
        {"huge array", 0x40000000, [&](qnBuffer2& b) { return b.readShortArray(shorts, 8, &n); }},
        {"negative array", -3, [&](qnBuffer2& b) { return b.readShortArray(shorts, 8, &n); }},
        {"odd block", 3, [&](qnBuffer2& b) { return b.readBlock(bytes, 8, &n); }},
        {"block over capacity", 4, [&](qnBuffer2& b) { return b.readBlock(bytes, 2, &n); }},
        {"short message", 127, [&](qnBuffer2& b) { return b.readMessage(target); }},
        {"message past the end", 1000, [&](qnBuffer2& b) { return b.readMessage(target); }},
        {"body past the end", 100, [&](qnBuffer2& b) { return b.readBodyInto(target); }},
    };
    for (const Case& c : cases) {
        qnBuffer2 buffer;
        buffer.appendInt(c.count);
        buffer.appendZeros(4);
        buffer.rewind();
        text = u"untouched";
        EXPECT_FALSE(c.read(buffer)) << c.what;
        EXPECT_EQ(buffer.position(), 4u) << c.what;
        EXPECT_EQ(text, u"untouched") << c.what;
    }
    qnBuffer2 empty;
    EXPECT_FALSE(empty.readString(&text));
    EXPECT_EQ(empty.position(), 0u);
}

TEST(Buffer, StringTerminatorRules) {
    qnBuffer2 buffer;
    buffer.appendInt(2);
    const char16_t stored[] = {u'a', u'b', u'X', 0};  // no 0 after the text
    buffer.appendRaw(stored, 8);
    buffer.rewind();
    std::u16string text;
    EXPECT_FALSE(buffer.readString(&text));
    buffer.rewind();
    char16_t into[3] = {u'?', u'?', u'?'};
    std::int32_t n = 0;
    ASSERT_TRUE(buffer.readStringInto(into, 2, &n));
    EXPECT_EQ(n, 2);
    EXPECT_EQ(into[2], 0);  // terminated although the stored unit is not 0

    qnBuffer2 cut;
    cut.appendText(u"abcdef");
    cut.rewind();
    ASSERT_TRUE(cut.readStringInto(into, 2, &n));
    EXPECT_EQ(std::u16string(into), u"ab");
    EXPECT_EQ(cut.position(), cut.size());
}

TEST(Buffer, ShortArrayCopiesWhatFitsAndSkipsTheRest) {
    const std::int16_t five[] = {1, 2, 3, 4, 5};
    qnBuffer2 buffer;
    buffer.appendShortArray(five, 5);
    buffer.appendShort(9);
    buffer.rewind();
    std::int16_t two[2];
    std::int32_t n = 0;
    ASSERT_TRUE(buffer.readShortArray(two, 2, &n));
    EXPECT_EQ(n, 2);
    EXPECT_EQ(two[1], 2);
    std::int16_t next;
    ASSERT_TRUE(buffer.readShort(&next));
    EXPECT_EQ(next, 9);
}

TEST(Buffer, EmbeddedMessagesAndBodies) {
    qnBuffer2 inner;
    inner.setReplyType(2644);
    inner.appendText(u"inner");
    qnBuffer2 outer;
    ASSERT_TRUE(outer.appendMessage(inner));
    ASSERT_TRUE(outer.appendBody(inner));
    outer.rewind();
    qnBuffer2 copy;
    ASSERT_TRUE(outer.readMessage(copy));
    EXPECT_EQ(copy.replyType(), 2644);
    EXPECT_EQ(BodyOf(copy), BodyOf(inner));
    qnBuffer2 body;
    ASSERT_TRUE(outer.readBodyInto(body));
    EXPECT_EQ(BodyOf(body), BodyOf(inner));
}

TEST(Buffer, RecordsHandedOverAndAttached) {
    qnBuffer2 buffer;
    buffer.setStatus(3);
    buffer.appendZeros(50);  // 100 body bytes, inline
    std::uint8_t* record = nullptr;
    ASSERT_TRUE(buffer.detach(&record));
    EXPECT_TRUE(buffer.isInline());
    EXPECT_EQ(buffer.size(), 0u);
    std::int32_t room;
    std::memcpy(&room, record + 20, 4);
    EXPECT_EQ(room, 100);

    {
        qnBuffer2 reader;
        ASSERT_TRUE(reader.attachRecord(record));
        EXPECT_EQ(reader.size(), 80u);
        EXPECT_EQ(reader.status(), 3);
        // Destroyed without init: the record stays the caller's.
    }
    qnBuffer2 reader;
    ASSERT_TRUE(reader.attachRecord(record));
    reader.reset(false);  // neither wipes nor frees the caller's record
    EXPECT_TRUE(reader.isInline());
    EXPECT_EQ(record[124], 3);
    qnBuffer2::freeRecord(record);

    // A record too short for its digest position has nothing readable.
    qnBuffer2 small;
    small.appendZeros(5);
    ASSERT_TRUE(small.detach(&record));
    qnBuffer2 refused;
    EXPECT_FALSE(refused.attachRecord(record));
    EXPECT_EQ(refused.size(), 0u);
    std::int16_t v;
    EXPECT_FALSE(refused.readShort(&v));
    qnBuffer2::freeRecord(record);

    // A grown buffer hands its own block over.
    qnBuffer2 big;
    big.appendZeros(1000);
    ASSERT_TRUE(big.detach(&record));
    std::memcpy(&room, record + 20, 4);
    EXPECT_EQ(room, 8192 - 128);
    qnBuffer2::freeRecord(record);
}

TEST(Buffer, TakeFromMovesContents) {
    qnBuffer2 source, target;
    source.appendZeros(1000);
    source.setCommand(5);
    ASSERT_TRUE(!source.isInline());
    const std::uint8_t* block = source.header();
    target.takeFrom(source);
    EXPECT_EQ(target.header(), block);
    EXPECT_EQ(target.size(), 2000u);
    EXPECT_EQ(target.command(), 5);
    EXPECT_TRUE(source.isInline());
    EXPECT_EQ(source.size(), 0u);

    qnBuffer2 small, other;
    small.appendInt(7);
    other.takeFrom(small);
    EXPECT_EQ(other.size(), 4u);
    EXPECT_EQ(small.size(), 0u);
}

class BufferFile : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("qn-buffer-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
        setenv("LOCALAPPDATA", folder_.c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::filesystem::path folder_;
};

Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}
void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(BufferFile, SavedFileLoadsAndAnyFlippedByteIsRefused) {
    const auto path = folder_ / "cache.sys";
    qnBuffer2 original;
    original.appendText(u"directory entry");
    original.appendInt64(1234567890123LL);
    const Bytes body = BodyOf(original);
    ASSERT_TRUE(original.saveToFile(path.u16string()));
    const Bytes file = ReadFile(path);
    ASSERT_EQ(file.size(), 128 + body.size() + 20);
    // Scrambled: the body text does not appear as written.
    EXPECT_EQ(std::search(file.begin(), file.end(), body.begin(), body.begin() + 12), file.end());

    qnBuffer2 loaded;
    ASSERT_TRUE(loaded.loadFromFile(path.u16string()));
    EXPECT_EQ(BodyOf(loaded), body);
    EXPECT_EQ(loaded.position(), 0u);
    EXPECT_GT(loaded.stamp(), 0);

    for (std::size_t at : {std::size_t{0}, std::size_t{5}, std::size_t{9}, std::size_t{130}, file.size() - 1}) {
        Bytes damaged = file;
        damaged[at] ^= 0x01;
        WriteFile(path, damaged);
        qnBuffer2 refused;
        refused.appendInt(42);
        EXPECT_FALSE(refused.loadFromFile(path.u16string())) << at;
        EXPECT_EQ(refused.size(), 0u) << at;
    }
}

TEST_F(BufferFile, OddBodyRoundTrips) {
    // An embedded body of odd length leaves the body odd.
    qnBuffer2 source;
    source.appendInt(3);
    source.appendRaw("xyz\0", 4);
    source.rewind();
    qnBuffer2 odd;
    ASSERT_TRUE(source.readBodyInto(odd));
    ASSERT_EQ(odd.size(), 3u);
    const auto path = folder_ / "odd.sys";
    ASSERT_TRUE(odd.saveToFile(path.u16string()));
    qnBuffer2 loaded;
    ASSERT_TRUE(loaded.loadFromFile(path.u16string()));
    EXPECT_EQ(BodyOf(loaded), (Bytes{'x', 'y', 'z'}));
}

TEST_F(BufferFile, SizesOutsideTheFormAreRefused) {
    const auto path = folder_ / "short.sys";
    WriteFile(path, Bytes(148, 0));
    qnBuffer2 buffer;
    buffer.appendInt(1);
    EXPECT_FALSE(buffer.loadFromFile(path.u16string()));
    EXPECT_EQ(buffer.size(), 4u);  // untouched: refused before reading
    EXPECT_FALSE(buffer.loadFromFile((folder_ / "missing.sys").u16string()));
    qnBuffer2 empty;
    EXPECT_FALSE(empty.saveToFile(path.u16string()));
}

TEST_F(BufferFile, MinimumLengthPadsWithRandomWords) {
    const auto path = folder_ / "padded.sys";
    qnBuffer2 buffer;
    buffer.appendInt(9);
    ASSERT_TRUE(buffer.saveToFile(path.u16string(), 400));
    const auto size = std::filesystem::file_size(path);
    EXPECT_GE(size, 400u);
    EXPECT_LT(size, 408u);
    qnBuffer2 loaded;
    ASSERT_TRUE(loaded.loadFromFile(path.u16string()));
    std::int32_t nine;
    ASSERT_TRUE(loaded.readInt(&nine));
    EXPECT_EQ(nine, 9);
    EXPECT_TRUE(loaded.skipIntArray());
}

TEST(Buffer, OpenMessageChecksSizeAndDigest) {
    qnBuffer2 message;
    message.appendText(u"payload");
    message.setBodySizeField(static_cast<std::int32_t>(message.size()));
    message.setStamp(99);
    ASSERT_TRUE(message.appendMessageDigest());
    const Bytes bytes(message.header(), message.header() + 128 + message.size());
    qnBuffer2 opened;
    ASSERT_TRUE(opened.openMessage(bytes.data(), static_cast<std::uint32_t>(bytes.size()), false));
    EXPECT_EQ(opened.size(), bytes.size() - 148);
    EXPECT_EQ(opened.stamp(), 99);
    std::u16string text;
    ASSERT_TRUE(opened.readString(&text));
    EXPECT_EQ(text, u"payload");
    Bytes damaged = bytes;
    damaged[140] ^= 1;
    EXPECT_FALSE(opened.openMessage(damaged.data(), static_cast<std::uint32_t>(damaged.size()), false));
    EXPECT_FALSE(opened.openMessage(bytes.data(), 147, false));
}

}  // namespace
