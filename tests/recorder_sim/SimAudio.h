#pragma once
// The simulated recorder's UDP side: the audio port (base port + 18) and the
// talk port (base port + 19).
//
// Audio: the viewer opens its way back with a datagram to the audio port; the
// recorder answers to that datagram's source address and port. After
// CMD_AUDIO_ON (channel index c) it sends channel c's sound (channelCodes) from
// its start, one 1536-byte datagram per datagramInterval, going round the
// sound, until CMD_AUDIO_OFF or another CMD_AUDIO_ON. Every datagram sent is
// logged with its bytes.
// Talk: every datagram that arrives on the talk port is logged with its source.
//
// Threads: one thread ("sim-audio"), owned by this object: started by start(),
// ended by stop() (flag, eventfd, join). The log and the commands are safe from
// any thread; the waits are bounded.

#include "tests/recorder_sim/AudioSettings.h"
#include "tests/recorder_sim/SimSocket.h"
#include "tests/recorder_sim/SimWire.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace dvr::sim {

// An IPv4 address (dotted text) and port.
struct UdpPeer {
    std::string address;
    uint16_t port = 0;
    friend bool operator==(const UdpPeer&, const UdpPeer&) = default;
};

struct SentAudio {
    int channelIndex = 0;
    size_t datagram = 0; // its place in the channel's sound
    Bytes bytes;
    std::chrono::steady_clock::time_point time;
};

struct ReceivedTalk {
    UdpPeer source;
    Bytes bytes;
    std::chrono::steady_clock::time_point time;
};

class SimAudio {
public:
    explicit SimAudio(AudioSettings settings);
    ~SimAudio();
    SimAudio(const SimAudio&) = delete;
    SimAudio& operator=(const SimAudio&) = delete;

    // Binds the two ports; false when either cannot be bound.
    bool bind(const std::string& address, uint16_t audioPort, uint16_t talkPort);
    void start();
    void stop();

    // CMD_AUDIO_ON / CMD_AUDIO_OFF (control connection thread).
    void audioOn(int channelIndex);
    void audioOff();
    // The channel index being sent, or -1.
    int audioChannel() const { return m_channel.load(); }

    // The source of the last datagram on the audio port, once one came.
    std::optional<UdpPeer> audioClient() const;
    // Sends `bytes` from the audio port to the audio client; false without one.
    bool sendToClient(std::span<const uint8_t> bytes);

    std::vector<SentAudio> sentAudio() const;
    size_t sentAudioCount() const;
    bool waitForSentAudio(size_t count, std::chrono::milliseconds limit) const;
    std::vector<ReceivedTalk> talkReceived() const;
    size_t talkCount() const;
    bool waitForTalk(size_t count, std::chrono::milliseconds limit) const;

private:
    void run();
    void receiveAudio();
    void receiveTalk();
    void sendNext(std::chrono::steady_clock::time_point now);
    const Bytes& codesOf(int channelIndex);

    const AudioSettings m_settings;
    Fd m_audio;
    Fd m_talk;
    Fd m_wake;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};

    std::atomic<int> m_channel{-1};
    std::atomic<uint32_t> m_commands{0}; // bumped by every ON and OFF

    // The thread's own.
    uint32_t m_seenCommands = 0;
    int m_sending = -1;
    size_t m_position = 0;
    std::chrono::steady_clock::time_point m_nextSend;
    std::map<int, Bytes> m_codes;

    mutable std::mutex m_mutex; // guards what follows
    mutable std::condition_variable m_changed;
    std::optional<UdpPeer> m_client;
    std::vector<SentAudio> m_sent;
    std::vector<ReceivedTalk> m_talkLog;
};

} // namespace dvr::sim
