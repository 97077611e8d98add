/*
 * Bridges the program's UTF-16 paths to the native UTF-8 file system: local app data locations, a
 * per-installation cache folder, file and directory tests, and a C export that creates
 * directories. qnFile wraps one POSIX descriptor, -1 when closed. Every call that renames or
 * removes the file closes it first, as does every Open. qnTcpSocket sends over a socket descriptor
 * within a time budget and keeps its errors as Winsock codes through qnWinsockErrorOf.
 */
#include "runtime/files.h"
// The C header's prototypes must match the definitions below.
#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "platform/crypto/crypto.h"
#include "platform/win/clock.h"
#include "platform/win/known_folder.h"
#include "platform/win/module.h"
#include "platform/entry/kept_until_unload.h"
#include "platform/entry/entry.h"
#include "runtime/text.h"

namespace fs = std::filesystem;

namespace {

// Paths of this many units or more count as unavailable.
constexpr std::size_t kEnvironmentLimit = 32768;
// Largest byte count one Read or Write call accepts; a larger one returns -1.
constexpr std::uint64_t kMaxTransfer = 4294967295ULL;
// Total time one socket Write may wait for room to send, counted from the start of the call.
constexpr std::uint64_t kSocketBudgetMs = 60000;

std::u16string ToText(const fs::path& path) { return qnUtf8ToUtf16(path.native()); }

}  // namespace

fs::path qnFsPath(std::u16string_view path) { return fs::path(qnUtf16ToUtf8(path)); }

// Empty when the folder is unknown or its path is too long.
std::u16string qnLocalAppDataBase() {
    auto base = qn::win::LocalAppDataFolderW(qn::win::KnownFolderFlags::None);
    if (!base || base->size() >= kEnvironmentLimit) return {};
    return *base;
}

// When given, ignored receives the relative location the platform reports as ignored, or empty
// when there is none.
std::u16string qnLocalAppDataLocation(std::u16string* ignored) {
    if (ignored) {
        const auto relative = qn::win::IgnoredLocalAppData();
        *ignored = relative ? qnUtf8ToUtf16(*relative) : std::u16string();
    }
    const auto path = qn::win::LocalAppDataPath();
    if (!path || path->native().size() >= kEnvironmentLimit) return {};
    return qnUtf8ToUtf16(path->string());
}

namespace {
// Names this installation by where its module file lies. It uses the weakly canonical path when
// that resolves, else the raw file name, else "default", and takes the first 8 bytes of its SHA-1
// as hex. Loads from one place share a cache folder, and different places get separate folders.
std::u16string ComputeInstallationId() {
    // The module that holds this code: the add-in, or a test program.
    std::string where = "default";
    auto module = qn::win::ModuleFromAddress(reinterpret_cast<const void*>(&qnInstallationId));
    if (auto file = qn::win::ModuleFileName(module)) {
        std::error_code ec;
        fs::path canonical = fs::weakly_canonical(*file, ec);
        where = ec ? *file : canonical.string();
    }
    auto digest = qn::crypto::Sha1(where.data(), where.size());
    return qnUtf8ToUtf16(qn::crypto::ToHex(digest.data(), 8));
}
}  // namespace

// The module's place does not change while it is loaded.
std::u16string qnInstallationId() {
    // Kept through an exit: calls on other threads may still copy it.
    static qn::entry::KeptUntilUnload<const std::u16string> id{ComputeInstallationId()};
    return *id;
}

// The product root must already exist as a real directory. A symlink does not count, since the
// link's own status is read.
bool qnGetAppDataFolder(std::u16string& path) {
    std::u16string base = qnLocalAppDataBase();
    if (base.empty()) return false;
    fs::path root = qnFsPath(base) / "QN" / "QuennexDemo";
    std::error_code ec;
    fs::file_status status = fs::symlink_status(root, ec);
    // "Not found" and "not a directory" mean the root is absent and give false; any other status
    // error throws.
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
        throw fs::filesystem_error("status", root, ec);
    if (ec || status.type() != fs::file_type::directory) return false;

    fs::path folder = root / "cache" / qnFsPath(qnInstallationId());
    fs::create_directories(folder, ec);
    // The creation error is checked first, then ec is reused for the status. A path that exists as
    // a file or as a symlink gives false.
    if (ec || !fs::is_directory(fs::symlink_status(folder, ec))) return false;
    path = ToText(folder);
    return true;
}

// Read from the Linux link /proc/self/exe. A failure or an overlong path throws rather than return
// an empty path.
std::u16string qnApplicationDirPath() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty() || exe.native().size() >= kEnvironmentLimit)
        throw std::runtime_error("Cannot resolve application path");
    return ToText(exe.parent_path());
}

