#pragma once
// One live stream connection of the simulated recorder (base port P + c for
// channel c). Every NEXT_LIVE_BLOCK token (FF FF A1 5E) the client sends is one
// credit; for each credit the connection sends one block (8 ASCII digits with
// the length, then the block), no faster than the block's frames last when
// real time is on, and only while the channel's bit is set in the channel mask
// the control side last received. Bytes that are not a token are counted and
// skipped one at a time. A scripted fault replaces one block.
//
// Threads: the connection owns one thread; its owner (RecorderSim) stops it
// with stop(): flag, shutdown() of the socket, join.

#include "tests/recorder_sim/SimSocket.h"
#include "tests/recorder_sim/SimState.h"

#include <atomic>
#include <functional>
#include <thread>

namespace dvr::sim {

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

    const int m_channel;
    Fd m_socket;
    SimState& m_state;
    std::function<void()> m_onFinished;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
};

} // namespace dvr::sim
