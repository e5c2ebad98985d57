#pragma once
// The simulated recorder's playback, shared by the control side (which starts,
// ends and stops it) and the stream connections (which send its blocks).
// Every start or stop begins a new generation; a stream connection that sees
// a new generation starts its blocks again from the start time. A download
// (an end set) is over when every channel that takes part (whose stream
// connection was open at the start and that the starting user may see; or,
// without any, every channel that asked) has passed the end; the control
// connection that started it then hears once. Channels hidden from the user
// never ask, so they are left out from the start; a channel whose stream
// connection ends drops out.
// Thread-safe.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>

namespace dvr::sim {

class PlaybackState {
public:
    struct Session {
        uint64_t generation = 0;
        bool active = false;
        uint32_t startSeconds = 0;
        std::optional<uint32_t> endSeconds;
        int connection = 0; // the control connection that started it
    };

    Session current() const;
    // `open`: the channels that take part (stream connection open at the
    // start, visible to the user who started it).
    void start(int connection, uint32_t startSeconds, std::set<int> open = {});
    void setEnd(uint32_t endSeconds);
    void stop();

    // A channel's first block request of `generation`.
    void joined(int channel, uint64_t generation);
    // A channel passed the end of `generation`; the last one to do so calls
    // the end handler (once per generation) with the starting connection.
    void passedEnd(int channel, uint64_t generation);
    // The stream connection of `channel` ended: it takes no further part.
    void left(int channel);
    // When the end of `generation` was reported; empty before that.
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> endReportedAt(uint64_t generation) const;
    // Set by the recorder before any connection runs.
    void setEndHandler(std::function<void(int connection)> handler);

private:
    // Under m_mutex: whether every channel taking part has passed the end and
    // it has not been reported; marks it reported.
    bool endDue();

    mutable std::mutex m_mutex;
    Session m_session;
    std::set<int> m_open;
    std::set<int> m_joined;
    std::set<int> m_passed;
    bool m_endReported = false;
    Clock::time_point m_endReportedAt;
    std::function<void(int)> m_onEnd;
};

} // namespace dvr::sim
