#pragma once
// What the simulated recorder streams on its live stream sockets (base port
// P + c for channel c) and how a channel misbehaves. Plain values; part of
// RecorderConfig.

#include <cstdint>
#include <map>
#include <memory>
#include <set>

namespace dvr::sim {

struct CameraStreams;

// One scripted fault of a channel's stream, sent in place of a block once the
// connection has sent `afterBlocks` good blocks (once per connection).
struct StreamFault {
    enum class Kind {
        BadLengthText,  // the 8 length characters "-0000001" (no block), then a good block
        OversizeLength, // the length says 600000 (more than a viewer's block buffer), then a
                        // good block
        FrameOverrun,   // a block whose last frame header states a payload 1000 bytes longer
                        // than the block holds
        HugePicture,    // a block whose frame headers say 4000 x 4000
        DropMidBlock,   // the length and half the block, then the connection is closed
    };
    Kind kind = Kind::BadLengthText;
    int afterBlocks = 0;
};

struct StreamSettings {
    // The picture of every frame header (and of the H.264 frames, at whole
    // macroblocks): 352x240 up to 704x576 and 1920x1088.
    int width = 352;
    int height = 240;
    uint8_t videoStandard = 1; // 1 PAL (base rate 25), other NTSC (30)
    uint8_t rateDivisor = 1;   // frames per second = base / divisor (0 and 100: base)
    uint8_t kind = 0;          // 9 = interlaced (the divisor counts one more)
    int framesPerBlock = 5;    // with full frames: a key frame, then P_Skip frames
    int keyInterval = 25;      // a key frame every this many frames
    // Camera-like pictures (each channel its own scene, looped) instead of
    // the fixture pictures; their size must be width x height, and their key
    // frame interval replaces keyInterval. Null: the fixture pictures.
    std::shared_ptr<const CameraStreams> camera;
    // Time stamp of each connection's first frame, seconds since 1970 (UTC);
    // later frames advance by the frame interval.
    uint32_t startSeconds = 1767225600; // 2026-01-01 00:00:00 UTC
    // Blocks go out no faster than their frames last (real time); false sends
    // each block as soon as a request for it has come.
    bool realTime = true;
    // Keep the bytes of every block sent (StreamLog::sentBlocks).
    bool keepSentBlocks = true;
    // Channels whose stream port does not listen: connecting to it is refused.
    std::set<int> closedChannels;
    // At most one fault per channel (1..16).
    std::map<int, StreamFault> faults;
};

} // namespace dvr::sim
