#pragma once
// What the player's audio thread needs of the video: whether channel 1 plays
// at normal speed, where it stands, the time of the last frame shown, and
// where to report the sound's own time (which paces channel 1's pictures).
// EngineAudioLink gives the playback engine's; tests give their own.
//
// Threads: called on the audio thread; implementations are thread-safe.

#include <cstdint>

namespace dvr::player {

class AudioVideoLink {
public:
    virtual ~AudioVideoLink() = default;
    // Channel 1 is playing (not paused or stopped) at speed 1.
    virtual bool ChannelOnePlaysAtNormalSpeed() const = 0;
    virtual int64_t ChannelOneFramePosition() const = 0;
    virtual int64_t ChannelOneFrameCount() const = 0;
    // Seconds of the last frame header read.
    virtual uint32_t VideoTime() const = 0;
    // Whether the audio thread runs, and the seconds of the record it read last.
    virtual void SetAudioPacing(bool running, uint32_t recordSeconds) = 0;
};

} // namespace dvr::player
