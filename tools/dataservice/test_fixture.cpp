#include "tools/dataservice/test_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace qn::standin::testing {

namespace fs = std::filesystem;

namespace {

// Runs a command looked up through PATH and returns its exit code, or -1 when it cannot start or
// ends by a signal; EINTR restarts the wait.
int RunAndWait(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Held as a function-local static, so its destructor removes the generated folder when the test
// process exits, ignoring removal errors.
struct CertificateFolder {
    Certificates certificates;
    ~CertificateFolder() {
        std::error_code ec;
        if (!certificates.folder.empty()) fs::remove_all(certificates.folder, ec);
    }
};

}  // namespace

const Certificates& TestCertificates() {
    static CertificateFolder made;
    static std::once_flag once;
    // The certificates are made once per process; if the lambda throws, the flag stays unset and
    // the next call tries again.
    std::call_once(once, [] {
        // mkdtemp rewrites the six X characters in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/qn-test-certs-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot make a certificate folder");
        const fs::path folder = pattern;
        made.certificates.folder = folder;
        const std::string script = std::string(QN_DATASERVICE_SCRIPTS) + "/make-certs.sh";
        if (RunAndWait({"bash", script, folder.string()}) != 0)
            throw std::runtime_error("make-certs.sh failed");
        made.certificates.ca = folder / "ca.pem";
        made.certificates.serverCert = folder / "server.pem";
        made.certificates.serverKey = folder / "server.key";
        made.certificates.wrongHostCert = folder / "wrong-host.pem";
        made.certificates.wrongHostKey = folder / "wrong-host.key";
        made.certificates.expiredCert = folder / "expired.pem";
        made.certificates.expiredKey = folder / "expired.key";
        made.certificates.otherCa = folder / "other-ca.pem";
    });
    return made.certificates;
}

namespace {

// Reaps the child when it ends within `limit`; false when it is still running.
bool ReapWithin(pid_t pid, std::chrono::milliseconds limit) {
    // Polls every 20 ms with WNOHANG, where 0 means still running. A failed wait other than EINTR,
    // such as for a child already reaped, counts as gone.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

DataServiceProcess::DataServiceProcess() : DataServiceProcess(Options{}) {}

DataServiceProcess::DataServiceProcess(Options options) {
    const Certificates& certificates = TestCertificates();
    if (options.cert.empty()) options.cert = certificates.serverCert;
    if (options.key.empty()) options.key = certificates.serverKey;

    std::vector<std::string> command = {QN_DATASERVICE_PROGRAM, "--cert", options.cert.string(), "--key",
                                        options.key.string(),   "--control-stdin",
                                        // Watched by process, not by the starting thread (the
                                        // death signal would follow the thread).
                                        "--parent-pid", std::to_string(::getpid())};
    if (!options.items.empty()) {
        command.push_back("--items");
        command.push_back(options.items.string());
    }
    command.insert(command.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char*> argv;
    for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    int toChild[2];
    int fromChild[2];
    // O_CLOEXEC keeps these pipe ends out of the child, so only the dup2 copies on 0 and 1 survive
    // exec. If the child held the write end of its own input, closing that end here would never
    // give it end of file.
    if (::pipe2(toChild, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    // posix_spawn takes a path, not a name to search for. The child's pipe ends are closed right
    // after, so end of file reaches each side once the other closes its end.
    const int rc = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    if (rc != 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        pid_ = -1;
        throw std::runtime_error("cannot start qn-dataservice");
    }
    input_ = ::fdopen(toChild[1], "w");
    output_ = ::fdopen(fromChild[0], "r");

    // The first line names the port; end of output means it did not start.
    char line[128] = {};
    unsigned port = 0;
    // Anything but "port N" with N from 1 to 65535, or end of output, stops and reaps the child
    // before throwing. Stop is called here because a constructor that throws never runs the
    // destructor.
    if (std::fgets(line, sizeof line, output_) == nullptr || std::sscanf(line, "port %u", &port) != 1 ||
        port == 0 || port > 65535) {
        Stop();
        throw std::runtime_error("qn-dataservice did not start");
    }
    port_ = static_cast<std::uint16_t>(port);
}

DataServiceProcess::~DataServiceProcess() { Stop(); }

void DataServiceProcess::Stop() {
    // Closing its input ends the service; waiting reaps it.
    if (input_ != nullptr) std::fclose(input_);
    if (output_ != nullptr) std::fclose(output_);
    input_ = nullptr;
    output_ = nullptr;
    if (pid_ > 0) {
        // A service that does not end on its own (a busy machine can leave its
        // server thread stuck in shutdown) is asked by signal, then ended, so
        // that no test waits forever for it.
        if (!ReapWithin(pid_, std::chrono::seconds(10))) {
            ::kill(pid_, SIGTERM);
            // After 10 s the child gets SIGTERM, and 5 s later SIGKILL followed by a blocking
            // wait, so Stop returns only once the child is reaped.
            if (!ReapWithin(pid_, std::chrono::seconds(5))) {
                ::kill(pid_, SIGKILL);
                int status = 0;
                while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
                }
            }
        }
        pid_ = -1;
    }
}

// Always loopback; port_ comes from the child's first output line.
std::string DataServiceProcess::Endpoint() const { return "127.0.0.1:" + std::to_string(port_); }

// Writes one command line, then reads until a newline, joining 4096-byte chunks of a longer reply.
// Returns the reply without its newline, "error not running" after Stop, or "error no answer" when
// output ends before anything is read.
std::string DataServiceProcess::Control(const std::string& command) {
    if (input_ == nullptr || output_ == nullptr) return "error not running";
    std::fputs((command + "\n").c_str(), input_);
    std::fflush(input_);
    std::string reply;
    char chunk[4096];
    while (std::fgets(chunk, sizeof chunk, output_) != nullptr) {
        reply += chunk;
        if (!reply.empty() && reply.back() == '\n') break;
    }
    if (!reply.empty() && reply.back() == '\n') reply.pop_back();
    return reply.empty() ? "error no answer" : reply;
}

// Without a given CA path, the CA from TestCertificates is used; endpoint_ and ca_ each get a
// variable name with its value.
UseDataService::UseDataService(const DataServiceProcess& service, std::optional<fs::path> ca)
    : endpoint_("QUENNEX_DATA_SERVICE", service.Endpoint()),
      ca_("QUENNEX_DATA_SERVICE_CA", (ca ? *ca : TestCertificates().ca).string()) {}

}  // namespace qn::standin::testing
