#pragma once
// One channel's decode thread of the remote search ("search-decNN"), alive as
// long as the session. The channel's stream thread hands it one block at a
// time (play) and waits until the block has been played in full; the decode
// thread owns the block meanwhile. For each frame of the block, in order:
//   - pace: wait until the frame interval has passed since the last frame
//     started (skipped frames take their interval too); while paused, hold
//     here with the picture kept and re-base the clock on resuming;
//   - skip a frame whose payload is 0x20000 bytes or more, whose picture is
//     wider than 1920 or taller than 1080, or that reaches past the block;
//   - the caption's time text from the frame's stamp (UTC from firmware 157
//     on, else local; a stamp of 0 keeps the last text);
//   - decode (LiveDecoder: parameter sets on size changes, the live filter's
//     deinterlace above 700 x 400), put the picture into the sink;
//   - present the caption (channel number and time text), picture or not.
//
// Threads: play() from the channel's stream thread (one at a time);
// idle(), resume(), setPaused() and the destructor from the session's owner.
// idle() ends the block being played at once and wakes play(); the channel
// then takes no block until resume().

#include "viewer/live/LiveVideoSink.h"
#include "media/FrameIndexEntry.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dvr {

class LiveDecoder;

struct PlaybackBlock {
    std::vector<uint8_t> bytes;
    std::vector<FrameIndexEntry> frames; // positions within `bytes`
    std::chrono::milliseconds interval{33};
    bool utcStamps = false; // firmware 157 and above
    int fontColor = 0;
};

class PlaybackChannel {
public:
    PlaybackChannel(int channel, LiveVideoSink* sink);
    ~PlaybackChannel(); // ends and joins the thread
    PlaybackChannel(const PlaybackChannel&) = delete;
    PlaybackChannel& operator=(const PlaybackChannel&) = delete;

    // Plays `block` and returns once it has been played (true), or when the
    // channel was idled or is ending (false).
    bool play(PlaybackBlock block);
    void idle();
    void resume();
    void setPaused(bool paused);

    int channel() const { return m_channel; }
    // Frames presented and pictures put since the start (for tests and tuning).
    uint64_t presented() const { return m_presented.load(); }
    uint64_t decodedPictures() const { return m_pictures.load(); }

private:
    enum class Wait { Elapsed, Interrupted };

    void run();
    void playBlock(const PlaybackBlock& block, LiveDecoder& decoder);
    // Sleeps until `until` or until paused/idle/stop; holds while paused.
    Wait paceUntil(std::chrono::steady_clock::time_point until);
    bool interrupted() const { return m_stop || m_idle; } // under m_mutex

    const int m_channel;
    LiveVideoSink* const m_sink;

    std::mutex m_mutex; // guards everything below but the counters
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_idle = false;
    bool m_paused = false;
    bool m_hasBlock = false; // a block waits for the thread or is being played
    uint64_t m_handed = 0;   // blocks handed over
    uint64_t m_finished = 0; // blocks played or dropped
    PlaybackBlock m_block;

    // The decode thread only.
    std::string m_timeText;
    std::chrono::steady_clock::time_point m_previous;

    std::atomic<uint64_t> m_presented{0};
    std::atomic<uint64_t> m_pictures{0};
    std::thread m_thread;
};

} // namespace dvr
