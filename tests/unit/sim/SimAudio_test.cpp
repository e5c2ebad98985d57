// The simulated recorder's sound: after CMD_AUDIO_ON it sends the channel's
// sound to where the client's datagram came from, 1536 bytes at a time at its
// pace, packed so that sox decodes it back to the channel's sound; CMD_AUDIO_OFF
// ends it; what arrives on the talk port is logged with its source.

#include "tests/fixtures/G723Tools.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/recorder_sim/RecorderSim.h"
#include "tests/recorder_sim/SimG723.h"
#include "tests/unit/sim/RawClient.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;
using namespace dvr::simtest;

namespace {

constexpr uint32_t kAudioOn = 0x10000000;
constexpr uint32_t kAudioOff = 0x10000001;

// A plain UDP socket on loopback.
class Udp {
public:
    Udp()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&any), sizeof any);
    }
    ~Udp() { ::close(m_fd); }
    Udp(const Udp&) = delete;
    Udp& operator=(const Udp&) = delete;

    uint16_t port() const { return dvr::sim::localPort(m_fd); }
    bool sendTo(uint16_t port, const Bytes& bytes)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to),
                        sizeof to) == static_cast<ssize_t>(bytes.size());
    }
    // One datagram and the port it came from; nullopt after `limit`.
    std::optional<std::pair<Bytes, uint16_t>> receive(std::chrono::milliseconds limit)
    {
        pollfd fd{m_fd, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(limit.count())) != 1)
            return std::nullopt;
        Bytes buffer(65536);
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t got = ::recvfrom(m_fd, buffer.data(), buffer.size(), 0,
                                       reinterpret_cast<sockaddr*>(&from), &length);
        if (got < 0)
            return std::nullopt;
        buffer.resize(static_cast<size_t>(got));
        return std::make_pair(buffer, ntohs(from.sin_port));
    }

private:
    int m_fd = -1;
};

TEST(SimAudio, SendsTheChannelsSoundAtItsPaceToTheClient)
{
    ASSERT_TRUE(dvr::test::haveTool("sox"));
    dvr::sim::RecorderConfig config;
    config.audio.datagramInterval = 100ms;
    dvr::sim::RecorderSim sim(config);
    ASSERT_TRUE(sim.start());
    RawClient control(static_cast<uint16_t>(sim.basePort() + 17));
    ASSERT_TRUE(control.send(frame(code::login, loginBody("admin", kPassword1234))));
    ASSERT_EQ(control.readMessage()->code, code::loginOk);

    // The client's way back, then channel 3 (index 2).
    Udp client;
    ASSERT_TRUE(client.sendTo(static_cast<uint16_t>(sim.basePort() + 18), Bytes{0}));
    ASSERT_TRUE(dvr::test::waitFor([&] { return sim.audio().audioClient().has_value(); }));
    EXPECT_EQ(sim.audio().audioClient()->port, client.port());
    EXPECT_EQ(sim.audio().audioClient()->address, "127.0.0.1");
    ASSERT_TRUE(control.send(frame(kAudioOn, word(2))));

    const size_t count = 8;
    std::vector<Bytes> received;
    const auto first = std::chrono::steady_clock::now();
    while (received.size() < count) {
        const auto got = client.receive(10s);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->second, sim.basePort() + 18);
        EXPECT_EQ(got->first.size(), dvr::sim::kAudioDatagramBytes);
        received.push_back(got->first);
    }
    // Paced: eight datagrams take at least seven intervals.
    EXPECT_GE(std::chrono::steady_clock::now() - first, 7 * 100ms - 20ms);

    // What was sent is what arrived, logged in order, from the sound's start.
    // The sound goes round once it has been sent whole.
    const std::vector<int16_t> sound = dvr::sim::channelSound(2, config.audio);
    const size_t perRound = sound.size() / dvr::sim::kAudioDatagramSamples;
    ASSERT_GT(perRound, 0u);
    const auto sent = sim.audio().sentAudio();
    ASSERT_GE(sent.size(), count);
    Bytes codes;
    for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(sent[i].channelIndex, 2);
        EXPECT_EQ(sent[i].datagram, i % perRound);
        EXPECT_EQ(sent[i].bytes, received[i]);
        codes.insert(codes.end(), received[i].begin(), received[i].end());
    }
    // sox, reading the recorder's packing, hears the channel's sound.
    dvr::test::TempDir dir;
    const std::vector<int16_t> heard = dvr::test::soxDecodeG723(dir.path(), codes);
    ASSERT_EQ(heard.size(), count * dvr::sim::kAudioDatagramSamples);
    std::vector<int16_t> expected;
    for (size_t i = 0; i < count; ++i) {
        const auto at = sound.begin() + static_cast<std::ptrdiff_t>(
                                            (i % perRound) * dvr::sim::kAudioDatagramSamples);
        expected.insert(expected.end(), at, at + dvr::sim::kAudioDatagramSamples);
    }
    EXPECT_GT(dvr::test::snrDb(expected, heard), 12.0);

    // CMD_AUDIO_OFF ends it.
    ASSERT_TRUE(control.send(frame(kAudioOff)));
    ASSERT_TRUE(dvr::test::waitFor([&] { return sim.audio().audioChannel() == -1; }));
    const size_t stopped = sim.audio().sentAudioCount();
    while (client.receive(300ms)) {
    }
    EXPECT_LE(sim.audio().sentAudioCount(), stopped + 1);
}

TEST(SimAudio, LogsWhatArrivesOnTheTalkPort)
{
    dvr::sim::RecorderSim sim;
    ASSERT_TRUE(sim.start());
    Udp talker;
    const Bytes datagram(768, 0x5A);
    ASSERT_TRUE(talker.sendTo(static_cast<uint16_t>(sim.basePort() + 19), datagram));
    ASSERT_TRUE(talker.sendTo(static_cast<uint16_t>(sim.basePort() + 19), Bytes(3, 1)));
    ASSERT_TRUE(sim.audio().waitForTalk(2, 10s));
    const auto talk = sim.audio().talkReceived();
    EXPECT_EQ(talk[0].bytes, datagram);
    EXPECT_EQ(talk[1].bytes, Bytes(3, 1));
    EXPECT_EQ(talk[0].source.port, talker.port());
    EXPECT_EQ(talk[0].source.address, "127.0.0.1");
    // Without a client nothing is sent, whatever is asked.
    sim.audio().audioOn(0);
    EXPECT_FALSE(sim.audio().sendToClient(datagram));
    EXPECT_EQ(sim.audio().sentAudioCount(), 0u);
}

} // namespace
