#pragma once
// One channel's H.264 decoder: FFmpeg's H.264 decoder with one thread and low
// delay, so that each frame sent gives its picture at once. Input is copied
// into a buffer padded with AV_INPUT_BUFFER_PADDING_SIZE zero bytes. The last
// picture decoded stays available until a newer one replaces it.
//
// Threads: owned and used by one decode thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace dvr::player {

class PlayerH264Decoder {
public:
    PlayerH264Decoder();
    ~PlayerH264Decoder();
    PlayerH264Decoder(const PlayerH264Decoder&) = delete;
    PlayerH264Decoder& operator=(const PlayerH264Decoder&) = delete;

    // False when FFmpeg has no H.264 decoder or it cannot be opened; every
    // Decode then returns false.
    bool IsOpen() const { return m_context != nullptr; }

    // Decodes one unit (Annex B). True when it gave a picture. A unit of
    // parameter sets alone gives none (the decoder keeps them).
    bool Decode(const uint8_t* data, std::size_t length);

    // The last picture decoded (YUV 4:2:0), or nullptr before the first.
    const AVFrame* Picture() const;

private:
    struct Deleter {
        void operator()(AVCodecContext* c) const;
        void operator()(AVFrame* f) const;
        void operator()(AVPacket* p) const;
    };
    std::unique_ptr<AVCodecContext, Deleter> m_context;
    std::unique_ptr<AVFrame, Deleter> m_received;
    std::unique_ptr<AVFrame, Deleter> m_picture;
    std::unique_ptr<AVPacket, Deleter> m_packet;
    std::vector<uint8_t> m_input; // the unit plus the zero padding
    bool m_havePicture = false;
};

} // namespace dvr::player
