// qn-dataservice: the stand-in data service. Serves HTTPS on a loopback
// address and answers POST /api/data/v1/<operation> from a folder of items.
//
//   qn-dataservice --cert FILE --key FILE [--items DIR] [--host ADDRESS]
//                  [--port N] [--port-file FILE] [--parent-pid PID]
//                  [--control-stdin] [--next "WORDS"]... [--cleanup DIR]
//                  [--role admin|user] [--idle-seconds N]
//
// Connections are kept open between requests (HTTP/1.1 keep-alive) until
// they have been idle for --idle-seconds (default 5).
// --role says who the service's one account is (default: QN_DATASERVICE_ROLE,
// else an ordinary user, who may read but not write).
// The chosen port is written as "port <n>" on the first line of standard
// output (and to --port-file). The service ends when the process that
// started it ends (or --parent-pid ends), on SIGTERM, and, with
// --control-stdin, when its standard input closes; --cleanup names a folder
// (of the launcher's) to remove then. With --control-stdin it
// reads one command per line and answers each with one line, "ok ..." or
// "error <text>":
//   next WORDS   force the answer to a later request (op=NAME delay=MS
//                status=N location=URL drop=1 body=REST-OF-LINE)
//   clear        drop forced answers and the request log
//   requests     "ok" and a JSON array of the requests received
//   connections  "ok N": the connections that carried those requests
//   ping         "ok"
//   stop         "ok", then the service ends
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <latch>
#include <limits>
#include <set>
#include <string>
#include <thread>

#include <httplib.h>
#include <openssl/rand.h>
#include <nlohmann/json.hpp>

#include "platform/crypto/crypto.h"
#include "tools/dataservice/service.h"

namespace {

using qn::standin::ForcedAnswer;
using qn::standin::Service;

constexpr std::size_t kWorkers = 64;

struct Options {
    std::string cert, key, items, host = "127.0.0.1", portFile, cleanup;
    int port = 0;
    int idleSeconds = 5;
    pid_t parentPid = 0;
    bool controlStdin = false;
    std::vector<ForcedAnswer> forced;
    qn::standin::ServiceSettings settings;
};

// Workers that have each met their first use of the TLS library's random
// generators (and, with it, of their own memory arena), as in a service that
// has been running: otherwise a new connection's handshake pays for it
// whenever it lands on a worker that has not served one yet. Each worker
// takes one of these tasks, as each waits until all are taken.
httplib::ThreadPool* WarmWorkers() {
    auto* pool = new httplib::ThreadPool(kWorkers);
    auto all = std::make_shared<std::latch>(static_cast<std::ptrdiff_t>(kWorkers));
    for (std::size_t i = 0; i < kWorkers; ++i) {
        pool->enqueue([all] {
            unsigned char bytes[16];
            RAND_bytes(bytes, sizeof bytes);
            RAND_priv_bytes(bytes, sizeof bytes);
            all->arrive_and_wait();
        });
    }
    return pool;
}

[[noreturn]] void Usage(const std::string& problem) {
    std::cerr << "qn-dataservice: " << problem << "\n"
              << "usage: qn-dataservice --cert FILE --key FILE [--items DIR] [--host ADDRESS] [--port N]\n"
              << "                      [--port-file FILE] [--parent-pid PID] [--control-stdin] [--next WORDS]...\n"
              << "                      [--role admin|user] [--idle-seconds N]\n";
    std::exit(2);
}

bool IsLoopback(const std::string& host) {
    in_addr v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    if (const char* role = std::getenv("QN_DATASERVICE_ROLE")) {
        auto parsed = qn::standin::ParseRole(role);
        if (!parsed) Usage("QN_DATASERVICE_ROLE is admin or user");
        options.settings.role = *parsed;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Usage(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--cert") options.cert = value();
        else if (arg == "--key") options.key = value();
        else if (arg == "--items") options.items = value();
        else if (arg == "--host") options.host = value();
        else if (arg == "--port") options.port = std::atoi(value().c_str());
        else if (arg == "--port-file") options.portFile = value();
        else if (arg == "--parent-pid") options.parentPid = static_cast<pid_t>(std::atoi(value().c_str()));
        else if (arg == "--control-stdin") options.controlStdin = true;
        else if (arg == "--cleanup") options.cleanup = value();
        else if (arg == "--idle-seconds") options.idleSeconds = std::atoi(value().c_str());
        else if (arg == "--role") {
            auto role = qn::standin::ParseRole(value());
            if (!role) Usage("--role is admin or user");
            options.settings.role = *role;
        }
        else if (arg == "--next") {
            auto forced = ForcedAnswer::Parse(value());
            if (!forced) Usage("malformed --next");
            options.forced.push_back(*forced);
        } else Usage("unknown option " + arg);
    }
    if (options.cert.empty() || options.key.empty()) Usage("--cert and --key are required");
    // Only ever reachable from this machine.
    if (!IsLoopback(options.host)) Usage("--host must be a loopback address");
    if (options.port < 0 || options.port > 65535) Usage("--port out of range");
    if (options.idleSeconds < 1 || options.idleSeconds > 3600) Usage("--idle-seconds is 1..3600");
    // Only a folder the launcher made is ever removed.
    if (!options.cleanup.empty() &&
        std::filesystem::path(options.cleanup).filename().string().rfind("qn-dataservice-", 0) != 0)
        Usage("--cleanup names a folder the launcher did not make");
    return options;
}

// The client connections that carried requests, told apart by their
// address and port, since the last "clear".
class ConnectionLog {
public:
    void Note(const httplib::Request& request) {
        std::lock_guard<std::mutex> guard(lock_);
        seen_.insert(request.remote_addr + " " + std::to_string(request.remote_port));
    }
    void Clear() {
        std::lock_guard<std::mutex> guard(lock_);
        seen_.clear();
    }
    std::size_t Count() const {
        std::lock_guard<std::mutex> guard(lock_);
        return seen_.size();
    }

private:
    mutable std::mutex lock_;
    std::set<std::string> seen_;
};

// The requests between their arrival and their answer: stopping waits for
// them, not for the connections clients keep idle.
class InFlight {
public:
    class Scope {
    public:
        explicit Scope(InFlight& owner) : owner_(owner) { owner_.Change(+1); }
        ~Scope() { owner_.Change(-1); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        InFlight& owner_;
    };
    // False when some are still being answered after `limit`.
    bool WaitUntilNone(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> guard(lock_);
        return idle_.wait_for(guard, limit, [&] { return count_ == 0; });
    }

private:
    void Change(int by) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            count_ += by;
        }
        idle_.notify_all();
    }
    std::mutex lock_;
    std::condition_variable idle_;
    int count_ = 0;
};

std::string RequestsJson(const Service& service) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& request : service.Received())
        list.push_back({{"operation", request.operation},
                        {"data", qn::crypto::Base64Encode(request.data.data(), request.data.size())}});
    return list.dump();
}

