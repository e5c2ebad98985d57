#pragma once
// The seam between the recorder connection and the live channels: the stream
// sockets 1..N, their threads, the UDP audio and talk sockets and the
// microphone capture. The connection calls it at the hand-over after the
// recorder's information and in Disconnect; the sockets it opens go into the
// connection's slots (RecorderConnection::setStreamSocket, setAudioSocket,
// setTalkSocket), which the connection shuts down, and frees after joinChannels.

namespace dvr {

class RecorderConnection;

struct ChannelOpenResult {
    int failedChannel = 0; // 0: every channel opened; else the channel that failed
    bool ok() const { return failedChannel == 0; }
};

class ChannelOpener {
public:
    virtual ~ChannelOpener() = default;

    // Receiver thread, once the channel count N is known and the camera titles
    // have been asked for: marks channels 1..N shown, opens stream sockets
    // P+1..P+N (RecorderConnection::ConnectSocket) with their threads and first
    // block requests, and the UDP sockets P+18 and P+19. Should give up early
    // when connection.stopRequested() turns true (DISCON while opening).
    virtual ChannelOpenResult openChannels(RecorderConnection& connection, int channelCount) = 0;

    // UI thread, Disconnect: clears the channels' shown flags, sets every stream
    // thread's stop flag and resets the stream state. The sockets are still open.
    virtual void stopChannels(int channelCount) = 0;

    // UI thread, after every socket has been shut down (Disconnect, a
    // cancelled attempt, the next Connect, the connection's destructor), once
    // per hand-over: sets any stop flag still clear and joins the stream
    // threads. The sockets are closed and freed after this returns.
    virtual void joinChannels() = 0;
};

} // namespace dvr
