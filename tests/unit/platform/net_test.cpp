// TCP and UDP sockets on the loopback interface: connect results and time-out,
// whole transfers across threads, wake-ups by shutdown, serialised senders,
// datagrams with their source, and name look-up.

#include "platform/net/Endpoint.h"
#include "platform/net/NameLookup.h"
#include "platform/net/TcpListener.h"
#include "platform/net/TcpSocket.h"
#include "platform/net/UdpSocket.h"
#include "tests/fixtures/TestSupport.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <thread>

using namespace dvr::net;
using namespace std::chrono_literals;
using dvr::test::waitFor;

namespace {

// Connects real sockets on the loopback interface and checks the bytes that arrive and the result
// each call reports. Most TCP tests start from connectedPair, which hands over both ends of one
// connection together with its listener. Tests of blocking calls put the call on a second thread,
// end it from the test's thread and read the result after joining. Ports are chosen by the system,
// so the tests do not depend on particular numbers being free.
struct TcpPair {
    std::unique_ptr<TcpListener> listener;
    std::unique_ptr<TcpSocket> client;
    std::unique_ptr<TcpSocket> server;
};

// A single thread can do both halves, because the system completes the connection for a listening
// socket before accept() is called. If listening fails, the pointers stay null, so callers must
// check client and server before using them.
TcpPair connectedPair()
{
    TcpPair pair;
    auto listening = TcpListener::listen(Endpoint::loopback(0));
    EXPECT_TRUE(listening) << toString(listening.result);
    if (!listening)
        return pair;
    pair.listener = std::move(listening.socket);
    auto connected = TcpSocket::connect(Endpoint::loopback(pair.listener->port()), 5s);
    EXPECT_TRUE(connected) << toString(connected.result);
    auto accepted = pair.listener->accept(10s);
    EXPECT_TRUE(accepted) << toString(accepted.result);
    pair.client = std::move(connected.socket);
    pair.server = std::move(accepted.socket);
    return pair;
}

// The same seed gives the same bytes on every run, and different seeds keep header and body from
// looking alike.
std::vector<uint8_t> randomBytes(size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(generator());
    return bytes;
}

// A port on which nobody listens: bound once, then released.
uint16_t unusedPort()
{
    // Port 0 asks the system for a free port. The number is read before the listener is destroyed
    // at the end of this function.
    auto listening = TcpListener::listen(Endpoint::loopback(0));
    return listening ? listening.socket->port() : 1;
}

} // namespace

TEST(NetEndpoint, ParsesStrictDottedText)
{
    EXPECT_EQ(Endpoint::parse("127.0.0.1", 80), (Endpoint{0x7F000001u, 80}));
    EXPECT_EQ(Endpoint::parse("192.168.0.20", 2000)->addressText(), "192.168.0.20");
    EXPECT_EQ(Endpoint::parse("0.0.0.0", 1)->address, 0u);
    // Exactly four parts are required. "1.2.3" is refused although inet_aton accepts such short
    // forms.
    for (const char* bad : {"", "256.1.1.1", "1.2.3", "1.2.3.4.5", "a.b.c.d", " 1.2.3.4", "host"})
        EXPECT_FALSE(Endpoint::parse(bad, 1).has_value()) << bad;
    // The view is 9 characters long: seven of address, a zero byte and an x. A parser that handed
    // it on as a C string would stop at the zero byte and accept it.
    EXPECT_FALSE(parseIpv4(std::string_view("1.2.3.4\0x", 9)).has_value());
    EXPECT_EQ(ipv4Text(0xC0A80014u), "192.168.0.20");
}

TEST(TcpConnect, RefusedFailsAtOnce)
{
    // With a 10 s limit, a refused connect that waited would come back as
    // timedOut, not refused.
    const auto connected = TcpSocket::connect(Endpoint::loopback(unusedPort()), 10s);
    EXPECT_EQ(connected.result, NetResult::refused);
    EXPECT_FALSE(connected.socket);
}

