#include "platform/net/https.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>
#include <mutex>
#include <string>
#include <memory>
#include <type_traits>
#include <unordered_map>

#include "platform/crypto/crypto.h"
#include "platform/entry/kept_until_unload.h"
#include "platform/entry/thread_storage.h"
#include "platform/net/trust.h"
#include "platform/win/environment.h"
#include "platform/win/last_error.h"
#include "platform/win/utf.h"

namespace qn::net {

struct Handle {
    enum class Kind { Session, Connection, Request };
    explicit Handle(Kind k) : kind(k) {}
    virtual ~Handle() = default;
    // What a handle opened from this one starts with.
    void InheritTimeouts(const Handle& from) {
        resolveMs = from.resolveMs;
        connectMs = from.connectMs;
        sendMs = from.sendMs;
        receiveMs = from.receiveMs;
    }
    const Kind kind;
    // Phase limits in milliseconds; 0 = none.
    int resolveMs = 0;
    int connectMs = 60000;
    int sendMs = 30000;
    int receiveMs = 30000;
};

namespace {

using win::SetLastError;
using SteadyClock = std::chrono::steady_clock;

// Body bytes buffered ahead of the reader before the transfer is paused, so
// that an answer larger than the reader wants never piles up in memory.
constexpr std::size_t kMaxBuffered = 1 << 20;

struct Session final : Handle {
    Session() : Handle(Kind::Session) {}
    std::string userAgent;
};

struct Connection final : Handle {
    Connection() : Handle(Kind::Connection) {}
    std::string userAgent;
    std::string host;  // as written in a URL: IPv6 in brackets
    std::uint16_t port = 443;
};

struct Request final : Handle {
    Request() : Handle(Kind::Request) {}
    ~Request() override;

    enum class State { Opened, Sent, Received, Failed };
    State state = State::Opened;
    std::string userAgent;
    std::string url;
    std::string host;  // the connection's, for the reasons of a refused certificate
    std::string verb;
    RedirectPolicy redirects = RedirectPolicy::DisallowHttpsToHttp;
    std::size_t bodyLength = 0;

    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* headerList = nullptr;
    std::shared_ptr<const TrustStore> trust;  // what the connection was verified against
    bool handshakeBegun = false;  // a new connection's TLS context was made
    bool trustPrepared = false;

    bool finished = false;
    CURLcode result = CURLE_OK;
    bool headersComplete = false;
    bool sawLocation = false;  // in the answer whose headers are arriving
    bool paused = false;
    std::string pending;  // body bytes received and not yet read
    std::size_t readPosition = 0;
    std::uint32_t failure = 0;  // the error of a failed transfer, kept for later calls
    // Why the service's certificate was refused, when a handshake failed on
    // it; empty otherwise.
    std::string certificateProblem;
    char errorText[CURL_ERROR_SIZE] = {};  // the library's words for a failed transfer

    std::size_t Buffered() const { return pending.size() - readPosition; }
};

std::mutex g_handlesLock;
// The open handles, owned here: a handle lives from its open to its close.
// Kept through an exit: requests on other threads may still be using them.
entry::KeptUntilUnload<std::unordered_map<const Handle*, std::unique_ptr<Handle>>> keptHandles;
constinit std::unordered_map<const Handle*, std::unique_ptr<Handle>>& g_handles = keptHandles.get();

// The connection a thread keeps open between its requests. It lives in the
// connection cache of a transfer group, which a request borrows while it
// runs and hands back when it closes; only one request or one thread's slot
// holds a group at a time, so no group is ever used by two threads at once.
// A connection made under other trusted authorities is not reused.
//
// Every thread's slot is linked into one list, so that the shut-down and
// the unload can close the connections of all threads (a slot's group and
// trust are read and written only under the list's lock). A thread whose
// connection was closed that way makes a new one on its next request.
//
// A process made by fork() inherits the forking thread's slot, and with it
// the parent's connection: one socket and one TLS session that the parent
// goes on using. The child must neither send on it nor close it (closing
// writes the session's closing alert and reads what is pending, both on the
// parent's session), so a group kept by another process is forgotten
// unused: the child's copy of the socket stays open until the child ends,
// and the child's next request makes a connection of its own.
struct KeptConnection;

// The list of every thread's slot. Never destroyed: a thread may still
// hand its group back while the process ends.
struct KeptList {
    std::mutex lock;
    KeptConnection* first = nullptr;
};
static_assert(std::is_trivially_destructible_v<KeptList>);
KeptList g_keptList;

struct KeptConnection {
    CURLM* group = nullptr;
    std::shared_ptr<const TrustStore> trust;
    pid_t owner = 0;  // the process that kept the group
    KeptConnection* previous = nullptr;
    KeptConnection* next = nullptr;

