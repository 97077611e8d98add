#pragma once
// The older framed transport over a TCP socket: a message is its 128-byte
// header and its body (with a 20-byte body digest), mixed with a keystream
// of the scrambling generator. The keystream is seeded from words sent in
// clear with the message, so the mixing hides nothing from anyone who reads
// the connection, and the unkeyed digest detects damage only: this framing
// gives no confidentiality and no integrity and is not for use across a
// network. Nothing in the system sends with it; no receiving side exists.
#include <cstdint>

#include "runtime/buffer.h"
#include "runtime/files.h"

inline constexpr std::uint32_t qnFramingKeepBelow = 2097152;

// Fills the header with a random word, the session, the command, the body
// length, the time stamp and the reply type, mixes and writes. With keep
// (or after a short write) the buffer is left as it was before the call.
bool qnFramedSendCommand(qnBuffer2& buffer, qnTcpSocket* socket, std::int64_t session, std::int32_t command,
                         std::int32_t replyType, bool keep, std::int64_t stamp);
// The same with a time stamp of 0.
bool qnFramedSendCommandTwin(qnBuffer2& buffer, qnTcpSocket* socket, std::int64_t session, std::int32_t command,
                             std::int32_t replyType, bool keep);
// Sets only the two random words and the length; logs the sizes sent.
bool qnFramedSendRaw(qnBuffer2& buffer, qnTcpSocket* socket, bool keep);