TEST(TcpConnect, UnansweredConnectTimesOutAtTheLimit)
{
    // A listener whose accept queue is full drops further SYNs, so a connect
    // to it hangs like one to a silent host, without leaving this machine.
    auto listening = TcpListener::listen(Endpoint::loopback(0), 0);
    ASSERT_TRUE(listening);
    const Endpoint target = Endpoint::loopback(listening.socket->port());
    // Keeps the established connections open, so that they go on filling the accept queue.
    std::vector<std::unique_ptr<TcpSocket>> queued;
    // How many connections fit into a queue of length 0 is up to the system, so the test keeps
    // connecting until one hangs, at most 16 times.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const auto started = std::chrono::steady_clock::now();
        auto connected = TcpSocket::connect(target, 300ms);
        const auto took = std::chrono::steady_clock::now() - started;
        if (connected.result == NetResult::timedOut) {
            // The lower bound shows that the whole limit was waited out; the upper one leaves room
            // for a slow machine while still ruling out the system's own, much longer connect
            // time-out.
            EXPECT_GE(took, 300ms);
            EXPECT_LT(took, 5s);
            return;
        }
        // Until the queue is full a connect must succeed; any result other than ok or timedOut
        // ends the test.
        ASSERT_EQ(connected.result, NetResult::ok) << toString(connected.result);
        queued.push_back(std::move(connected.socket));
    }
    FAIL() << "the full accept queue never held a connect back";
}

TEST(TcpSocket, LargeBuffersCrossThreadsWhole)
{
    TcpPair pair = connectedPair();
    ASSERT_TRUE(pair.client && pair.server);
    const std::vector<uint8_t> header = randomBytes(20, 1);
    const std::vector<uint8_t> body = randomBytes(8 * 1024 * 1024 + 13, 2);

    // Starts as a failure, so ok can only come from the sender. It is read after the join, which
    // makes the plain variable sufficient.
    NetResult sent = NetResult::failed;
    // The sender needs its own thread: 8 MiB is more than the socket buffers usually hold, so
    // sending would block until the other end reads.
    std::thread sender([&] { sent = pair.client->sendAll({header, body}); });
    std::vector<uint8_t> gotHeader(header.size());
    std::vector<uint8_t> gotBody(body.size());
    // Header and body were sent in one call but are read in two, since TCP keeps no message
    // boundaries.
    EXPECT_EQ(pair.server->receiveExact(gotHeader), NetResult::ok);
    EXPECT_EQ(pair.server->receiveExact(gotBody), NetResult::ok);
    sender.join();
    EXPECT_EQ(sent, NetResult::ok);
    EXPECT_EQ(gotHeader, header);
    EXPECT_TRUE(gotBody == body);

    // The peer's endpoints match: what the server sees is the client's address.
    EXPECT_EQ(pair.server->peerEndpoint(), pair.client->localEndpoint());
    EXPECT_EQ(pair.client->peerEndpoint().port, pair.listener->port());
}

TEST(TcpSocket, PeerCloseEndsReceiveExact)
{
    TcpPair pair = connectedPair();
    ASSERT_TRUE(pair.client && pair.server);
    const std::vector<uint8_t> part = {1, 2, 3};
    ASSERT_EQ(pair.server->sendAll(part), NetResult::ok);
    pair.server->close();
    std::vector<uint8_t> buffer(8);
    // Three of the eight bytes arrive before the end of the stream. A partly filled buffer counts
    // as closed, not as ok.
    EXPECT_EQ(pair.client->receiveExact(buffer), NetResult::closed);
    // Starts at a value that cannot be right, so the 0 checked below must have been written by
    // receiveSome.
    size_t received = 99;
    EXPECT_EQ(pair.client->receiveSome(buffer, received), NetResult::closed);
    EXPECT_EQ(received, 0u);
}

