// Every worksheet function and command that takes pooled memory of its own,
// called while every block of a size class is held, by the calling thread
// itself (a macro that took them through the C exports, then recalculates)
// or by other threads (C callers calculating at the same moment). Held by
// its own thread, a call whose class it is answers its failure at once
// (#VALUE!, qnSortV #NULL!, the command FALSE); held by others, it waits
// for one of them to give a block back and answers its value, or answers
// its failure once its brief wait runs out; every other class held, it
// answers at once as with the pool free. A call that waits is seen by the
// class's count of waiting threads, and the blocks are then given back so
// that it ends: the test fails, it does not hang.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "platform/excel/xlapi.h"
#include "platform/win/clock.h"
#include "tests/core/exports_service.h"
#include "tests/pool_held.h"

#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

namespace {

namespace fs = std::filesystem;
using qn::host::Value;

// The pool of the loaded test add-in, through its test exports.
struct LoadedPool {
    static inline qnPoolBlock* (*take)(std::int32_t) = nullptr;
    static inline void (*give)(qnPoolBlock*) = nullptr;
    static inline std::int32_t (*free)(std::int32_t) = nullptr;
    static inline std::int32_t (*waiting)(std::int32_t) = nullptr;

    static qnPoolBlock* Take(int sizeClass) { return take(sizeClass); }
    static void Give(qnPoolBlock* block) { give(block); }
    static std::int32_t Free(int sizeClass) { return free(sizeClass); }
    static std::int32_t Waiting(int sizeClass) { return waiting(sizeClass); }
};

// The classes a call may take: a detail record is class 5 (1 MiB, 24
// payments a year and fewer) or 7 (16 MiB, more than 24); a series'
// information copy is a smaller class. Holding 32 blocks of a class up to 7
// costs address space only (a block's pages are not touched).
constexpr int kSmallRecordClass = 5, kLargeRecordClass = 7, kHighestHeldClass = 7;

class PoolHost {
public:
    PoolHost() {
        fs::create_directories(service_.home / "Quennel" / "logs");
        std::string problem;
        if (!host_.Load(QN_POOL_WATCH_ADDIN, &problem)) throw std::runtime_error("test add-in: " + problem);
        host_.ShareClock(&clock_);
        if (host_.Open() != 1) throw std::runtime_error("the test add-in did not open");
        host_.RunFor(600);  // the start-up task binds the core on the first tick
        library_ = ::dlopen(QN_POOL_WATCH_ADDIN, RTLD_NOW | RTLD_NOLOAD);
        if (library_ == nullptr) throw std::runtime_error("the test add-in is not loaded");
        Bind(LoadedPool::take, "qnTestPoolTake");
        Bind(LoadedPool::give, "qnTestPoolGive");
        Bind(LoadedPool::free, "qnTestPoolFree");
        Bind(LoadedPool::waiting, "qnTestPoolWaiting");
    }
    ~PoolHost() {
        if (library_ != nullptr) ::dlclose(library_);
        host_.Unload();
    }
    static PoolHost& Get() {
        static PoolHost host;
        return host;
    }
    qn::host::Host& Host() { return host_; }

private:
    template <class F>
    void Bind(F*& field, const char* name) {
        field = reinterpret_cast<F*>(::dlsym(library_, name));
        if (field == nullptr) throw std::runtime_error(std::string("no export ") + name);
    }
    exports_test::SampleService service_;
    qn::win::ManualClock clock_;
    qn::win::ScopedClock scoped_{clock_};
    qn::host::Host host_;
    void* library_ = nullptr;
};

const Value kValueError = Value::Error(xlerrValue);
const Value kNullError = Value::Error(xlerrNull);
const Value kFalse = Value::Boolean(false);
constexpr const char* kSult = "\"Standard Ultimate Life Table\"";

// One call as a cell (or a range of cells, or a macro) makes it.
struct PooledCall {
    std::string what;
    const char* name;
    std::vector<Value> args;
    int rows = 1, cols = 1;  // the calling range
    int sizeClass = -1;      // -1: the class is not known beforehand (a series copy)
    Value failure = kValueError;
};

std::vector<Value> Parsed(std::initializer_list<const char*> tokens) {
    std::vector<Value> values;
    for (const char* t : tokens) values.push_back(qn::host::ParseValue(t));
    return values;
}

Value Column(int rows) {
    std::vector<Value> items;
    for (int r = 0; r < rows; ++r) items.push_back(Value::Number(rows - r));
    return Value::Array(rows, 1, std::move(items));
}

// Rows of the sort's scratch that fit the small record (24-byte entries
// behind the record's 40-byte header): one more takes the large record.
constexpr int kSortRowsInSmallRecord = (771840 - 40) / 24;

std::vector<PooledCall> Calls() {
    return {
        {"ax exhibit, 12 payments", "ax", Parsed({"65", "12", "0.05", kSult, "@missing", "@missing", "@missing",
                                                  "@missing", "2"}),
         60, 6, kSmallRecordClass},
        {"ax exhibit, 26 payments", "ax", Parsed({"65", "26", "0.05", kSult, "@missing", "@missing", "@missing",
                                                  "@missing", "2"}),
         60, 6, kLargeRecordClass},
        {"nac stacked cash flow", "nac", Parsed({"5", "10", "1", "0.05", "@missing", "@missing", "@missing", "-4"}),
         20, 2, kSmallRecordClass},
        {"AAxy single equivalent rate, 52 payments", "AAxy",
         Parsed({"65", "62", "52", "{0.05;0.04}", kSult, kSult, "@missing", "@missing", "@missing", "@missing",
                 "-1"}),
         1, 1, kLargeRecordClass},
        {"ReversionAnnuity", "ReversionAnnuity",
         Parsed({"65", "65", "65", "62", "62", "62", "0", "0", "100", "121", "121", "12", "{0,1}", "0.05", kSult,
                 kSult, "TRUE"}),
         151, 2, kSmallRecordClass},
        {"qnSortV, 3 rows", "qnSortV", {Column(3)}, 3, 1, kSmallRecordClass, kNullError},
        {"qnSortV, the small record's rows", "qnSortV", {Column(kSortRowsInSmallRecord)}, 1, 1, kSmallRecordClass,
         kNullError},
        {"qnSortV, one row more", "qnSortV", {Column(kSortRowsInSmallRecord + 1)}, 1, 1, kLargeRecordClass,
         kNullError},
        {"qnImportName", "qnImportName", Parsed({kSult}), 1, 1, kLargeRecordClass, kFalse},
        {"qnInterestSeries information", "qnInterestSeries",
         Parsed({"\"Sample Yield Curve\"", "@missing", "@missing", "@missing", "2"}), 10, 2, -1},
    };
}

Value CallFromRange(const PooledCall& c) {
    qn::host::Host::SetCallerRange(0, 0, c.rows - 1, c.cols - 1);
    const Value v = PoolHost::Get().Host().Call(std::string_view(c.name), c.args).value;
    qn::host::Host::SetCaller(0, 0);
    return v;
}

bool Failed(const Value& v) { return v.kind == Value::Kind::Err || v == kFalse; }

// The call with the class held by the calling thread (ownHold) or by this
// one: false when it waited.
bool AnsweredWithoutWaiting(const PooledCall& c, int heldClass, bool ownHold, Value* answer) {
    const auto call = [&c] { return CallFromRange(c); };
    if (ownHold) return qn::testing::AnswersWithoutWaitingOnItsOwnHold<LoadedPool>(heldClass, call, answer);
    qn::testing::PoolClassHeld<LoadedPool> held(heldClass);
    return qn::testing::AnswersWithoutWaiting(held, heldClass, call, answer);
}

void ExpectPoolWhole() {
    for (int k = 0; k <= kHighestHeldClass; ++k) {
        EXPECT_EQ(LoadedPool::Free(k), qnPoolBlocksPerClass) << "class " << k;
        EXPECT_EQ(LoadedPool::Waiting(k), 0) << "class " << k;
    }
}

// Whether the call takes a block of the held class: known beforehand, or,
// for a series' copy, from what the call did (it failed on its own hold, it
// waited on another's).
bool TakesTheHeldClass(const PooledCall& c, int held, bool ownHold, bool atOnce, const Value& answer) {
    if (c.sizeClass >= 0) return c.sizeClass == held;
    return ownHold ? Failed(answer) : !atOnce;
}

TEST(PoolHeld, EveryPooledCallFailsAtOnceOnItsOwnHoldAndWaitsForAnothers) {
    for (const PooledCall& c : Calls()) {
        SCOPED_TRACE(c.what);
        const Value free = CallFromRange(c);
        ASSERT_FALSE(Failed(free)) << free.ToText();  // with the pool free it answers
        int itsClassHeld = 0;
        for (int held = 0; held <= kHighestHeldClass; ++held) {
            for (bool ownHold : {true, false}) {
                SCOPED_TRACE(std::string("class ") + std::to_string(held) + (ownHold ? ", own hold" : ", held apart"));
                Value answer;
                const bool atOnce = AnsweredWithoutWaiting(c, held, ownHold, &answer);
                const bool itsClass = TakesTheHeldClass(c, held, ownHold, atOnce, answer);
                itsClassHeld += itsClass ? 1 : 0;
                if (ownHold) {
                    EXPECT_TRUE(atOnce) << "waited for a block its own thread holds";
                    EXPECT_EQ(answer, itsClass ? c.failure : free) << answer.ToText();
                } else {
                    EXPECT_EQ(atOnce, !itsClass)
                        << (atOnce ? "did not wait for a release" : "waited on a class it does not take");
                    EXPECT_EQ(answer, free) << answer.ToText();  // a block given back, it answers
                }
                ExpectPoolWhole();
            }
        }
        // One class, from both threads, is the call's own.
        EXPECT_EQ(itsClassHeld, 2);
    }
}

// Held by other threads that never give a block back, a call waits about
// a second and then answers its failure, every block still held.
TEST(PoolHeld, APooledCallAnswersItsFailureWhenItsWaitRunsOut) {
    int tried = 0;
    for (const PooledCall& c : Calls()) {
        if (c.what != "ax exhibit, 12 payments" && c.what != "qnSortV, one row more") continue;
        ++tried;
        SCOPED_TRACE(c.what);
        qn::testing::PoolClassHeld<LoadedPool> held(c.sizeClass);
        Value answer;
        EXPECT_TRUE(qn::testing::AnswersWhenItsWaitRunsOut(held, c.sizeClass, [&c] { return CallFromRange(c); },
                                                            &answer));
        EXPECT_EQ(answer, c.failure) << answer.ToText();
    }
    EXPECT_EQ(tried, 2);  // both sizes, two kinds of failure
    ExpectPoolWhole();
}

// The exports of the loaded add-in that a C caller calculating exhibits
// beside the sheet uses.
struct CExhibits {
    using Acquire = qnDetailRecord* (*)(std::int32_t);
    using Release = void (*)(qnDetailRecord*);
    using Ax = double (*)(double, std::int16_t, double, const char16_t*, double, double, bool, qnDetailRecord*);
    Acquire acquire = nullptr;
    Release release = nullptr;
    Ax ax = nullptr;
    CExhibits() {
        void* library = ::dlopen(QN_POOL_WATCH_ADDIN, RTLD_NOW | RTLD_NOLOAD);
        if (library == nullptr) return;
        acquire = reinterpret_cast<Acquire>(::dlsym(library, "AcquireDetailMemory"));
        release = reinterpret_cast<Release>(::dlsym(library, "ReleaseDetailMemory"));
        ax = reinterpret_cast<Ax>(::dlsym(library, "qn_ax"));
        ::dlclose(library);  // the host keeps it loaded
    }
    bool Bound() const { return acquire != nullptr && release != nullptr && ax != nullptr; }
    // The monthly (or 26 a year) exhibit of ax(65) in a record the caller took.
    double Exhibit(std::int16_t m, qnDetailRecord* record) const {
        record->request = 1;
        return ax(65, m, 0.05, u"Standard Ultimate Life Table", -1, 0, false, record);
    }
};

// A burst of one size class: as many C callers as the class has blocks,
// each calculating exhibits in records of its own, and sheet threads
// recalculating a worksheet call of the same class through the host, all
// at once. The C callers first take every block and hold it until a sheet
// call is seen waiting (or every sheet call has answered), then calculate,
// give their records back and go on taking, calculating and giving back.
// Every call answers its value: no sheet call answers its failure because
// the C callers held the class when it came.
TEST(PoolHeld, ABurstOfOneClassAnswersEveryCall) {
    PoolHost::Get();
    const CExhibits c_side;
    ASSERT_TRUE(c_side.Bound());
    constexpr int kCallers = qnPoolBlocksPerClass, kCallerRounds = 3, kSheets = 4, kSheetRounds = 3;
    for (const PooledCall& c : Calls()) {
        if (c.sizeClass < 0) continue;
        SCOPED_TRACE(c.what);
        const Value free = CallFromRange(c);
        ASSERT_FALSE(Failed(free)) << free.ToText();
        const std::int16_t m = c.sizeClass == kLargeRecordClass ? 26 : 12;
        qnDetailRecord* first = c_side.acquire(m);
        ASSERT_NE(first, nullptr);
        const double expected = c_side.Exhibit(m, first);  // each C call's value, with its rows
        c_side.release(first);
        ASSERT_NE(expected, QN_FAILURE_VALUE);

        std::atomic<int> holding{0}, sheetsDone{0};
        std::vector<double> values(kCallers * kCallerRounds, QN_FAILURE_VALUE);
        std::vector<Value> answers(kSheets * kSheetRounds);
        std::vector<std::thread> threads;
        for (int t = 0; t < kCallers; ++t) {
            threads.emplace_back([&, t] {
                qnDetailRecord* record = c_side.acquire(m);
                holding.fetch_add(1);
                while (LoadedPool::Waiting(c.sizeClass) == 0 && sheetsDone.load() < kSheets)
                    std::this_thread::yield();
                for (int round = 0; round < kCallerRounds; ++round) {
                    if (round > 0) record = c_side.acquire(m);
                    if (record != nullptr) values[t * kCallerRounds + round] = c_side.Exhibit(m, record);
                    c_side.release(record);
                }
            });
        }
        while (holding.load() < kCallers) std::this_thread::yield();
        EXPECT_EQ(LoadedPool::Free(c.sizeClass), 0);  // the class is the C callers'
        for (int s = 0; s < kSheets; ++s) {
            threads.emplace_back([&, s] {
                for (int round = 0; round < kSheetRounds; ++round) answers[s * kSheetRounds + round] = CallFromRange(c);
                sheetsDone.fetch_add(1);
            });
        }
        for (std::thread& t : threads) t.join();
        for (std::size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], free) << "sheet call " << i;
        for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i], expected) << "C call " << i;
        ExpectPoolWhole();
    }
}