// A symlink to a directory is not a directory here, since the link's own status is read.
bool qnIsDirectory(std::u16string_view path) {
    if (path.empty()) return false;
    std::error_code ec;
    fs::file_status status = fs::symlink_status(qnFsPath(path), ec);
    return !ec && status.type() == fs::file_type::directory;
}

// A dangling symlink counts as existing.
bool qnFileExists(std::u16string_view path) {
    if (path.empty()) return false;
    std::error_code ec;
    fs::file_status status = fs::symlink_status(qnFsPath(path), ec);
    return !ec && status.type() != fs::file_type::not_found && status.type() != fs::file_type::none;
}

// Converts the ANSI text to UTF-16 first. create_directories returns false when it made nothing,
// for example when another caller made the folder at the same moment, so the last line checks
// again whether a directory is there.
QN_C_EXPORT(MakeFullPath, false)(const char* path) {
    if (path == nullptr || *path == '\0') return false;
    std::u16string wide = qnToWide(path, qnCodePageAnsi);
    if (qnIsDirectory(wide)) return true;
    std::error_code ec;
    if (fs::create_directories(qnFsPath(wide), ec) && !ec) return true;
    return qnIsDirectory(wide);
}

// ---------------------------------------------------------------- qnFile

void qnFile::SetFileName(std::u16string fileName) {
    // Closing first means an open descriptor never outlives the name it was opened under.
    Close();
    name_ = std::move(fileName);
}

