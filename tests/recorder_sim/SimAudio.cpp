/*
 * Plays the recorder's sound over UDP and logs incoming talk, all on one polling thread. audioOn()
 * and audioOff() only post a command in atomics, which the thread picks up on its next pass. A
 * datagram on the audio port tells it where to send, and sendNext() then loops through the
 * channel's codes at a fixed pace. The client address and both logs are guarded by m_mutex, and
 * m_changed wakes the waiting calls. bind() must succeed before start().
 */
#include "tests/recorder_sim/SimAudio.h"

#include "tests/recorder_sim/SimG723.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace dvr::sim {

namespace {

using Clock = std::chrono::steady_clock;

// How often the thread looks at the commands while nothing else happens.
constexpr std::chrono::milliseconds kLookInterval{5};

UdpPeer peerOf(const sockaddr_in& from)
{
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    return {text, ntohs(from.sin_port)};
}

// One datagram from `fd`; nullopt when none could be read.
std::optional<std::pair<UdpPeer, Bytes>> receiveOne(int fd)
{
    // Larger than any UDP payload, so a datagram is not cut short.
    Bytes buffer(65536);
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t got = ::recvfrom(fd, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&from), &length);
    // An empty datagram gives 0, not an error, and still yields its sender.
    if (got < 0)
        return std::nullopt;
    buffer.resize(static_cast<size_t>(got));
    return std::make_pair(peerOf(from), std::move(buffer));
}

} // namespace

SimAudio::SimAudio(AudioSettings settings) : m_settings(settings) {}

SimAudio::~SimAudio()
{
    stop();
}

// Gives up both sockets if anything fails. It may be called again with other ports before start(),
// as the search for a free base port does.
bool SimAudio::bind(const std::string& address, uint16_t audioPort, uint16_t talkPort)
{
    m_audio = bindUdp(address, audioPort);
    m_talk = bindUdp(address, talkPort);
    m_wake = Fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!m_audio.valid() || !m_talk.valid() || !m_wake.valid()) {
        m_audio.reset();
        m_talk.reset();
        return false;
    }
    return true;
}

void SimAudio::start()
{
    if (!m_thread.joinable() && m_audio.valid())
        m_thread = std::thread([this] { run(); });
}

void SimAudio::stop()
{
    // Set before the eventfd is written, so the thread finds the flag when the write wakes it.
    m_stop = true;
    if (m_thread.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake.get(), &one, sizeof one);
        m_thread.join();
    }
}

void SimAudio::audioOn(int channelIndex)
{
    // The channel is stored before the counter is raised, and run() reads them in the opposite
    // order, so a new count comes with this channel or a newer one. The counter also makes a
    // repeated audioOn() for the same channel restart its sound.
    m_channel = channelIndex;
    ++m_commands;
}

void SimAudio::audioOff()
{
    m_channel = -1;
    ++m_commands;
}

void SimAudio::run()
{
    pthread_setname_np(pthread_self(), "sim-audio");
    while (!m_stop) {
        pollfd fds[3] = {{m_audio.get(), POLLIN, 0}, {m_talk.get(), POLLIN, 0},
                         {m_wake.get(), POLLIN, 0}};
        // Commands do not write to the eventfd, so this interval bounds how long one goes
        // unnoticed.
        auto wait = kLookInterval;
        if (m_sending >= 0) {
            const auto untilSend =
                std::chrono::duration_cast<std::chrono::milliseconds>(m_nextSend - Clock::now());
            // With 12 ms left it waits 5, with 3 left it waits 3, and when overdue it does not
            // wait.
            wait = std::clamp(untilSend, std::chrono::milliseconds(0), kLookInterval);
        }
        const int ready = ::poll(fds, 3, static_cast<int>(wait.count()));
        if (ready < 0 && errno != EINTR)
            break;
        if (m_stop)
            break;
        if (ready > 0 && (fds[0].revents & POLLIN) != 0)
            receiveAudio();
        if (ready > 0 && (fds[1].revents & POLLIN) != 0)
            receiveTalk();
        const uint32_t commands = m_commands.load();
        if (commands != m_seenCommands) {
            m_seenCommands = commands;
            m_sending = m_channel.load();
            m_position = 0;
            // The first datagram is due at once, in this same pass.
            m_nextSend = Clock::now();
        }
        const auto now = Clock::now();
        if (m_sending >= 0 && now >= m_nextSend)
            sendNext(now);
    }
}