// Exhibits of every form family at payment counts drawn at the classes'
// edge (24 and 25) and across 1 to 366, at a flat rate or yearly rates: a
// count above 24 takes the large record, any other the small one, and only
// the held one fails (its own thread's hold) or waits (another's). The
// single equivalent rate of a flat rate is that rate, and takes no record.
TEST(PoolHeld, ExhibitsAtRandomPaymentCountsMeetOnlyTheirOwnClass) {
    struct Form {
        const char* name;
        std::vector<std::string> args;  // "m": the payment count, "i": the interest, "r": the request
    };
    const std::vector<Form> forms = {
        {"ax", {"65", "m", "i", kSult, "@missing", "@missing", "@missing", "@missing", "r"}},
        {"AAx", {"65", "m", "i", kSult, "@missing", "@missing", "@missing", "r"}},
        {"nac", {"5", "10", "m", "i", "@missing", "@missing", "@missing", "r"}},
        {"axy", {"65", "62", "m", "i", kSult, kSult, "@missing", "@missing", "@missing", "@missing", "@missing", "r"}},
    };
    const int edges[] = {1, 2, 12, 24, 25, 26, 365, 366};
    const char* const requests[] = {"1", "2", "3", "-1", "-2", "-3"};
    std::mt19937 random(127);
    std::uniform_int_distribution<int> anyCount(1, 366), coin(0, 1);
    int failures = 0, waits = 0, others = 0;
    for (int i = 0; i < 48; ++i) {
        const Form& form = forms[random() % forms.size()];
        const int m = coin(random) ? edges[random() % std::size(edges)] : anyCount(random);
        const char* request = requests[random() % std::size(requests)];
        const bool flat = coin(random) == 1;
        const bool takesNone = flat && std::string(request) == "-1";
        PooledCall c{form.name, form.name, {}, 40, 8,
                     takesNone ? -1 : m > 24 ? kLargeRecordClass : kSmallRecordClass};
        for (const std::string& a : form.args)
            c.args.push_back(qn::host::ParseValue(a == "m"   ? std::to_string(m)
                                                  : a == "i" ? (flat ? "0.05" : "{0.05;0.04;0.045}")
                                                  : a == "r" ? request
                                                             : a));
        c.what = std::string(form.name) + " m=" + std::to_string(m) + (flat ? " flat" : " yearly") + " request " +
                 request;
        SCOPED_TRACE(c.what);
        const Value free = CallFromRange(c);
        ASSERT_FALSE(Failed(free)) << free.ToText();
        // An exhibit, or the rate alone.
        ASSERT_EQ(free.kind, std::string(request) == "-1" ? Value::Kind::Num : Value::Kind::Multi) << free.ToText();
        const int held = coin(random) ? kSmallRecordClass : kLargeRecordClass;
        const bool ownHold = coin(random) == 1;
        SCOPED_TRACE(std::string("class ") + std::to_string(held) + (ownHold ? ", own hold" : ", held apart"));
        Value answer;
        const bool atOnce = AnsweredWithoutWaiting(c, held, ownHold, &answer);
        const bool itsClass = held == c.sizeClass;
        EXPECT_EQ(atOnce, ownHold || !itsClass) << (atOnce ? "did not wait for a release" : "waited");
        EXPECT_EQ(answer, itsClass && ownHold ? kValueError : free) << answer.ToText();
        ++(!itsClass ? others : ownHold ? failures : waits);
        ExpectPoolWhole();
    }
    // Every outcome was met, or the draw tells nothing.
    EXPECT_GT(failures, 5);
    EXPECT_GT(waits, 5);
    EXPECT_GT(others, 10);
}

}  // namespace
