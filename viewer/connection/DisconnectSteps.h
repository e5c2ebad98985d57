#pragma once
// The steps of Disconnect that belong to other parts of the main window:
// recording, the health window, the split layout, sound and talk. Disconnect
// calls them on the UI thread in the order below; between them the connection
// does its own steps (see RecorderConnection::Disconnect).

namespace dvr {

class DisconnectSteps {
public:
    virtual ~DisconnectSteps() = default;

    // When the record box is ticked: untick it, refresh the controls and stop
    // the recording (which appends the frame index).
    virtual void stopRecording() = 0;
    // The health window is shown: stop its 1-second refresh. The connection
    // then stops timer 967, pauses, and calls hideHealthWindow.
    virtual void stopHealthRefresh() = 0;
    virtual void hideHealthWindow() = 0;
    // Re-applies the split that matches the recorder's channel count.
    virtual void reapplyLayout(int channelCount) = 0;
    // Stops sound output and microphone capture, clears the audio receive
    // thread's run flag and empties the queue of received audio.
    virtual void stopAudio() = 0;
    // Whether talk is on (CMD_TALK_OFF is sent then).
    virtual bool talking() const = 0;
    // After every socket has been shut down, once per hand-over (also from the
    // connection's destructor): clears the audio receive thread's run flag if
    // still set and joins it.
    virtual void joinAudio() = 0;
    // Clears the talk check box.
    virtual void clearTalk() = 0;
};

} // namespace dvr
