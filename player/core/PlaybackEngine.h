#pragma once
// The file player's playback engine: one decode thread per channel (1 to 16),
// the per-channel play state, speed, step and position values that the
// transport controls write, and the hold handshake that the opening logic uses
// before it swaps a channel's file and index.
//
// A decode thread reads its channel's frames through the frame index, primes
// the decoder with parameter sets when the picture size changes, decodes,
// deinterlaces the luma copy, hands the picture to its PlayerVideoSink,
// presents it with its caption and paces by the frame rate, the time stamps,
// the audio or the speed (see DecodeChannel).
//
// Threads and ownership:
// - The engine owns the 16 DecodeChannel objects and their threads. Start()
//   starts them held and paused; Shutdown() (and the destructor) stops and
//   joins every one before anything they use goes away.
// - Every operation below is for the UI thread, unless it says "any thread".
//   Per-channel values are atomics shared with the decode threads; a channel's
//   media (file and index) is swapped only while the channel is held, and the
//   hold handshake is confirmed by a sequence number, bounded in time.
// - The decode threads reach the window only through the sinks and the
//   listener, whose implementations post to the UI thread. Sinks, listener and
//   clock must outlive the engine's threads (Shutdown, or the destructor).

#include "player/core/CaptionText.h"
#include "player/core/ChannelMedia.h"
#include "player/core/PlaybackClock.h"
#include "player/core/PlayerDeinterlace.h"
#include "player/core/PlayerTypes.h"
#include "player/core/PlayerVideoSink.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace dvr::player {

class DecodeChannel;

struct PlaybackEngineOptions {
    // The video window of each channel; index = channel, entry 0 unused. A
    // channel without a sink decodes and paces but shows nothing.
    std::array<PlayerVideoSink*, CHANNEL_COUNT + 1> sinks{};
    PlaybackListener* listener = nullptr;
    // nullptr: the system clock.
    PlaybackClock* clock = nullptr;
    // The luma filter; nullptr: pictures are shown as decoded.
    DeinterlaceFunction deinterlace = DefaultPlayerDeinterlace();
    // How long HoldChannel waits for the decode thread's acknowledgement.
    std::chrono::milliseconds holdTimeout{3000};
};

enum class HoldResult {
    Held, // the thread acknowledged; it reads nothing of its media until released
    Busy, // no acknowledgement in time: the channel was left as it was
};

enum class AttachResult {
    Attached,
    NotHeld, // the channel is not held: nothing changed
    BadChannel,
};

// The effect of a speed control on channel 1, which the speed box shows.
struct SpeedChange {
    bool applied = false; // false: nothing was opened yet, nothing changed
    bool changed = false; // the speeds moved
    int speed = NORMAL_SPEED;
    // Channel 1 went back to normal speed: the sound re-seeks.
    bool nowNormal() const { return changed && speed == NORMAL_SPEED; }
};

class PlaybackEngine {
public:
    explicit PlaybackEngine(PlaybackEngineOptions options = {});
    ~PlaybackEngine();
    PlaybackEngine(const PlaybackEngine&) = delete;
    PlaybackEngine& operator=(const PlaybackEngine&) = delete;

    // Starts the 16 decode threads, each with its own channel number, held
    // and paused. Does nothing when they run.
    void Start();
    // Stops and joins all 16 decode threads (EXIT, closing the window).
    // Channels keep their media; Start() may run them again.
    void Shutdown();
    bool IsRunning() const;

    // --- Hold handshake and channel media (opening, LS) ---
    // Asks the channel's thread to hold and waits, at most the hold timeout,
    // for its acknowledgement of this very request. Busy leaves the channel as
    // it was (a released channel is released again).
    HoldResult HoldChannel(int channel);
    // Holds all 16 at once (the requests go out together, the waits share one
    // hold timeout). Index = channel.
    std::array<HoldResult, CHANNEL_COUNT + 1> HoldAllChannels();
    void ReleaseChannel(int channel);
    bool IsHeld(int channel) const;
    // Gives a held channel its file and index (a new file: the thread starts
    // its decoding afresh). The old media, if any, is closed.
    AttachResult AttachChannel(int channel, std::unique_ptr<ChannelMedia> media);
    // Takes a held channel's media away (closes its file); nullptr when the
    // channel is not held or has none.
    std::unique_ptr<ChannelMedia> DetachChannel(int channel);
    bool HasMedia(int channel) const;
    // LS before the AVI conversion: every channel is held, loses its file and
    // is released again (it then shows the no-signal picture and pauses).
    // Returns the channels that were busy and kept their file.
    std::vector<int> CloseAllChannels();
    // Frames in the channel's index, 0 without media. Any thread.
    int64_t FrameCount(int channel) const;
    // Frame position and the last shown position to 0.
    void ResetChannelPosition(int channel);
    void SetChannelState(int channel, ChannelState state);

