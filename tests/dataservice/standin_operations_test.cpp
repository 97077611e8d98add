// The stand-in service's operations, called in-process: roles, and the
// checks of what it is asked to store.
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/crypto/crypto.h"
#include "tools/dataservice/records.h"
#include "tools/dataservice/samples.h"
#include "tools/dataservice/service.h"

namespace qn::standin {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder from mkdtemp, which replaces the X characters; the destructor
// removes the folder with the error_code overload, so a failed removal does not throw.
class StandinOperationsTest : public ::testing::Test {
protected:
    StandinOperationsTest() {
        char pattern[] = "/tmp/qn-standin-ops-XXXXXX";
        folder_ = ::mkdtemp(pattern);
    }
    ~StandinOperationsTest() override {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    // Builds the JSON request the service reads, the operation name plus the bytes in base64, and
    // hands it to Answer with the operation's path, so no network is involved.
    static HttpAnswer Call(Service& service, const std::string& operation, const Bytes& bytes) {
        const std::string body =
            nlohmann::json{{"operation", operation}, {"data", crypto::Base64Encode(bytes.data(), bytes.size())}}.dump();
        return service.Answer("/api/data/v1/" + operation, body);
    }
    // Decodes the base64 "data" field of an answer; use it only on answers that carry that field.
    static Bytes ReplyBytes(const HttpAnswer& answer) {
        return *crypto::Base64Decode(nlohmann::json::parse(answer.body)["data"].get<std::string>());
    }
    fs::path folder_;
};

// An ultimate table record written field by field.
Bytes UltimateRecord(std::u16string_view title, std::int16_t kind, std::int16_t first, std::int16_t last,
                     double value = 0.01) {
    // Layout: a 48-byte header with the kind at 0, 1 at 2, and the first and last ages at 40 and
    // 42; then one double per age; then five UTF-16 texts whose start offsets go at 16 + 4i, with
    // the end offset at 36. Ages 20 to 30 give 11 values, so the texts start at 48 + 88 = 136.
    Bytes record(48, 0);
    Set<std::int16_t>(record, 0, kind);
    Set<std::int16_t>(record, 2, 1);
    Set<std::int16_t>(record, 40, first);
    Set<std::int16_t>(record, 42, last);
    for (int a = first; a <= last; ++a) {
        record.resize(record.size() + 8);
        Set<double>(record, record.size() - 8, value);
    }
    for (int i = 0; i < 5; ++i) {
        Set<std::uint32_t>(record, 16 + 4 * static_cast<std::size_t>(i), static_cast<std::uint32_t>(record.size()));
        const std::u16string_view text = i == 0 ? title : u"";
        // Each code unit is written as its low byte followed by 0, which is the whole unit for the
        // plain titles used here.
        for (char16_t c : text) record.push_back(static_cast<std::uint8_t>(c)), record.push_back(0);
        record.push_back(0);
        record.push_back(0);
    }
    Set<std::uint32_t>(record, 36, static_cast<std::uint32_t>(record.size()));
    return record;
}

// A group holding one array, "Compensation Limit", with a note and values starting at firstYear.
Bytes GroupRecord(std::u16string_view title, std::int32_t firstYear, const std::vector<double>& values) {
    return EncodeArrayGroupRecord(title, {{u"Compensation Limit", u"note", u"", u"", firstYear, values}});
}

// With Role::User the session reply holds four wide texts, the first "Demo User", then a non-zero
// 64-bit value, then the role 1; writes are refused with 403 and nothing is stored.
TEST_F(StandinOperationsTest, OrdinaryUserReadsButMayNotWrite) {
    ItemStore items(folder_);
    OperationRegistry registry;
    RegisterStandardOperations(registry, ServiceSettings{Role::User});
    Service service(items, std::move(registry));

    const HttpAnswer session = Call(service, "session", {});
    ASSERT_EQ(session.status, 200);
    const Bytes reply = ReplyBytes(session);
    ByteReader r(reply);
    EXPECT_EQ(r.WideString(127), u"Demo User");
    for (int i = 0; i < 3; ++i) r.WideString(127);
    EXPECT_NE(r.I64(), 0);
    EXPECT_EQ(r.I16(), 1);  // ordinary user

    const HttpAnswer write = Call(service, "mortality-write", UltimateRecord(u"Denied Table", 2644, 20, 30));
    EXPECT_EQ(write.status, 403);
    EXPECT_EQ(write.body, R"({"error":"DEMO_ACCESS_DENIED"})");
    EXPECT_TRUE(items.List().empty());
}

TEST_F(StandinOperationsTest, WritesAreCheckedBeforeTheyAreStored) {
    ItemStore items(folder_);
    OperationRegistry registry;
    RegisterStandardOperations(registry, ServiceSettings{Role::Administrator});
    Service service(items, std::move(registry));

    struct Case {
        const char* name;
        std::string operation;
        Bytes body;
        int status;
    };
    Bytes cutShort = UltimateRecord(u"Cut Short", 2644, 20, 30);
    // The last age becomes 120 while values exist only for ages 20 to 30.
    Set<std::int16_t>(cutShort, 42, 120);  // more ages than values
    Bytes outsideText = UltimateRecord(u"Outside", 2644, 20, 30);
    // Offset 20 holds the start of the second text; 100000 points past the end of the record.
    Set<std::uint32_t>(outsideText, 20, 100000);
    Bytes notFinite = UltimateRecord(u"Not Finite", 2644, 20, 30, std::nan(""));
    // A group header claiming 33 arrays at offset 2, with room for a 64-byte header plus 40 bytes
    // for each array; it is framed as the write request expects: a wide name, a 32-bit length,
    // then the raw record.
    Bytes groupOver32(64 + 40 * 33, 0);
    Set<std::int16_t>(groupOver32, 0, 29989);
    Set<std::int16_t>(groupOver32, 2, 33);
    ByteWriter groupWrite;
    groupWrite.WideString(u"Big Group");
    groupWrite.U32(static_cast<std::uint32_t>(groupOver32.size()));
    groupWrite.Raw(groupOver32);

    ByteWriter validGroup, shortGroup;
    const Bytes group = GroupRecord(u"Demo Limits", 2020, {1.0, 2.0, 3.0});
    validGroup.WideString(u"Demo Limits");
    validGroup.U32(static_cast<std::uint32_t>(group.size()));
    validGroup.Raw(group);
    Bytes cut = group;
    // Writes 2030 into the first array's entry at 64 + 28; according to the case name, this makes
    // the group's values run past the record.
    Set<std::int32_t>(cut, 64 + 28, 2030);
    shortGroup.WideString(u"Demo Limits");
    shortGroup.U32(static_cast<std::uint32_t>(cut.size()));
    shortGroup.Raw(cut);

    // 200 means stored, 422 means a readable request whose content the checks refuse (including
    // names with an operator or a path in them), and 400 means a request too short to read at all.
    const Case cases[] = {
        {"valid table", "mortality-write", UltimateRecord(u"Makeham Demo", 2644, 20, 120), 200},
        {"scale kind through the table writer", "mortality-write", UltimateRecord(u"Scale", 19186, 20, 30), 422},
        {"ages beyond the values", "mortality-write", cutShort, 422},
        {"text outside the record", "mortality-write", outsideText, 422},
        {"values not finite", "mortality-write", notFinite, 422},
        {"operator in the name", "mortality-write", UltimateRecord(u"RP-2014", 2644, 20, 30), 422},
        {"path in the name", "mortality-write", UltimateRecord(u"../../etc", 2644, 20, 30), 422},
        {"group of 33 arrays", "array-write", groupWrite.bytes(), 422},
        {"truncated request", "array-write", Bytes{1, 0}, 400},
        {"valid group", "array-write", validGroup.bytes(), 200},
        {"group values beyond the record", "array-write", shortGroup.bytes(), 422},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Call(service, c.operation, c.body).status, c.status);
    }
    // Only the two cases answered 200 are stored, listed here with "Demo Limits" first.
    const auto stored = items.List();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].name, "Demo Limits");
    EXPECT_EQ(stored[0].type, 29989);
    EXPECT_EQ(stored[1].name, "Makeham Demo");
    EXPECT_EQ(stored[1].type, 2644);

    // The directory lists them after its header record; reading one back
    // gives the record and its kind.
    const Bytes directory = ReplyBytes(Call(service, "directory", {}));
    // The directory is made of 128-byte records, a header record followed by one record per item,
    // with each item's kind at the start of its record.
    ASSERT_EQ(directory.size(), 3 * 128u);
    EXPECT_EQ(Get<std::int16_t>(directory, 128), 29989);
    EXPECT_EQ(Get<std::int16_t>(directory, 256), 2644);
    ByteWriter name;
    // Extra spaces and a different case still find "Makeham Demo", and the bytes read back equal
    // the record that was written.
    name.WideString(u"  makeham   DEMO ");
    const HttpAnswer read = Call(service, "item-read", name.bytes());
    ASSERT_EQ(read.status, 200);
    EXPECT_EQ(nlohmann::json::parse(read.body)["type"], 2644);
    EXPECT_EQ(ReplyBytes(read), UltimateRecord(u"Makeham Demo", 2644, 20, 120));
}

