#pragma once
// What happened on the simulated recorder's live stream sockets, for the tests
// to read: connections per channel, block requests (NEXT_LIVE_BLOCK tokens)
// received, other bytes received, and the blocks sent (their bytes behind the
// 8-digit length, when kept). The remote search's requests (NEXT_PLAYBACK_BLOCK,
// FF FF A5 5A) and the playback blocks answering them are kept apart from the
// live ones, each request with its arrival time (the message log's clock).
// Thread-safe; the waits are bounded.

#include "tests/recorder_sim/SimWire.h"

#include <array>
#include <chrono>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace dvr::sim {

class StreamLog {
public:
    void connectionOpened(int channel);
    void connectionClosed(int channel);
    void tokenReceived(int channel);
    void strayBytes(int channel, size_t count);
    // `keep`: store the bytes as well.
    void blockSent(int channel, const Bytes& block, bool keep);
    void playbackTokenReceived(int channel);
    void playbackBlockSent(int channel, const Bytes& block, bool keep);

    int connections(int channel) const; // accepted so far on that channel's port
    int openConnections() const;        // all channels, not yet closed
    int openConnections(int channel) const;
    size_t tokens(int channel) const;
    size_t strayBytes(int channel) const;
    size_t blocksSent(int channel) const;
    std::vector<Bytes> sentBlocks(int channel) const;
    using Clock = std::chrono::steady_clock;
    std::vector<Clock::time_point> playbackTokenTimes(int channel) const;
    size_t playbackBlocksSent(int channel) const;
    std::vector<Bytes> sentPlaybackBlocks(int channel) const;

    bool waitForConnections(int channel, int count, std::chrono::milliseconds limit) const;
    bool waitForOpenConnections(int count, std::chrono::milliseconds limit) const;
    bool waitForTokens(int channel, size_t count, std::chrono::milliseconds limit) const;
    bool waitForBlocksSent(int channel, size_t count, std::chrono::milliseconds limit) const;
    bool waitForPlaybackTokens(int channel, size_t count, std::chrono::milliseconds limit) const;
    bool waitForPlaybackBlocksSent(int channel, size_t count,
                                   std::chrono::milliseconds limit) const;

private:
    struct Channel {
        int connections = 0;
        int open = 0;
        size_t tokens = 0;
        size_t stray = 0;
        size_t blocks = 0;
        std::vector<Bytes> sent;
        std::vector<Clock::time_point> playbackTokens;
        size_t playbackBlocks = 0;
        std::vector<Bytes> playbackSent;
    };

    bool waitUntil(std::chrono::milliseconds limit, const std::function<bool()>& done) const;
    const Channel& at(int channel) const;
    Channel& at(int channel);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::array<Channel, 17> m_channels; // [1..16]; 0 collects out-of-range numbers
};

} // namespace dvr::sim
