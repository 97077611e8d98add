#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/crypto/crypto.h"
#include "tools/dataservice/item_store.h"
#include "tools/dataservice/service.h"

namespace qn::standin {
namespace {

namespace fs = std::filesystem;

class StandinServiceTest : public ::testing::Test {
protected:
    StandinServiceTest() {
        // mkdtemp overwrites the X's in place, so the pattern must be a writable array; the
        // returned pointer points into it and is copied into folder_ before the array goes out of
        // scope.
        char pattern[] = "/tmp/qn-standin-XXXXXX";
        folder_ = ::mkdtemp(pattern);
    }
    ~StandinServiceTest() override {
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    // Builds a request body: the operation name plus the bytes in base64, in the shape Answer
    // expects.
    static std::string Envelope(const std::string& operation, const std::string& bytes) {
        return nlohmann::json{{"operation", operation}, {"data", crypto::Base64Encode(bytes)}}.dump();
    }

    fs::path folder_;
};

TEST_F(StandinServiceTest, EnvelopeIsCheckedBeforeAnyOperationRuns) {
    ItemStore items(folder_ / "items");
    OperationRegistry registry;
    RegisterStandardOperations(registry);
    Service service(items, std::move(registry));
    // A fixed clock makes the timestamp in the reply body predictable.
    service.now = [] { return std::uint64_t{1709802300000}; };

    const HttpAnswer ok = service.Answer("/api/data/v1/ping", Envelope("ping", "\x01\x02\x03"));
    EXPECT_EQ(ok.status, 200);
    // Ping echoes its data: bytes 01 02 03 encode to "AQID".
    EXPECT_EQ(ok.body, R"({"data":"AQID","timestamp":1709802300000,"type":0})");

    struct Case {
        const char* what;
        std::string path, body;
        int status;
        std::string error;
    };
    // Each case breaks one rule, and the error text shows which check refused it: 404 for an
    // unknown path or operation name, 400 for a bad envelope, 413 for too much data.
    const Case cases[] = {
        {"other path", "/api/other", Envelope("ping", ""), 404, "Not found"},
        {"unknown operation", "/api/data/v1/no-such", Envelope("no-such", ""), 404, "DEMO_UNKNOWN_OPERATION"},
        {"name outside the alphabet", "/api/data/v1/PING", Envelope("PING", ""), 404, "DEMO_UNKNOWN_OPERATION"},
        {"path traversal as a name", "/api/data/v1/../x", Envelope("../x", ""), 404, "DEMO_UNKNOWN_OPERATION"},
        {"not JSON", "/api/data/v1/ping", "ping", 400, "Malformed request"},
        {"not an object", "/api/data/v1/ping", "[]", 400, "Malformed request"},
        {"no data", "/api/data/v1/ping", R"({"operation":"ping"})", 400, "Malformed request"},
        {"data not text", "/api/data/v1/ping", R"({"data":5,"operation":"ping"})", 400, "Malformed request"},
        {"other operation", "/api/data/v1/ping", Envelope("version", ""), 400, "Operation does not match the path"},
        {"bad base64", "/api/data/v1/ping", R"({"data":"A!==","operation":"ping"})", 400, "Invalid request encoding"},
        {"over the limit", "/api/data/v1/ping", Envelope("ping", std::string(kMaxRequestBytes + 1, 'x')), 413,
         "Request exceeds limit"},
    };
    for (const Case& c : cases) {
        const HttpAnswer answer = service.Answer(c.path, c.body);
        EXPECT_EQ(answer.status, c.status) << c.what;
        // value() gives an empty string when there is no error field, so each body only needs to
        // be a JSON object.
        EXPECT_EQ(nlohmann::json::parse(answer.body).value("error", ""), c.error) << c.what;
    }
    // Together with the 413 case this places the limit exactly: kMaxRequestBytes decoded bytes
    // pass and one more is refused.
    EXPECT_EQ(service.Answer("/api/data/v1/ping", Envelope("ping", std::string(kMaxRequestBytes, 'x'))).status, 200);
    // Only well-formed requests are logged.
    EXPECT_EQ(service.Received().size(), 3u);
}

TEST_F(StandinServiceTest, ForcedAnswersAreTakenByTheFirstMatchingRequest) {
    ItemStore items(folder_ / "items");
    OperationRegistry registry;
    RegisterStandardOperations(registry);
    // A handler that throws still gets a JSON reply, checked below as "Internal service error".
    registry.Add("failing", [](const DataRequest&, ItemStore&) -> DataReply { throw std::runtime_error("x"); });
    registry.Add("missing", [](const DataRequest&, ItemStore&) {
        return DataReply::Failure(404, "DEMO_ITEM_NOT_FOUND");
    });
    Service service(items, std::move(registry));

    // Parse returns an optional; these strings are known to be valid, so it is dereferenced
    // directly.
    service.Force(*ForcedAnswer::Parse("op=item-read status=503"));
    // The body= value runs to the end of the string, spaces included, and is returned word for
    // word.
    service.Force(*ForcedAnswer::Parse("body={\"data\":\"!\"} trailing words"));
    // The second forced answer matches any operation, so ping takes it and
    // the first waits for "item-read".
    HttpAnswer answer = service.Answer("/api/data/v1/ping", Envelope("ping", ""));
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "{\"data\":\"!\"} trailing words");
    answer = service.Answer("/api/data/v1/item-read", Envelope("item-read", ""));
    EXPECT_EQ(answer.status, 503);
    EXPECT_EQ(answer.body, R"({"error":"Forced status 503"})");
    // A forced answer is used once, so the next item-read reaches the registered operation.
    EXPECT_EQ(service.Answer("/api/data/v1/item-read", Envelope("item-read", "")).status, 404);