    KeptConnection() {
        std::lock_guard<std::mutex> guard(g_keptList.lock);
        next = g_keptList.first;
        if (next != nullptr) next->previous = this;
        g_keptList.first = this;
    }
    KeptConnection(const KeptConnection&) = delete;
    KeptConnection& operator=(const KeptConnection&) = delete;
    ~KeptConnection() {
        Kept closing;
        {
            std::lock_guard<std::mutex> guard(g_keptList.lock);
            closing = Take();
            if (previous != nullptr) previous->next = next;
            else g_keptList.first = next;
            if (next != nullptr) next->previous = previous;
        }
        closing.Close();
    }

    // A group taken out of a slot, closed outside the list's lock.
    struct Kept {
        CURLM* group = nullptr;
        std::shared_ptr<const TrustStore> trust;
        bool owned = false;
        // Closes the group's connection, or forgets a parent's unused.
        void Close() noexcept {
            if (group != nullptr && owned) curl_multi_cleanup(group);
            group = nullptr;
            trust.reset();
        }
    };
    // Empties the slot (call under the list's lock).
    Kept Take() noexcept {
        Kept taken{group, std::move(trust), group != nullptr && owner == getpid()};
        group = nullptr;
        trust.reset();
        return taken;
    }
};

// A thread without room for its slot keeps no connection.
qn::entry::PerThread<KeptConnection> g_kept;

// A transfer group for a request on this thread: the one kept here when it
// was made under the same authorities, otherwise a new one.
CURLM* BorrowGroup(const std::shared_ptr<const TrustStore>& trust) {
    KeptConnection* slot = g_kept.Find();
    KeptConnection::Kept kept;
    if (slot != nullptr) {
        std::lock_guard<std::mutex> guard(g_keptList.lock);
        kept = slot->Take();
    }
    if (kept.owned && kept.trust == trust) return kept.group;
    kept.Close();
    return curl_multi_init();
}

// Keeps a finished request's group, with the connection in it, for the
// next request of the closing thread.
void KeepGroup(CURLM* group, std::shared_ptr<const TrustStore> trust) noexcept {
    KeptConnection* slot = g_kept.Find();
    if (slot == nullptr) {
        curl_multi_cleanup(group);
        return;
    }
    KeptConnection::Kept replaced;
    {
        std::lock_guard<std::mutex> guard(g_keptList.lock);
        replaced = slot->Take();
        slot->group = group;
        slot->trust = std::move(trust);
        slot->owner = getpid();
    }
    replaced.Close();
}

// Closes the connection of every thread's slot, one slot at a time so that
// no group is closed under the list's lock.
void CloseEveryKeptConnection() noexcept {
    for (;;) {
        KeptConnection::Kept kept;
        {
            std::lock_guard<std::mutex> guard(g_keptList.lock);
            for (KeptConnection* slot = g_keptList.first; slot != nullptr && kept.group == nullptr;
                 slot = slot->next)
                kept = slot->Take();
        }
        if (kept.group == nullptr) return;
        kept.Close();
    }
}

// The transfer library, and with it the libraries it brings (its TLS, name
// and authentication libraries), stays loaded once it has been used: their
// clean-up when this library is unloaded would take memory of its own
// (thread-local data that the C library makes on first use, ending the
// process when it cannot), and their global start then runs once a process.
// Not done while this library loads: a loader call that fails for want of
// memory inside another one (a constructor inside dlopen) leaves the C
// library's error state broken for the outer call.
void KeepTransferLibraryLoaded() noexcept {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&curl_global_init), &info) == 0 || info.dli_fname == nullptr) return;
    if (void* handle = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(handle);
}

