// qn_close_sweep: the add-in's life in the stand-in host (xlAutoOpen, the
// start-up tick that sets the core up, one worksheet call, xlAutoClose,
// detach and unload) with one of the host thread's allocations refused,
// alone ("once") or with every later one ("rest"). The sweeping process
// loads the add-in (and, for the close phase, opens it and sets it up);
// each run is a child process of it that goes on from there, making the
// call (and the connection to the service that it needs) itself. A run
// that ends its process (a signal, std::terminate, or one that hangs past
// the run's time limit) counts as an end. Whatever the calls answer under a
// refusal, the close must answer and the host unload.
//
//   qn_close_sweep [--phase open|close] [--every N] [--jobs J] [--quiet] [--run K once|rest]
//                  ADDIN NAME [ARG...]
//
// With --phase open (the default) k counts from xlAutoOpen and every N-th
// k is swept (--every, 1 by default); with --phase close k counts from
// xlAutoClose and every k is swept. The load itself (dlopen and the
// attach) is not swept: a loader call that fails for want of memory inside
// a library's constructor leaves the C library's error state broken for
// the dlopen around it (glibc 2.36), which is not the add-in's to mend (the
// add-in starts nothing of the TLS library while it loads: the set-up's
// first digest or request does, inside the swept run). k runs from 1 until a run refuses
// nothing. J runs (4 by default) go side by side. The call's arguments are
// in qnhost's form (qn::host::ParseValue). Prints one line a way:
//
//   <phase> <way>: <runs> runs, <ends> ends
//
// and exits 0 when no run ended its process, else 1. --run makes the one
// run K in this process (for a debugger). Needs the service's
// settings in the environment (tests/core/with_service.sh).
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/win/clock.h"

extern "C" void close_sweep_arm(long k, int rest);
extern "C" int close_sweep_disarm(void);

namespace {

using qn::host::Host;
using qn::host::Value;

struct Setting {
    std::string addin;
    std::string name;
    std::vector<Value> args;
    bool closePhase = false;
};

enum Outcome : int { kAnswered = 0, kNothingRefused = 3 };
constexpr unsigned kRunSeconds = 60;

// The host, its clock, and what the sweeping process has done already;
// every run is a child of that process and goes on from there.
struct Prepared {
    qn::win::ManualClock clock;
    qn::win::ScopedClock scoped{clock};
    Host host;
    bool opened = false;
};

// The runs' common part, made once: the add-in loaded and, for the close
// phase, opened and set up.
void Prepare(const Setting& s, Prepared& p) {
    std::string problem;
    if (!p.host.Load(s.addin, &problem)) {
        std::fprintf(stderr, "qn_close_sweep: cannot load %s: %s\n", s.addin.c_str(), problem.c_str());
        std::exit(2);
    }
    p.host.ShareClock(&p.clock);
    if (!s.closePhase) return;
    if (!p.host.Open()) {
        std::fprintf(stderr, "qn_close_sweep: the add-in did not open\n");
        std::exit(2);
    }
    p.host.RunFor(700);  // the start-up task sets the core up on the first tick
    p.opened = true;
}

// The TLS library reseeds its random generator on its first use in a
// forked child, a step that a process that never forked does not take: it
// is taken before the refusal is armed.
void ReseedAfterFork() {
    void* crypto = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_NOLOAD);
    if (crypto == nullptr) return;
    using RandBytes = int (*)(unsigned char*, int);
    if (auto rand = reinterpret_cast<RandBytes>(dlsym(crypto, "RAND_bytes"))) {
        unsigned char bytes[16];
        (void)rand(bytes, static_cast<int>(sizeof bytes));
    }
    dlclose(crypto);
}

