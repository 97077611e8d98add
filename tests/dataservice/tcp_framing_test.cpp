// The older framed transport over a socket pair: what goes on the wire
// unmixes to the header and body that were sent, and the keep flag leaves
// the buffer as it was.
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "dataservice/client_access.h"
#include "dataservice/tcp_framing.h"
#include "platform/crypto/crypto.h"
#include "runtime/random.h"

namespace {

// One end of a Unix socket pair belongs to socket_, and the test reads the raw wire from the
// other; the destructor closes only the test's own end.
class TcpFramingTest : public ::testing::Test {
protected:
    TcpFramingTest() {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) throw std::runtime_error("socketpair");
        socket_.Attach(fds[0]);
        peer_ = fds[1];
    }
    ~TcpFramingTest() override { ::close(peer_); }

    // Reads until n bytes have arrived or the stream ends, returning what arrived, so a short
    // write shows up as a size mismatch.
    std::vector<std::uint8_t> Receive(std::size_t n) {
        std::vector<std::uint8_t> bytes(n);
        std::size_t got = 0;
        while (got < n) {
            const ssize_t r = ::read(peer_, bytes.data() + got, n - got);
            if (r <= 0) break;
            got += static_cast<std::size_t>(r);
        }
        bytes.resize(got);
        return bytes;
    }

    // memcpy reads a value at any offset without needing alignment.
    template <class T>
    static T At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
        T value;
        std::memcpy(&value, bytes.data() + offset, sizeof value);
        return value;
    }
    static void Xor16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t key) {
        std::uint16_t v = At<std::uint16_t>(bytes, offset) ^ key;
        std::memcpy(bytes.data() + offset, &v, 2);
    }

    qnTcpSocket socket_;
    int peer_ = -1;
};

const std::uint8_t kBody[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// Wire layout: a 128-byte header, the 10-byte body, then a 20-byte SHA-1 of the body, 158 bytes in
// all. The header's first 8 bytes seed a 64-bit stream that mixes bytes 8 to 127; the length field
// reads 30, the body plus the digest.
TEST_F(TcpFramingTest, CommandSendUnmixesToItsHeaderAndBodyAndKeepsTheBuffer) {
    qnBuffer2 buffer;
    ASSERT_TRUE(buffer.appendRaw(kBody, 10));
    ASSERT_TRUE(qnFramedSendCommand(buffer, &socket_, 0x1122334455667788LL, 1918546053, 2644, true, 1234567));

    auto wire = Receive(128 + 30);
    ASSERT_EQ(wire.size(), 158u);
    qnRandom random;
    random.reseedWords(At<std::uint32_t>(wire, 0), At<std::uint32_t>(wire, 4));
    for (std::size_t at = 8; at < 128; at += 8) {
        const std::uint64_t v = At<std::uint64_t>(wire, at) ^ random.next64();
        std::memcpy(wire.data() + at, &v, 8);
    }
    EXPECT_EQ(At<std::int64_t>(wire, 8), 0x1122334455667788LL);
    EXPECT_EQ(At<std::int32_t>(wire, 16), 1918546053);
    EXPECT_EQ(At<std::int32_t>(wire, 20), 30);
    EXPECT_EQ(At<std::int64_t>(wire, 24), 1234567);
    EXPECT_EQ(At<std::int32_t>(wire, 120), 2644);
    // The body and digest are mixed with a 16-bit stream seeded from the command's 64-bit value
    // and the first 8 header bytes; 15 words cover the 30 bytes.
    random.reseedPair(0x1122334455667788ULL, At<std::uint64_t>(wire, 0));
    for (std::size_t i = 0; i < 15; ++i) Xor16(wire, 128 + 2 * i, random.next16());
    EXPECT_EQ(std::vector<std::uint8_t>(wire.begin() + 128, wire.begin() + 138),
              std::vector<std::uint8_t>(kBody, kBody + 10));
    const auto digest = qn::crypto::Sha1(kBody, 10);
    EXPECT_EQ(std::vector<std::uint8_t>(wire.begin() + 138, wire.end()),
              std::vector<std::uint8_t>(digest.begin(), digest.end()));

    // Kept: the body as before, the digest gone, the header readable.
    EXPECT_EQ(buffer.size(), 10u);
    EXPECT_EQ(std::memcmp(buffer.body(), kBody, 10), 0);
    EXPECT_EQ(buffer.command(), 1918546053);
    EXPECT_EQ(buffer.replyType(), 2644);

    // Not kept: emptied.
    ASSERT_TRUE(qnFramedSendCommandTwin(buffer, &socket_, 1, 6322494, 0, false));
    // Without the keep flag the buffer is emptied after sending, and the wire still carries all
    // 158 bytes.
    EXPECT_EQ(buffer.size(), 0u);
    wire = Receive(158);
    EXPECT_EQ(wire.size(), 158u);
}

TEST_F(TcpFramingTest, NothingIsSentWithoutAConnection) {
    qnTcpSocket closed;
    qnBuffer2 buffer;
    ASSERT_TRUE(buffer.appendRaw(kBody, 10));
    // Clearing the last error first ensures the message checked below comes from this send.
    qnSetLastErrorMessage(nullptr);
    EXPECT_FALSE(qnFramedSendCommand(buffer, &closed, 1, 2, 3, false, 4));
    EXPECT_EQ(std::u16string(qnGetLastErrorMessage()), u"TCP socket not connected.");
    EXPECT_FALSE(qnFramedSendRaw(buffer, &closed, false));
    EXPECT_EQ(buffer.size(), 10u);
    EXPECT_EQ(std::memcmp(buffer.body(), kBody, 10), 0);
}

// An empty body still sends the 128-byte header plus the digest of empty input, 148 bytes, with
// the length field reading 20.
TEST_F(TcpFramingTest, RawSendOfAnEmptyBodyWritesHeaderAndDigest) {
    qnBuffer2 buffer;
    ASSERT_TRUE(qnFramedSendRaw(buffer, &socket_, false));
    EXPECT_EQ(buffer.size(), 0u);
    auto wire = Receive(148);
    ASSERT_EQ(wire.size(), 148u);
    qnRandom random;
    // Here the two seed words are taken in the other order, and a single 16-bit stream unmixes
    // bytes 8 to 147, 70 words in one pass.
    random.reseedWords(At<std::uint32_t>(wire, 4), At<std::uint32_t>(wire, 0));
    for (std::size_t i = 0; i < (20 + 120) / 2; ++i) Xor16(wire, 8 + 2 * i, random.next16());
    EXPECT_EQ(At<std::int32_t>(wire, 20), 20);
    const auto digest = qn::crypto::Sha1("", 0);
    EXPECT_EQ(std::vector<std::uint8_t>(wire.begin() + 128, wire.end()),
              std::vector<std::uint8_t>(digest.begin(), digest.end()));
}

}  // namespace