// The TLS library started, once a process: started here first, so that the
// transfer library's own start finds it running, loads no error texts and
// registers no clean-up at exit (see crypto::StartLibrary). A start that
// failed stays failed, as the library's own does.
bool TlsStarted() {
    static const bool started =
        crypto::StartLibrary() &&
        OPENSSL_init_ssl(OPENSSL_INIT_LOAD_CONFIG | OPENSSL_INIT_NO_LOAD_SSL_STRINGS |
                             OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS | OPENSSL_INIT_NO_ATEXIT,
                         nullptr) == 1;
    return started;
}

// The process's start of the transfer library, on the first session: false
// (for want of memory) when it could not be made, and a later session tries
// again.
bool GlobalInit() {
    static std::mutex lock;
    static bool closesAtUnload = false;
    static bool started = false;
    if (!TlsStarted()) return false;
    std::lock_guard<std::mutex> guard(lock);
    // The connections left open when this library is unloaded are closed
    // first, before anything they use goes.
    if (!closesAtUnload && !(closesAtUnload = entry::RunAtUnload(&CloseEveryKeptConnection))) return false;
    if (!started) {
        KeepTransferLibraryLoaded();
        started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    }
    return started;
}

Handle* Register(std::unique_ptr<Handle> owned) {
    Handle* handle = owned.get();
    std::lock_guard<std::mutex> guard(g_handlesLock);
    g_handles.emplace(handle, std::move(owned));
    return handle;
}

template <typename T>
T* Lookup(HINTERNET handle, Handle::Kind kind) {
    {
        std::lock_guard<std::mutex> guard(g_handlesLock);
        if (handle == nullptr || g_handles.count(handle) == 0) {
            SetLastError(win::ERROR_INVALID_HANDLE);
            return nullptr;
        }
    }
    if (handle->kind != kind) {
        SetLastError(ERROR_HTTP_INCORRECT_HANDLE_TYPE);
        return nullptr;
    }
    return static_cast<T*>(handle);
}

std::uint32_t ErrorFromCurl(CURLcode code) {
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return ERROR_HTTP_TIMEOUT;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return ERROR_HTTP_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
        return ERROR_HTTP_CANNOT_CONNECT;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return ERROR_HTTP_CONNECTION_ERROR;
    case CURLE_SEND_FAIL_REWIND:
        return ERROR_HTTP_RESEND_REQUEST;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_TOO_MANY_REDIRECTS:
        return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_USE_SSL_FAILED:
        return ERROR_HTTP_SECURE_FAILURE;
    case CURLE_OUT_OF_MEMORY:
        return win::ERROR_NOT_ENOUGH_MEMORY;
    case CURLE_URL_MALFORMAT:
        return ERROR_HTTP_INVALID_URL;
    default:
        return ERROR_HTTP_INTERNAL_ERROR;
    }
}

// Every handshake verifies against the process's one parsed set of
// authorities instead of parsing a bundle again.
CURLcode UseTrustStore(CURL*, void* context, void* user) {
    auto& request = *static_cast<Request*>(user);
    request.handshakeBegun = true;
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(context), request.trust->Get());
    return CURLE_OK;
}

// Why a handshake refused the service's certificate, in words. The
// verification's result names the failed check; a certificate that passed
// it and was still refused does not name the host asked for.
std::string CertificateProblem(Request& request) {
    long result = X509_V_OK;
    if (curl_easy_getinfo(request.easy, CURLINFO_SSL_VERIFYRESULT, &result) != CURLE_OK) result = X509_V_ERR_UNSPECIFIED;
    // The library checks the host name itself, after the chain: its words
    // then say so, whatever the chain's result.
    const std::string_view words(request.errorText);
    if (result == X509_V_OK || result == X509_V_ERR_HOSTNAME_MISMATCH || result == X509_V_ERR_IP_ADDRESS_MISMATCH ||
        words.find("host name") != std::string_view::npos)
        return "it does not name the host " + request.host;
    switch (result) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return "it has expired";
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return "it is not valid yet";
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return "it was not issued by a trusted authority";
    default:
        return X509_verify_cert_error_string(result);
    }
}