TEST_F(StandinOperationsTest, SampleMakehamTableIsServedAsAValidRecord) {
    ItemStore items(folder_);
    // Writing the samples twice must succeed both times.
    ASSERT_TRUE(WriteSampleItems(items));
    ASSERT_TRUE(WriteSampleItems(items)) << "a second run leaves the folder as it is";
    OperationRegistry registry;
    RegisterStandardOperations(registry);
    Service service(items, std::move(registry));

    ByteWriter name;
    name.WideString(u"standard ultimate life table");
    const HttpAnswer read = Call(service, "item-read", name.bytes());
    ASSERT_EQ(read.status, 200);
    const Bytes record = ReplyBytes(read);
    std::string why;
    EXPECT_TRUE(CheckTableRecord(record, why)) << why;
    EXPECT_EQ(Get<std::int16_t>(record, 40), 20);
    EXPECT_EQ(Get<std::int16_t>(record, 42), 120);
    // Published values of this law: q(20) = 0.000250 to six places; 1 at 120.
    EXPECT_NEAR(Get<double>(record, 48), 0.000250, 5e-7);
    // The values start at offset 48 with age 20, so 48 + 8 * 100 is age 120, where the probability
    // is 1.
    EXPECT_EQ(Get<double>(record, 48 + 8 * 100), 1.0);
    // The law's probabilities must rise strictly with each age from 20 to 119.
    for (int age = 21; age < 120; ++age) EXPECT_GT(MakehamQ(age), MakehamQ(age - 1)) << age;
    EXPECT_EQ(*TableRecordTitle(record), u"Standard Ultimate Life Table");
}

}  // namespace
}  // namespace qn::standin