TEST(TcpSocket, PeerClosedSeesOnlyACloseThatIsNextToRead)
{
    TcpPair pair = connectedPair();
    ASSERT_TRUE(pair.client && pair.server);
    // The close travels through the network stack and may be noticed a little later, so it is
    // polled for up to 10 seconds.
    const auto closeArrives = [&] {
        const auto limit = std::chrono::steady_clock::now() + 10s;
        while (!pair.client->peerClosed()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    };
    EXPECT_FALSE(pair.client->peerClosed()); // nothing sent yet
    const std::vector<uint8_t> part = {1, 2, 3};
    ASSERT_EQ(pair.server->sendAll(part), NetResult::ok);
    pair.server->close();
    // The bytes in front of the close are still to be read: not yet.
    std::vector<uint8_t> first(1);
    ASSERT_EQ(pair.client->receiveExact(first), NetResult::ok);
    // Two bytes are still unread, so the answer is no whether or not the close has already
    // arrived.
    EXPECT_FALSE(pair.client->peerClosed());
    std::vector<uint8_t> rest(2);
    ASSERT_EQ(pair.client->receiveExact(rest), NetResult::ok);
    EXPECT_TRUE(closeArrives());
    EXPECT_TRUE(pair.client->peerClosed()); // peeking takes nothing
    std::vector<uint8_t> buffer(1);
    EXPECT_EQ(pair.client->receiveExact(buffer), NetResult::closed);
}

TEST(TcpSocket, ShutdownWakesABlockedReceiver)
{
    TcpPair pair = connectedPair();
    ASSERT_TRUE(pair.client && pair.server);
    std::atomic<bool> done{false};
    NetResult result = NetResult::ok;
    // The reader may or may not have entered the receive when shutdown() is called. The expected
    // result is closed in both orders.
    std::thread reader([&] {
        std::vector<uint8_t> buffer(4);
        result = pair.client->receiveExact(buffer); // the server never sends
        done = true;
    });
    pair.client->shutdown();
    EXPECT_TRUE(waitFor([&] { return done.load(); }));
    reader.join();
    EXPECT_EQ(result, NetResult::closed);
    // Closed only after the join, when no other thread is using the socket any more.
    pair.client->close();
    EXPECT_FALSE(pair.client->isOpen());
}

TEST(TcpSocket, CloseWakesASenderBlockedOnAFullBuffer)
{
    TcpPair pair = connectedPair();
    ASSERT_TRUE(pair.client && pair.server);
    std::atomic<bool> done{false};
    NetResult result = NetResult::ok;
    const std::vector<uint8_t> big(64 * 1024 * 1024, 0x5A); // more than both buffers hold
    std::thread sender([&] {
        result = pair.client->sendAll(big); // the server never reads
        done = true;
    });
    pair.client->close(); // shutdown first, then waits for the send to give up
    EXPECT_TRUE(waitFor([&] { return done.load(); }));
    sender.join();
    // Only "not ok" is certain: the exact result depends on whether the close came before the send
    // or in the middle of it.
    EXPECT_NE(result, NetResult::ok);
    EXPECT_EQ(pair.client->sendAll(big), NetResult::notOpen);
    size_t received = 0;
    std::vector<uint8_t> buffer(4);
    EXPECT_EQ(pair.client->receiveSome(buffer, received), NetResult::notOpen);
}

TEST(TcpSocket, ConcurrentSendersNeverInterleave)
{
    TcpPair pair = connectedPair();
    ASSERT_TRUE(pair.client && pair.server);
    constexpr int kThreads = 4;
    constexpr int kMessages = 40;

    // Header: thread, sequence, body length (4 bytes each); body bytes derived
    // from thread and sequence. Bodies are larger than the socket buffers, so
    // every message goes out in several pieces.
    auto bodyByte = [](uint32_t thread, uint32_t sequence, size_t i) {
        // The cast keeps the low 8 bits. For thread 1, sequence 2, byte 3 the value is 31 + 14 + 3
        // = 48.
        return static_cast<uint8_t>(thread * 31 + sequence * 7 + i);
    };
    std::vector<std::thread> senders;
    std::atomic<int> failures{0};
    for (uint32_t t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, because the loop goes on changing t while the
        // threads run.
        senders.emplace_back([&, t] {
            for (uint32_t s = 0; s < kMessages; ++s) {
                // Gives lengths from 50000 to 249999 that differ between messages. For t = 1 and s
                // = 2 it is 50000 + 217377 % 200000 = 67377.
                const uint32_t length = 50000 + (t * 7919 + s * 104729) % 200000;
                std::vector<uint8_t> header(12);
                // The fields are copied in the machine's own byte order, which is enough because
                // the same process reads them back.
                std::memcpy(header.data(), &t, 4);
                std::memcpy(header.data() + 4, &s, 4);
                std::memcpy(header.data() + 8, &length, 4);
                std::vector<uint8_t> body(length);
                for (size_t i = 0; i < length; ++i)
                    body[i] = bodyByte(t, s, i);
                // Header and body must go out in one sendAll call. With two calls another thread's
                // message could come between them.
                if (pair.client->sendAll({header, body}) != NetResult::ok)
                    ++failures;
            }
        });
    }

    // Messages of different threads may arrive in any order, but those of one thread must keep
    // theirs, so the expected number is tracked per thread.
    uint32_t nextSequence[kThreads] = {};
    for (int m = 0; m < kThreads * kMessages; ++m) {
        std::vector<uint8_t> header(12);
        ASSERT_EQ(pair.server->receiveExact(header), NetResult::ok);
        uint32_t t = 0, s = 0, length = 0;
        std::memcpy(&t, header.data(), 4);
        std::memcpy(&s, header.data() + 4, 4);
        std::memcpy(&length, header.data() + 8, 4);
        ASSERT_LT(t, static_cast<uint32_t>(kThreads)) << "message " << m;
        ASSERT_EQ(s, nextSequence[t]) << "message " << m;
        // The longest valid body is 249999 bytes. A larger number means the stream is out of step,
        // and stopping here avoids allocating a buffer of an arbitrary size.
        ASSERT_LT(length, 300000u);
        std::vector<uint8_t> body(length);
        ASSERT_EQ(pair.server->receiveExact(body), NetResult::ok);
        for (size_t i = 0; i < length; ++i)
            ASSERT_EQ(body[i], bodyByte(t, s, i)) << "message " << m << " byte " << i;
        ++nextSequence[t];
    }
    // Joined only after all 160 messages are read, since the senders block while the receiving
    // side is full.
    for (std::thread& sender : senders)
        sender.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(TcpSocket, ReceiveTimeoutAndBufferSize)
{
    TcpPair pair = connectedPair();
    ASSERT_TRUE(pair.client && pair.server);
    ASSERT_EQ(pair.client->setReceiveTimeout(100ms), NetResult::ok);
    std::vector<uint8_t> buffer(16);
    size_t received = 0;
    EXPECT_EQ(pair.client->receiveSome(buffer, received), NetResult::timedOut);

    ASSERT_EQ(pair.server->sendAll(std::vector<uint8_t>{7, 8}), NetResult::ok);
    // Removes the 100 ms limit again, so the next receive waits for as long as the data takes.
    ASSERT_EQ(pair.client->setReceiveTimeout(kNoTimeout), NetResult::ok);
    EXPECT_EQ(pair.client->receiveSome(buffer, received), NetResult::ok);
    // Two bytes were sent, but a stream may deliver them one at a time, so only the first is
    // guaranteed.
    EXPECT_GE(received, 1u);

    ASSERT_EQ(pair.client->setReceiveBufferSize(512 * 1024), NetResult::ok);
    // The system may grant more than was asked for; Linux, for example, reports twice the
    // requested size.
    EXPECT_GE(pair.client->receiveBufferSize(), 512 * 1024);
}

TEST(TcpListener, AcceptTimesOutAndStopWakesIt)
{
    auto listening = TcpListener::listen(Endpoint::loopback(0));
    ASSERT_TRUE(listening);
    TcpListener& listener = *listening.socket;
    EXPECT_NE(listener.port(), 0);
    EXPECT_EQ(listener.localEndpoint().address, 0x7F000001u);
    EXPECT_EQ(listener.accept(50ms).result, NetResult::timedOut);

    std::atomic<bool> done{false};
    NetResult result = NetResult::ok;
    std::thread acceptor([&] {
        // Without an argument accept() has no time limit here, so only stop() can end it.
        result = listener.accept().result;
        done = true;
    });
    listener.stop();
    EXPECT_TRUE(waitFor([&] { return done.load(); }));
    acceptor.join();
    EXPECT_EQ(result, NetResult::closed);
    // The stop is lasting: a later accept reports closed, even with a limit of 0 ms, and not
    // timedOut.
    EXPECT_EQ(listener.accept(0ms).result, NetResult::closed);
}

TEST(TcpListener, TakenPortIsReported)
{
    auto first = TcpListener::listen(Endpoint::loopback(0));
    ASSERT_TRUE(first);
    // The first listener is still held by first, so its port is in use at this moment.
    auto second = TcpListener::listen(Endpoint::loopback(first.socket->port()));
    EXPECT_EQ(second.result, NetResult::addressInUse);
}

TEST(UdpSocket, RoundTripCarriesTheSource)
{
    auto server = UdpSocket::open(Endpoint::loopback(0));
    auto client = UdpSocket::open(); // bound by its first send, like the viewer's audio socket
    ASSERT_TRUE(server && client);
    const Endpoint serverAt = server.socket->localEndpoint();
    ASSERT_NE(serverAt.port, 0);

    const std::vector<uint8_t> hello = {0x42};
    ASSERT_EQ(client.socket->sendTo(serverAt, hello), NetResult::ok);
    // Larger than either datagram in this test, so neither is cut short.
    std::vector<uint8_t> buffer(2048);
    size_t received = 0;
    Endpoint source;
    ASSERT_EQ(server.socket->receiveFrom(buffer, received, source, 10s), NetResult::ok);
    EXPECT_EQ(received, 1u);
    EXPECT_EQ(buffer[0], 0x42);
    EXPECT_EQ(source.address, 0x7F000001u);
    // The client's port can be compared only now, because the system assigned it during the first
    // send.
    EXPECT_EQ(source.port, client.socket->localEndpoint().port);

    const std::vector<uint8_t> reply = randomBytes(1000, 3);
    ASSERT_EQ(server.socket->sendTo(source, reply), NetResult::ok);
    ASSERT_EQ(client.socket->receiveFrom(buffer, received, source, 10s), NetResult::ok);
    EXPECT_EQ(source, serverAt);
    // The length must be right before the contents are compared, because std::equal reads as many
    // bytes from the buffer as the reply has.
    ASSERT_EQ(received, reply.size());
    EXPECT_TRUE(std::equal(reply.begin(), reply.end(), buffer.begin()));
}

TEST(UdpSocket, ReceiveTimesOutAndShutdownWakesIt)
{
    auto opened = UdpSocket::open(Endpoint::loopback(0));
    ASSERT_TRUE(opened);
    UdpSocket& socket = *opened.socket;
    std::vector<uint8_t> buffer(64);
    size_t received = 0;
    Endpoint source;
    EXPECT_EQ(socket.receiveFrom(buffer, received, source, 50ms), NetResult::timedOut);

    std::atomic<bool> done{false};
    NetResult result = NetResult::ok;
    std::thread reader([&] {
        std::vector<uint8_t> own(64);
        size_t got = 0;
        Endpoint from;
        // No time limit is given, so the receive can end only through the shutdown, as nothing is
        // sent to this socket.
        result = socket.receiveFrom(own, got, from);
        done = true;
    });
    socket.shutdown();
    EXPECT_TRUE(waitFor([&] { return done.load(); }));
    reader.join();
    EXPECT_EQ(result, NetResult::closed);
    socket.close();
    // Nothing goes out to port 9: a closed socket is reported before the destination matters.
    EXPECT_EQ(socket.sendTo(Endpoint::loopback(9), buffer), NetResult::notOpen);
}

TEST(NameLookup, DottedTextAndLocalhost)
{
    const LookupResult dotted = lookupIpv4("127.0.0.1");
    ASSERT_EQ(dotted.result, NetResult::ok);
    EXPECT_EQ(dotted.addresses, std::vector<uint32_t>{0x7F000001u});
    EXPECT_EQ(resolveHostText("127.0.0.1"), "127.0.0.1");

    const LookupResult local = lookupIpv4("localhost");
    ASSERT_EQ(local.result, NetResult::ok);
    ASSERT_FALSE(local.addresses.empty());
    // The whole 127 block is loopback, and some systems list addresses such as 127.0.1.1. Shifting
    // by 24 bits leaves just the first part for the check.
    for (uint32_t address : local.addresses)
        EXPECT_EQ(address >> 24, 127u) << ipv4Text(address);
    // When a name has several addresses, resolveHostText gives the last one in the list.
    EXPECT_EQ(resolveHostText("localhost"), ipv4Text(local.addresses.back()));

    // An empty name counts as not found, and resolveHostText gives back an empty text for it.
    EXPECT_EQ(lookupIpv4("").result, NetResult::notFound);
    EXPECT_EQ(resolveHostText(""), "");
}