bool Fail(Request& request, std::uint32_t error) {
    request.state = Request::State::Failed;
    request.failure = error;
    if (request.multi != nullptr && request.easy != nullptr) {
        curl_multi_remove_handle(request.multi, request.easy);
        curl_multi_cleanup(request.multi);
        request.multi = nullptr;
    }
    SetLastError(error);
    return false;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto& request = *static_cast<Request*>(user);
    const std::size_t length = size * count;
    const std::string_view line(data, length);
    if (line.substr(0, 5) == "HTTP/") {
        request.sawLocation = false;
    } else if (line.size() > 9 && strncasecmp(data, "location:", 9) == 0) {
        request.sawLocation = true;
    } else if (line == "\r\n" || line == "\n") {
        long status = 0;
        curl_easy_getinfo(request.easy, CURLINFO_RESPONSE_CODE, &status);
        // Neither an interim (1xx) answer nor a redirect about to be followed
        // is the answer.
        const bool followed = request.redirects != RedirectPolicy::Never && request.sawLocation &&
                              (status == 301 || status == 302 || status == 303 || status == 307 || status == 308);
        if (status >= 200 && !followed) request.headersComplete = true;
    }
    return length;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto& request = *static_cast<Request*>(user);
    const std::size_t length = size * count;
    request.headersComplete = true;
    if (request.Buffered() >= kMaxBuffered) {
        request.paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    if (request.readPosition > 0 && request.readPosition == request.pending.size()) {
        request.pending.clear();
        request.readPosition = 0;
    }
    request.pending.append(data, length);
    return length;
}

// a + b for two phase limits; 0 (no limit) when the later phase has none.
int Limit(int a, int b) {
    if (b <= 0) return 0;
    if (a <= 0) return b;
    return a > INT32_MAX - b ? INT32_MAX : a + b;
}

// Whether a little memory can still be had. Memory that has run out does
// not come back by waiting, and a transfer that cannot take what it needs
// to go on (the TLS library's records among it) may not fail by itself:
// it finds its socket ready again and again and turns until its time limit.
bool MemoryLeft() noexcept {
    constexpr std::size_t kProbeBytes = 256;
    void* probe = std::malloc(kProbeBytes);
    // The probe must really be taken: an optimiser that sees only a malloc
    // and its free may remove both.
    asm volatile("" : : "r"(probe) : "memory");
    std::free(probe);
    return probe != nullptr;
}

// Runs the transfer until `done` holds, the transfer ends, or limitMs passes
// (0: no limit). False with the last error set when the transfer failed, the
// limit passed or memory ran out.
template <typename Done>
bool Drive(Request& request, int limitMs, Done done) {
    if (request.multi == nullptr) return Fail(request, request.failure ? request.failure : ERROR_HTTP_INTERNAL_ERROR);
    const auto start = SteadyClock::now();
    for (;;) {
        if (request.multi != nullptr) {
            int running = 0;
            if (curl_multi_perform(request.multi, &running) != CURLM_OK)
                return Fail(request, ERROR_HTTP_INTERNAL_ERROR);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(request.multi, &left)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == request.easy) {
                    request.finished = true;
                    request.result = message->data.result;
                }
            }
        }
        if (request.finished && request.result != CURLE_OK) {
            if (request.result == CURLE_PEER_FAILED_VERIFICATION) request.certificateProblem = CertificateProblem(request);
            return Fail(request, ErrorFromCurl(request.result));
        }
        if (done()) return true;
        if (request.finished) return Fail(request, ERROR_HTTP_INVALID_SERVER_RESPONSE);
        if (request.handshakeBegun && !request.trustPrepared) {
            // The server is working on its first answer; what verifying it
            // will need is parsed meanwhile.
            request.trustPrepared = true;
            request.trust->Prepare();
            continue;
        }
        if (!MemoryLeft()) return Fail(request, win::ERROR_NOT_ENOUGH_MEMORY);
        int wait = 100;
        if (limitMs > 0) {
            const auto elapsed =
                std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count();
            if (elapsed >= limitMs) return Fail(request, ERROR_HTTP_TIMEOUT);
            wait = static_cast<int>(std::min<long long>(wait, limitMs - elapsed));
        }
        curl_multi_poll(request.multi, nullptr, 0, std::max(wait, 1), nullptr);
    }
}

