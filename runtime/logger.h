#pragma once
// Two diagnostic outlets: a file logger with a level mask, batched writes
// and a time-stamped name when it closes; and a narrow trace stream whose
// text goes, as one line, to the debug channel.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// Level bits. Bit 0 "Errors", bit 1 "Traffic", bit 15 "Control Flow"; the
// bits between have no names.
enum : std::uint16_t { qnLogErrors = 0x0001, qnLogTraffic = 0x0002, qnLogControlFlow = 0x8000 };

class qnLogger {
public:
    // Lines are written when 128 are queued, and on close.
    static constexpr std::size_t kBatch = 128;

    // path: UTF-8 or UTF-16; a bare file name is placed in the per-user data
    // folder. replace deletes an existing file and writes a start line.
    qnLogger(std::string_view pathUtf8, std::uint16_t levelMask, bool replace);
    qnLogger(std::u16string_view path, std::uint16_t levelMask, bool replace);
    // Writes what is queued and the closing line, then renames the file to
    // <stem>.<yyyyMMdd_hhmmsszzz>.<extension> in its folder.
    virtual ~qnLogger();
    qnLogger(const qnLogger&) = delete;
    qnLogger& operator=(const qnLogger&) = delete;

    void start(std::u16string_view path, std::uint16_t levelMask, bool replace);
    // Queues the line when enabled and level & mask is not 0.
    void write(std::u16string_view line, std::uint16_t level);
    void write(std::string_view lineUtf8, std::uint16_t level);
    // Queues the line when enabled and the mask is not 0.
    void writeLine(std::u16string_view line);
    void writeLine(std::string_view lineUtf8);
    // Writes and clears the queue when at least n lines are queued.
    void writePending(std::size_t n);
    void flush();
    // Writes the queued lines and the closing line, renames the file with
    // the closing time and disables the logger; later writes are dropped.
    // The destructor closes.
    void close();

    void setLevelMask(std::uint16_t mask);
    std::uint16_t levelMask() const;
    bool isEnabled() const { return enabled_; }
    // Names of the bits of the mask joined by " and ", or "Log error" when
    // the logger is disabled.
    std::u16string levelNames() const;
    const std::u16string& path() const { return path_; }
    std::size_t pendingCount() const;

private:
    void queue(std::u16string line);
    bool writeLines(bool withClosingLine, std::int64_t now);

    std::atomic<bool> enabled_{false};
    std::atomic<std::uint16_t> mask_{0};
    std::vector<std::u16string> pending_;
    std::u16string path_;
    mutable std::recursive_timed_mutex lock_;
};

// The process-wide logger: null until qnOpenGlobalLogger creates one.
qnLogger* qnGetLogger();
// Closes the current process-wide logger and creates a new one; true when
// created.
bool qnOpenGlobalLogger(std::string_view pathUtf8, std::uint16_t levelMask, bool replace);
bool qnOpenGlobalLogger(std::u16string_view path, std::uint16_t levelMask, bool replace);
// Writes its queue, closes it and sets the pointer to null.
void qnCloseGlobalLogger();

// ---------------------------------------------------------------- debug channel

// Sends one text to the debug channel: standard error when the channel is
// switched on (QUENNEX_DEBUG_TRACE set to something other than "" or "0",
// or qnSetDebugTrace), and to every active qnDebugCapture.
void qnDebugOutput(std::string_view text);
void qnSetDebugTrace(bool toStandardError);
// True when something receives debug output; callers may skip building
// trace text otherwise.
bool qnDebugTraceActive();

// Collects what reaches the debug channel while it lives (for tests).
class qnDebugCapture {
public:
    qnDebugCapture();
    ~qnDebugCapture();
    qnDebugCapture(const qnDebugCapture&) = delete;
    qnDebugCapture& operator=(const qnDebugCapture&) = delete;
    // Every text received so far, each as one entry.
    std::vector<std::string> texts() const;

private:
    friend void qnDebugOutput(std::string_view text);
    mutable std::mutex lock_;
    std::vector<std::string> texts_;
};

// A narrow text stream; when destroyed, its whole text and "\n" go to the
// debug channel in one call. Belongs to the thread that creates it.
class qnDebugStream : public std::ostringstream {
public:
    qnDebugStream() = default;
    ~qnDebugStream() override;
};
