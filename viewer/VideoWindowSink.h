#pragma once
// A live channel's pictures into its video window: the stream thread's side of
// the pane (LiveVideoSink) over the window's own thread-safe put and present.
//
// Threads: the channel's stream thread. The window outlives the stream threads
// (the main window joins them before its children go).

#include "viewer/live/LiveVideoSink.h"

class CChildWindow;

class VideoWindowSink : public dvr::LiveVideoSink {
public:
    VideoWindowSink() = default;
    explicit VideoWindowSink(CChildWindow* window) : m_window(window) {}

    void PutFrame(const dvr::LivePicture& picture) override;
    void Present(const ChildOsd& osd) override;
    void ShowNoSignal() override;

private:
    CChildWindow* m_window = nullptr;
};
