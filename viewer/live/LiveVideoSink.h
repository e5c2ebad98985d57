#pragma once
// Where a live stream thread puts its channel's pictures: the channel's video
// window, seen through this interface so that the stream code needs no window
// system. One sink per channel (pane).
//
// Threads: the channel's stream thread calls PutFrame, Present and
// ShowNoSignal; the UI thread makes its own calls on the window directly. An
// implementation:
//  - PutFrame: converts the picture (scaled to its own image size, BGRA) into
//    its back image under its own lock before it returns; the planes belong to
//    the stream thread and are not valid after the call;
//  - Present: shows the last picture put with this caption by posting an
//    update to the UI thread; a window that is still busy with the last
//    present drops this one. Never waits for the UI thread;
//  - ShowNoSignal: replaces the picture by the no-signal picture; a Present
//    follows.
// The sinks outlive the stream threads (LiveChannels::Join returns first).

#include "media/ChildOsd.h"

#include <chrono>
#include <cstdint>

namespace dvr {

// A decoded YUV 4:2:0 picture (three planes, chroma at half width and height).
struct LivePicture {
    const uint8_t* planes[3] = {nullptr, nullptr, nullptr};
    int strides[3] = {0, 0, 0}; // bytes from one row to the next
    int width = 0;              // luma samples
    int height = 0;
    // When the block that carried the picture had come in, for the first
    // picture of a block; empty for the others. For measurements only.
    std::chrono::steady_clock::time_point arrival{};
};

class LiveVideoSink {
public:
    virtual ~LiveVideoSink() = default;
    virtual void PutFrame(const LivePicture& picture) = 0;
    virtual void Present(const ChildOsd& osd) = 0;
    virtual void ShowNoSignal() = 0;
};

} // namespace dvr