    EXPECT_EQ(service.Answer("/api/data/v1/failing", Envelope("failing", "")).body,
              R"({"error":"Internal service error"})");
    answer = service.Answer("/api/data/v1/missing", Envelope("missing", ""));
    EXPECT_EQ(answer.status, 404);
    EXPECT_EQ(answer.body, R"({"error":"DEMO_ITEM_NOT_FOUND"})");

    struct ParseCase {
        const char* words;
        bool valid;
    };
    // From these cases: status must lie between 100 and 599, delay must be a whole number of zero
    // or more, drop accepts 1 but not a word, and unknown keys, bad op names and bare words
    // without "=" are refused. An empty string is valid.
    const ParseCase parses[] = {
        {"status=302 location=/api/data/v1/ping", true}, {"op=series-read delay=20", true}, {"", true},
        {"drop=1", true}, {"drop=yes", false},
        {"status=99", false}, {"status=600", false}, {"delay=-1", false}, {"delay=x", false},
        {"colour=red", false}, {"op=Bad!", false}, {"status", false},
    };
    for (const ParseCase& c : parses) EXPECT_EQ(ForcedAnswer::Parse(c.words).has_value(), c.valid) << c.words;
}

TEST_F(StandinServiceTest, ItemsAreFoundByNormalisedNameAndStayInTheirFolder) {
    ItemStore items(folder_ / "items");
    // Names match after trimming, collapsing whitespace runs and ignoring case, yet the name is
    // stored as written.
    ASSERT_TRUE(items.Write({"  US  Social\tSecurity Rates ", 29989, {1, 2, 3, 4}}));
    ASSERT_TRUE(items.Write({"../../escape", 2644, {9, 9}}));
    // The no-break space (C2 A0) counts as whitespace, so "MORTALITY 2000" finds this item.
    ASSERT_TRUE(items.Write({"Mortality\xC2\xA0" "2000", 2644, {}}));
    // A name that is all whitespace normalises to nothing and is refused.
    EXPECT_FALSE(items.Write({" \t ", 1, {}}));

    auto item = items.Read("us social security rates");
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->name, "  US  Social\tSecurity Rates ");
    EXPECT_EQ(item->type, 29989);
    EXPECT_EQ(item->body, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_TRUE(items.Read("MORTALITY 2000").has_value());
    // Only the whole normalised name matches, never a prefix.
    EXPECT_FALSE(items.Read("us social").has_value());

    // Replacing keeps one item; names never became paths.
    ASSERT_TRUE(items.Write({"us social security rates", 29989, {5, 6}}));
    EXPECT_EQ(items.Read("US SOCIAL SECURITY RATES")->body, (std::vector<std::uint8_t>{5, 6}));
    // The ../ in a name must not escape the store's folder.
    EXPECT_FALSE(fs::exists(folder_ / "escape"));
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder_ / "items")) {
        EXPECT_EQ(entry.path().extension(), ".item");
        ++files;
    }
    // Three files: the replaced rates item, the escape item and the mortality item.
    EXPECT_EQ(files, 3u);

