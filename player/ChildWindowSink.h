#pragma once
// The decode thread's view of a channel window: hands the engine's pictures,
// captions and no-signal requests to the CChildWindow of that channel.
//
// Threads: called on the channel's decode thread. The window converts what it
// is given before it returns and posts its repaint; a window busy with another
// put drops the frame.

#include "player/core/PlayerVideoSink.h"

class CChildWindow;

class ChildWindowSink final : public dvr::player::PlayerVideoSink {
public:
    // The window must outlive the engine's decode threads.
    explicit ChildWindowSink(CChildWindow& window) : m_window(window) {}

    void PutYV12(const dvr::player::PlayerPicture& picture) override;
    void Present(const ChildOsd& osd) override;
    void ShowNoSignal() override;

private:
    CChildWindow& m_window;
};
