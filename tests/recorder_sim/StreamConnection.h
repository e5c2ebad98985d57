#pragma once
// One live stream connection of the simulated recorder (base port P + c for
// channel c). Every NEXT_LIVE_BLOCK token (FF FF A1 5E) the client sends is one
// credit; for each credit the connection sends one block (8 ASCII digits with
// the length, then the block), no faster than the block's frames last when
// real time is on, and only while the channel's bit is set in the channel mask
// the control side last received. Bytes that are not a token are counted and
// skipped one at a time. A scripted fault replaces one block.
//
// The remote search asks with NEXT_PLAYBACK_BLOCK (FF FF A5 5A) instead: while
// a playback runs (PlaybackState), each such request is answered at once with
// the next playback block from the start time; a download's blocks go up to
// its end, after which the channel has passed the end and requests are not
// answered. Requests while no playback runs wait for the next start. The
// search's scripted faults (SearchSettings: odd lengths, a download's channel
// dropped, answers after the end) change those answers.
//
// Threads: the connection owns one thread; its owner (RecorderSim) stops it
// with stop(): flag, shutdown() of the socket, join.

#include "tests/recorder_sim/SimSocket.h"
#include "tests/recorder_sim/SimState.h"
#include "tests/recorder_sim/SearchSettings.h"
#include "tests/recorder_sim/StreamSettings.h"

#include <atomic>
#include <functional>
#include <thread>

namespace dvr::sim {

class StreamSource;

class StreamConnection {
public:
    // `onFinished` runs on the connection's thread as its last act.
    StreamConnection(int channel, Fd socket, SimState& state, std::function<void()> onFinished);
    ~StreamConnection();
    StreamConnection(const StreamConnection&) = delete;
    StreamConnection& operator=(const StreamConnection&) = delete;

    void start();
    void stop(); // flag, shutdown, join; safe to call twice
    // Closes the connection from the recorder's side.
    void drop();

    int channel() const { return m_channel; }
    bool finished() const { return m_finished.load(); }

private:
    void run();
    // Reads what is there; false when the connection ended.
    bool readTokens(size_t& credits, Bytes& pending);
    bool sendBlock(const Bytes& lengthText, const Bytes& block, size_t sendBytes);
    // Answers one playback request; false when the connection ended.
    bool servePlayback(StreamSource& source, const StreamSettings& settings,
                       const SearchSettings& search);

    const int m_channel;
    Fd m_socket;
    SimState& m_state;
    std::function<void()> m_onFinished;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};

    // The connection's thread only: the playback it serves.
    size_t m_playbackCredits = 0;
    uint64_t m_generation = 0;
    uint64_t m_playbackBlocks = 0;
    uint64_t m_playbackMicros = 0;
    bool m_passedEnd = false;
    // Playback requests received, and their count when the last block went
    // out: a channel has passed a download's end only once the client asked
    // again after its last block (a request sent earlier says nothing of it).
    uint64_t m_playbackRequests = 0;
    uint64_t m_requestsAtLastBlock = 0;
};

} // namespace dvr::sim
