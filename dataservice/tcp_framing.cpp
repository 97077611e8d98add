#include "dataservice/tcp_framing.h"

#include <cstring>
#include <string>
#include <vector>

#include "dataservice/client_access.h"
#include "runtime/logger.h"
#include "runtime/random.h"
#include "runtime/text.h"

namespace {

void XorU64(std::uint8_t* at, std::uint64_t key) {
    std::uint64_t value;
    std::memcpy(&value, at, 8);
    value ^= key;
    std::memcpy(at, &value, 8);
}

void XorU16(std::uint8_t* at, std::uint16_t key) {
    std::uint16_t value;
    std::memcpy(&value, at, 2);
    value ^= key;
    std::memcpy(at, &value, 2);
}

std::uint32_t HeaderWord(const qnBuffer2& buffer, std::uint32_t offset) {
    std::uint32_t value;
    std::memcpy(&value, buffer.header() + offset, 4);
    return value;
}

std::uint64_t HeaderU64(const qnBuffer2& buffer, std::uint32_t offset) {
    std::uint64_t value;
    std::memcpy(&value, buffer.header() + offset, 8);
    return value;
}

// Command-send mixing; it is its own inverse.
void MixCommand(qnBuffer2& buffer, std::int64_t session) {
    qnRandom random;
    random.reseedWords(HeaderWord(buffer, 0), HeaderWord(buffer, 4));
    for (std::uint32_t at = 8; at < 128; at += 8) XorU64(buffer.header() + at, random.next64());
    random.reseedPair(static_cast<std::uint64_t>(session), HeaderU64(buffer, 0));
    const std::uint32_t units = buffer.size() / 2;
    for (std::uint32_t i = 0; i < units; ++i) XorU16(buffer.body() + 2 * i, random.next16());
}

void MixRaw(qnBuffer2& buffer) {
    qnRandom random;
    random.reseedWords(HeaderWord(buffer, 4), HeaderWord(buffer, 0));
    const std::uint32_t units = (buffer.size() + 120) / 2;
    for (std::uint32_t i = 0; i < units; ++i) XorU16(buffer.header() + 8 + 2 * i, random.next16());
}

// Takes the digest off again and puts the cursor back.
void RemoveDigest(qnBuffer2& buffer, std::uint32_t cursor) {
    const std::uint32_t length = buffer.size() - qnBuffer2::kDigestSize;
    std::vector<std::uint8_t> saved(buffer.header(), buffer.header() + qnBuffer2::kHeaderSize + length);
    buffer.reset(false);
    buffer.appendRaw(saved.data() + qnBuffer2::kHeaderSize, static_cast<std::int32_t>(length));
    std::memcpy(buffer.header(), saved.data(), qnBuffer2::kHeaderSize);
    buffer.setPosition(cursor);
}

void Empty(qnBuffer2& buffer) { buffer.reset(buffer.size() >= qnFramingKeepBelow); }

void Log(const std::u16string& line, std::uint16_t level) {
    if (qnLogger* logger = qnGetLogger()) logger->write(line, level);
}

bool SendCommand(qnBuffer2& buffer, qnTcpSocket* socket, std::int64_t session, std::int32_t command,
                 std::int32_t replyType, bool keep, std::int64_t stamp) {
    if (!socket || !socket->IsConnected()) {
        qnSetLastErrorMessage(u"TCP socket not connected.");
        return false;
    }
    const std::uint32_t cursor = buffer.position();
    if (!buffer.appendBodyDigest()) {
        qnSetLastErrorMessage(u"Memory failure.");
        return false;
    }
    const std::uint32_t length = buffer.size();
    std::memset(buffer.header(), 0, qnBuffer2::kHeaderSize);
    const std::uint64_t word = qnRandomInt64();
    std::memcpy(buffer.header(), &word, 8);
    buffer.setSession(session);
    buffer.setCommand(command);
    buffer.setBodySizeField(static_cast<std::int32_t>(length));
    buffer.setStamp(stamp);
    buffer.setReplyType(replyType);
    buffer.setStatus(0);
    MixCommand(buffer, session);

    const std::int64_t total = qnBuffer2::kHeaderSize + static_cast<std::int64_t>(length);
    const std::int64_t sent = socket->Write(buffer.header(), total);
    const bool ok = sent == total;
    if (!ok) qnSetLastErrorMessage(u"Failure sending data to server.");
    if (keep || !ok) {
        // The whole header is unmixed, not only its first words, so the kept
        // buffer reads as it did before the call.
        MixCommand(buffer, session);
        RemoveDigest(buffer, cursor);
    } else {
        Empty(buffer);
    }
    return ok;
}

}  // namespace

bool qnFramedSendCommand(qnBuffer2& buffer, qnTcpSocket* socket, std::int64_t session, std::int32_t command,
                         std::int32_t replyType, bool keep, std::int64_t stamp) {
    return SendCommand(buffer, socket, session, command, replyType, keep, stamp);
}

bool qnFramedSendCommandTwin(qnBuffer2& buffer, qnTcpSocket* socket, std::int64_t session, std::int32_t command,
                             std::int32_t replyType, bool keep) {
    return SendCommand(buffer, socket, session, command, replyType, keep, 0);
}

bool qnFramedSendRaw(qnBuffer2& buffer, qnTcpSocket* socket, bool keep) {
    if (!socket || !socket->IsConnected()) return false;
    const std::uint32_t cursor = buffer.position();
    if (!buffer.appendBodyDigest()) return false;
    const std::uint32_t length = buffer.size();
    const std::uint64_t first = qnRandomInt64();
    const std::uint64_t second = qnRandomInt64();
    std::memcpy(buffer.header(), &first, 8);
    std::memcpy(buffer.header() + 8, &second, 8);
    buffer.setBodySizeField(static_cast<std::int32_t>(length));
    Log(qnArgI64(u"ErrorCode=%1", buffer.status()), qnLogTraffic);
    MixRaw(buffer);

    const std::int64_t total = qnBuffer2::kHeaderSize + static_cast<std::int64_t>(length);
    Log(qnArgI64(u"AttemptSizeSent=%1", total), qnLogTraffic);
    const std::int64_t sent = socket->Write(buffer.header(), total);
    Log(qnArgI64(u"ActualSizeSent=%1", sent), qnLogTraffic);
    const bool ok = sent == total;
    if (!ok) Log(qnArgI64(qnArgI64(u"BufSend .. AttemptSize=%1 ActualSent=%2", total), sent), qnLogErrors);
    if (keep || !ok) {
        MixRaw(buffer);
        RemoveDigest(buffer, cursor);
    } else {
        buffer.reset(false);
    }
    return ok;
}