bool IsPathCharacter(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("/-._~!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string EncodePath(std::u16string_view path) {
    const std::string utf8 = win::Utf16ToUtf8(path);
    std::string out;
    if (utf8.empty() || utf8.front() != '/') out.push_back('/');
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : utf8) {
        if (IsPathCharacter(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

bool IsTokenText(std::string_view text) {
    if (text.empty()) return false;
    for (unsigned char c : text)
        if (c <= ' ' || c >= 127) return false;
    return true;
}

// The no-proxy list of the environment, with the loopback names added.
std::string NoProxyList() {
    std::string list = "localhost,127.0.0.1,::1";
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        auto value = win::GetEnvironment(name);
        if (value && !value->empty()) return *value + "," + list;
    }
    return list;
}

// The library's built-in places of the system's authorities, as its
// version record states them (the ones every transfer starts with); no
// transfer has to be made to ask.
const SystemTrustLocations& SystemTrust() {
    static const SystemTrustLocations locations = [] {
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        const bool stated = info != nullptr && info->age >= CURLVERSION_SEVENTH;
        auto named = [](const char* place) { return place != nullptr && *place != '\0' ? place : nullptr; };
        const char* bundle = stated ? named(info->cainfo) : nullptr;
        const char* folder = stated ? named(info->capath) : nullptr;
        return SystemTrustLocations{bundle != nullptr ? bundle : "/etc/ssl/certs/ca-certificates.crt", folder};
    }();
    return locations;
}

}  // namespace

Request::~Request() {
    if (multi != nullptr) {
        // A transfer taken out before its end closes its connection; a
        // finished one leaves it in the group for reuse.
        if (easy != nullptr) curl_multi_remove_handle(multi, easy);
        if (state != State::Failed && finished && result == CURLE_OK)
            KeepGroup(multi, std::move(trust));
        else
            curl_multi_cleanup(multi);
    }
    if (easy != nullptr) curl_easy_cleanup(easy);
    if (headerList != nullptr) curl_slist_free_all(headerList);
}

HINTERNET OpenSession(std::u16string_view userAgent) {
    if (!GlobalInit()) {
        SetLastError(win::ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto owned = std::make_unique<Session>();
    auto* session = owned.get();
    session->userAgent = win::Utf16ToUtf8(userAgent);
    return Register(std::move(owned));
}

HINTERNET Connect(HINTERNET sessionHandle, std::u16string_view host, std::uint16_t port) {
    auto* session = Lookup<Session>(sessionHandle, Handle::Kind::Session);
    if (session == nullptr) return nullptr;
    const std::string name = win::Utf16ToUtf8(host);
    const bool ipv6 = name.find(':') != std::string::npos;
    bool valid = !name.empty() && port != 0;
    for (char c : name) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!(letter || c == '.' || c == '-' || c == '_' || (ipv6 && c == ':'))) valid = false;
    }
    if (!valid) {
        SetLastError(ERROR_HTTP_INVALID_URL);
        return nullptr;
    }
    auto owned = std::make_unique<Connection>();
    auto* connection = owned.get();
    connection->InheritTimeouts(*session);
    connection->userAgent = session->userAgent;
    connection->host = ipv6 ? "[" + name + "]" : name;
    connection->port = port;
    return Register(std::move(owned));
}

HINTERNET OpenRequest(HINTERNET connectionHandle, std::u16string_view verb, std::u16string_view path,
                      RequestFlags flags) {
    auto* connection = Lookup<Connection>(connectionHandle, Handle::Kind::Connection);
    if (connection == nullptr) return nullptr;
    const std::string method = verb.empty() ? std::string("GET") : win::Utf16ToUtf8(verb);
    // Plain HTTP is not offered: everything this client carries goes over TLS.
    if (flags != RequestFlags::Secure || !IsTokenText(method)) {
        SetLastError(win::ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto owned = std::make_unique<Request>();
    auto* request = owned.get();
    request->InheritTimeouts(*connection);
    request->userAgent = connection->userAgent;
    request->verb = method;
    request->url = "https://" + connection->host + ":" + std::to_string(connection->port) + EncodePath(path);
    request->host = connection->host;
    return Register(std::move(owned));
}

bool SetRedirectPolicy(HINTERNET handle, RedirectPolicy policy) {
    auto* request = Lookup<Request>(handle, Handle::Kind::Request);
    if (request == nullptr) return false;
    if (request->state != Request::State::Opened) {
        SetLastError(ERROR_HTTP_INCORRECT_HANDLE_STATE);
        return false;
    }
    request->redirects = policy;
    return true;
}

bool SetTimeouts(HINTERNET handle, int resolveMs, int connectMs, int sendMs, int receiveMs) {
    {
        std::lock_guard<std::mutex> guard(g_handlesLock);
        if (handle == nullptr || g_handles.count(handle) == 0) {
            SetLastError(win::ERROR_INVALID_HANDLE);
            return false;
        }
    }
    auto clean = [](int ms) { return ms > 0 ? ms : 0; };
    handle->resolveMs = clean(resolveMs);
    handle->connectMs = clean(connectMs);
    handle->sendMs = clean(sendMs);
    handle->receiveMs = clean(receiveMs);
    return true;
}

bool SendRequest(HINTERNET handle, std::u16string_view headers, const void* body, std::size_t length) {
    auto* request = Lookup<Request>(handle, Handle::Kind::Request);
    if (request == nullptr) return false;
    if (request->state != Request::State::Opened) {
        SetLastError(ERROR_HTTP_INCORRECT_HANDLE_STATE);
        return false;
    }
    if (body == nullptr && length != 0) {
        SetLastError(win::ERROR_INVALID_PARAMETER);
        return false;
    }

    // Header lines; a line without a name, or one that would split into
    // further lines, is refused rather than sent.
    std::string text = win::Utf16ToUtf8(headers);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 2;
        if (line.empty()) continue;
        const auto colon = line.find(':');
        if (colon == 0 || colon == std::string::npos || !IsTokenText(line.substr(0, colon)) ||
            line.find_first_of("\r\n") != std::string::npos) {
            curl_slist_free_all(request->headerList);
            request->headerList = nullptr;
            SetLastError(win::ERROR_INVALID_PARAMETER);
            return false;
        }
        request->headerList = curl_slist_append(request->headerList, line.c_str());
    }
    // The body goes at once; no waiting for an interim answer first.
    request->headerList = curl_slist_append(request->headerList, "Expect:");

    request->trust = CurrentTrustStore(SystemTrust());
    if (request->trust == nullptr) return Fail(*request, win::ERROR_NOT_ENOUGH_MEMORY);
    request->easy = curl_easy_init();
    request->multi = BorrowGroup(request->trust);
    if (request->easy == nullptr || request->multi == nullptr || request->headerList == nullptr)
        return Fail(*request, win::ERROR_NOT_ENOUGH_MEMORY);
    CURL* easy = request->easy;
    curl_easy_setopt(easy, CURLOPT_URL, request->url.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, request->errorText);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, request->userAgent.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, request->headerList);
    curl_easy_setopt(easy, CURLOPT_NOPROXY, NoProxyList().c_str());
    if (request->verb == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
    } else if (request->verb != "GET") {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request->verb.c_str());
    }
    if (request->verb != "GET" || length != 0) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(length));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, length ? static_cast<const char*>(body) : "");
    }
    request->bodyLength = length;

    // Verification is never switched off.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &UseTrustStore);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, request);

    switch (request->redirects) {
    case RedirectPolicy::Never:
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        break;
    case RedirectPolicy::DisallowHttpsToHttp:
    case RedirectPolicy::Always:  // only https is spoken at all
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
        break;
    }

    // Resolving and connecting are one phase for the library. Without a
    // connect limit its own default (300 s) applies, and sending is then not
    // limited either.
    const int connectLimit = Limit(request->resolveMs, request->connectMs);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectLimit));
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, request);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, request);
    if (curl_multi_add_handle(request->multi, easy) != CURLM_OK) return Fail(*request, ERROR_HTTP_INTERNAL_ERROR);

    const bool sent = Drive(*request, connectLimit > 0 ? Limit(connectLimit, request->sendMs) : 0, [&] {
        if (request->finished || request->headersComplete) return true;
        curl_off_t ready = 0;
        curl_off_t uploaded = 0;
        curl_easy_getinfo(easy, CURLINFO_PRETRANSFER_TIME_T, &ready);
        curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &uploaded);
        return ready > 0 && uploaded >= static_cast<curl_off_t>(request->bodyLength);
    });
    if (!sent) return false;
    request->state = Request::State::Sent;
    return true;
}

