#pragma once
// What the live channels report to their owner. Every call may come from a
// thread of the live channels or from the thread that opens them; an
// implementation writes a log line or posts to the UI thread and returns at
// once: it never waits for the UI thread and never stops or joins the live
// channels from inside a call.

#include "viewer/live/LiveRecorder.h"

#include <string>

namespace dvr {

// Why a stream thread ended.
enum class StreamEnd {
    Stopped,            // Disconnect asked it to stop
    Closed,             // the recorder closed the connection, or a receive failed
    SendFailed,         // a block request could not be sent
    BlockTooLong,       // the block is longer than the channel's block buffer
    FrameOverrun,       // a frame reached past the end of its block
    BadPictureSize,     // a frame header's size is outside 16..1920 x 16..1088
    DecoderUnavailable, // FFmpeg's H.264 decoder could not be opened
};

const char* toString(StreamEnd reason);

class LiveChannelsListener {
public:
    virtual ~LiveChannelsListener() = default;
    // An event log line ("Stream Socket Error", "Stream Socket Send Error"),
    // while the channels are being opened (the opening thread).
    virtual void writeEventLog(const std::string& text) = 0;
    // A stream thread ended on its own (never called for Stopped); `detail`
    // is a log line. The other channels go on.
    virtual void streamEnded(int channel, StreamEnd reason, const std::string& detail) = 0;
    // A recording write of this channel failed (reported when the result
    // changes, not for every block).
    virtual void recordWriteFailed(int channel, RecordWrite result) = 0;
};

} // namespace dvr