bool qnFile::Open(unsigned mode) {
    Close();
    if (name_.empty()) return false;
    // ModeRead alone opens read-only and never creates. ModeWrite alone creates and empties.
    // ModeWrite with ModeRead or ModeAppend creates without emptying. ModeTruncate always creates
    // and empties, and always opens with write access.
    const bool read = mode & ModeRead, write = mode & ModeWrite, append = mode & ModeAppend, truncate = mode & ModeTruncate;
    int flags = O_CLOEXEC;
    if (read && write) flags |= O_RDWR;
    else if (write) flags |= O_WRONLY;
    else if (truncate) flags |= O_RDWR;  // emptying needs write access here
    else flags |= O_RDONLY;
    if (truncate) flags |= O_CREAT | O_TRUNC;
    else if (write) flags |= O_CREAT | ((!read && !append) ? O_TRUNC : 0);

    std::string native = qnUtf16ToUtf8(name_);
    int fd;
    do {
        // open is retried when a signal interrupts it.
        fd = ::open(native.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    struct stat st{};
    // A directory can be opened read-only, so it is refused after the open.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    // Append moves to the end only once, at open; later writes go on from there.
    if (append && ::lseek(fd_, 0, SEEK_END) < 0) {
        Close();
        return false;
    }
    return true;
}

// Works on a closed file too; then it only keeps fd_ at -1.
void qnFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Reads until n bytes or the end of the file, so a short count means the end was reached. An error
// returns -1 even after some bytes were read.
std::int64_t qnFile::Read(void* buffer, std::uint64_t n) {
    if (fd_ < 0 || n > kMaxTransfer || (buffer == nullptr && n != 0)) return -1;
    auto* p = static_cast<char*>(buffer);
    std::uint64_t done = 0;
    while (done < n) {
        ssize_t got = ::read(fd_, p + done, n - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;
        done += static_cast<std::uint64_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

std::int64_t qnFile::Write(const void* buffer, std::uint64_t n) {
    if (fd_ < 0 || n > kMaxTransfer || (buffer == nullptr && n != 0)) return -1;
    const auto* p = static_cast<const char*>(buffer);
    std::uint64_t done = 0;
    while (done < n) {
        ssize_t put = ::write(fd_, p + done, n - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        // A write that takes no bytes would loop forever, so it counts as a failure.
        if (put == 0) return -1;
        done += static_cast<std::uint64_t>(put);
    }
    return static_cast<std::int64_t>(done);
}

// Writes go straight to the descriptor with no buffer of their own, so there is nothing to flush;
// the result only tells whether the file is open.
bool qnFile::Flush() { return fd_ >= 0; }

std::int64_t qnFile::Size() const {
    struct stat st{};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

// Closes first, then removes the name.
bool qnFile::Remove() {
    Close();
    if (name_.empty()) return false;
    return ::unlink(qnUtf16ToUtf8(name_).c_str()) == 0;
}

// Never replaces an existing target.
bool qnFile::Rename(const std::u16string& newName) {
    Close();
    if (name_.empty() || newName.empty()) return false;
    std::string from = qnUtf16ToUtf8(name_), to = qnUtf16ToUtf8(newName);
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        // File systems without the no-replace rename: a hard link refuses an
        // existing target just the same.
        if (errno != EINVAL && errno != ENOSYS) return false;
        // link fails when the target exists, which keeps the no-replace rule. When the old name
        // cannot be removed, the new link is removed again, so the file keeps only its old name.
        if (::link(from.c_str(), to.c_str()) != 0) return false;
        if (::unlink(from.c_str()) != 0) {
            ::unlink(to.c_str());
            return false;
        }
    }
    // name_ follows the file only after success.
    name_ = newName;
    return true;
}

// ---------------------------------------------------------------- qnTcpSocket

int qnWinsockErrorOf(int e) {
    // Maps errno values to the Winsock numbers callers compare against; any value not listed
    // becomes qnWsaInvalid.
    switch (e) {
        case EAGAIN: return qnWsaWouldBlock;
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK: return qnWsaWouldBlock;
#endif
        case EBADF:
        case ENOTSOCK: return qnWsaNotSocket;
        case EMSGSIZE: return qnWsaMessageSize;
        case ECONNABORTED: return qnWsaConnectionAborted;
        case EPIPE:
        case ECONNRESET: return qnWsaConnectionReset;
        case ENOBUFS:
        case ENOMEM: return qnWsaNoBuffers;
        case ENOTCONN: return qnWsaNotConnected;
        case ETIMEDOUT: return qnWsaTimedOut;
        case ECONNREFUSED: return qnWsaConnectionRefused;
        case EACCES: return 10013;
        case EADDRINUSE: return 10048;
        case EADDRNOTAVAIL: return 10049;
        case ENETUNREACH: return 10051;
        case EHOSTUNREACH: return 10065;
        default: return qnWsaInvalid;
    }
}

// Takes ownership of the handle after closing any previous one; a negative handle leaves the
// socket unconnected.
void qnTcpSocket::Attach(int socketHandle) {
    Close();
    fd_ = socketHandle;
    connected_ = socketHandle >= 0;
    lastError_ = 0;
}

// Received data still buffered is dropped along with the descriptor.
void qnTcpSocket::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    connected_ = false;
    received_.clear();
    readPosition_ = 0;
}

std::int64_t qnTcpSocket::Write(const void* data, std::int64_t n) {
    if (n < 0) return -1;
    // n == 0 returns 0 before data is checked for null.
    if (n == 0) return 0;
    if (data == nullptr) return -1;
    // start sets one budget for the whole call, not one per wait.
    const std::uint64_t start = qn::win::GetTickCount64();
    const auto* p = static_cast<const char*>(data);
    std::int64_t sent = 0;
    while (sent < n) {
        // One send takes at most 2147483647 bytes; larger amounts go in several rounds.
        std::int64_t chunk = std::min<std::int64_t>(n - sent, 2147483647);
        // MSG_NOSIGNAL: a peer that went away must give an error, not end
        // the host process with SIGPIPE.
        ssize_t put = fd_ >= 0 ? ::send(fd_, p + sent, static_cast<std::size_t>(chunk), MSG_NOSIGNAL) : -1;
        if (put > 0) {
            sent += put;
            continue;
        }
        if (put < 0 && errno == EINTR) continue;
        // A send that returns 0 is read as a reset connection; a closed socket gives
        // qnWsaNotSocket.
        lastError_ = fd_ < 0 ? qnWsaNotSocket : (put == 0 ? qnWsaConnectionReset : qnWinsockErrorOf(errno));
        // Only a full send buffer is waited out; any other error ends the call.
        if (lastError_ != qnWsaWouldBlock) break;
        const std::uint64_t elapsed = qn::win::GetTickCount64() - start;
        if (elapsed >= kSocketBudgetMs) break;
        pollfd wait{fd_, POLLOUT, 0};
        // Waits only for what is left of the 60 s: 45 s after the start, the poll may wait 15 s.
        int ready = ::poll(&wait, 1, static_cast<int>(kSocketBudgetMs - elapsed));
        if (ready == 0) {
            lastError_ = qnWsaTimedOut;
            break;
        }
        // An interrupted poll, or a descriptor that is ready, goes back to send.
        if (ready < 0 && errno != EINTR) {
            lastError_ = qnWinsockErrorOf(errno);
            break;
        }
    }
    // Returns the bytes sent even when an error stopped the rest, so callers compare the count
    // with n. lastError_ holds the reason, and -1 means nothing was sent.
    return sent > 0 ? sent : -1;
}
