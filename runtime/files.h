#pragma once
// Per-user folders, folder creation, existence tests, the file class and
// the socket write of the older framed transport. Paths are UTF-16 with '/'
// separators; the file system sees them as UTF-8.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/export.h"

// The base of the per-user folders: LOCALAPPDATA when set, else
// $XDG_DATA_HOME, else $HOME/.local/share. Empty when none is available.
std::u16string qnLocalAppDataBase();
// Where that base is looked for, whether it exists or not; empty when no
// setting names one. A relative LOCALAPPDATA is ignored (the folder would
// depend on the working directory): `ignored` receives its value then, else
// is left empty.
std::u16string qnLocalAppDataLocation(std::u16string* ignored = nullptr);

// The per-user data folder <base>/QN/QuennexDemo/cache/<installation id>.
// <base>/QN/QuennexDemo must already be a real directory (not a link); the
// two levels below it are created when missing. False when the folder
// cannot be provided. A file-system error other than a missing entry while
// looking at <base>/QN/QuennexDemo throws std::filesystem::filesystem_error
// naming "status".
bool qnGetAppDataFolder(std::u16string& path);

// The installation identifier that names the last folder level: stable for
// one installed add-in (derived from the location of the loaded module).
std::u16string qnInstallationId();

// The folder of the running program. Throws std::runtime_error
// "Cannot resolve application path".
std::u16string qnApplicationDirPath();

// Creates every missing level of a folder named in the ANSI code page; true
// when the folder exists afterwards.
QN_EXPORT bool MakeFullPath(const char* path);

// True when the path exists and is a directory; a symbolic link is not a
// directory here, whatever it points to. Errors give false.
bool qnIsDirectory(std::u16string_view path);
// True when the file system reports a status for the path, whatever its kind.
bool qnFileExists(std::u16string_view path);

// The file-system form of a path.
std::filesystem::path qnFsPath(std::u16string_view path);

// A named file and the handle it owns. Operations never throw.
class qnFile {
public:
    enum Mode : unsigned { ModeRead = 1, ModeWrite = 2, ModeAppend = 4, ModeTruncate = 8 };

    qnFile() = default;
    explicit qnFile(std::u16string fileName) : name_(std::move(fileName)) {}
    ~qnFile() { Close(); }
    qnFile(const qnFile&) = delete;
    qnFile& operator=(const qnFile&) = delete;

    const std::u16string& FileName() const { return name_; }
    void SetFileName(std::u16string fileName);
    bool IsOpen() const { return fd_ >= 0; }

    // Opens with the mode bits. Truncate creates or empties the file; else
    // Write opens or creates it (and, without Read and Append, empties it);
    // else the file must exist. Append moves to the end. Closes first.
    bool Open(unsigned mode);
    void Close();
    // At most 4294967295 bytes per call; the count moved or -1.
    std::int64_t Read(void* buffer, std::uint64_t n);
    std::int64_t Write(const void* buffer, std::uint64_t n);
    // Hands written data to the system (it is already there after Write).
    bool Flush();
    // Size in bytes of the open file, or -1.
    std::int64_t Size() const;
    // Closes and deletes the file.
    bool Remove();
    // Closes and moves the file to a new name, never replacing an existing
    // file; on success the object takes the new name.
    bool Rename(const std::u16string& newName);

private:
    std::u16string name_;
    int fd_ = -1;
};

// Winsock error numbers that the socket reports.
enum : int {
    qnWsaWouldBlock = 10035,
    qnWsaNotSocket = 10038,
    qnWsaMessageSize = 10040,
    qnWsaConnectionAborted = 10053,
    qnWsaConnectionReset = 10054,
    qnWsaNoBuffers = 10055,
    qnWsaNotConnected = 10057,
    qnWsaTimedOut = 10060,
    qnWsaConnectionRefused = 10061,
    qnWsaInvalid = 10022,
};

// A TCP socket of the older framed transport: the handle, the last error as
// a Winsock number, a connected flag and a receive buffer.
class qnTcpSocket {
public:
    qnTcpSocket() = default;
    ~qnTcpSocket() { Close(); }
    qnTcpSocket(const qnTcpSocket&) = delete;
    qnTcpSocket& operator=(const qnTcpSocket&) = delete;

    // Takes ownership of a connected socket.
    void Attach(int socketHandle);
    int Handle() const { return fd_; }
    bool IsConnected() const { return connected_; }
    int LastError() const { return lastError_; }

    // Closes the socket, clears the connected flag and the receive buffer.
    void Close();
    // Sends all n bytes within 60 seconds, waiting while the socket would
    // block. The count sent, or -1 when nothing was sent (n = 0 gives 0).
    std::int64_t Write(const void* data, std::int64_t n);

private:
    int fd_ = -1;
    int lastError_ = 0;
    bool connected_ = false;
    std::vector<std::uint8_t> received_;
    std::size_t readPosition_ = 0;
};

// The Winsock number of a POSIX error.
int qnWinsockErrorOf(int posixError);
