// Result documents are written by our own compact writer; callers compare
// response texts, so it must write what the library's compact dump writes.
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "valuation/request/json_text.h"
#include "valuation/request/plain_text.h"

namespace zv = zrval::projection;
using zv::json;

namespace {

std::string library_text(const json& value) {
    return value.dump(-1, ' ', /*ensure_ascii=*/false, json::error_handler_t::strict);
}

std::string our_text(const json& value) {
    std::string out = "head:"; // appends, never replaces
    zv::append_json(out, value);
    return out.substr(5);
}

TEST(JsonText, WritesWhatTheLibraryWrites) {
    json document = json::parse(R"({"b":1,"a":[1,-2,3.5,1e-7,1e+300,-0.0,0.1,true,false,null,{},[],""],
        "nested":{"z":{"y":[[{"x":"deep"}]]}},"Caf\u00e9 \u2603":"\"quoted\\ \/ \b\f\n\r\t \u0001 \u001f \u007f \u00e9"})");
    document["largest"] = std::numeric_limits<std::uint64_t>::max();
    document["smallest"] = std::numeric_limits<std::int64_t>::min();
    document["infinite"] = std::numeric_limits<double>::infinity();
    document["nan"] = std::numeric_limits<double>::quiet_NaN();
    document["whole"] = 1500.0;
    // Escapes in text that is otherwise plain ASCII, as keys and as values.
    for (const char* text : {"tab\there", "say \"hi\"", "back\\slash", "bell\x01", "line\n", "del\x7f"})
        document[text] = text;
    for (std::size_t size : {59, 60, 61, 200}) document[std::string(size, 'k')] = std::string(size, 'v');
    document["binary"] = json::binary({1, 2, 3}, 7);
    for (const json& value : {document, json(nullptr), json("plain"), json(42), json::array()})
        EXPECT_EQ(our_text(value), library_text(value));
}

TEST(JsonText, InvalidUtf8FailsAsTheLibraryFails) {
    const json value = {{"id", std::string("R\xC3", 2)}};
    std::string expected;
    try {
        library_text(value);
    } catch (const json::type_error& failure) {
        expected = failure.what();
    }
    ASSERT_FALSE(expected.empty());
    try {
        our_text(value);
        ADD_FAILURE() << "no failure";
    } catch (const json::type_error& failure) {
        EXPECT_EQ(failure.what(), expected);
    }
}

// Texts are tested a word at a time, the last word overlapping or padded:
// a byte that needs escaping (or is not ASCII) must be found at every
// position of texts on either side of a word's length, whatever plain bytes
// (the lowest and highest among them too) lie beside it, and before a
// second stop later in the text.
TEST(JsonText, EveryByteThatNeedsEscapingIsFoundWhereverItIs) {
    const char stops[] = {'\x00', '\x1f', '"', '\\', '\x80', '\xff'};
    const char plains[] = {' ', '~', '\x7f', 'a'};
    for (std::size_t size = 0; size <= 24; ++size) {
        for (char plain : plains) {
            const std::string text(size, plain);
            EXPECT_TRUE(zv::is_plain(text)) << size;
            EXPECT_EQ(zv::plain_run_end(text.data(), text.data() + size), text.data() + size);
        }
        for (std::size_t at = 0; at < size; ++at) {
            for (char stop : stops) {
                for (char plain : plains) {
                    std::string text(size, plain);
                    text[at] = stop;
                    if (at + 3 < size) text[at + 3] = stops[0];
                    SCOPED_TRACE(testing::Message() << "size " << size << " at " << at << " byte " << int(stop)
                                                    << " beside " << int(plain));
                    EXPECT_FALSE(zv::is_plain(text));
                    EXPECT_EQ(zv::plain_run_end(text.data(), text.data() + size), text.data() + at);
                    if (static_cast<unsigned char>(stop) < 0x80) {
                        EXPECT_EQ(our_text(json(text)), library_text(json(text)));
                    }
                }
            }
        }
    }
}

} // namespace
