/*
 * Exercises the file helpers inside a temporary folder that LOCALAPPDATA points at. It covers the
 * per-installation cache folder, nested directory creation from ANSI-page paths, link-aware
 * existence tests, qnFile open modes, rename and remove, the program folder, and qnTcpSocket
 * writes over a socket pair.
 */
#include "runtime/files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "runtime/text.h"
#include "tests/runtime/local_app_data.h"

namespace fs = std::filesystem;

namespace {

class FilesTest : public LocalAppDataTest {
protected:
    FilesTest() : LocalAppDataTest("/tmp/qn-files-XXXXXX") {}
    // Reads the whole file as raw bytes; a missing file gives an empty string.
    static std::string Content(const std::u16string& path) {
        std::ifstream in(qnFsPath(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Put(const std::u16string& path, const std::string& text) {
        std::ofstream(qnFsPath(path), std::ios::binary) << text;
    }
};

TEST_F(FilesTest, AppDataFolderNeedsTheProductFolder) {
    std::u16string folder;
    // Without the product folder the lookup fails, and it leaves the temporary folder empty.
    EXPECT_FALSE(qnGetAppDataFolder(folder));
    EXPECT_TRUE(fs::is_empty(temp_));  // nothing created

    fs::create_directories(temp_ / "QN" / "QuennexDemo");
    ASSERT_TRUE(qnGetAppDataFolder(folder));
    // Once the product folder exists, a cache folder named by this installation's 16-character id
    // is created below it, and later calls return the same path.
    EXPECT_EQ(folder, Path("QN/QuennexDemo/cache/" + qnUtf16ToUtf8(qnInstallationId())));
    EXPECT_TRUE(qnIsDirectory(folder));
    std::u16string again;
    ASSERT_TRUE(qnGetAppDataFolder(again));
    EXPECT_EQ(again, folder);
    EXPECT_EQ(qnInstallationId().size(), 16u);
}

TEST_F(FilesTest, AppDataFolderRefusesALinkOrAFile) {
    fs::create_directories(temp_ / "real");
    fs::create_directories(temp_ / "QN");
    fs::create_directory_symlink(temp_ / "real", temp_ / "QN" / "QuennexDemo");
    std::u16string folder;
    // A product folder that is a link is refused, and nothing is written into the link's target; a
    // plain file in its place is refused too.
    EXPECT_FALSE(qnGetAppDataFolder(folder));
    EXPECT_TRUE(fs::is_empty(temp_ / "real"));

    fs::remove(temp_ / "QN" / "QuennexDemo");
    Put(Path("QN/QuennexDemo"), "x");
    EXPECT_FALSE(qnGetAppDataFolder(folder));
}

TEST_F(FilesTest, AppDataFolderThrowsOnAnUnexpectedStatusError) {
    // A link that points at itself cannot be resolved: that is no missing entry.
    fs::create_symlink(temp_ / "QN", temp_ / "QN");
    std::u16string folder;
    try {
        // The failing status check surfaces as a filesystem_error instead of a false result.
        qnGetAppDataFolder(folder);
        FAIL() << "expected a file-system error";
    } catch (const fs::filesystem_error& e) {
        EXPECT_NE(std::string(e.what()).find("status"), std::string::npos);
    }
}

TEST_F(FilesTest, MakeFullPathAndKindTests) {
    std::string deep = (temp_ / "a" / "b" / "c").string();
    // MakeFullPath creates every missing level and also succeeds when the folder already exists; a
    // file in the way, or a null path, fails.
    EXPECT_TRUE(MakeFullPath(deep.c_str()));
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_TRUE(MakeFullPath(deep.c_str()));
    Put(Path("file"), "x");
    EXPECT_FALSE(MakeFullPath((temp_ / "file").string().c_str()));
    EXPECT_FALSE(MakeFullPath(nullptr));
    // The argument is in the ANSI code page: byte 0xE9 is 'é'.
    std::string ansi = (temp_ / "caf").string() + "\xE9";
    EXPECT_TRUE(MakeFullPath(ansi.c_str()));
    // The folder appears under the UTF-8 spelling of the converted name.
    EXPECT_TRUE(fs::is_directory(temp_ / "caf\xC3\xA9"));

    fs::create_directory_symlink(temp_ / "a", temp_ / "link");
    // Neither test follows links: a link to a folder is not a directory, yet a link counts as
    // existing even when its target is missing.
    EXPECT_FALSE(qnIsDirectory(Path("link")));
    EXPECT_TRUE(qnFileExists(Path("link")));
    EXPECT_TRUE(qnFileExists(Path("file")));
    EXPECT_FALSE(qnIsDirectory(Path("file")));
    EXPECT_FALSE(qnFileExists(Path("missing")));
    fs::create_symlink(temp_ / "missing", temp_ / "dangling");
    EXPECT_TRUE(qnFileExists(Path("dangling")));
}

TEST_F(FilesTest, OpenModes) {
    std::u16string name = Path("data.txt");
    qnFile file(name);
    EXPECT_FALSE(file.Open(qnFile::ModeRead));  // missing file

    Put(name, "hello");
    // Write with Append keeps the old bytes and adds the new ones at the end.
    ASSERT_TRUE(file.Open(qnFile::ModeWrite | qnFile::ModeAppend));
    EXPECT_EQ(file.Write(" world", 6), 6);
    file.Close();
    EXPECT_EQ(Content(name), "hello world");

    ASSERT_TRUE(file.Open(qnFile::ModeWrite));  // write alone empties
    EXPECT_EQ(file.Write("new", 3), 3);
    file.Close();
    EXPECT_EQ(Content(name), "new");

    ASSERT_TRUE(file.Open(qnFile::ModeRead | qnFile::ModeWrite));  // keeps, writes at the start
    EXPECT_EQ(file.Write("N", 1), 1);
    file.Close();
    EXPECT_EQ(Content(name), "New");

    ASSERT_TRUE(file.Open(qnFile::ModeRead));
    char buffer[16];
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 3);
    EXPECT_EQ(file.Write("x", 1), -1);  // read-only handle
    // A length that does not fit in 32 bits fails instead of reading.
    EXPECT_EQ(file.Read(buffer, 4294967296ULL), -1);
    EXPECT_EQ(file.Size(), 3);

    // Open succeeds on a handle that is still open, and Truncate empties the file even with
    // read-only access.
    ASSERT_TRUE(file.Open(qnFile::ModeRead | qnFile::ModeTruncate));
    EXPECT_EQ(file.Size(), 0);
    file.Close();

    qnFile created(Path("new.txt"));
    // Append with read and write creates a missing file, while a folder cannot be opened at all.
    EXPECT_TRUE(created.Open(qnFile::ModeRead | qnFile::ModeWrite | qnFile::ModeAppend));
    EXPECT_TRUE(qnFileExists(Path("new.txt")));
    qnFile folder(qnUtf8ToUtf16(temp_.string()));
    EXPECT_FALSE(folder.Open(qnFile::ModeRead));
}

TEST_F(FilesTest, RenameNeverReplacesAndRemove) {
    std::u16string a = Path("a.txt"), b = Path("b.txt"), c = Path("c.txt");
    Put(a, "A");
    Put(b, "B");
    qnFile file(a);
    ASSERT_TRUE(file.Open(qnFile::ModeRead));
    // Rename never replaces an existing target; the failed attempt still closes the file and keeps
    // its old name.
    EXPECT_FALSE(file.Rename(b));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(Content(b), "B");
    EXPECT_EQ(file.FileName(), a);
    EXPECT_TRUE(file.Rename(c));
    EXPECT_EQ(file.FileName(), c);
    EXPECT_EQ(Content(c), "A");
    EXPECT_FALSE(qnFileExists(a));
    EXPECT_TRUE(file.Remove());
    EXPECT_FALSE(qnFileExists(c));
    EXPECT_FALSE(file.Remove());
}

TEST(ApplicationPath, IsTheProgramFolder) {
    std::u16string dir = qnApplicationDirPath();
    EXPECT_FALSE(dir.empty());
    EXPECT_TRUE(qnIsDirectory(dir));
}

TEST(TcpSocket, WriteSendsEverythingAndSurvivesAClosedPeer) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // The writing end would block; the reading end waits for data.
    ASSERT_EQ(::fcntl(pair[0], F_SETFL, ::fcntl(pair[0], F_GETFL) | O_NONBLOCK), 0);
    qnTcpSocket socket;
    socket.Attach(pair[0]);
    EXPECT_EQ(socket.Write("x", 0), 0);
    // A zero length sends nothing and returns 0; a negative length returns -1.
    EXPECT_EQ(socket.Write("x", -1), -1);

    // More than the socket buffer holds: the writer waits for the reader.
    std::string payload(4 << 20, 'q');
    std::size_t received = 0;
    std::thread reader([&] {
        char buffer[65536];
        while (received < payload.size()) {
            ssize_t got = ::recv(pair[1], buffer, sizeof buffer, 0);
            if (got <= 0) break;
            received += static_cast<std::size_t>(got);
        }
    });
    EXPECT_EQ(socket.Write(payload.data(), static_cast<std::int64_t>(payload.size())),
              static_cast<std::int64_t>(payload.size()));
    reader.join();
    EXPECT_EQ(received, payload.size());

    ::close(pair[1]);
    EXPECT_EQ(socket.Write("abc", 3), -1);  // no SIGPIPE
    // A closed peer shows up as a connection reset, and after Close the socket reports
    // not-a-socket.
    EXPECT_EQ(socket.LastError(), qnWsaConnectionReset);
    socket.Close();
    EXPECT_FALSE(socket.IsConnected());
    EXPECT_EQ(socket.Write("abc", 3), -1);
    EXPECT_EQ(socket.LastError(), qnWsaNotSocket);
}

}  // namespace
