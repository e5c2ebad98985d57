#pragma once
// One live channel: its stream connection to the recorder (base port P + c)
// and the stream thread that serves it. The thread reads a block (8 digits,
// then the block), asks for the next one while the channel is shown and not
// hidden from the user (the request goes out before the block is processed,
// so one block is in flight), cuts the block into frames, hands it to the
// recording, decodes each frame, puts the picture into the channel's sink,
// waits until the picture is due (one frame interval after the one before,
// the timeline a jitter allowance behind the blocks' arrival: FramePacer)
// and presents it with its caption.
//
// Whatever the recorder sends is checked first: a length that reads 0 or
// less names no block and is skipped; a length that exceeds the block buffer,
// a frame reaching past its block, or a picture size outside 16..1920 x
// 16..1088 ends this channel's thread (the listener hears why); the other
// channels go on. Whatever ends the thread, its pane is left with the
// no-signal picture.
//
// Threads: the owner (LiveChannels) starts, stops and joins the thread:
// requestStop() (flag, wakes the pacing sleep), shutdown() of the socket
// (wakes a blocked receive), join(). requestBlock() may be called from any
// thread (the socket serialises sends). Everything else of the stream thread
// (decoder, block buffer, frame table, caption) is its own. The socket is
// borrowed: its owner (the recorder connection's slot) closes and frees it
// only after join() has returned.

#include "platform/net/TcpSocket.h"
#include "viewer/live/FramePacer.h"
#include "viewer/live/LiveChannelsListener.h"
#include "viewer/live/LiveStreamContext.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

class CMPEG4FileIdx;

namespace dvr {

class LiveDecoder;

class LiveStream {
public:
    LiveStream(int channel, net::TcpSocket& socket, const LiveStreamContext& context);
    // Stops, shuts the socket down and joins.
    ~LiveStream();
    LiveStream(const LiveStream&) = delete;
    LiveStream& operator=(const LiveStream&) = delete;

    void start();
    // Sends NEXT_LIVE_BLOCK; false when the send failed. Any thread.
    bool requestBlock();
    // The stop flag; wakes the pacing sleep. Any thread.
    void requestStop();
    // Wakes a blocked receive (the thread then ends). Any thread.
    void shutdown();
    // Waits for the thread. The owner's thread.
    void join();

    int channel() const { return m_channel; }
    bool finished() const { return m_finished.load(); }
    // Why the thread ended (valid once finished()).
    StreamEnd endReason() const { return m_end.load(); }

private:
    StreamEnd StreamThread();
    void run();
    // Records, decodes, paces and presents one block; a value ends the thread.
    std::optional<StreamEnd> playBlock(std::span<uint8_t> block, const CMPEG4FileIdx& index,
                                       LiveDecoder& decoder,
                                       std::chrono::steady_clock::time_point arrival);
    // Sleeps until `due`; false when a stop was requested.
    bool pauseUntil(std::chrono::steady_clock::time_point due);
    void record(std::span<const uint8_t> block, const CMPEG4FileIdx& index);

    const int m_channel;
    net::TcpSocket& m_socket;
    const LiveStreamContext& m_context;
    LiveVideoSink* const m_sink;

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::atomic<StreamEnd> m_end{StreamEnd::Stopped};
    std::mutex m_pauseMutex;
    std::condition_variable m_pauseWake;

    // Stream thread only.
    std::string m_captionText;
    FramePacer m_pacer;
    RecordWrite m_lastWrite = RecordWrite::Written;
};

} // namespace dvr