    // A damaged file is not an item.
    std::ofstream(folder_ / "items" / "damaged.item") << "QNIT\x01";
    const auto list = items.List();
    ASSERT_EQ(list.size(), 3u);
    // List is sorted; "." sorts before "M" and "u", so the escape item comes first.
    EXPECT_EQ(list[0].name, "../../escape");
    EXPECT_EQ(list[2].name, "us social security rates");

    EXPECT_TRUE(items.Remove("../../ESCAPE"));
    // The first Remove deleted the item, so nothing is left to remove.
    EXPECT_FALSE(items.Remove("../../escape"));
    EXPECT_EQ(items.List().size(), 2u);
}

// A file's head as the store writes it: magic, type, name length, name.
std::string ItemFile(std::uint32_t type, std::uint32_t nameLength, const std::string& name, std::size_t bodyBytes) {
    std::string data = "QNIT";
    for (std::uint32_t v : {type, nameLength})
        for (int i = 0; i < 4; ++i) data.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return data + name + std::string(bodyBytes, 'b');
}

TEST_F(StandinServiceTest, ListingByHeadsAgreesWithTheWholeItems) {
    ItemStore items(folder_ / "items");
    // A 4096-byte name is written and read back, while the 4097-byte case below is not listed, so
    // 4096 is the largest accepted length.
    const std::string longest(4096, 'n');
    ASSERT_TRUE(items.Write({longest, 2644, std::vector<std::uint8_t>(10000, 7)}));
    ASSERT_TRUE(items.Write({"Written Here", 29989, {1, 2}}));

    // Files put there by others, whole or damaged.
    struct Case {
        const char* file;
        std::string data;
        // Null means the file must not appear in the listing.
        const char* listedAs;  // null: not an item
    };
    const Case cases[] = {
        {"by-others.item", ItemFile(19186, 9, "By Others", 300), "By Others"},
        {"no-body.item", ItemFile(7, 6, "Headed", 0), "Headed"},
        {"name-cut-short.item", ItemFile(7, 10, "Short", 0), nullptr},
        {"name-too-long.item", ItemFile(7, 4097, std::string(4097, 'x'), 0), nullptr},
        {"head-cut-short.item", std::string("QNIT\x07\0\0"), nullptr},
        {"wrong-magic.item", "QNIX" + ItemFile(7, 5, "Magic", 0).substr(4), nullptr},
        {"not-an-item.txt", ItemFile(7, 5, "Other", 0), nullptr},
    };
    std::set<std::string> expected = {longest, "Written Here"};
    for (const Case& c : cases) {
        std::ofstream(folder_ / "items" / c.file, std::ios::binary) << c.data;
        if (c.listedAs) expected.insert(c.listedAs);
    }

    const auto whole = items.List();
    // Entries reads only file heads, yet it must give the same items in the same order as List.
    const auto entries = items.Entries();
    ASSERT_EQ(entries.size(), whole.size());
    std::set<std::string> listed;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Only 40 characters go into the trace, so the long name does not flood failure output.
        SCOPED_TRACE(whole[i].name.substr(0, 40));
        EXPECT_EQ(entries[i].name, whole[i].name);
        EXPECT_EQ(entries[i].type, whole[i].type);
        listed.insert(entries[i].name);
    }
    EXPECT_EQ(listed, expected);
    const auto read = items.Read(longest);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->body, std::vector<std::uint8_t>(10000, 7));
    // The body is whatever follows the name, so the 300 bytes of a hand-written file come back
    // whole.
    for (const Item& item : whole) {
        if (item.name == "By Others") {
            EXPECT_EQ(item.body, std::vector<std::uint8_t>(300, 'b'));
        }
    }
}

}  // namespace
}  // namespace qn::standin
