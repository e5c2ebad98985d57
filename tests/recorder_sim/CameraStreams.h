#pragma once
// Camera-like video for the simulated recorder's live channels: one camera
// stream (tests/fixtures/CameraStream.h) per channel, each of its own scene,
// made once when the simulator starts and shared read-only by every stream
// connection, which loops over it. The streams hold whole key frame intervals
// (a key frame every 25 frames, at 0, 25, ...), so a loop starts again at a
// key frame.
//
// Encoding 16 channels takes seconds: with a cache folder the streams are kept
// in a file there ("camera-<W>x<H>-<frames>f-<channels>ch-v<version>.cache")
// and read back by the next start; a file that does not hold what it should is
// made again.
//
// Threads: make once, then any thread reads (nothing changes).

#include "tests/fixtures/CameraStream.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace dvr::sim {

struct CameraStreams {
    static constexpr int kKeyInterval = 25;

    int width = 0;
    int height = 0;
    std::vector<std::vector<test::EncodedFrame>> channels; // [channel - 1]

    // The frames of channel 1..16 (channels beyond those made reuse them in turn).
    const std::vector<test::EncodedFrame>& of(int channel) const
    {
        return channels[static_cast<size_t>(channel - 1) % channels.size()];
    }
};

// `frames` is rounded up to whole key frame intervals. Null with `error` set
// when FFmpeg has no libx264 or the encoder failed; a cache that cannot be
// written is no error.
std::shared_ptr<const CameraStreams> makeCameraStreams(int channels, int width, int height,
                                                       int frames,
                                                       const std::filesystem::path& cacheFolder,
                                                       std::string& error);

} // namespace dvr::sim
