/*
 * Tests qnLogger and the debug stream. A manual clock is fixed at kNowUtc plus kOffset, so the
 * started and terminated lines and the stamps in renamed file names are known in advance. Files go
 * to a temporary per-user data folder set up by LocalAppDataTest. A logger writes its started line
 * when it opens and drops lines whose level is outside its mask. It holds other lines as pending
 * until the 128th or a flush writes them. When it is destroyed it writes a terminated line and
 * renames the file with a time stamp.
 */
#include "runtime/logger.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/win/clock.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "tests/runtime/local_app_data.h"

namespace fs = std::filesystem;

namespace {

// 2024-03-05 14:03:07.250 local time (UTC + 1 hour).
constexpr std::int64_t kNowUtc = 1709643787250LL;
// One hour in milliseconds, so the UTC moment reads as 14:03:07.250 local time.
constexpr std::int64_t kOffset = 3600000LL;

class LoggerTest : public LocalAppDataTest {
protected:
    LoggerTest() : LocalAppDataTest("/tmp/qn-logger-XXXXXX") {}
    std::string Content(const std::string& name) const {
        // Binary mode keeps the \r\n line ends the logger writes, so the tests can match them.
        std::ifstream in(temp_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    qn::win::ManualClock clock_{kNowUtc, kOffset};
    // scoped_ is built from clock_, so clock_ must be declared first; members are initialized in
    // declaration order.
    qn::win::ScopedClock scoped_{clock_};
};

TEST_F(LoggerTest, LevelsAndNames) {
    qnLogger logger(Path("trace.txt"), qnLogErrors | qnLogTraffic, true);
    ASSERT_TRUE(logger.isEnabled());
    EXPECT_EQ(logger.levelNames(), u"Errors and Traffic");
    // Both overloads take a level: 1 and 2 are in the mask and stay pending, while 4 is not and is
    // dropped.
    logger.write(u"one", 1);
    logger.write("two", 2);
    logger.write(u"dropped", 4);
    EXPECT_EQ(logger.pendingCount(), 2u);
    // Bit 0x8000 is named Control Flow and bit 1 is named Errors, joined with "and".
    logger.setLevelMask(0x8001);
    EXPECT_EQ(logger.levelMask(), 0x8001);
    EXPECT_EQ(logger.levelNames(), u"Errors and Control Flow");
    logger.setLevelMask(0);
    logger.writeLine(u"dropped too");
    EXPECT_EQ(logger.pendingCount(), 2u);
}

TEST_F(LoggerTest, UnopenableFileLeavesItDisabled) {
    // The folder is not created, so opening fails, and the logger reports "Log error" with mask 0
    // and ignores writes.
    qnLogger logger(Path("missing/folder/trace.txt"), 3, false);
    EXPECT_FALSE(logger.isEnabled());
    EXPECT_EQ(logger.levelNames(), u"Log error");
    EXPECT_EQ(logger.levelMask(), 0);
    logger.write(u"x", 1);
    EXPECT_EQ(logger.pendingCount(), 0u);
    // A bare name needs the per-user data folder, which does not exist here.
    qnLogger bare(u"trace.txt", 3, true);
    EXPECT_FALSE(bare.isEnabled());
}

TEST_F(LoggerTest, BatchesAndRenameOnClose) {
    {
        qnLogger logger(Path("trace.txt"), 0xFFFF, true);
        // The started line is written straight to the file, not left pending.
        EXPECT_EQ(Content("trace.txt"), "QN Log started Mar 05, 2024 14:03:07:250 local time\r\n");
        for (int i = 1; i < 128; ++i) logger.writeLine(qnArgI64(u"line %1", i));
        EXPECT_EQ(logger.pendingCount(), 127u);
        // Narrow text is taken as UTF-8 and written in the ANSI code page, so these three bytes
        // become the single byte 0x80.
        logger.writeLine("line 128 \xE2\x82\xAC");  // the 128th writes all at once
        EXPECT_EQ(logger.pendingCount(), 0u);
        std::string content = Content("trace.txt");
        EXPECT_NE(content.find("line 1\r\nline 2\r\n"), std::string::npos);
        EXPECT_NE(content.find("line 128 \x80\r\n"), std::string::npos);  // ANSI code page
        logger.writeLine(u"last");
        logger.flush();
        EXPECT_EQ(logger.pendingCount(), 0u);
        // Left pending here; destruction writes it before the terminated line.
        logger.writeLine(u"after flush");
    }
    EXPECT_FALSE(fs::exists(temp_ / "trace.txt"));
    // On close the stamp yyyyMMdd_HHmmss plus milliseconds goes between stem and extension:
    // trace.txt becomes trace.20240305_140307250.txt.
    std::string closed = Content("trace.20240305_140307250.txt");
    EXPECT_NE(closed.find("last\r\nafter flush\r\nQN Log terminated Mar 05, 2024 14:03:07:250 local time\r\n"),
              std::string::npos);
}

TEST_F(LoggerTest, AppendingWithoutReplaceKeepsTheOldFile) {
    std::ofstream(temp_ / "keep.log", std::ios::binary) << "old\r\n";
    {
        // With replace false the existing text is kept and new lines follow it.
        qnLogger logger(Path("keep.log"), 1, false);
        ASSERT_TRUE(logger.isEnabled());
        logger.write(u"new", 1);
    }
    EXPECT_EQ(Content("keep.20240305_140307250.log"),
              "old\r\nnew\r\nQN Log terminated Mar 05, 2024 14:03:07:250 local time\r\n");
}

TEST_F(LoggerTest, BareNameGoesToTheDataFolderAndFolderTextIsKept) {
    // Creating this folder lets qnGetAppDataFolder succeed, so a bare name resolves inside it.
    fs::create_directories(temp_ / "QN" / "QuennexDemo");
    std::u16string folder;
    ASSERT_TRUE(qnGetAppDataFolder(folder));
    // A "%3" in the folder must not take the stem's place in the new name.
    fs::create_directories(temp_ / "odd%3");
    {
        qnLogger bare(u"Trace", 1, true);
        ASSERT_TRUE(bare.isEnabled());
        EXPECT_EQ(bare.path(), folder + u"/Trace");
        qnLogger odd(Path("odd%3/net.txt"), 1, true);
        ASSERT_TRUE(odd.isEnabled());
    }
    // A name with no extension gets the stamp at its end.
    EXPECT_TRUE(fs::exists(qnFsPath(folder + u"/Trace.20240305_140307250")));
    EXPECT_TRUE(fs::exists(temp_ / "odd%3" / "net.20240305_140307250.txt"));
}

TEST_F(LoggerTest, GlobalLogger) {
    EXPECT_EQ(qnGetLogger(), nullptr);
    ASSERT_TRUE(qnOpenGlobalLogger(Path("global.txt"), 2, true));
    ASSERT_NE(qnGetLogger(), nullptr);
    qnGetLogger()->write(u"traffic", 2);
    // The first logger closes after this millisecond, so its stamp ends in 251.
    clock_.Advance(1);
    ASSERT_TRUE(qnOpenGlobalLogger(Path("second.txt"), 2, true));  // closes the first
    EXPECT_TRUE(fs::exists(temp_ / "global.20240305_140307251.txt"));
    qnCloseGlobalLogger();
    EXPECT_EQ(qnGetLogger(), nullptr);
    EXPECT_TRUE(fs::exists(temp_ / "second.20240305_140307251.txt"));
    // Closing again when no global logger is open is expected to do nothing harmful.
    qnCloseGlobalLogger();
}

TEST(DebugStream, SendsOneLineOnDestruction) {
    // capture records each line the debug stream sends.
    qnDebugCapture capture;
    {
        qnDebugStream trace;
        trace << "Parse for |" << "ax[2] + 1" << "|";
        EXPECT_TRUE(capture.texts().empty());
    }
    { qnDebugStream() << 42 << ' ' << 1.5; }
    ASSERT_EQ(capture.texts().size(), 2u);
    EXPECT_EQ(capture.texts()[0], "Parse for |ax[2] + 1|\n");
    EXPECT_EQ(capture.texts()[1], "42 1.5\n");
}

TEST(DebugStream, StandardErrorSwitch) {
    // With the trace switch on, each finished line goes to standard error; with it off, nothing
    // does.
    qnSetDebugTrace(true);
    testing::internal::CaptureStderr();
    { qnDebugStream() << "to stderr"; }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr\n");
    qnSetDebugTrace(false);
    EXPECT_FALSE(qnDebugTraceActive());
    testing::internal::CaptureStderr();
    { qnDebugStream() << "silent"; }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
