#pragma once
// The HTTPS client the data request runs on, in the shape of the platform
// interface it replaces: a session (user agent, proxies from the
// environment), a connection (host, port), a request (verb, path, always
// secure) that is sent with its headers and body, then received, its status
// queried and its body read in pieces. Each step answers true or false; on
// false the reason is in qn::win::GetLastError() as one of the numbers below
// (or a general Windows error number).
//
// Certificates are always verified, peer and host name. Trusted are the
// system's authorities plus those of the PEM bundle named by
// QUENNEX_DATA_SERVICE_CA. Proxies come from the usual environment variables;
// loopback addresses never go through a proxy.
//
// A handle is used by one thread at a time; different handles may be used on
// different threads at once.
//
// Connections are kept: a request that ran to its end leaves its connection
// open (HTTP/1.1 keep-alive) for the next request of the thread that closes
// it, to the same host and port. A kept connection the server has closed
// meanwhile is replaced by a new one; one made before the trusted
// authorities changed is not reused. The authorities are parsed once and
// shared by all threads. CloseKeptConnections closes every thread's kept
// connection.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qn::net {

inline constexpr std::uint32_t ERROR_HTTP_TIMEOUT = 12002;
inline constexpr std::uint32_t ERROR_HTTP_INTERNAL_ERROR = 12004;
inline constexpr std::uint32_t ERROR_HTTP_INVALID_URL = 12005;
inline constexpr std::uint32_t ERROR_HTTP_NAME_NOT_RESOLVED = 12007;
inline constexpr std::uint32_t ERROR_HTTP_INCORRECT_HANDLE_TYPE = 12018;
inline constexpr std::uint32_t ERROR_HTTP_INCORRECT_HANDLE_STATE = 12019;
inline constexpr std::uint32_t ERROR_HTTP_CANNOT_CONNECT = 12029;
inline constexpr std::uint32_t ERROR_HTTP_CONNECTION_ERROR = 12030;
inline constexpr std::uint32_t ERROR_HTTP_RESEND_REQUEST = 12032;
inline constexpr std::uint32_t ERROR_HTTP_HEADER_NOT_FOUND = 12150;
inline constexpr std::uint32_t ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;
inline constexpr std::uint32_t ERROR_HTTP_SECURE_FAILURE = 12175;

struct Handle;
using HINTERNET = Handle*;

// Requests are always secure; the flag is there so that callers state it.
enum class RequestFlags : std::uint32_t { Secure = 0x00800000 };

// What happens to a redirect answer. The default follows redirects to https
// addresses only; Never hands the redirect answer itself to the caller.
enum class RedirectPolicy { Never, DisallowHttpsToHttp, Always };

HINTERNET OpenSession(std::u16string_view userAgent);
// Host as a name or an address (IPv6 without brackets); port 1..65535.
HINTERNET Connect(HINTERNET session, std::u16string_view host, std::uint16_t port);
// Path from the root ("/api/..."); characters outside those a path may hold
// as they are are sent percent-encoded.
HINTERNET OpenRequest(HINTERNET connection, std::u16string_view verb, std::u16string_view path,
                      RequestFlags flags);
bool SetRedirectPolicy(HINTERNET request, RedirectPolicy policy);

// Milliseconds for each phase: name resolution, connecting (with the secure
// handshake), sending, and each wait for the answer or for more of its body.
// A value of 0 or below means no limit. On a session or a connection the
// values apply to what is opened from it later. Defaults: none, 60000, 30000,
// 30000.
bool SetTimeouts(HINTERNET handle, int resolveMs, int connectMs, int sendMs, int receiveMs);

// Sends the request line, the headers (lines separated by "\r\n"; may be
// empty) and the body (copied; length bytes). Returns once the body is sent.
bool SendRequest(HINTERNET request, std::u16string_view headers, const void* body, std::size_t length);
// Waits for the answer's status line and headers.
bool ReceiveResponse(HINTERNET request);
bool QueryStatusCode(HINTERNET request, std::uint32_t* status);
// Bytes that can be read now without waiting; waits for more when none are
// buffered. 0 once the body is complete.
bool QueryDataAvailable(HINTERNET request, std::size_t* available);
// Reads up to size bytes; *read is 0 once the body is complete.
bool ReadData(HINTERNET request, void* buffer, std::size_t size, std::size_t* read);
// After a step failed with ERROR_HTTP_SECURE_FAILURE because the service's
// certificate was refused: why, in words ("it has expired", "it is not valid
// yet", "it was not issued by a trusted authority", "it does not name the
// host <host>", or the verification's own text). Empty when the request did
// not fail on the certificate.
std::string CertificateProblem(HINTERNET request);
// Closes the connection that each thread keeps (this thread's and every
// other's), freeing its socket and TLS session; a request running now keeps
// its own until it closes. A thread's next request makes a new connection.
// The unload of this library does the same. Takes no memory.
void CloseKeptConnections() noexcept;
// Closes any handle; a request still running is abandoned.
bool CloseHandle(HINTERNET handle);

struct HandleCloser {
    void operator()(Handle* handle) const { CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<Handle, HandleCloser>;

}  // namespace qn::net