    // --- Transport (PLAY, PAUSE, STOP, <, >, <<, >>, hidden -/+) ---
    // Set by FOLDER and FILE once something was opened, never cleared. Until
    // then the transport below does nothing (except SpeedUp/SpeedDown).
    void SetFilesOpened(bool opened);
    bool FilesOpened() const;
    // Every channel plays at speed 1. False when nothing was opened.
    bool Play();
    // Every channel pauses on its frame.
    bool Pause();
    // The engine side of STOP: every channel stops (shows frame 0 once, then
    // pauses), speeds 1, time bar position 0.
    bool Stop();
    // Every channel that is not playing shows its next frame once / the frame
    // two before the one last shown, then pauses.
    bool StepForward();
    bool StepBackward();
    // >>: pause, speeds + 1 while channel 1 is below 8 (channel 1 then jumps
    // to its next key frame when above 1), play unless channel 1 is at 0.
    SpeedChange FastForward();
    // <<: the same down to -8, without a jump.
    SpeedChange FastBackward();
    // Hidden + and -: every speed + 1 / - 1, without limit, also before
    // anything was opened.
    SpeedChange SpeedUp();
    SpeedChange SpeedDown();

    // --- Time bar (single-file mode: channel 1 follows it and moves it) ---
    // The thumb was dragged here (OnSliderMoving). Any thread.
    void SetTimeBarPosition(int64_t position);
    int64_t TimeBarPosition() const;

    // --- Per-channel values, any thread ---
    ChannelState State(int channel) const;
    int Speed(int channel) const;
    int64_t FramePosition(int channel) const;
    int64_t LastFramePosition(int channel) const;
    int FrameIntervalMs(int channel) const;

    // --- Settings the window passes on, any thread ---
    void SetOsdMode(OsdMode mode);
    void SetFontColor(int colorIndex);
    void SetLayout(int layout);
    // 1 after FILE, 0 after FOLDER: the end of file stops the player and the
    // time bar follows channel 1.
    void SetSingleFile(bool singleFile);
    bool SingleFile() const;

    // --- Audio (channel 1's sound paces the pictures while it plays) ---
    // The audio thread reports whether it runs and the seconds of the record it
    // read last. Any thread.
    void SetAudioPacing(bool running, uint32_t recordSeconds);
    // Seconds of the last frame header any decode thread read. Any thread.
    uint32_t VideoTime() const;

private:
    friend class DecodeChannel;

    DecodeChannel* Channel(int channel) const;
    // Called by a decode thread at the end of a single file or the start of a
    // file played backward: STOP's engine side, then the listener.
    void StopFromDecodeThread(int channel);
    // Every channel Stop with speed 1, time bar position 0.
    void StopChannels();
    void SetAllStates(ChannelState state);
    // A step (direction 0 forward, 1 backward) for every channel not playing.
    bool RequestStep(int direction);
    // >> (+1) and << (-1).
    SpeedChange ChangeFastSpeed(int delta);
    void AddToAllSpeeds(int delta);

    PlaybackEngineOptions m_options;
    SystemPlaybackClock m_systemClock;
    PlaybackClock* m_clock;

    // Engine-wide values shared with the decode threads.
    std::atomic<bool> m_filesOpened{false};
    std::atomic<bool> m_singleFile{false};
    std::atomic<int> m_osdMode{static_cast<int>(OsdMode::Full)};
    std::atomic<int> m_fontColor{0};
    std::atomic<int> m_layout{CHANNEL_COUNT};
    std::atomic<bool> m_audioRunning{false};
    std::atomic<uint32_t> m_audioSeconds{0};
    std::atomic<uint32_t> m_videoTime{0};
    std::atomic<int64_t> m_timeBarPosition{0};

    // Index = channel; entry 0 unused. Declared last: destroyed (joined) first.
    std::array<std::unique_ptr<DecodeChannel>, CHANNEL_COUNT + 1> m_channels;
};

} // namespace dvr::player
