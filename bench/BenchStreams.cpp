/*
 * Draws synthetic YUV 4:2:0 pictures and encodes them with libx264 into a list of packets held in
 * memory. One frame buffer is redrawn for every picture, and the packets are drained after each
 * send and once more after the flush.
 */
#include "bench/BenchStreams.h"

#include <algorithm>
#include <cstddef>
#include <random>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

namespace dvr::bench {

namespace {

// A scene a camera might see: a texture drifting by two pixels a frame, a bright
// block crossing it, and sensor noise on every sample.
void cameraPicture(AVFrame* frame, int number, std::mt19937& noise)
{
    const int width = frame->width;
    const int height = frame->height;
    std::uniform_int_distribution<int> grain(-4, 4);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
        for (int x = 0; x < width; ++x) {
            const int u = x + 2 * number;
            // Without noise the texture lies between 64 and 200: a ramp of 0 to 96, plus 40 on
            // alternate squares of 24 pixels.
            int v = 64 + ((u * 7 + y * 3) % 97) + ((u / 24 + y / 24) % 2) * 40;
            // The block moves nine pixels right per frame and wraps: at width 704, frame 80 starts
            // from 720 % 704 = 16 and fills columns 17 to 135.
            if (x > (number * 9) % width && x < (number * 9) % width + 120 && y > 200 && y < 330)
                v = 200;
            row[x] = static_cast<uint8_t>(std::clamp(v + grain(noise), 16, 235));
        }
    }
    for (int plane = 1; plane < 3; ++plane) {
        for (int y = 0; y < height / 2; ++y) {
            uint8_t* row = frame->data[plane] + static_cast<ptrdiff_t>(y) * frame->linesize[plane];
            for (int x = 0; x < width / 2; ++x)
                row[x] =
                    static_cast<uint8_t>(128 + ((x + y + number) % 32) - 16 + grain(noise) / 2);
        }
    }
}

} // namespace

std::vector<EncodedFrame> makeCameraStream(int width, int height, int frames, int maxFrameBytes)
{
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        return {};
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = width;
    c->height = height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = {1, 25};
    c->framerate = {25, 1};
    c->gop_size = 25;
    c->max_b_frames = 0;
    c->bit_rate = 2000000;
    c->thread_count = 1;
    if (maxFrameBytes > 0) {
        // The buffer size is in bits: a limit of 100000 bytes becomes 800000. The peak rate is 2.5
        // Mbit/s, a quarter above the average.
        c->rc_buffer_size = maxFrameBytes * 8;
        c->rc_max_rate = c->bit_rate * 5 / 4;
    }
    // These options belong to the encoder's private data and must be set before avcodec_open2,
    // which reads them.
    av_opt_set(c->priv_data, "profile", "baseline", 0);
    av_opt_set(c->priv_data, "preset", "veryfast", 0);
    av_opt_set(c->priv_data, "tune", "zerolatency", 0);
    std::vector<EncodedFrame> stream;
    if (avcodec_open2(c, codec, nullptr) == 0) {
        AVFrame* frame = av_frame_alloc();
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = width;
        frame->height = height;
        av_frame_get_buffer(frame, 0);
        AVPacket* packet = av_packet_alloc();
        // The fixed seed gives the same noise, and so the same pictures, on every run.
        std::mt19937 noise(7);
        // Takes packets until the encoder wants more input or has ended. The bytes are copied out
        // because the unref releases the packet's data.
        auto drain = [&] {
            while (avcodec_receive_packet(c, packet) == 0) {
                stream.push_back({std::vector<uint8_t>(packet->data, packet->data + packet->size),
                                  (packet->flags & AV_PKT_FLAG_KEY) != 0});
                av_packet_unref(packet);
            }
        };
        for (int i = 0; i < frames; ++i) {
            // The encoder may still hold a reference to the last picture's buffer; in that case
            // this gives the frame a buffer of its own before it is overwritten.
            av_frame_make_writable(frame);
            cameraPicture(frame, i, noise);
            frame->pts = i;
            avcodec_send_frame(c, frame);
            drain();
        }
        // A null frame tells the encoder that the input has ended, so the last drain collects
        // whatever it still holds.
        avcodec_send_frame(c, nullptr);
        drain();
        av_packet_free(&packet);
        av_frame_free(&frame);
    }
    avcodec_free_context(&c);
    return stream;
}

} // namespace dvr::bench
