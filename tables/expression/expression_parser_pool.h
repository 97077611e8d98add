#pragma once
// The process-wide pool of 16 reusable parse contexts. Each slot is a
// semaphore of count 1 with its context; one pool semaphore of count 16
// counts free slots. The mortality lookup waits for a context; nested
// evaluations of stored expressions never wait and fall back to a private
// context when every slot is taken (by the outer evaluation, for example).
#include <cstdint>

#include "tables/expression/expression_parser.h"

inline constexpr int qnParserPoolSize = 16;

// Creates the pool semaphore, the slot semaphores and the first slot's
// context; true when that context was made. Safe to call more than once.
bool qnInitParserPool();
// Waits without a limit for a free slot and returns its context; null when
// no slot could be taken after all (a context could not be made).
qnMacroParser* qnAcquireParser();
// Never waits: a free slot's context, or a private context when all slots
// are taken. Throws 0xB000 when a pool unit was free but no slot could be
// taken, 0x6000 when a private context cannot be made.
qnMacroParser* qnTryAcquireParser();
// Gives a pooled context back to its slot and the pool (a second release of
// a free slot is ignored) and wakes every waiter; destroys a private one.
// Null is ignored.
void qnReleaseParser(qnMacroParser* parser);
// Frees the contexts of the slots that are free at the moment (shutdown).
void qnDestroyParserPool();
// Threads waiting in qnAcquireParser right now, and free slots (diagnostics).
std::int32_t qnParserPoolWaiting();
std::int32_t qnParserPoolFree();

// Holds one context and releases it on every path out of its scope.
class qnParserLease {
public:
    qnParserLease() = default;
    explicit qnParserLease(qnMacroParser* parser) : parser_(parser) {}
    ~qnParserLease() { reset(); }
    qnParserLease(qnParserLease&& other) noexcept : parser_(other.parser_) { other.parser_ = nullptr; }
    qnParserLease& operator=(qnParserLease&& other) noexcept {
        if (this != &other) {
            reset();
            parser_ = other.parser_;
            other.parser_ = nullptr;
        }
        return *this;
    }
    qnParserLease(const qnParserLease&) = delete;
    qnParserLease& operator=(const qnParserLease&) = delete;

    qnMacroParser* get() const { return parser_; }
    qnMacroParser* operator->() const { return parser_; }
    qnMacroParser& operator*() const { return *parser_; }
    explicit operator bool() const { return parser_ != nullptr; }
    void reset() {
        if (parser_ != nullptr) qnReleaseParser(parser_);
        parser_ = nullptr;
    }

private:
    qnMacroParser* parser_ = nullptr;
};
