/*
 * Turns one H.264 unit at a time into a YUV 4:2:0 picture through libavcodec. Decode copies the
 * unit into a padded buffer, sends it and drains the decoder into m_received; the newest usable
 * frame moves on to m_picture, which Picture hands out. The constructor stores the codec context
 * last, so a non-null m_context also means that both frames and the packet exist.
 */
#include "player/core/PlayerH264Decoder.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace dvr::player {

void PlayerH264Decoder::Deleter::operator()(AVCodecContext* c) const
{
    avcodec_free_context(&c);
}

void PlayerH264Decoder::Deleter::operator()(AVFrame* f) const
{
    av_frame_free(&f);
}

void PlayerH264Decoder::Deleter::operator()(AVPacket* p) const
{
    av_packet_free(&p);
}

PlayerH264Decoder::PlayerH264Decoder()
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec)
        return;
    std::unique_ptr<AVCodecContext, Deleter> context(avcodec_alloc_context3(codec));
    m_received.reset(av_frame_alloc());
    m_picture.reset(av_frame_alloc());
    m_packet.reset(av_packet_alloc());
    if (!context || !m_received || !m_picture || !m_packet)
        return;
    context->thread_count = 1;
    context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return;
    m_context = std::move(context);
}

PlayerH264Decoder::~PlayerH264Decoder() = default;

bool PlayerH264Decoder::Decode(const uint8_t* data, std::size_t length)
{
    // The packet's size is an int, so the unit plus its padding must stay within INT32_MAX.
    if (!m_context || length == 0 ||
        length > static_cast<std::size_t>(INT32_MAX) - AV_INPUT_BUFFER_PADDING_SIZE)
        return false;
    if (m_input.size() < length + AV_INPUT_BUFFER_PADDING_SIZE)
        m_input.resize(length + AV_INPUT_BUFFER_PADDING_SIZE);
    std::memcpy(m_input.data(), data, length);
    // The buffer never shrinks: a 100-byte unit after a 5000-byte one would otherwise be followed
    // by old data instead of zeros.
    std::memset(m_input.data() + length, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    m_packet->data = m_input.data();
    m_packet->size = static_cast<int>(length);
    // A unit of parameter sets alone is refused with AVERROR_INVALIDDATA, yet
    // the decoder keeps the sets; the result of sending is not what counts.
    avcodec_send_packet(m_context.get(), m_packet.get());
    // The packet only borrows m_input, whose storage may move at the next resize.
    m_packet->data = nullptr;
    m_packet->size = 0;

    bool got = false;
    // Runs until the decoder has no more frames; if one unit yields several, the last 4:2:0 one
    // wins.
    while (avcodec_receive_frame(m_context.get(), m_received.get()) == 0) {
        const int format = m_received->format;
        if (format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P) {
            // av_frame_move_ref overwrites its target without releasing it, so the previous
            // picture would leak without this.
            av_frame_unref(m_picture.get());
            av_frame_move_ref(m_picture.get(), m_received.get());
            got = true;
        } else {
            av_frame_unref(m_received.get());
        }
    }
    if (got)
        m_havePicture = true;
    return got;
}

const AVFrame* PlayerH264Decoder::Picture() const
{
    return m_havePicture ? m_picture.get() : nullptr;
}

} // namespace dvr::player
