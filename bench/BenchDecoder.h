// FFmpeg's H.264 decoder as the programs' stream threads set it up, for the
// benchmarks that time the decode alone.
#pragma once

#include <cstdint>
#include <vector>

struct AVCodecContext;

namespace dvr::bench {

// One thread, low delay, and the fixed parameter sets for width x height
// already sent. Free with avcodec_free_context.
AVCodecContext* openStreamDecoder(int width, int height);

// Each payload with FFmpeg's zero padding behind it.
std::vector<std::vector<uint8_t>> paddedPayloads(const std::vector<std::vector<uint8_t>>& payloads);

} // namespace dvr::bench
