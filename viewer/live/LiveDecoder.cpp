/*
 * Decodes H.264 payloads one at a time into a picture of three planes, using FFmpeg. open must
 * succeed first; each Decode then feeds generated parameter sets if the size has changed, sends
 * the payload, drains the decoder and publishes the newest frame in m_picture. That picture owns
 * no pixels: its planes point into m_frame or m_deinterlaced, so they hold only until the next
 * Decode.
 */
#include "viewer/live/LiveDecoder.h"

#include "media/LiveDeinterlace.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace dvr {

namespace {

// Pictures above both are deinterlaced before they are shown.
constexpr int kDeinterlaceMinWidth = 700;
constexpr int kDeinterlaceMinHeight = 400;

} // namespace

void LiveDecoder::Deleter::operator()(AVCodecContext* c) const
{
    avcodec_free_context(&c);
}

void LiveDecoder::Deleter::operator()(AVFrame* f) const
{
    av_frame_free(&f);
}

void LiveDecoder::Deleter::operator()(AVPacket* p) const
{
    av_packet_free(&p);
}

LiveDecoder::LiveDecoder() = default;
LiveDecoder::~LiveDecoder() = default;

bool LiveDecoder::open()
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec)
        return false;
    std::unique_ptr<AVCodecContext, Deleter> context(avcodec_alloc_context3(codec));
    m_frame.reset(av_frame_alloc());
    m_received.reset(av_frame_alloc());
    m_packet.reset(av_packet_alloc());
    if (!context || !m_frame || !m_received || !m_packet)
        return false;
    // Frame threading would hold pictures back by some frames; one thread with the low-delay flag
    // lets a picture come out as soon as possible.
    context->thread_count = 1;
    context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return false;
    // Stored last, so that after a failed first open m_context is still null and Decode answers
    // NoPicture.
    m_context = std::move(context);
    m_input.reserve(CH264StreamHeaderManager::kMaxHeaderBytes + AV_INPUT_BUFFER_PADDING_SIZE);
    return true;
}

LiveDecodeResult LiveDecoder::Decode(int width, int height, std::span<const uint8_t> payload)
{
    m_picture = {};
    if (!m_context)
        return LiveDecodeResult::NoPicture;
    if (!CH264StreamHeaderManager::IsValidPictureSize(width, height))
        return LiveDecodeResult::BadSize;
    if (payload.size() > kMaxPayload)
        return LiveDecodeResult::NoPicture;
    if (width != m_lastWidth || height != m_lastHeight) {
        m_input.resize(CH264StreamHeaderManager::kMaxHeaderBytes + AV_INPUT_BUFFER_PADDING_SIZE);
        size_t length = 0;
        // On failure the remembered size stays as it was, so the next frame of this size tries
        // again.
        if (!m_headers.MakeHeader(width, height, m_input.data(), m_input.size(), length))
            return LiveDecodeResult::BadSize;
        // A packet of parameter sets alone gives no picture (FFmpeg answers it
        // with AVERROR_INVALIDDATA) but the sets are kept for the frames behind it.
        sendInput(length);
        receivePicture();
        m_lastWidth = width;
        m_lastHeight = height;
    }
    // An empty packet would mean "end of stream" to the decoder.
    if (payload.empty())
        return LiveDecodeResult::NoPicture;
    m_input.resize(payload.size() + AV_INPUT_BUFFER_PADDING_SIZE);
    std::memcpy(m_input.data(), payload.data(), payload.size());
    if (!sendInput(payload.size()) || !receivePicture())
        return LiveDecodeResult::NoPicture;
    takePicture();
    // The width was zeroed at the start of this call, so it is above 0 only if takePicture
    // accepted the frame.
    return m_picture.width > 0 ? LiveDecodeResult::Picture : LiveDecodeResult::NoPicture;
}

bool LiveDecoder::sendInput(size_t length)
{
    // FFmpeg's bit reader may read past the end of the data and requires zeroed padding there.
    // Filling up to the end also wipes what a longer earlier payload left behind.
    std::fill(m_input.begin() + static_cast<std::ptrdiff_t>(length), m_input.end(), uint8_t{0});
    av_packet_unref(m_packet.get());
    m_packet->data = m_input.data();
    m_packet->size = static_cast<int>(length);
    const int result = avcodec_send_packet(m_context.get(), m_packet.get());
    // The packet only borrows m_input. FFmpeg copies data that has no reference-counted buffer, so
    // m_input can be reused at once, and clearing the pointer leaves nothing stale when the vector
    // reallocates.
    m_packet->data = nullptr;
    m_packet->size = 0;
    return result == 0;
}

bool LiveDecoder::receivePicture()
{
    bool got = false;
    // Drains until the decoder has no more, which it needs before taking further input. If several
    // frames come out, only the last is kept.
    while (avcodec_receive_frame(m_context.get(), m_received.get()) == 0) {
        av_frame_unref(m_frame.get());
        av_frame_move_ref(m_frame.get(), m_received.get());
        got = true;
    }
    return got;
}

void LiveDecoder::takePicture()
{
    const AVFrame& f = *m_frame;
    // Only 8-bit planar 4:2:0 fits the three-plane layout used below. A positive stride also rules
    // out frames stored bottom-up. Returning here leaves m_picture empty.
    if ((f.format != AV_PIX_FMT_YUV420P && f.format != AV_PIX_FMT_YUVJ420P) ||
        !CH264StreamHeaderManager::IsValidPictureSize(f.width, f.height) || f.linesize[0] <= 0 ||
        f.linesize[1] <= 0 || f.linesize[2] <= 0)
        return;
    LivePicture picture;
    picture.width = f.width;
    picture.height = f.height;
    for (int i = 0; i < 3; ++i) {
        picture.planes[i] = f.data[i];
        picture.strides[i] = f.linesize[i];
    }
    if (f.width > kDeinterlaceMinWidth && f.height > kDeinterlaceMinHeight) {
        // Each chroma plane is a quarter of the luma: 704 x 480 gives 337920 + 2 * 84480 = 506880
        // bytes, packed without row padding.
        const size_t luma = static_cast<size_t>(f.width) * static_cast<size_t>(f.height);
        const size_t chroma = luma / 4;
        m_deinterlaced.resize(luma + 2 * chroma);
        uint8_t* const dst[3] = {m_deinterlaced.data(), m_deinterlaced.data() + luma,
                                 m_deinterlaced.data() + luma + chroma};
        const int dstStride[3] = {f.width, f.width / 2, f.width / 2};
        // With any other result the planes still point at the decoded frame, which is then shown
        // as it is.
        if (LiveDeinterlace(picture.planes, picture.strides, dst, dstStride, f.width, f.height) ==
            LiveDeinterlaceResult::Done) {
            for (int i = 0; i < 3; ++i) {
                picture.planes[i] = dst[i];
                picture.strides[i] = dstStride[i];
            }
        }
    }
    m_picture = picture;
}

} // namespace dvr
