/*
 * Implements the file logger and the debug channel. Lines are queued under a recursive lock and
 * appended in batches, the file being opened, appended to and closed for each batch; close adds a
 * closing stamp and renames the file with the closing time. The process-wide logger is replaced
 * under a mutex and published through an atomic pointer, and an exit hook closes it without
 * destroying it. Debug text goes to standard error and to a registry of captures, whose lock is
 * skipped while the capture count is zero.
 */
#include "runtime/logger.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/entry/kept_until_unload.h"
#include "runtime/date_text.h"
#include "runtime/files.h"
#include "runtime/text.h"

namespace {

// Indexed by bit number. Unnamed bits add an empty name but still a separator, so mask 0x0005
// gives "Errors and ".
constexpr std::u16string_view kLevelNames[16] = {u"Errors", u"Traffic", u"", u"", u"", u"", u"", u"",
                                                 u"",       u"",        u"", u"", u"", u"", u"", u"Control Flow"};
constexpr std::u16string_view kStampFormat = u"MMM dd, yyyy hh:mm:ss:zzz";
// Has no spaces or colons, so the text can sit inside a file name.
constexpr std::u16string_view kRenameFormat = u"yyyyMMdd_hhmmsszzz";

// The last element of a path ('/' separated) and what lies before it.
std::u16string_view FileNamePart(std::u16string_view path) {
    std::size_t slash = path.find_last_of(u'/');
    // A path without '/' is its own last element, which lets start recognise a bare file name.
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// Converts to the ANSI code page and ends the line with CRLF. It flushes even after a short write,
// and is true only when every byte went out.
bool WriteLine(qnFile& file, std::u16string_view line) {
    std::string bytes = qnToNarrow(line, qnCodePageAnsi);
    bytes += "\r\n";
    bool ok = file.Write(bytes.data(), bytes.size()) == static_cast<std::int64_t>(bytes.size());
    file.Flush();
    return ok;
}

// %1 receives the formatted time and %2 the words "local time".
std::u16string StampLine(std::u16string_view text, std::int64_t now) {
    return qnArg(text, qnDateTimeToString({now, false}, kStampFormat), u"local time");
}

}  // namespace

qnLogger::qnLogger(std::string_view pathUtf8, std::uint16_t levelMask, bool replace) {
    start(qnUtf8ToUtf16(pathUtf8), levelMask, replace);
}

qnLogger::qnLogger(std::u16string_view path, std::uint16_t levelMask, bool replace) {
    start(path, levelMask, replace);
}

void qnLogger::start(std::u16string_view path, std::uint16_t levelMask, bool replace) {
    std::lock_guard<std::recursive_timed_mutex> guard(lock_);
    std::u16string full(path);
    // Only a bare name such as "app.log" is moved into the per-user folder. When that folder is
    // unavailable or throws, start returns before touching the mask, path or enabled flag, so a
    // new logger stays disabled.
    if (!path.empty() && qnCompareText(path, FileNamePart(path), 0) == 0) {
        std::u16string folder;
        bool found = false;
        try {
            found = qnGetAppDataFolder(folder);
        } catch (...) {
            found = false;
        }
        if (!found) return;
        full = folder + u"/" + std::u16string(path);
    }
    mask_ = levelMask;
    // Cleared before the file test, so a failed open leaves the logger disabled but holding the
    // new path and mask.
    enabled_ = false;
    path_ = std::move(full);
    if (path_.empty()) return;

    qnFile file(path_);
    if (replace) file.Remove();
    // Read with Write keeps existing content and creates a missing file. The file is closed again
    // at once, because every batch reopens it.
    if (!file.Open(qnFile::ModeRead | qnFile::ModeWrite | qnFile::ModeAppend)) return;
    if (replace) WriteLine(file, StampLine(u"QN Log started %1 %2", qnCurrentMsecs()));
    file.Close();
    enabled_ = true;
}

qnLogger::~qnLogger() {
    close();
    std::lock_guard<std::recursive_timed_mutex> guard(lock_);
    pending_.clear();
    pending_.shrink_to_fit();
}

void qnLogger::close() {
    std::lock_guard<std::recursive_timed_mutex> guard(lock_);
    // Disabling first makes later write calls drop their lines instead of queueing them after the
    // final batch.
    if (enabled_) {
        enabled_ = false;
        const std::int64_t now = qnCurrentMsecs();
        // Even when the file cannot be opened, the rename below is still tried.
        writeLines(true, now);
        // <folder>/<stem>.<time>.<extension>; the time is the closing line's.
        std::filesystem::path native = qnFsPath(path_);
        std::u16string parent = qnUtf8ToUtf16(native.parent_path().native());
        std::u16string stem = qnUtf8ToUtf16(native.stem().native());
        std::u16string extension = qnUtf8ToUtf16(native.extension().native());
        // extension() keeps its leading dot; removing it stops the format's own dot from doubling
        // it.
        if (!extension.empty()) extension.erase(0, 1);
        // For example, "/logs/app.log" becomes "/logs/app.<time>.log". An empty parent adds no
        // '/', so a relative name stays relative.
        std::u16string target =
            qnArg(u"%1%2%3.%4.%5", parent, parent.empty() ? u"" : u"/", stem,
                  qnDateTimeToString({now, false}, kRenameFormat), extension);
        // A name without an extension gets no trailing dot.
        if (extension.empty()) target.pop_back();
        qnFile file(path_);
        // Rename never replaces an existing file. On failure the log keeps its old name, and the
        // result is ignored.
        file.Rename(target);
    }
    // Runs even when the logger was already disabled, dropping lines queued during a failed open
    // or after close.
    pending_.clear();
}

bool qnLogger::writeLines(bool withClosingLine, std::int64_t now) {
    qnFile file(path_);
    // With Append, Write neither empties the file nor needs it to exist. On failure the queue is
    // kept for the next attempt.
    if (!file.Open(qnFile::ModeWrite | qnFile::ModeAppend)) return false;
    for (const auto& line : pending_) WriteLine(file, line);
    if (withClosingLine) WriteLine(file, StampLine(u"QN Log terminated %1 %2", now));
    file.Close();
    // now matters only for the closing line, which is why writePending passes 0.
    pending_.clear();
    return true;
}

void qnLogger::queue(std::u16string line) {
    std::lock_guard<std::recursive_timed_mutex> guard(lock_);
    pending_.push_back(std::move(line));
    // Writes only once kBatch lines are queued, so the 128th call writes all 128.
    writePending(kBatch);
}

void qnLogger::write(std::u16string_view line, std::uint16_t level) {
    // Level and mask are tested without the lock. For example, level qnLogTraffic is queued under
    // mask 0x0003 and dropped under 0x8001.
    if (enabled_ && (level & mask_) != 0) queue(std::u16string(line));
}

void qnLogger::write(std::string_view lineUtf8, std::uint16_t level) {
    if (enabled_ && (level & mask_) != 0) queue(qnUtf8ToUtf16(lineUtf8));
}

void qnLogger::writeLine(std::u16string_view line) {
    // Ignores levels: only a zero mask suppresses the line.
    if (enabled_ && mask_ != 0) queue(std::u16string(line));
}

void qnLogger::writeLine(std::string_view lineUtf8) {
    if (enabled_ && mask_ != 0) queue(qnUtf8ToUtf16(lineUtf8));
}

void qnLogger::writePending(std::size_t n) {
    std::lock_guard<std::recursive_timed_mutex> guard(lock_);
    // The empty test makes writePending(0) do nothing on an empty queue.
    if (pending_.empty() || pending_.size() < n) return;
    writeLines(false, 0);  // lines stay queued when the file cannot be opened
}

void qnLogger::flush() {
    if (!enabled_) return;
    std::lock_guard<std::recursive_timed_mutex> guard(lock_);
    writePending(1);
}

void qnLogger::setLevelMask(std::uint16_t mask) {
    // Ignored while disabled, and levelMask then reports 0.
    if (enabled_) mask_ = mask;
}

std::uint16_t qnLogger::levelMask() const { return enabled_ ? mask_.load() : 0; }

std::u16string qnLogger::levelNames() const {
    if (!enabled_) return u"Log error";
    std::u16string names;
    bool first = true;
    const std::uint16_t mask = mask_;
    for (int bit = 0; bit < 16; ++bit) {
        if (!(mask & (1u << bit))) continue;
        if (!first) names += u" and ";
        names += kLevelNames[bit];
        first = false;
    }
    return names;
}

std::size_t qnLogger::pendingCount() const {
    std::lock_guard<std::recursive_timed_mutex> guard(lock_);
    return pending_.size();
}

// ---------------------------------------------------------------- process-wide logger

namespace {
// Opening and closing are serialised; readers see the logger through the
// atomic pointer without the lock.
std::mutex globalLoggerLock;
// Kept through an exit: calls on other threads may still be writing to it.
qn::entry::KeptUntilUnload<std::unique_ptr<qnLogger>> keptGlobalLogger;
// A reference into storage that outlives an exit, so the hook and late writers still find the
// object.
constinit std::unique_ptr<qnLogger>& globalLoggerOwner = keptGlobalLogger.get();  // guarded by globalLoggerLock
std::atomic<qnLogger*> globalLogger{nullptr};

// An exit closes the open logger (its queued lines and its closing line
// written, its file renamed) as destroying it would, but leaves the object
// to the writers still running; an unload destroys it.
// Without memory for the closing line and the new name, the file stays as
// it is.
void CloseLoggerForExit() noexcept {
    std::lock_guard<std::mutex> hold(globalLoggerLock);
    try {
        // Closes without resetting the owner or the pointer. Late writers keep a valid, disabled
        // object, and their lines are dropped.
        if (globalLoggerOwner != nullptr) globalLoggerOwner->close();
    } catch (...) {
    }
}
qn::entry::AtEnd closeLoggerAtExit{nullptr, &CloseLoggerForExit};

template <class Path>
bool OpenGlobal(Path path, std::uint16_t levelMask, bool replace) {
    std::lock_guard<std::mutex> hold(globalLoggerLock);
    // Unpublished before the old logger is destroyed. Its destructor closes it, writing the
    // closing line and renaming its file.
    globalLogger.store(nullptr);
    globalLoggerOwner.reset();
    try {
        // Succeeds even when the new logger ends up disabled because the folder or the file is
        // unavailable, so callers should check isEnabled. When construction throws, the pointer
        // stays null.
        globalLoggerOwner = std::make_unique<qnLogger>(path, levelMask, replace);
    } catch (...) {
        return false;
    }
    globalLogger.store(globalLoggerOwner.get());
    return true;
}
}  // namespace

qnLogger* qnGetLogger() { return globalLogger.load(); }

bool qnOpenGlobalLogger(std::string_view pathUtf8, std::uint16_t levelMask, bool replace) {
    return OpenGlobal(pathUtf8, levelMask, replace);
}

bool qnOpenGlobalLogger(std::u16string_view path, std::uint16_t levelMask, bool replace) {
    return OpenGlobal(path, levelMask, replace);
}

void qnCloseGlobalLogger() {
    std::lock_guard<std::mutex> hold(globalLoggerLock);
    globalLogger.store(nullptr);
    if (globalLoggerOwner == nullptr) return;
    // Then reset destroys the logger, and its destructor writes the closing line and renames the
    // file.
    globalLoggerOwner->flush();
    globalLoggerOwner.reset();
}

// ---------------------------------------------------------------- debug channel

namespace {
bool TraceSwitchFromEnvironment() {
    const char* value = std::getenv("QUENNEX_DEBUG_TRACE");
    // Read once during static initialisation. Any other text, such as "false", switches standard
    // error on.
    return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

std::atomic<bool> traceToStandardError{TraceSwitchFromEnvironment()};
// Changed under capturesLock but read without it, so qnDebugOutput skips the lock when no capture
// exists.
std::atomic<int> captureCount{0};
std::mutex capturesLock;
std::vector<qnDebugCapture*>& Captures() {
    // Kept through an exit: calls on other threads may still be tracing.
    static qn::entry::KeptUntilUnload<std::vector<qnDebugCapture*>> captures;
    return *captures;
}
}  // namespace

void qnSetDebugTrace(bool toStandardError) { traceToStandardError = toStandardError; }

bool qnDebugTraceActive() { return traceToStandardError.load() || captureCount.load() > 0; }

void qnDebugOutput(std::string_view text) {
    if (traceToStandardError.load()) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }
    if (captureCount.load() == 0) return;
    // Locks are taken registry first, then capture. Holding the registry lock while iterating
    // means a capture being destroyed cannot be reached.
    std::lock_guard<std::mutex> guard(capturesLock);
    for (qnDebugCapture* capture : Captures()) {
        std::lock_guard<std::mutex> own(capture->lock_);
        capture->texts_.emplace_back(text);
    }
}

qnDebugCapture::qnDebugCapture() {
    std::lock_guard<std::mutex> guard(capturesLock);
    Captures().push_back(this);
    ++captureCount;
}

qnDebugCapture::~qnDebugCapture() {
    std::lock_guard<std::mutex> guard(capturesLock);
    auto& captures = Captures();
    // Removal under the registry lock guarantees that no output reaches this capture after its
    // destructor returns.
    captures.erase(std::remove(captures.begin(), captures.end(), this), captures.end());
    --captureCount;
}

std::vector<std::string> qnDebugCapture::texts() const {
    std::lock_guard<std::mutex> guard(lock_);
    return texts_;
}

qnDebugStream::~qnDebugStream() {
    // Skips building the text when nothing listens. Exceptions are swallowed because a throwing
    // destructor would terminate the program.
    if (!qnDebugTraceActive()) return;
    try {
        std::string text = str();
        text += '\n';
        // The text and its newline go out in one call, so they arrive as one entry in each
        // capture.
        qnDebugOutput(text);
    } catch (...) {
        // A trace must never end the caller.
    }
}