void SimAudio::receiveAudio()
{
    auto got = receiveOne(m_audio.get());
    if (!got)
        return;
    std::lock_guard lock(m_mutex);
    // Only the sender matters; the contents are dropped. The latest sender replaces the previous
    // one.
    m_client = got->first;
    m_changed.notify_all();
}

void SimAudio::receiveTalk()
{
    auto got = receiveOne(m_talk.get());
    if (!got)
        return;
    std::lock_guard lock(m_mutex);
    m_talkLog.push_back({got->first, std::move(got->second), Clock::now()});
    m_changed.notify_all();
}

// Builds a channel's codes on first use and keeps them. It takes no lock because sendNext() calls
// it on the audio thread.
const Bytes& SimAudio::codesOf(int channelIndex)
{
    auto found = m_codes.find(channelIndex);
    if (found == m_codes.end())
        found = m_codes.emplace(channelIndex, channelCodes(channelIndex, m_settings)).first;
    return found->second;
}

void SimAudio::sendNext(Clock::time_point now)
{
    std::optional<UdpPeer> client = audioClient();
    // Without a client the sound goes nowhere; the recorder keeps its pace.
    m_nextSend += m_settings.datagramInterval;
    // The next time counts from the schedule, so small delays do not add up. With a 60 ms
    // interval, a datagram due at 100 and sent at 103 is followed at 160; sent at 200, it is
    // followed at 260, and the missed ones are skipped instead of sent in a burst.
    if (m_nextSend < now)
        m_nextSend = now + m_settings.datagramInterval;
    if (!client)
        return;
    const Bytes& codes = codesOf(m_sending);
    // Only whole datagrams are sent: 4000 bytes give two of 1536, and position 5 then means the
    // second, at offset 1536.
    const size_t datagrams = codes.size() / kAudioDatagramBytes;
    if (datagrams == 0)
        return;
    const size_t at = (m_position % datagrams) * kAudioDatagramBytes;
    const Bytes datagram(codes.begin() + static_cast<std::ptrdiff_t>(at),
                         codes.begin() + static_cast<std::ptrdiff_t>(at + kAudioDatagramBytes));
    // After a failed send the position stays, so the same piece is tried at the next due time.
    if (!sendToClient(datagram))
        return;
    // Locked only now, because sendToClient() takes m_mutex itself through audioClient().
    std::lock_guard lock(m_mutex);
    m_sent.push_back({m_sending, m_position % datagrams, datagram, Clock::now()});
    ++m_position;
    m_changed.notify_all();
}

std::optional<UdpPeer> SimAudio::audioClient() const
{
    std::lock_guard lock(m_mutex);
    return m_client;
}

// False without a known client, without a socket, or when the datagram was not sent whole.
bool SimAudio::sendToClient(std::span<const uint8_t> bytes)
{
    const std::optional<UdpPeer> client = audioClient();
    if (!client || !m_audio.valid())
        return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(client->port);
    if (::inet_pton(AF_INET, client->address.c_str(), &to.sin_addr) != 1)
        return false;
    const ssize_t sent = ::sendto(m_audio.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return sent == static_cast<ssize_t>(bytes.size());
}

std::vector<SentAudio> SimAudio::sentAudio() const
{
    std::lock_guard lock(m_mutex);
    return m_sent;
}

size_t SimAudio::sentAudioCount() const
{
    std::lock_guard lock(m_mutex);
    return m_sent.size();
}

// Counts the whole log, so it returns at once if `count` was reached earlier. To wait for more,
// pass sentAudioCount() plus the number expected. False means the limit ran out.
bool SimAudio::waitForSentAudio(size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_sent.size() >= count; });
}

std::vector<ReceivedTalk> SimAudio::talkReceived() const
{
    std::lock_guard lock(m_mutex);
    return m_talkLog;
}

size_t SimAudio::talkCount() const
{
    std::lock_guard lock(m_mutex);
    return m_talkLog.size();
}

// Here too `count` is a total, taken over the talk log.
bool SimAudio::waitForTalk(size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_talkLog.size() >= count; });
}

} // namespace dvr::sim