// The run in the child process: its exit status says whether anything was
// refused. The call is made in the child, so that the connection it makes
// to the service is the child's own, which the close then closes.
[[noreturn]] void Child(const Setting& s, Prepared& p, long k, bool rest) {
    alarm(kRunSeconds);
    ReseedAfterFork();
    Host& host = p.host;
    try {
        if (!s.closePhase) {
            close_sweep_arm(k, rest);
            if (host.Open()) host.RunFor(700);
        }
        host.Call(std::string_view(s.name), s.args);
        if (s.closePhase) close_sweep_arm(k, rest);
        host.Close();
    } catch (const std::bad_alloc&) {
        // The host's own memory ran out; the add-in is closed and unloaded
        // below all the same.
    }
    host.Unload();
    const int refused = close_sweep_disarm();
    std::fflush(nullptr);
    std::_Exit(refused ? kAnswered : kNothingRefused);
}

struct Tally {
    long runs = 0, ends = 0;
};

// Runs the way's k from 1 (or every N-th) J at a time until a run refuses
// nothing.
Tally Sweep(const Setting& s, Prepared& p, bool rest, long every, int jobs, bool quiet) {
    Tally t;
    std::map<pid_t, long> running;
    long next = 1;
    bool over = false;
    while (!running.empty() || !over) {
        while (!over && static_cast<int>(running.size()) < jobs) {
            std::fflush(nullptr);
            const pid_t pid = fork();
            if (pid < 0) {
                std::perror("fork");
                std::exit(2);
            }
            if (pid == 0) Child(s, p, next, rest);
            running[pid] = next;
            next += every;
        }
        int status = 0;
        const pid_t pid = wait(&status);
        if (pid < 0) break;
        const long k = running[pid];
        running.erase(pid);
        if (WIFEXITED(status) && WEXITSTATUS(status) == kNothingRefused) {
            over = true;
            continue;
        }
        ++t.runs;
        if (WIFEXITED(status) && WEXITSTATUS(status) == kAnswered) continue;
        ++t.ends;
        if (!quiet) {
            if (WIFSIGNALED(status))
                std::printf("  %s k=%ld: ended by signal %d\n", rest ? "rest" : "once", k, WTERMSIG(status));
            else
                std::printf("  %s k=%ld: ended with status %d\n", rest ? "rest" : "once", k, WEXITSTATUS(status));
        }
    }
    return t;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: qn_close_sweep [--phase open|close] [--every N] [--jobs J] [--quiet] [--run K once|rest]\n"
                 "                      ADDIN NAME [ARG...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Setting s;
    long every = 1;
    int jobs = 4;
    bool quiet = false;
    long only = 0;
    bool onlyRest = false;
    int a = 1;
    for (; a < argc && std::strncmp(argv[a], "--", 2) == 0; ++a) {
        const std::string option = argv[a];
        if (option == "--quiet") {
            quiet = true;
        } else if (a + 1 >= argc) {
            return Usage();
        } else if (option == "--phase") {
            const std::string phase = argv[++a];
            if (phase != "open" && phase != "close") return Usage();
            s.closePhase = phase == "close";
        } else if (option == "--every") {
            every = std::atol(argv[++a]);
        } else if (option == "--jobs") {
            jobs = std::atoi(argv[++a]);
        } else if (option == "--run" && a + 2 < argc) {
            only = std::atol(argv[++a]);
            onlyRest = std::string(argv[++a]) == "rest";
        } else {
            return Usage();
        }
    }
    if (argc - a < 2 || every < 1 || jobs < 1) return Usage();
    s.addin = argv[a++];
    s.name = argv[a++];
    for (; a < argc; ++a) s.args.push_back(qn::host::ParseValue(argv[a]));
    if (s.closePhase) every = 1;
    Prepared prepared;
    Prepare(s, prepared);
    if (only > 0) Child(s, prepared, only, onlyRest);
    bool ended = false;
    for (bool rest : {false, true}) {
        const Tally t = Sweep(s, prepared, rest, every, jobs, quiet);
        std::printf("%s %s %s: %ld runs, %ld ends\n", s.closePhase ? "close" : "open", rest ? "rest" : "once",
                    s.name.c_str(), t.runs, t.ends);
        ended = ended || t.ends != 0;
    }
    std::fflush(nullptr);
    std::_Exit(ended ? 1 : 0);  // the prepared add-in is left to the process's end
}
