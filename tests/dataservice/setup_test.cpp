// The one-time set-up and the data-layer exports, against the stand-in
// service: outcome flags, messages, guarded first run, and the exports'
// frame around a failed set-up.
#include <atomic>
#include <thread>
#include <tuple>

#include "dataservice/client_access.h"
#include "dataservice/setup.h"
#include "runtime/text.h"
#include "tables/pools.h"
#include "tests/dataservice/client_fixture.h"

namespace qn::testing_support {
namespace {

// Counts the runs of step 1 of the set-up, which tells whether the set-up ran once, ran again, or
// was retried after a failure; it is atomic because the concurrency test reaches the hook from
// four threads at once.
std::atomic<int> gStepOneRuns{0};
// The step number at which CountingHook throws; the fixture sets it to 0 so an ordinary run does
// not throw, and a test sets it to make the set-up fail at a known step.
std::atomic<int> gThrowAtStep{0};

// Installed as the set-up's step hook and called with each step's number, so one function both
// counts step 1 and turns a chosen step into an exception.
void CountingHook(int step) {
    if (step == 1) ++gStepOneRuns;
    if (step == gThrowAtStep.load()) throw std::runtime_error("step failed");
}

class SetupTest : public ClientTest {
protected:
    // Client access is ended and the set-up state reset before the counters are cleared and the
    // hook installed, so each test starts from a set-up that has not yet run.
    SetupTest() {
        qnClientAccessTerm();
        qnSetupResetForTests();
        gStepOneRuns = 0;
        gThrowAtStep = 0;
        qnSetSetupStepHook(&CountingHook);
    }
    // The hook is removed first so no set-up run in a later test reaches these counters, and the
    // state is reset again so the next test does not inherit this one's outcome.
    ~SetupTest() override {
        qnSetSetupStepHook(nullptr);
        qnClientAccessTerm();
        qnSetupResetForTests();
    }
};

// A successful set-up leaves the caller's message pointer as it was, and a second call returns 1
// without running step 1 again.
TEST_F(SetupTest, SuccessfulSetUpOpensTheDataLayerExports) {
    EXPECT_EQ(GetDI6VOZStatus(), 1);
    EXPECT_FALSE(qnSetupSucceeded()) << "nothing may be calculated before the set-up";

    const char16_t* message = u"untouched";
    ASSERT_EQ(qn_SetupDLL(&message), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(message), reinterpret_cast<const char*>(u"untouched"));
    EXPECT_EQ(GetDI6VOZStatus(), 1);
    EXPECT_TRUE(qnSetupSucceeded());
    EXPECT_EQ(qn_SetupDLL(nullptr), 1);
    EXPECT_EQ(gStepOneRuns.load(), 1);
    // The bucket counts the set-up gives each pool: 1024 for the server collection and the
    // mortality pool, 512 for the array-group pool.
    for (auto [name, pool, buckets] : {std::tuple{"server collection", qnServerCollection.get(), 1024},
                                       std::tuple{"mortality pool", qnMortalityPool.get(), 1024},
                                       std::tuple{"array-group pool", qnArrayGroupPool.get(), 512}})
        EXPECT_EQ(pool->bucketCount(), buckets) << name;
    EXPECT_EQ(qnInterestSeriesPool->bucketCount(), 1024);

    const std::uint8_t* records = nullptr;
    const std::int32_t* index = nullptr;
    EXPECT_GE(qn_GetNamedDataInfo(&records, &index), 1);
    EXPECT_NE(records, nullptr);

    double directoryTime = 0, version = 0;
    EXPECT_EQ(qn_GetDataVersion(&directoryTime, &version), 1);
    EXPECT_GT(directoryTime, 40000.0);  // a serial date after 2009
    EXPECT_GT(version, 40000.0);
    // A failed version lookup does not fail the export: it still returns 1 and reports the version
    // as 0.
    Force("op=version status=500");
    EXPECT_EQ(qn_GetDataVersion(&directoryTime, &version), 1);
    EXPECT_EQ(version, 0.0);

    double synced = 0;
    EXPECT_EQ(qnSyncWithServer(&synced), 1);
    EXPECT_GT(synced, 40000.0);
    // A failed directory fetch makes the sync return 0, and the out value is preset to -1 to prove
    // the sync wrote nothing into it.
    Force("op=directory status=500");
    synced = -1;
    EXPECT_EQ(qnSyncWithServer(&synced), 0);
    EXPECT_EQ(synced, -1);

    // The search matches the second text inside the first regardless of case: "TABLE" is found in
    // "Mortality Table", while "Tables" is longer than the "Table" it would have to match and is
    // not found.
    EXPECT_EQ(qn_SSearch("Mortality Table", "TABLE"), 1);
    EXPECT_EQ(qn_SSearch("Table", "Tables"), 0);
    EXPECT_EQ(qn_SSearch("Caf\xE9 rates", "CAF\xC9"), 1);  // Windows-1252 text
}

// A refused session fails the set-up for good: later calls return 0 at once, and every data-layer
// export returns 0 instead of trying again.
TEST_F(SetupTest, FailedLogInFailsTheSetUpForGood) {
    Force("op=session status=500");
    const char16_t* message = u"untouched";
    EXPECT_EQ(qn_SetupDLL(&message), 0);
    ASSERT_NE(message, nullptr) << "a refused session names its status";
    EXPECT_EQ(std::u16string(message), u"The log-in to the data service failed: the data service answered HTTP status 500.");
    EXPECT_EQ(GetDI6VOZStatus(), 0);
    EXPECT_FALSE(qnSetupSucceeded());

    message = u"untouched";
    EXPECT_EQ(qn_SetupDLL(&message), 0);
    // Only the failing call itself gives a message; later calls set the pointer to nullptr.
    EXPECT_EQ(message, nullptr);
    EXPECT_EQ(qn_SetupDLL(nullptr), 0);
    double time = -1;
    EXPECT_EQ(qnSyncWithServer(&time), 0);
    EXPECT_EQ(qn_GetNamedDataInfo(nullptr, nullptr), 0);
    EXPECT_EQ(qn_SSearch("a", "a"), 0);
    EXPECT_EQ(gStepOneRuns.load(), 1) << "never tried again";
}

// The set-up's message names why the log-in failed: the certificate and
// why it was refused, the status the service answered, or that it did not
// answer in time. The set-up fails as before.
TEST_F(SetupTest, AFailedLogInSaysWhy) {
    // Each case resets the set-up and clears the cooldown so that it makes a fresh log-in; a
    // missing message becomes "(no message)" so that the comparison fails instead of building a
    // string from a null pointer.
    const auto failedSetUp = [] {
        qnClientAccessTerm();
        qnSetupResetForTests();
        qnCloudSetCooldownUntil(0);
        const char16_t* message = nullptr;
        EXPECT_EQ(qn_SetupDLL(&message), 0);
        EXPECT_FALSE(qnSetupSucceeded());
        return message == nullptr ? std::u16string(u"(no message)") : std::u16string(message);
    };
    const std::u16string failed = u"The log-in to the data service failed: ";
    const std::u16string certificate = failed + u"the data service's certificate could not be verified: ";
    const auto& made = standin::testing::TestCertificates();
    {
        // The client is given a different authority to trust, so the service's certificate does
        // not verify.
        UseDataService use(Service(), made.otherCa);
        EXPECT_EQ(failedSetUp(), certificate + u"it was not issued by a trusted authority.");
    }
    {
        // A separate service process serves a certificate for another host, so the host check is
        // what refuses it.
        DataServiceProcess wrongHost(DataServiceProcess::Options{made.wrongHostCert, made.wrongHostKey, {}, {}});
        UseDataService use(wrongHost);
        EXPECT_EQ(failedSetUp(), certificate + u"it does not name the host 127.0.0.1.");
    }
    {
        DataServiceProcess expired(DataServiceProcess::Options{made.expiredCert, made.expiredKey, {}, {}});
        UseDataService use(expired);
        EXPECT_EQ(failedSetUp(), certificate + u"it has expired.");
    }
    Force("op=session status=500");
    EXPECT_EQ(failedSetUp(), failed + u"the data service answered HTTP status 500.");
    // Four queued 503 answers give a message counting four attempts, while the single 500 above
    // gives no count, so the attempts the set-up makes show up in the message.
    for (int i = 0; i < 4; ++i) Force("op=session status=503");
    EXPECT_EQ(failedSetUp(), failed + u"the data service answered HTTP status 503 (4 attempts).");
    Force("op=session status=200 body=garbage");
    // Only the prefix is compared (rfind from position 0), because the reader's explanation inside
    // the parentheses can vary.
    EXPECT_EQ(failedSetUp().rfind(failed + u"the data service's answer could not be read (", 0), 0u);
    // Each wait of the log-in lasts a second at most; the service answers
    // after three.
    Force("op=session delay=3000");
    // The deadline is set one second past the fixture clock while the answer is delayed by 3000
    // ms, so the one attempt runs out of time; it is cleared afterwards so that later calls have
    // no deadline.
    qnCloudSetThreadDeadline(clock_.TickCount64() + 1000);
    EXPECT_EQ(failedSetUp(), failed + u"the data service did not answer in time (1 attempt).");
    qnCloudSetThreadDeadline(0);
}

// Each case throws at one step and expects that step's own message, for example step 5 gives the
// mortality pool's message; the status then reads 0.
TEST_F(SetupTest, AnExceptionInAStepIsAFailureWithThatStepsMessage) {
    struct Case {
        int step;
        const char16_t* message;
    };
    for (const Case c : {Case{5, u"Mortality pool initialization failed."},
                         Case{3, u"Client access could not be initialized"},
                         Case{8, u"Parser pool initialization failed."}}) {
        SCOPED_TRACE(c.step);
        qnClientAccessTerm();
        qnSetupResetForTests();
        gThrowAtStep = c.step;
        const char16_t* message = nullptr;
        EXPECT_EQ(qn_SetupDLL(&message), 0);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(std::u16string(message), c.message);
        EXPECT_EQ(GetDI6VOZStatus(), 0);
        EXPECT_FALSE(qnSetupSucceeded());
    }
}

// Removing the data folder makes the set-up name the full path it expected, converted from UTF-8
// to UTF-16.
TEST_F(SetupTest, AMissingDataFolderFailsWithAMessageNamingIt) {
    fs::remove_all(folder_ / "QN" / "QuennexDemo");
    const char16_t* message = nullptr;
    EXPECT_EQ(qn_SetupDLL(&message), 0);
    ASSERT_NE(message, nullptr) << "the caller must learn why the set-up failed";
    const std::u16string expected = u"The per-user data folder " + qnUtf8ToUtf16((folder_ / "QN" / "QuennexDemo").string()) +
                                    u" is missing or not a folder; create it before the set-up.";
    EXPECT_EQ(std::u16string(message), expected);
}

// The message names the folder the set-up looked for whatever is missing:
// the data folder below an existing base, or the base LOCALAPPDATA names
// itself. A relative LOCALAPPDATA is ignored (the folder would depend on the
// working directory): the folder comes from the XDG data folder, and the
// message says that the setting was ignored.
TEST_F(SetupTest, TheMessageNamesTheFolderWhateverIsMissing) {
    // XDG_DATA_HOME points at an existing folder that has no data folder below it, so in the
    // relative case the set-up still fails and names the path below it.
    const fs::path xdg = folder_ / "xdg";
    fs::create_directories(xdg);
    qn::win::ScopedEnvironment xdgHome("XDG_DATA_HOME", xdg.string());
    struct Case {
        const char* what;
        std::string localAppData;
        fs::path folder;   // the one named
        std::u16string after;  // what follows the usual message
    } cases[] = {
        {"an absolute base that does not exist", (folder_ / "nowhere" / "base").string(),
         folder_ / "nowhere" / "base" / "QN" / "QuennexDemo", u""},
        {"a relative base", "relative/base", xdg / "QN" / "QuennexDemo",
         u" LOCALAPPDATA (relative/base) is not an absolute path and was ignored."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qn::win::ScopedEnvironment local("LOCALAPPDATA", c.localAppData);
        qnClientAccessTerm();
        qnSetupResetForTests();
        const char16_t* message = nullptr;
        EXPECT_EQ(qn_SetupDLL(&message), 0);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(std::u16string(message), u"The per-user data folder " + qnUtf8ToUtf16(c.folder.string()) +
                                               u" is missing or not a folder; create it before the set-up." +
                                               c.after);
        // Checked after each case, to show that the set-up only looks for folders and never
        // creates one.
        EXPECT_FALSE(fs::exists(folder_ / "nowhere")) << "the set-up makes no folder";
    }
}

// Four threads race on the first call; each must see success, and step 1 must run once.
TEST_F(SetupTest, ConcurrentFirstCallsRunTheSetUpOnce) {
    std::atomic<int> succeeded{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            if (qn_SetupDLL(nullptr) == 1 && qnSetupSucceeded()) ++succeeded;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(succeeded.load(), 4);
    EXPECT_EQ(gStepOneRuns.load(), 1);
}

// An export called before any set-up runs the set-up itself.
TEST_F(SetupTest, DataLayerExportsRunTheSetUpWhenCalledFirst) {
    const std::uint8_t* records = nullptr;
    EXPECT_GE(qn_GetNamedDataInfo(&records, nullptr), 1);
    EXPECT_TRUE(qnSetupSucceeded());
    EXPECT_EQ(gStepOneRuns.load(), 1);
}

}  // namespace
}  // namespace qn::testing_support
