// The add-in's folder and log path: a path too long for the fixed path
// buffers is refused (treated as none), never cut into a wrong path.
#include <gtest/gtest.h>

#include <string>

#include "addin/app.h"
#include "addin/app_log.h"

namespace {

using namespace qn::addin;

TEST(AddinPaths, TheFolderIsThePathUpToItsLastSeparator) {
    const std::u16string longPath = u"/" + std::u16string(300, u'a') + u"/Quennex.xll";
    const struct {
        std::u16string path;
        std::u16string folder;
    } cases[] = {
        {u"/opt/quennex/Quennex.xll", u"/opt/quennex/"},
        {u"C:\\Add-ins\\Quennex.xll", u"C:\\Add-ins\\"},
        {u"Quennex.xll", u""},  // no separator: an empty folder, the open goes on
        {u"", u""},
        {longPath, u""},        // longer than the buffer: refused
    };
    for (const auto& c : cases) EXPECT_EQ(AddinFolderOf(c.path), c.folder);
    EXPECT_EQ(AddinFolderOf(std::u16string(254, u'b') + u"/"), std::u16string(254, u'b') + u"/");
}

TEST(AddinPaths, ALogPathTooLongIsRefused) {
    qnSetLogPath("/tmp/Quennel/logs/qnLog.txt");
    EXPECT_EQ(qnLogPath(), "/tmp/Quennel/logs/qnLog.txt");
    qnSetLogPath("/" + std::string(kMaxPathChars, 'x') + "/qnLog.txt");
    EXPECT_TRUE(qnLogPath().empty());
    qnStartLog(16);  // writes nothing, throws nothing
    qnLogExit();
}

}  // namespace
