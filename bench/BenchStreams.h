// Streams the benchmarks share.
//
// makeCameraStream: a Baseline stream from FFmpeg's libx264 encoder at about
// 2 Mbit/s of a textured, moving, noisy scene (what a recorder's camera
// sends), where decoding does real work, unlike the test streams' flat key
// frames and skip frames. A key frame every 25 frames; every key frame
// carries the stream's own parameter sets in front of it. With maxFrameBytes
// the encoder's buffer keeps every frame (the key frames above all) under that
// size, as a recorder keeps them within its frame buffer. Empty when FFmpeg
// has no libx264.
#pragma once

#include <cstdint>
#include <vector>

namespace dvr::bench {

struct EncodedFrame {
    std::vector<uint8_t> payload; // Annex B NAL units
    bool key = false;
};

std::vector<EncodedFrame> makeCameraStream(int width, int height, int frames,
                                           int maxFrameBytes = 0);

} // namespace dvr::bench
