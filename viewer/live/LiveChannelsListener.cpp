/*
 * Gives each reason for a stream's end a fixed English text.
 */
#include "viewer/live/LiveChannelsListener.h"

namespace dvr {

const char* toString(StreamEnd reason)
{
    switch (reason) {
    case StreamEnd::Stopped:
        return "stopped";
    case StreamEnd::Closed:
        return "connection closed";
    case StreamEnd::SendFailed:
        return "block request not sent";
    case StreamEnd::BlockTooLong:
        return "block longer than the block buffer";
    case StreamEnd::FrameOverrun:
        return "frame runs past the end of its block";
    case StreamEnd::BadPictureSize:
        return "picture size outside 16..1920 x 16..1088";
    case StreamEnd::DecoderUnavailable:
        return "H.264 decoder cannot be opened";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers can
    // warn when a new reason lacks its text.
    return "unknown";
}

} // namespace dvr
