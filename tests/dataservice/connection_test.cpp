// Connections and their data operations against the stand-in service:
// command codes, statuses, request bodies, and round trips of what the
// writers store.
#include <cstring>
#include <string>
#include <vector>

#include "dataservice/connection.h"
#include "tables/pools.h"
#include "tables/table_record.h"
#include "tests/dataservice/client_fixture.h"
#include "tools/dataservice/samples.h"

namespace qn::testing_support {
namespace {

class ConnectionTest : public ClientTest {
protected:
    ConnectionTest() { connection_.Connect(u"127.0.0.1", 443); }
    qnConnection connection_;
};

std::vector<double> Rates(std::size_t n, double first) {
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = first * (1.0 + 0.1 * static_cast<double>(i));
    return v;
}

TEST_F(ConnectionTest, CommandCodesWithoutAnOperation) {
    qnBuffer2 body;
    EXPECT_FALSE(connection_.Transact(body, 231945503));
    EXPECT_EQ(connection_.Status(), qnStatusUnknownCommand);
    EXPECT_EQ(connection_.LastMessage(), u"Legacy server administration is unavailable in the demo API");
    EXPECT_TRUE(connection_.Transact(body, qnCmdLogout));
    EXPECT_EQ(connection_.Status(), 0);
    EXPECT_TRUE(Requests().empty());
    EXPECT_STREQ(qnOperationOfCommand(qnCmdSeriesEpoch), "series-epoch");
    EXPECT_EQ(qnOperationOfCommand(2938298), nullptr);
}

TEST_F(ConnectionTest, ItemNamesAreCheckedBeforeSending) {
    const std::u16string longest(58, u'a');
    const std::u16string tooLong(59, u'a');
    EXPECT_FALSE(connection_.ReadItem(u""));
    EXPECT_EQ(connection_.Status(), qnStatusBadItemName);
    EXPECT_FALSE(connection_.ReadItem(tooLong.c_str()));
    EXPECT_EQ(connection_.Status(), qnStatusBadItemName);
    EXPECT_FALSE(connection_.NeedsReconnect());
    EXPECT_TRUE(Requests().empty());

    // Sent; the service has no such item.
    EXPECT_FALSE(connection_.ReadItem(longest.c_str()));
    EXPECT_EQ(connection_.Status(), qnStatusCommandFailed);
    EXPECT_EQ(connection_.ReplyStatus(), qnStatusItemNotFound);
    EXPECT_EQ(connection_.LastMessage(), u"DEMO_ITEM_NOT_FOUND");
    EXPECT_TRUE(connection_.NeedsReconnect());
    auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The body: a wide string (count, units, a 0 unit).
    const auto bytes = *crypto::Base64Decode(requests[0]["data"].get<std::string>());
    ASSERT_EQ(bytes.size(), 4u + 2 * 58 + 2);
    EXPECT_EQ(bytes[0], 58);

    char16_t message[128];
    connection_.CopyLastMessage(message);
    EXPECT_EQ(std::u16string(message), u"DEMO_ITEM_NOT_FOUND");
}

TEST_F(ConnectionTest, RepliesThatCannotBeTaken) {
    ForceReply("ping", {1, 2, 3, 4, 5, 6, 7});
    EXPECT_FALSE(connection_.Ping());
    EXPECT_EQ(connection_.Status(), qnStatusCommandFailed);
    qnBuffer2 body;
    ForceReply("ping", {1, 2, 3, 4, 5, 6, 7});
    EXPECT_FALSE(connection_.Transact(body, qnCmdPing));
    EXPECT_EQ(connection_.Status(), qnStatusBadReply);

    // Another service error keeps its text and gives 29.
    Force("op=names status=409 body={\"error\":\"Busy elsewhere\"}");
    EXPECT_FALSE(connection_.ReadNames());
    EXPECT_EQ(connection_.ReplyStatus(), qnStatusServiceError);
    EXPECT_EQ(connection_.LastMessage(), u"Busy elsewhere");
}

// A refusal is a refusal whatever its text says: one that reads like the
// library's own "memory ran out" is not taken for it.
TEST_F(ConnectionTest, RefusalTextsAllAnswerAsARefusal) {
    for (const char* text : {"Busy elsewhere", "std::bad_alloc", "bad_alloc", "out of memory"}) {
        SCOPED_TRACE(text);
        Service().Control("clear");
        Force(std::string("op=item-read status=409 body={\"error\":\"") + text + "\"}");
        EXPECT_FALSE(connection_.ReadItem(u"Standard Ultimate Life Table"));
        EXPECT_EQ(connection_.ReplyStatus(), qnStatusServiceError);
        EXPECT_EQ(connection_.LastMessage(), std::u16string(text, text + std::strlen(text)));
        EXPECT_FALSE(connection_.RanOutOfMemory());
        EXPECT_EQ(Requests().size(), 1u);
    }
}

TEST_F(ConnectionTest, ReplyHeaderCarriesTypeStampAndLength) {
    ForceReply("item-read", {1, 0, 2, 0}, 2644);
    ASSERT_TRUE(connection_.ReadItem(u"Anything"));
    qnBuffer2& reply = connection_.GetReply();
    EXPECT_EQ(reply.replyType(), 2644);
    EXPECT_EQ(reply.stamp(), 1700000000000LL);
    EXPECT_EQ(reply.bodySizeField(), 4);
    EXPECT_EQ(reply.status(), 0);
    std::int16_t first = 0;
    EXPECT_TRUE(reply.readShort(&first));
    EXPECT_EQ(first, 1);
    EXPECT_TRUE(connection_.ReplySucceeded());
}

TEST_F(ConnectionTest, TableWritersRefuseBeforeSendingAndStoreWhatTheyAccept) {
    const auto values = Rates(4, 0.01);
    const qnRecordTexts texts{u"Demo Ultimate Test", u"Description", nullptr, nullptr, u"Tester"};
    EXPECT_FALSE(connection_.WriteMortalityTable(texts, 2644, 2020, 1, 20, 22, values.data()));
    EXPECT_FALSE(connection_.WriteMortalityTable(texts, 3810, 2020, 1, 20, 23, values.data()));
    EXPECT_TRUE(Requests().empty());
    ASSERT_TRUE(connection_.WriteMortalityTable(texts, 2644, 2020, 1, 20, 23, values.data()))
        << std::string(connection_.LastMessage().begin(), connection_.LastMessage().end());

    // The service keeps the record under its title and hands it back whole.
    ASSERT_TRUE(connection_.ReadItem(u"demo ultimate TEST"));
    qnBuffer2& reply = connection_.GetReply();
    EXPECT_EQ(reply.replyType(), 2644);
    ASSERT_GE(reply.size(), 48u + 4 * 8);
    std::int16_t dimension, firstAge, lastAge;
    std::memcpy(&dimension, reply.body() + 2, 2);
    std::memcpy(&firstAge, reply.body() + 40, 2);
    std::memcpy(&lastAge, reply.body() + 42, 2);
    EXPECT_EQ(dimension, 1);
    EXPECT_EQ(firstAge, 20);
    EXPECT_EQ(lastAge, 23);
    double last;
    std::memcpy(&last, reply.body() + 48 + 3 * 8, 8);
    EXPECT_EQ(last, values[3]);

    const auto scale = Rates(3 * 2, 0.001);
    const qnRecordTexts scaleTexts{u"Demo Scale Test"};
    ASSERT_TRUE(connection_.WriteProjectionScale2D(scaleTexts, 2000, 1, 60, 62, 2020, 2021, scale.data(), nullptr));
    EXPECT_FALSE(connection_.WriteProjectionScale2D(scaleTexts, 2000, 1, 62, 60, 2020, 2021, scale.data(), nullptr));
    ASSERT_TRUE(connection_.ReadItem(u"Demo Scale Test"));
    EXPECT_EQ(connection_.GetReply().replyType(), 19186);

    ASSERT_TRUE(connection_.DeleteMortalityTable(u"Demo Ultimate Test"));
    EXPECT_FALSE(connection_.ReadItem(u"Demo Ultimate Test"));
    EXPECT_FALSE(connection_.DeleteMortalityTable(u"Demo Scale Test")) << "a scale is not a decrement table";
    ASSERT_TRUE(connection_.DeleteItem(u"Demo Scale Test"));
}

// A write the service answers too late fails, yet the service may still
// store the item: the refusal says nothing was confirmed, not that nothing
// was written.
TEST_F(ConnectionTest, AWriteThatTimesOutFailsYetMayBeStored) {
    const auto values = Rates(4, 0.01);
    const qnRecordTexts texts{u"Demo Late Table", u"", nullptr, nullptr, u"Tester"};
    Force("op=mortality-write delay=3000");
    qnCloudSetThreadDeadline(clock_.TickCount64() + 1000);  // each wait of the write: 1 s at most
    EXPECT_FALSE(connection_.WriteMortalityTable(texts, 2646, 2020, 1, 20, 23, values.data()));
    qnCloudSetThreadDeadline(0);
    bool stored = false;
    for (int i = 0; i < 100 && !stored; ++i) {
        qnConnection reader;
        reader.Connect(u"127.0.0.1", 443);
        stored = reader.ReadItem(u"Demo Late Table");
        if (!stored) ::usleep(100000);
    }
    EXPECT_TRUE(stored);
    ASSERT_TRUE(connection_.DeleteMortalityTable(u"Demo Late Table"));
}

TEST_F(ConnectionTest, ArrayGroupsAreCheckedOnBothSides) {
    const std::uint8_t wrongType[4] = {1, 0, 0, 0};
    EXPECT_FALSE(connection_.WriteArrayGroup(u"Group", wrongType, 4));
    EXPECT_TRUE(Requests().empty());

    // A group head that claims an array without a directory entry: the
    // service refuses to store what clients could not read back.
    std::vector<std::uint8_t> record(64, 0);
    const std::int16_t type = 29989, count = 1;
    std::memcpy(record.data(), &type, 2);
    std::memcpy(record.data() + 2, &count, 2);
    EXPECT_FALSE(connection_.WriteArrayGroup(u"Group", record.data(), static_cast<std::uint32_t>(record.size())));
    EXPECT_EQ(connection_.Status(), qnStatusCommandFailed);
    EXPECT_EQ(connection_.LastMessage().rfind(u"DEMO_INVALID_RECORD", 0), 0u);
}

TEST_F(ConnectionTest, SeriesAreCreatedFilledAndReadByEpoch) {
    ASSERT_TRUE(connection_.CreateSeries(u"Demo Yield Test", u"Yield curve", u"", u"Reference", u"Tester", 128, 1, 1,
                                         1000));
    qnBuffer2& index = connection_.GetReply();
    std::uint16_t epochs = 0, length = 0;
    std::memcpy(&epochs, index.body() + 4, 2);
    std::memcpy(&length, index.body() + 6, 2);
    EXPECT_EQ(epochs, 8);  // keys 1..1000 in epochs of 128
    EXPECT_EQ(length, 128);

    // One prepared series (a single segment) at key 300.
    std::vector<std::uint8_t> prepared(48, 0);
    const std::uint32_t size = 48;
    const std::int32_t key = 300;
    const std::uint16_t segments = 1;
    const double rate = 0.05, factor = 1.0;
    std::memcpy(prepared.data(), &size, 4);
    std::memcpy(prepared.data() + 4, &key, 4);
    std::memcpy(prepared.data() + 12, &segments, 2);
    std::memcpy(prepared.data() + 16 + 8, &rate, 8);
    std::memcpy(prepared.data() + 16 + 16, &factor, 8);
    qnBuffer2 rates;
    ASSERT_TRUE(rates.appendWString(u"Demo Yield Test"));
    ASSERT_TRUE(rates.appendInt(key));
    ASSERT_TRUE(rates.appendBlock(prepared.data(), 48));
    ASSERT_TRUE(rates.appendInt(0));
    ASSERT_TRUE(connection_.WriteRates(rates)) << std::string(connection_.LastMessage().begin(), connection_.LastMessage().end());

    ASSERT_TRUE(connection_.ReadSeries(u"Demo Yield Test", 300));
    qnBuffer2& reply = connection_.GetReply();
    qnBuffer2 indexMessage, epochMessage;
    std::int16_t flag = 0, epoch = -1;
    ASSERT_TRUE(reply.readMessage(indexMessage));
    ASSERT_TRUE(reply.readShort(&flag));
    ASSERT_EQ(flag, 1);
    ASSERT_TRUE(reply.readShort(&epoch));
    EXPECT_EQ(epoch, 2);  // keys 257..384
    ASSERT_TRUE(reply.readMessage(epochMessage));
    std::uint32_t offset = 0;
    std::memcpy(&offset, epochMessage.body() + 4 * (300 - 257), 4);
    ASSERT_GT(offset, 0u);
    double stored = 0;
    std::memcpy(&stored, epochMessage.body() + offset + 16 + 8, 8);
    EXPECT_EQ(stored, 0.05);
    std::int32_t first = 0, last = 0;
    std::memcpy(&first, indexMessage.body() + 68 + 8 * 2, 4);
    std::memcpy(&last, indexMessage.body() + 72 + 8 * 2, 4);
    EXPECT_EQ(first, 300);
    EXPECT_EQ(last, 300);

    ASSERT_TRUE(connection_.ReadSeriesEpoch(u"Demo Yield Test", 7));
    EXPECT_FALSE(connection_.ReadSeriesEpoch(u"Demo Yield Test", 8));
    EXPECT_FALSE(connection_.ReadSeries(u"No Such Series", 0));
    EXPECT_EQ(connection_.ReplyStatus(), qnStatusItemNotFound);
    ASSERT_TRUE(connection_.DeleteSeries(u"Demo Yield Test"));
}

TEST_F(ConnectionTest, DeleteNamesSendsEachNameAndRefusesBadOnes) {
    const std::u16string longest(58, u'n');
    const std::u16string names = u"First" + std::u16string(1, u'\0') + longest;
    ASSERT_TRUE(connection_.DeleteNames(names.c_str(), 2));
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The count, then each name as a wide string (count, units, a 0 unit).
    std::vector<std::uint8_t> expected = {2, 0, 0, 0, 5, 0, 0, 0};
    for (char c : std::string("First")) expected.insert(expected.end(), {static_cast<std::uint8_t>(c), 0});
    expected.insert(expected.end(), {0, 0, 58, 0, 0, 0});
    for (int i = 0; i < 58; ++i) expected.insert(expected.end(), {'n', 0});
    expected.insert(expected.end(), {0, 0});
    EXPECT_EQ(*crypto::Base64Decode(requests[0]["data"].get<std::string>()), expected);

    // An empty name, a name too long or a null list: nothing is sent.
    const std::u16string tooLong = u"First" + std::u16string(1, u'\0') + std::u16string(59, u'n');
    const std::u16string empty = u"First" + std::u16string(2, u'\0');
    for (const char16_t* refused : {tooLong.c_str(), empty.c_str(), static_cast<const char16_t*>(nullptr)}) {
        EXPECT_FALSE(connection_.DeleteNames(refused, 2));
        EXPECT_EQ(connection_.Status(), qnStatusBadRequest);
    }
    EXPECT_EQ(Requests().size(), 1u);
}

TEST_F(ConnectionTest, ArrayGroupRoundTripDecodesInTheTableStore) {
    const auto record = standin::EncodeArrayGroupRecord(
        u"Demo Pension Limits", {{u"Compensation Limit", u"Annual limit", u"", u"Public source", 2020, {1.0, 2.0, 3.0}},
                                 {u"Elective Deferral Limit", u"", u"", u"", 2021, {4.0}}});
    ASSERT_TRUE(connection_.WriteArrayGroup(u"Demo Pension Limits", record.data(),
                                            static_cast<std::uint32_t>(record.size())))
        << std::string(connection_.LastMessage().begin(), connection_.LastMessage().end());
    ASSERT_TRUE(connection_.ReadItem(u"demo pension limits"));
    qnBuffer2& reply = connection_.GetReply();
    EXPECT_EQ(reply.replyType(), 29989);
    qnArrayGroup group(qnRecordBytes(reply.body(), reply.size()));
    ASSERT_FALSE(group.IsInvalid());
    EXPECT_EQ(group.GetCount(), 2);
    const qnArrayHandle* limit = group.FindArray(u"compensation limit");
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->GetFirstYear(), 2020);
    EXPECT_EQ(limit->GetLastYear(), 2022);
    EXPECT_EQ(limit->GetValues()[2], 3.0);
    EXPECT_EQ(std::u16string(limit->GetPublishedReference()), u"Public source");
    ASSERT_TRUE(connection_.DeleteItem(u"Demo Pension Limits"));
}

TEST_F(ConnectionTest, SampleTableDecodesInTheTableStore) {
    standin::ItemStore items(Shared().items);
    ASSERT_TRUE(standin::WriteSampleItems(items));
    ASSERT_TRUE(connection_.ReadItem(u"Standard Ultimate Life Table"));
    qnBuffer2& reply = connection_.GetReply();
    EXPECT_EQ(reply.replyType(), 2644);
    const qnRecordBytes record(reply.body(), reply.size());
    qnTableRecordInfo info;
    ASSERT_TRUE(qnReadTableRecordInfo(record, info));
    EXPECT_EQ(info.texts[0], u"Standard Ultimate Life Table");
    EXPECT_EQ(info.gender, 3);
    const auto table = qnMakeTableFromRecord(record);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetDimension(), 1);
    items.Remove("standard ultimate life table");
}

TEST_F(ConnectionTest, DataVersionComesFromTheService) {
    EXPECT_GT(connection_.ReadDataVersion(), 1700000000000LL);
    Force("op=version status=500");
    EXPECT_EQ(qnGetDataVersionFromServer(), 0);
}

}  // namespace
}  // namespace qn::testing_support
