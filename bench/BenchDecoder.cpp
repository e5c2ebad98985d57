/*
 * Opens an H.264 decoder and primes it with a generated header packet, so the first packet a
 * caller sends can already be a frame. Payloads get their padding in a separate step that copies
 * them all, which can be done ahead of a timed loop.
 */
#include "bench/BenchDecoder.h"

#include "media/CH264StreamHeaderManager.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace dvr::bench {

AVCodecContext* openStreamDecoder(int width, int height)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->thread_count = 1;
    c->flags |= AV_CODEC_FLAG_LOW_DELAY;
    avcodec_open2(c, codec, nullptr);
    std::vector<uint8_t> header(CH264StreamHeaderManager::kMaxHeaderBytes +
                                AV_INPUT_BUFFER_PADDING_SIZE);
    size_t headerLength = 0;
    CH264StreamHeaderManager manager;
    manager.MakeHeader(width, height, header.data(), header.size(), headerLength);
    AVPacket* packet = av_packet_alloc();
    packet->data = header.data();
    packet->size = static_cast<int>(headerLength);
    // The packet has no reference-counted buffer, so FFmpeg copies the bytes it keeps, and
    // `header` may go out of scope on return.
    avcodec_send_packet(c, packet);
    av_packet_free(&packet);
    return c;
}

std::vector<std::vector<uint8_t>> paddedPayloads(const std::vector<std::vector<uint8_t>>& payloads)
{
    std::vector<std::vector<uint8_t>> padded;
    for (const auto& p : payloads) {
        padded.push_back(p);
        padded.back().resize(p.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    }
    return padded;
}

} // namespace dvr::bench
