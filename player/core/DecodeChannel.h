#pragma once
// One channel of the playback engine: its control values, its media and its
// decode thread. Internal to PlaybackEngine.
//
// One pass of the thread:
//  1. stop requested: end; held: acknowledge the hold, idle 10 ms;
//  2. paused: idle 10 ms; stopped: rewind to frame 0 and play one frame, then pause;
//  3. a step request sets the position; no media or an empty index: no-signal, pause;
//  4. read the frame header through the index (a short read is the end of the file);
//  5. interval from the rate divisor, caption time from the seconds, pacing sleep;
//  6. decode: parameter sets when the size changes, then the frame; a frame that
//     does not follow the last one decoded is reached by decoding (hidden) from
//     the key frame before it; frames beyond 0x1FFFF bytes or 1920 x 1080 are
//     skipped, not decoded;
//  7. unless the pass is a hidden one of backward play: the luma copy is
//     deinterlaced, the picture handed over and presented with its caption;
//  8. advance by speed, step end, time bar (channel 1 of a single file).
//
// Who touches what:
//  - m_control: atomics, written by the UI thread (transport) and the thread.
//  - hold state (m_holdMutex): UI thread and the thread.
//  - m_media: swapped by the UI thread only while held (AttachMedia/TakeMedia);
//    read by the thread while not held, and by the UI thread (key frames of >>).
//  - Everything in Workspace: the thread only.

#include "player/core/ChannelMedia.h"
#include "player/core/PlayerTypes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace dvr::player {

class PlaybackEngine;
class PlayerVideoSink;
struct KeyFrames;

// The decode thread's own state while it shows frame 0 after a STOP: PLAY,
// PAUSE or a step given meanwhile replace it, and the thread pauses at the end
// of that pass only when nothing did. Reported as Stop.
inline constexpr int kStopPassState = 3;

struct ChannelControl {
    std::atomic<int> playState{static_cast<int>(ChannelState::Pause)};
    std::atomic<int> speed{NORMAL_SPEED};
    std::atomic<int> stepRequest{0};
    std::atomic<int> stepDirection{0}; // 0 forward, 1 backward
    std::atomic<int64_t> framePos{0};
    std::atomic<int64_t> lastFramePos{0};
    std::atomic<int> frameInterval{DEFAULT_FRAME_INTERVAL_MS};
    std::atomic<int64_t> frameCount{0};
};

class DecodeChannel {
public:
    DecodeChannel(PlaybackEngine& engine, int channel, PlayerVideoSink* sink);
    ~DecodeChannel();
    DecodeChannel(const DecodeChannel&) = delete;
    DecodeChannel& operator=(const DecodeChannel&) = delete;

    void Start();
    // Requests the stop, wakes the thread and joins it.
    void Stop();
    bool IsRunning() const;

    // The hold handshake: a request numbered by m_holdSeq, then a bounded
    // wait for the thread's acknowledgement of that number. A wait that runs
    // out puts the request back as it was.
    struct HoldTicket {
        uint64_t seq = 0;
        bool wasRequested = false;
    };
    HoldTicket RequestHold();
    bool WaitHold(const HoldTicket& ticket, std::chrono::steady_clock::time_point deadline);
    bool Hold(std::chrono::milliseconds timeout);
    void Release();
    bool IsHeld() const;

    // UI thread, while held.
    bool AttachMedia(std::unique_ptr<ChannelMedia> media);
    std::unique_ptr<ChannelMedia> TakeMedia();
    // UI thread: the channel's media (its index for key-frame jumps), or nullptr.
    const ChannelMedia* Media() const { return m_media.get(); }

    ChannelControl& Control() { return m_control; }
    const ChannelControl& Control() const { return m_control; }

private:
    struct Workspace;

    void ThreadMain(std::stop_token stop);
    // True when this pass was a hold pass.
    bool HoldPass(std::stop_token stop);
    void IdleWait(std::stop_token stop);
    void PlayPass(std::stop_token stop, Workspace& ws);
    bool DecodeFrame(std::stop_token stop, Workspace& ws, int64_t pos, const KeyFrames& keys,
                     bool hidden);
    bool DecodeUnit(Workspace& ws, int64_t pos);
    void HandOver(Workspace& ws);
    void EndOfFile(std::stop_token stop, Workspace& ws);
    void FollowTimeBar(int64_t framePos);

    PlaybackEngine& m_engine;
    const int m_channel;
    PlayerVideoSink* const m_sink;
    ChannelControl m_control;

    std::unique_ptr<ChannelMedia> m_media;
    // Bumped by AttachMedia/TakeMedia; the thread starts its decoding afresh.
    std::atomic<uint64_t> m_mediaGeneration{0};

    mutable std::mutex m_holdMutex;
    std::condition_variable_any m_holdCv;
    bool m_holdRequest = true;
    uint64_t m_holdSeq = 0; // number of the latest hold request
    uint64_t m_ackSeq = 0;  // the request the thread acknowledged last
    bool m_threadRunning = false;

    int64_t m_lastTimeBarNotified = -1; // the thread only

    std::jthread m_thread; // last: joined before the members above go
};

} // namespace dvr::player
