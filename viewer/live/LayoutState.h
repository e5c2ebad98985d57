#pragma once
// The split layout of the live view and the current channel, as the main
// window's layout buttons (1, 4, 6, 8, 10, 16 CH), the double-click on a pane,
// the channel boxes, the pop-ups' View button and Disconnect change them.
//
// The operations change only this state and describe everything else the
// window and the connection must do in a LayoutOutcome: the message box, the
// inactivity timer restart, which windows go where, the channels that are
// shown and asked for a block, the control messages (CMD_CHANNEL_MASK then
// CMD_AUDIO_OFF, once per layout laid), the outlines, the event icons to clear
// and the channel boxes to refresh. LiveChannels::ApplyLayout carries out the
// stream side of it.
//
// Threads: the UI thread (Disconnect's re-layout runs where Disconnect runs);
// no lock.

#include "viewer/protocol/Message.h"
#include "viewer/live/SplitLayout.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dvr {

// The message box of a layout change while recording.
inline constexpr const char* kNotChangeChannelWhenRecording = "Not Change Channel When Recording.";

// What the window knows at the time of the operation.
struct LayoutContext {
    bool connected = false;
    bool searching = false; // the remote search owns the recorder
    bool recording = false;
    int channelCount = 0;   // N: 4, 8 or 16
    int32_t logoutTime = 0; // inactivity time in ms; 0: none
};

enum class LayoutResult {
    Ignored,          // not connected, searching, a layout the channel count does not
                      // allow, a pane beyond N: nothing changes
    RefusedRecording, // messageBox says why; nothing changes
    Unchanged,        // handled, but the panes stay as they are
    Applied,          // a layout was laid: the fields below describe it
};

struct PanePlacement {
    int channel = 0; // 1..16; its window goes to rect and is shown
    PaneRect rect;
    friend bool operator==(const PanePlacement&, const PanePlacement&) = default;
};

struct LayoutOutcome {
    LayoutResult result = LayoutResult::Ignored;
    std::string messageBox;              // shown when not empty
    bool restartInactivityTimer = false; // restart timer 966 with the logout time
    bool clearVideoArea = false;         // fill kVideoArea black first
    bool clearEventIcons = false;        // the one-channel layout clears every channel's icons
    // Applied only: the layout laid (1, 4, 6, 8, 10, 16); the windows shown, in pane order (every other window is
    // hidden), each recomputing its screen rectangle; the channels shown (the
    // stream threads' shown flags); the channels asked for a block, in order;
    // the outlines to draw.
    int layout = 0;
    std::vector<PanePlacement> panes;
    ChannelFlags shown{};
    std::vector<int> tokenChannels;
    std::vector<Outline> outlines;
    // Sent on the control socket in order.
    std::vector<Message> controlMessages;
    bool refreshChannelChecks = false; // the channel boxes from channelChecks()

    bool applied() const { return result == LayoutResult::Applied; }
};

class LayoutState {
public:
    int layout() const { return m_layout; }
    int previousLayout() const { return m_prevLayout; }
    bool oneChannelView() const { return m_oneChannelView; }
    int currentChannel() const { return m_currentChannel; }
    int pageOffset() const { return m_pageOffset; }
    // The channel boxes: ticked where the channel's pane is visible.
    const ChannelFlags& channelChecks() const { return m_paneVisible; }

    // A layout button (1, 4, 6, 8, 10 or 16 panes).
    LayoutOutcome OnSplit(int layout, const LayoutContext& context);
    // A double-click on the pane of channel index `index` (0..15): enters the
    // one-channel view with that channel, or returns to the layout in use
    // before the one-channel view.
    LayoutOutcome OnSelectChannel(int index, const LayoutContext& context);
    // The box of channel `channel` (1..16) was clicked.
    LayoutOutcome OnChannelCheck(int channel, const LayoutContext& context);
    // The pop-ups' View (ViewAlarmChannel, ViewMotionChannel): the layout of
    // the channel count, then the one-channel view of the current channel
    // (which the pop-up has set with setCurrentChannel).
    LayoutOutcome ViewEventChannel(const LayoutContext& context);
    // Disconnect, while still connected: the layout of the channel count.
    LayoutOutcome ReapplyForDisconnect(const LayoutContext& context);
    // A click on the pane of channel index `index`: it becomes the current
    // channel when connected and within N; the window then draws
    // PaintOutlines(). False when ignored.
    bool OnSelectAudioChannel(int index, const LayoutContext& context);

    // The outlines a repaint draws (none for the one-channel layout).
    std::vector<Outline> PaintOutlines() const;

    void setCurrentChannel(int channel);

private:
    // The checks every layout button makes first. False: `out` says why not.
    bool commonStart(int layout, const LayoutContext& context, LayoutOutcome& out) const;
    void applySplit(int layout, const LayoutContext& context, LayoutOutcome& out);
    void applyOneChannel(const LayoutContext& context, LayoutOutcome& out);

    int m_layout = 16;
    int m_prevLayout = 16;
    bool m_oneChannelView = false;
    int m_currentChannel = 1;
    int m_pageOffset = 0;
    ChannelFlags m_paneVisible = allChannels();

    static ChannelFlags allChannels();
};

} // namespace dvr
