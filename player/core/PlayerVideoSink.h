#pragma once
// Where a decode thread puts its channel's pictures: the player's video window
// of that channel, seen through this interface so that the engine needs no
// window system. One sink per channel.
//
// Threads: every call comes from the channel's decode thread (the UI thread
// makes its own calls on the window directly). An implementation copies or
// converts what it is given before it returns, never blocks on the UI thread,
// and posts a repaint to it.

#include "media/ChildOsd.h"

#include <cstdint>

namespace dvr::player {

// A decoded YUV 4:2:0 picture, valid only during the call that hands it over.
// The luma plane is the engine's deinterlaced copy; the chroma planes are the
// decoder's. The picture may be larger than the window's surface: the window
// scales it.
struct PlayerPicture {
    const uint8_t* y = nullptr;
    const uint8_t* u = nullptr;
    const uint8_t* v = nullptr;
    int yStride = 0; // bytes from one luma row to the next
    int uStride = 0; // bytes from one chroma row to the next
    int vStride = 0;
    int width = 0; // luma samples
    int height = 0;
};

class PlayerVideoSink {
public:
    virtual ~PlayerVideoSink() = default;
    // The next picture to show (the window's PutYV12). Nothing is shown until
    // Present.
    virtual void PutYV12(const PlayerPicture& picture) = 0;
    // Shows the last picture put, with this caption.
    virtual void Present(const ChildOsd& osd) = 0;
    // Replaces the picture by the no-signal picture; a Present follows.
    virtual void ShowNoSignal() = 0;
};

// What the decode threads tell the main window. Called on a decode thread; an
// implementation posts to the UI thread and returns at once.
class PlaybackListener {
public:
    virtual ~PlaybackListener() = default;
    // A channel reached the end of a single file or the start of a file played
    // backward. The engine has already stopped every channel (states Stop,
    // speeds 1, time bar position 0); the window runs the rest of STOP: sound
    // off, speed box from channel 1's speed, time bar to 0.
    virtual void OnPlaybackStopped(int channel) = 0;
    // Channel 1 of a single file moved the time bar to this frame position.
    virtual void OnTimeBarPosition(int64_t position) = 0;
};

} // namespace dvr::player