// One control command; false when the service is to end.
bool Control(const std::string& line, Service& service, ConnectionLog& connections) {
    const auto space = line.find(' ');
    const std::string command = line.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (command == "next") {
        auto forced = ForcedAnswer::Parse(rest);
        if (!forced) {
            std::cout << "error malformed answer" << std::endl;
            return true;
        }
        service.Force(*forced);
        std::cout << "ok" << std::endl;
    } else if (command == "clear") {
        service.Clear();
        connections.Clear();
        std::cout << "ok" << std::endl;
    } else if (command == "requests") {
        std::cout << "ok " << RequestsJson(service) << std::endl;
    } else if (command == "connections") {
        std::cout << "ok " << connections.Count() << std::endl;
    } else if (command == "ping") {
        std::cout << "ok" << std::endl;
    } else if (command == "stop") {
        std::cout << "ok" << std::endl;
        return false;
    } else {
        std::cout << "error unknown command" << std::endl;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const pid_t startedBy = ::getppid();
    Options options = ParseOptions(argc, argv);
    if (options.parentPid == 0) {
        // End with the process that started us, even when it is killed.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != startedBy) return 0;
    }
    // Signals are taken by one thread, so that the service stops cleanly.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    std::string itemsFolder = options.items;
    if (itemsFolder.empty()) {
        char pattern[] = "/tmp/qn-dataservice-items-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) return 1;
        itemsFolder = pattern;
    }
    qn::standin::ItemStore items(itemsFolder);
    qn::standin::OperationRegistry registry;
    qn::standin::RegisterStandardOperations(registry, options.settings);
    Service service(items, std::move(registry));
    for (auto& forced : options.forced) service.Force(std::move(forced));

    httplib::SSLServer server(options.cert.c_str(), options.key.c_str());
    if (!server.is_valid()) {
        std::cerr << "qn-dataservice: cannot use the certificate or key\n";
        return 1;
    }
    server.set_payload_max_length(4 * qn::standin::kMaxRequestBytes);
    // A kept connection holds a worker while it waits for its next request,
    // so there are workers for many client threads at once, and a client's
    // connection is closed only when it has been idle, never after a count.
    server.new_task_queue = &WarmWorkers;
    server.set_keep_alive_timeout(options.idleSeconds);
    server.set_keep_alive_max_count(std::numeric_limits<std::size_t>::max());
    // An answer goes out in several writes (headers, body); on a kept
    // connection the later ones would otherwise wait for the client's
    // delayed acknowledgement. Accepted connections take this from the
    // listening socket.
    server.set_socket_options([](int sock) {
        httplib::default_socket_options(sock);
        int yes = 1;
        ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    });
    ConnectionLog connections;
    InFlight inFlight;
    server.Post(R"(/api/data/v1/.*)", [&](const httplib::Request& request, httplib::Response& response) {
        connections.Note(request);
        InFlight::Scope answering(inFlight);
        const auto answer = service.Answer(request.path, request.body);
        response.status = answer.status;
        if (!answer.location.empty()) response.set_header("Location", answer.location);
        if (answer.drop) {
            // Announce more than is sent, send half, and give up: the
            // connection closes in the middle of the answer.
            const std::string body = answer.body;
            response.set_content_provider(body.size() + 64, answer.contentType.c_str(),
                                          [body](std::size_t, std::size_t, httplib::DataSink& sink) {
                                              sink.write(body.data(), body.size() / 2);
                                              return false;
                                          });
            return;
        }
        response.set_content(answer.body, answer.contentType.c_str());
    });
    const int port = options.port == 0 ? server.bind_to_any_port(options.host)
                                       : (server.bind_to_port(options.host, options.port) ? options.port : -1);
    if (port <= 0) {
        std::cerr << "qn-dataservice: cannot listen on " << options.host << "\n";
        return 1;
    }
    if (!options.portFile.empty()) {
        const std::string temporary = options.portFile + ".new";
        std::ofstream(temporary) << port << "\n";
        std::filesystem::rename(temporary, options.portFile);
    }
    std::cout << "port " << port << std::endl;

    std::mutex lock;
    std::condition_variable changed;
    bool stopping = false;
    bool listenerDone = false;
    auto stop = [&] {
        {
            std::lock_guard<std::mutex> guard(lock);
            stopping = true;
        }
        changed.notify_all();
        service.Shutdown();
        server.stop();
    };

    std::thread listener([&] {
        server.listen_after_bind();
        {
            std::lock_guard<std::mutex> guard(lock);
            listenerDone = true;
        }
        changed.notify_all();
    });
    std::thread signalWatcher([&] {
        int received = 0;
        ::sigwait(&signals, &received);
        stop();
    });
    std::thread parentWatcher([&] {
        std::unique_lock<std::mutex> guard(lock);
        while (!stopping) {
            if (options.parentPid > 0 ? (::kill(options.parentPid, 0) != 0 && errno == ESRCH)
                                      : ::getppid() != startedBy)
                break;
            changed.wait_for(guard, std::chrono::milliseconds(200));
        }
        guard.unlock();
        stop();
    });

    if (options.controlStdin) {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!Control(line, service, connections)) break;
        }
        stop();  // the controlling process is gone or asked us to end
    }
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return stopping || listenerDone; });
    }
    // Answers in flight get a moment to go out. A worker waiting on a
    // connection a client keeps idle would hold the server until the idle
    // time passes; the service does not wait for those.
    inFlight.WaitUntilNone(std::chrono::seconds(1));
    bool finished = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        finished = listenerDone;
    }
    std::error_code ec;
    if (!finished) {
        if (options.items.empty()) std::filesystem::remove_all(itemsFolder, ec);
        if (!options.cleanup.empty()) std::filesystem::remove_all(options.cleanup, ec);
        std::fflush(nullptr);
        std::_Exit(0);
    }
    listener.join();
    stop();
    parentWatcher.join();
    // Wake the signal thread, which has nothing more to wait for.
    ::pthread_kill(signalWatcher.native_handle(), SIGTERM);
    signalWatcher.join();
    if (options.items.empty()) std::filesystem::remove_all(itemsFolder, ec);
    if (!options.cleanup.empty()) std::filesystem::remove_all(options.cleanup, ec);
    return 0;
}