bool ReceiveResponse(HINTERNET handle) {
    auto* request = Lookup<Request>(handle, Handle::Kind::Request);
    if (request == nullptr) return false;
    if (request->state == Request::State::Failed) {
        SetLastError(request->failure);
        return false;
    }
    if (request->state != Request::State::Sent) {
        SetLastError(ERROR_HTTP_INCORRECT_HANDLE_STATE);
        return false;
    }
    if (!Drive(*request, request->receiveMs, [&] { return request->headersComplete; })) return false;
    request->state = Request::State::Received;
    return true;
}

std::string CertificateProblem(HINTERNET handle) {
    auto* request = Lookup<Request>(handle, Handle::Kind::Request);
    return request == nullptr ? std::string() : request->certificateProblem;
}

bool QueryStatusCode(HINTERNET handle, std::uint32_t* status) {
    auto* request = Lookup<Request>(handle, Handle::Kind::Request);
    if (request == nullptr) return false;
    if (status == nullptr) {
        SetLastError(win::ERROR_INVALID_PARAMETER);
        return false;
    }
    if (request->state != Request::State::Received) {
        SetLastError(ERROR_HTTP_INCORRECT_HANDLE_STATE);
        return false;
    }
    long code = 0;
    if (curl_easy_getinfo(request->easy, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK || code <= 0) {
        SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
        return false;
    }
    *status = static_cast<std::uint32_t>(code);
    return true;
}

bool QueryDataAvailable(HINTERNET handle, std::size_t* available) {
    auto* request = Lookup<Request>(handle, Handle::Kind::Request);
    if (request == nullptr) return false;
    if (available == nullptr) {
        SetLastError(win::ERROR_INVALID_PARAMETER);
        return false;
    }
    if (request->state == Request::State::Failed) {
        SetLastError(request->failure);
        return false;
    }
    if (request->state != Request::State::Received) {
        SetLastError(ERROR_HTTP_INCORRECT_HANDLE_STATE);
        return false;
    }
    if (request->Buffered() == 0 && !request->finished) {
        if (request->paused) {
            request->paused = false;
            curl_easy_pause(request->easy, CURLPAUSE_CONT);
        }
        if (!Drive(*request, request->receiveMs, [&] { return request->Buffered() > 0 || request->finished; }))
            return false;
    }
    *available = request->Buffered();
    return true;
}

bool ReadData(HINTERNET handle, void* buffer, std::size_t size, std::size_t* read) {
    if (read == nullptr || (buffer == nullptr && size != 0)) {
        SetLastError(win::ERROR_INVALID_PARAMETER);
        return false;
    }
    *read = 0;
    std::size_t available = 0;
    if (!QueryDataAvailable(handle, &available)) return false;
    auto* request = static_cast<Request*>(handle);
    const std::size_t n = std::min(size, available);
    if (n > 0) std::memcpy(buffer, request->pending.data() + request->readPosition, n);
    request->readPosition += n;
    if (request->readPosition == request->pending.size()) {
        request->pending.clear();
        request->readPosition = 0;
    }
    if (request->paused && request->Buffered() < kMaxBuffered) {
        request->paused = false;
        curl_easy_pause(request->easy, CURLPAUSE_CONT);
    }
    *read = n;
    return true;
}

void CloseKeptConnections() noexcept { CloseEveryKeptConnection(); }

bool CloseHandle(HINTERNET handle) {
    std::unique_ptr<Handle> closing;
    {
        std::lock_guard<std::mutex> guard(g_handlesLock);
        auto found = handle == nullptr ? g_handles.end() : g_handles.find(handle);
        if (found == g_handles.end()) {
            SetLastError(win::ERROR_INVALID_HANDLE);
            return false;
        }
        closing = std::move(found->second);
        g_handles.erase(found);
    }
    return true;  // the handle is destroyed here, outside the table's lock
}

}  // namespace qn::net
