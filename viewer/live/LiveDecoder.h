#pragma once
// The H.264 decoder of one live stream thread: FFmpeg's decoder with one
// thread and low delay, so that one frame gives one picture at once. Before the
// first frame and whenever the picture size changes it decodes the fixed
// parameter sets for the frame's size (the recorder's frames carry none).
// Pictures wider than 700 and taller than 400 are deinterlaced into the
// decoder's own buffer; the picture FFmpeg returned is only read, since the
// frames that follow are predicted from it.
//
// Threads: one thread at a time (the stream thread that owns it).

#include "media/CH264StreamHeaderManager.h"
#include "viewer/live/LiveVideoSink.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace dvr {

enum class LiveDecodeResult {
    Picture,   // a picture came out: picture() holds it until the next Decode
    NoPicture, // the decoder took the frame without a picture, or rejected it
    BadSize,   // the frame's size is outside 16..1920 x 16..1088: nothing decoded
};

class LiveDecoder {
public:
    LiveDecoder();
    ~LiveDecoder();
    LiveDecoder(const LiveDecoder&) = delete;
    LiveDecoder& operator=(const LiveDecoder&) = delete;

    // Finds and opens FFmpeg's H.264 decoder; false when it cannot.
    bool open();
    bool isOpen() const { return m_context != nullptr; }

    // Decodes one frame of `width` x `height` (its header's size); the payload
    // is copied into a padded input buffer first. Payloads longer than
    // kMaxPayload are rejected (NoPicture).
    LiveDecodeResult Decode(int width, int height, std::span<const uint8_t> payload);

    // The last picture: the deinterlaced copy for pictures wider than 700 and
    // taller than 400, else the decoder's own. Valid until the next Decode.
    const LivePicture& picture() const { return m_picture; }

    // Payloads above this are not frames of a live block.
    static constexpr size_t kMaxPayload = 1 << 20;

private:
    struct Deleter {
        void operator()(AVCodecContext* c) const;
        void operator()(AVFrame* f) const;
        void operator()(AVPacket* p) const;
    };

    bool sendInput(size_t length); // m_input[0, length) as one packet
    bool receivePicture();
    void takePicture();

    std::unique_ptr<AVCodecContext, Deleter> m_context;
    std::unique_ptr<AVFrame, Deleter> m_frame;    // the last picture received
    std::unique_ptr<AVFrame, Deleter> m_received; // scratch for receive
    std::unique_ptr<AVPacket, Deleter> m_packet;
    CH264StreamHeaderManager m_headers;
    std::vector<uint8_t> m_input; // payload or parameter sets, then zero padding
    int m_lastWidth = 0;          // size of the last parameter sets decoded (0: none)
    int m_lastHeight = 0;
    std::vector<uint8_t> m_deinterlaced; // Y, U, V of the deinterlaced picture
    LivePicture m_picture;
};

} // namespace dvr
