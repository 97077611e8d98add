// The log-in, the item directory and its cache file, against the stand-in
// service; "session" replies of particular shapes are forced byte by byte.
#include <cstring>
#include <optional>

#include "dataservice/client_access.h"
#include "dataservice/connection.h"
#include "runtime/files.h"
#include "tests/dataservice/client_fixture.h"
#include "tools/dataservice/item_store.h"
#include "tools/dataservice/records.h"

namespace qn::testing_support {
namespace {

using standin::ByteWriter;
using standin::Bytes;

struct DirectoryEntryText {
    std::int16_t type;
    std::u16string name;
};

Bytes Records(std::int64_t time, const std::vector<DirectoryEntryText>& entries) {
    Bytes bytes(128, 0);
    std::memcpy(bytes.data() + 120, &time, 8);
    for (const auto& e : entries) {
        Bytes record(128, 0);
        std::memcpy(record.data(), &e.type, 2);
        std::memcpy(record.data() + 2, e.name.data(), 2 * e.name.size());
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

struct SessionReply {
    std::u16string texts[4] = {u"Ann Actuary", u"Demo", u"admin", u"ann;Ann A"};
    std::int64_t session = 42;
    std::int16_t numbers[6] = {2, 0, 4, 3, 0, 0};
    std::optional<std::uint32_t> word;  // default: the record count
    Bytes records = Records(1700000000000LL, {{2644, u"Demo Mortality"}, {3803, u"Demo Yield"}});
    std::int16_t ageMethod = 2, serviceMethod = 5;
    bool truncate = false;

    Bytes Encode() const {
        ByteWriter w;
        for (const auto& text : texts) w.WideString(text);
        w.I64(session);
        for (auto n : numbers) w.I16(n);
        w.U32(word.value_or(static_cast<std::uint32_t>(records.size() / 128)));
        if (!word || *word != qnUnchangedRecordWord) w.Raw(records);
        w.I16(ageMethod);
        if (!truncate) w.I16(serviceMethod);
        return std::move(w.bytes());
    }
};

class LoginTest : public ClientTest {
protected:
    ~LoginTest() override {
        qnClientAccessTerm();
        qnSetLastErrorMessage(nullptr);
    }
    bool LogIn(const SessionReply& reply) {
        ForceReply("session", reply.Encode());
        return qnClientAccessInit(u"Excel");
    }
    static std::u16string Message() {
        const char16_t* m = qnGetLastErrorMessage();
        return m ? m : u"(none)";
    }
    static std::u16string CachePath() {
        qnConnection connection(u"127.0.0.1", SharedService().Port());
        std::u16string path;
        EXPECT_TRUE(qnDirectoryCacheFileName(connection, path));
        return path;
    }
};

TEST_F(LoginTest, LogInReadsTheServiceDirectoryAndKeepsItsCache) {
    standin::ItemStore items(Shared().items);
    ASSERT_TRUE(items.Write({"Demo  Mortality", 2644, {1, 0}}));
    ASSERT_TRUE(items.Write({"US Social Security Rates", 29989, {2, 0}}));

    ASSERT_TRUE(qnClientAccessInit(u"Excel")) << std::string(Message().begin(), Message().end());
    qnClientAccess* access = qnClientAccessInstance();
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->userRole, 2);  // the shared service runs as the administrator
    EXPECT_EQ(access->texts[0], u"Demo Administrator");
    EXPECT_EQ(access->defaultAgeMethod, 3);
    EXPECT_TRUE(access->IsNameAllowed(u"demo mortality", 0));
    EXPECT_TRUE(access->IsNameAllowed(u" DEMO MORTALITY ", 2644));
    EXPECT_FALSE(access->IsNameAllowed(u"demo mortality", 3803));
    EXPECT_EQ(access->GetDirectoryItemType(u"us social security rates"), 29989);
    const std::uint8_t* records = nullptr;
    const std::int32_t* index = nullptr;
    ASSERT_EQ(access->GetDirectory(&records, &index), 3);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(qnDirectoryRecordName(records + 128 * index[0]), u"Demo Mortality");
    EXPECT_EQ(qnGetLoginState().connectionCount, 4);
    EXPECT_TRUE(qnFileExists(CachePath()));

    // An "unchanged" answer next time uses the cache.
    qnClientAccessTerm();
    SessionReply unchanged;
    unchanged.word = qnUnchangedRecordWord;
    ASSERT_TRUE(LogIn(unchanged)) << std::string(Message().begin(), Message().end());
    access = qnClientAccessInstance();
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->GetDirectory(&records, &index), 3);
    EXPECT_TRUE(access->IsNameAllowed(u"US Social Security Rates", 29989));
    EXPECT_FALSE(access->IsNameAllowed(u"Demo Yield", 0));

    ASSERT_TRUE(items.Remove("demo mortality"));
    ASSERT_TRUE(items.Remove("us social security rates"));
}

// A start-up whose directory matches its copy leaves the copy as it is
// (every save scrambles afresh, so a rewrite would change its bytes); a
// changed directory replaces it, and an "unchanged" answer then uses the
// new one.
TEST_F(LoginTest, DirectoryCopyIsWrittenOnlyWhenTheDirectoryChanged) {
    auto bytes = [] {
        std::ifstream file(qnFsPath(CachePath()), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    ASSERT_TRUE(LogIn(SessionReply{}));
    qnClientAccessTerm();
    const std::string first = bytes();
    ASSERT_FALSE(first.empty());

    ASSERT_TRUE(LogIn(SessionReply{}));
    qnClientAccessTerm();
    EXPECT_TRUE(bytes() == first);

    SessionReply changed;
    changed.records = Records(1700000000001LL, {{2644, u"Demo Mortality"}});
    ASSERT_TRUE(LogIn(changed));
    qnClientAccessTerm();
    EXPECT_TRUE(bytes() != first);

    SessionReply unchanged;
    unchanged.word = qnUnchangedRecordWord;
    ASSERT_TRUE(LogIn(unchanged));
    const std::uint8_t* records = nullptr;
    const std::int32_t* index = nullptr;
    EXPECT_EQ(qnClientAccessInstance()->GetDirectory(&records, &index), 2);
    std::error_code ec;
    fs::remove(qnFsPath(CachePath()), ec);
}

// The set-up only makes room for the user's system information; its first
// reader gathers what a direct collection gives.
TEST(UserSystemInfoTest, FirstReaderGathersIt) {
    ASSERT_TRUE(qnInitUserSystemInfo());
    qnUserSystemInfo direct;
    ASSERT_TRUE(qnCollectUserSystemInfo(direct));
    const qnUserSystemInfo* info = qnGetUserSystemInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->identities.empty());
    EXPECT_EQ(info->identities, direct.identities);
    EXPECT_EQ(info->hostName, direct.hostName);
    EXPECT_EQ(qnGetUserSystemInfo(), info);
}

TEST_F(LoginTest, UnchangedWithoutACacheIsAFailedLogIn) {
    SessionReply unchanged;
    unchanged.word = qnUnchangedRecordWord;
    EXPECT_FALSE(LogIn(unchanged));
    EXPECT_EQ(Message(), u"Error reading user information returned from server.");
    EXPECT_EQ(qnClientAccessInstance(), nullptr);
    EXPECT_EQ(qnGetLoginState().port, 0);
}

TEST_F(LoginTest, DamagedCacheIsNotUsed) {
    ASSERT_TRUE(LogIn(SessionReply{}));
    qnClientAccessTerm();
    const fs::path cache = qnFsPath(CachePath());
    ASSERT_TRUE(fs::exists(cache));
    {
        std::fstream file(cache, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(140);
        file.put('\x5A');
    }
    SessionReply unchanged;
    unchanged.word = qnUnchangedRecordWord;
    EXPECT_FALSE(LogIn(unchanged));
    EXPECT_EQ(Message(), u"Error reading user information returned from server.");
    std::error_code ec;
    fs::remove(cache, ec);
}

TEST_F(LoginTest, SessionRepliesAreReadWithinTheirBounds) {
    struct Case {
        const char* name;
        void (*shape)(SessionReply&);
        bool ok;
    };
    const Case cases[] = {
        {"as sent", [](SessionReply&) {}, true},
        {"text of 127 units", [](SessionReply& r) { r.texts[2] = std::u16string(127, u'x'); }, true},
        {"text of 128 units", [](SessionReply& r) { r.texts[2] = std::u16string(128, u'x'); }, false},
        {"session 0", [](SessionReply& r) { r.session = 0; }, false},
        {"record word 0", [](SessionReply& r) { r.word = 0; }, false},
        {"more records than sent", [](SessionReply& r) { r.word = 4; }, false},
        {"record count from the low 25 bits", [](SessionReply& r) { r.word = (1u << 25) | 3u; }, true},
        {"record count near the top", [](SessionReply& r) { r.word = 0x1FFFFFF; }, false},
        {"cut short", [](SessionReply& r) { r.truncate = true; }, false},
        {"record with type 0", [](SessionReply& r) { r.records = Records(5, {{0, u"Zero"}}); }, false},
        {"same name twice", [](SessionReply& r) { r.records = Records(5, {{2644, u"A  b"}, {3803, u"a B"}}); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionReply reply;
        c.shape(reply);
        EXPECT_EQ(LogIn(reply), c.ok);
        if (!c.ok) {
            EXPECT_EQ(qnClientAccessInstance(), nullptr);
            EXPECT_EQ(qnGetLoginState().port, 0) << "a failed log-in leaves no log-in behind";
        }
        if (c.ok) {
            EXPECT_EQ(qnClientAccessInstance()->RecordCount(), 3);
        }
        qnClientAccessTerm();
        std::error_code ec;
        fs::remove(qnFsPath(CachePath()), ec);
    }
}

TEST_F(LoginTest, ConnectionCountIsKeptWithinOneToSixteen) {
    struct Case {
        std::int16_t count, fourth;
        std::uint16_t expectedCount, expectedFourth;
    };
    for (const Case c : {Case{0, 0, 1, 0}, Case{40, 3, 16, 3}, Case{8, 20, 8, 8}, Case{-1, 2, 16, 2}}) {
        SCOPED_TRACE(c.count);
        SessionReply reply;
        reply.numbers[2] = c.count;
        reply.numbers[3] = c.fourth;
        ASSERT_TRUE(LogIn(reply));
        EXPECT_EQ(qnGetLoginState().connectionCount, c.expectedCount);
        EXPECT_EQ(qnGetLoginState().fourthNumber, c.expectedFourth);
        EXPECT_EQ(qnGetLoginState().slots.size(), c.expectedCount);
        qnClientAccessTerm();
    }
}

TEST_F(LoginTest, SecondLogInWhileLoggedInIsRefused) {
    ASSERT_TRUE(LogIn(SessionReply{}));
    const std::int64_t session = qnGetLoginState().session;
    qnLoginResult result;
    EXPECT_FALSE(qnServerLogin(u"127.0.0.1", 443, 60000, u"Excel", result));
    EXPECT_EQ(Message(), u"Login failed due to already being logged in.");
    EXPECT_EQ(qnGetLoginState().session, session);
    EXPECT_NE(qnClientAccessInstance(), nullptr);
}

TEST_F(LoginTest, UserNamesListAndFallbacks) {
    SessionReply reply;
    reply.texts[3] = u"ann;;a.actuary";
    ASSERT_TRUE(LogIn(reply));
    qnClientAccess* access = qnClientAccessInstance();
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->GetUserName(2), u"a.actuary");
    EXPECT_EQ(access->GetUserName(3), u"Ann Actuary;Demo");
    EXPECT_EQ(access->GetUserName(1), u"ann") << "an empty entry gives entry 0";
    EXPECT_EQ(access->GetUserName(9), u"ann");
    EXPECT_EQ(access->GetUserName(-1), u"ann");
}

TEST_F(LoginTest, DirectoryRefreshReplacesRecordsAndKeepsOldPointersAlive) {
    ASSERT_TRUE(LogIn(SessionReply{}));
    qnClientAccess* access = qnClientAccessInstance();
    const std::uint8_t* before = nullptr;
    ASSERT_EQ(access->GetDirectory(&before, nullptr), 3);

    qnBuffer2 reply;
    Bytes bytes = Records(1800000000000LL, {{29989, u"Group A"}, {2644, u"Table B"}, {19186, u"Scale C"}});
    bytes.resize(bytes.size() + 50, 0xEE);  // stray bytes after the records
    ASSERT_TRUE(reply.appendRaw(bytes.data(), static_cast<std::int32_t>(bytes.size())));
    ASSERT_TRUE(access->RefreshDirectory(reply));
    EXPECT_EQ(access->RecordCount(), 4);
    EXPECT_EQ(access->DirectoryTime(), 1800000000000LL);
    EXPECT_TRUE(access->IsNameAllowed(u"scale c", 19186));
    EXPECT_FALSE(access->IsNameAllowed(u"Demo Mortality", 0));
    // What an earlier caller was handed still reads as before.
    EXPECT_EQ(qnDirectoryRecordName(before + 128), u"Demo Mortality");

    // Less than a header record is no directory: the old one stays.
    qnBuffer2 shortReply;
    ASSERT_TRUE(shortReply.appendRaw(bytes.data(), 100));
    EXPECT_FALSE(access->RefreshDirectory(shortReply));
    EXPECT_EQ(access->RecordCount(), 4);
    EXPECT_TRUE(access->IsNameAllowed(u"Group A", 29989));

    // A duplicate stops the rebuild and the refresh reports it.
    qnBuffer2 duplicate;
    const Bytes twice = Records(1, {{2644, u"Same"}, {2644, u"SAME"}});
    ASSERT_TRUE(duplicate.appendRaw(twice.data(), static_cast<std::int32_t>(twice.size())));
    EXPECT_FALSE(access->RefreshDirectory(duplicate));
}

TEST_F(LoginTest, DirectoryEntriesAreNamesOfAtMost58Units) {
    qnClientAccess access;
    EXPECT_TRUE(access.AddDirectoryEntry(std::u16string(58, u'n'), 2644));
    EXPECT_FALSE(access.AddDirectoryEntry(std::u16string(59, u'm'), 2644));
    EXPECT_FALSE(access.AddDirectoryEntry(u"   ", 2644));
    EXPECT_FALSE(access.AddDirectoryEntry(std::u16string(58, u'N'), 2644)) << "same name after normalisation";
    access.RemoveDirectoryEntry(std::u16string(58, u'n'));
    EXPECT_FALSE(access.IsNameAllowed(std::u16string(58, u'n'), 0));
    EXPECT_EQ(access.GetDirectory(nullptr, nullptr), -1);

    // A record name without its terminator is read no further than its field.
    Bytes record(128, 0x41);
    EXPECT_EQ(qnDirectoryRecordName(record.data()).size(), 59u);
}

}  // namespace
}  // namespace qn::testing_support
