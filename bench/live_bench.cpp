// The live view's cost per frame for 704 x 576 pictures: the whole path of a
// stream thread (decode with the parameter sets, the live deinterlace into the
// thread's own buffer, the conversion to a BGRA pane image with the video
// window's own converter, BgraScaler, and the hand-over of that image as a
// present) beside FFmpeg decoding the same frames alone, in the same run.
// Target: the path at most 1.6 times the decode, on the camera stream.
//
// Two streams:
//  - fixture: the test streams' key frames (flat, macroblock-aligned areas)
//    and P_Skip frames; decoding them costs almost nothing, so the ratio is
//    dominated by the fixed per-picture work and says little;
//  - camera: a 704 x 576 Baseline stream from libx264 at about 2 Mbit/s of a
//    textured, moving, noisy scene (what a recorder sends), where decoding
//    does real work. Its own parameter sets ride with its key frames and
//    replace the ones the decoders are given first. Skipped when FFmpeg has
//    no libx264.
// BM_DecodeAlone/S/-1 is the decode alone; BM_DecodeAlone/S/P adds FFmpeg's
// bilinear conversion to pane P and nothing else: the floor of the path.
// The 16-channel budget: 16 x 25 = 400 frames/s in two cores leaves 5 ms of
// one core per frame.
//
// The machine these run on may be shared: run with --benchmark_repetitions
// and compare the medians of one run (the CPU column).

#include "bench/BenchMain.h"
#include "bench/BenchDecoder.h"
#include "tests/fixtures/CameraStream.h"
#include "media/BgraScaler.h"
#include "media/LiveDeinterlace.h"
#include "tests/fixtures/H264Writer.h"
#include "tests/fixtures/YuvPicture.h"
#include "viewer/live/LiveDecoder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace {

constexpr int kWidth = 704;
constexpr int kHeight = 576;
// Pane images: the one-channel pane (766 x 574: the video surface is 766 x 576,
// the pane two rows shorter, and the put scales to the pane), a pane of
// the 16-pane layout (189 x 141), and the picture's own size (no scaling,
// for comparison: the conversion alone).
struct PaneSize {
    int width;
    int height;
    const char* name;
};
constexpr PaneSize kPaneSizes[] = {
    {766, 574, "1-pane 766x574"}, {189, 141, "16-pane 189x141"}, {704, 576, "unscaled 704x576"}};
constexpr int kFrames = 50; // two key frame intervals

using Frames = std::vector<std::vector<uint8_t>>;

Frames fixtureFrames()
{
    dvr::test::H264Writer writer(kWidth, kHeight);
    const dvr::test::YuvPicture picture = dvr::test::makeChannelPicture(3, kWidth, kHeight);
    Frames frames;
    for (int i = 0; i < kFrames; ++i)
        frames.push_back(i % 25 == 0 ? writer.keyFrame(picture) : writer.skipFrame());
    return frames;
}

// Empty when FFmpeg has no libx264.
Frames cameraFrames()
{
    Frames frames;
    for (auto& f : dvr::test::makeCameraStream(kWidth, kHeight, kFrames))
        frames.push_back(std::move(f.payload));
    return frames;
}

const Frames& streamFrames(int stream)
{
    static const Frames fixture = fixtureFrames();
    static const Frames camera = cameraFrames();
    return stream == 0 ? fixture : camera;
}

const char* streamName(int stream)
{
    return stream == 0 ? "fixture" : "camera";
}

size_t averageBytes(const Frames& frames)
{
    size_t total = 0;
    for (const auto& f : frames)
        total += f.size();
    return frames.empty() ? 0 : total / frames.size();
}

// FFmpeg's decoder set up as the stream threads use it, fed packet by packet.
// With a pane size (second argument 0 or 1, as for BM_LivePath), each picture
// is then converted by FFmpeg's bilinear scaler to that pane's BGRA image and
// nothing else is done: the step the video window's put cannot skip, so that
// figure over the decode alone is the least ratio any live path can reach.
constexpr int kNoPane = -1;

void BM_DecodeAlone(benchmark::State& state)
{
    const Frames& frames = streamFrames(static_cast<int>(state.range(0)));
    if (frames.empty()) {
        state.SkipWithError("FFmpeg has no libx264 encoder");
        return;
    }
    AVCodecContext* c = dvr::bench::openStreamDecoder(kWidth, kHeight);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    const int paneIndex = static_cast<int>(state.range(1));
    std::vector<uint8_t> pane;
    dvr::BgraScaler scaler;
    if (paneIndex != kNoPane)
        pane.resize(static_cast<size_t>(kPaneSizes[paneIndex].width) *
                    kPaneSizes[paneIndex].height * 4);
    std::vector<std::vector<uint8_t>> padded = dvr::bench::paddedPayloads(frames);
    size_t i = 0;
    int pictures = 0;
    for (auto _ : state) {
        packet->data = padded[i].data();
        packet->size = static_cast<int>(frames[i].size());
        avcodec_send_packet(c, packet);
        while (avcodec_receive_frame(c, frame) == 0) {
            ++pictures;
            if (paneIndex != kNoPane) {
                const PaneSize& size = kPaneSizes[paneIndex];
                scaler.ScaleYuv420(frame->data, frame->linesize, frame->width, frame->height,
                                   pane.data(), size.width * 4, size.width, size.height);
                benchmark::DoNotOptimize(pane.data());
            }
            av_frame_unref(frame);
        }
        i = (i + 1) % frames.size();
    }
    packet->data = nullptr;
    packet->size = 0;
    state.counters["pictures"] = pictures;
    state.counters["bytes/frame"] = static_cast<double>(averageBytes(frames));
    state.SetLabel(paneIndex == kNoPane
                       ? std::string(streamName(static_cast<int>(state.range(0))))
                       : std::string(streamName(static_cast<int>(state.range(0)))) +
                             ", + FFmpeg's bilinear to " + kPaneSizes[paneIndex].name);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&c);
}
BENCHMARK(BM_DecodeAlone)
    ->ArgsProduct({{0, 1}, {kNoPane, 0, 1}})
    ->Unit(benchmark::kMillisecond);

// A pane as the video window keeps it: its own scaler (the window's
// BgraScaler), the back image the puts write under the window's lock (bilinear,
// to BGRA at the pane's size), and the image the pane shows. The window's
// present only swaps images; the copy here stands for the paint that draws the
// presented image into the pane's backing store.
struct Pane {
    explicit Pane(const PaneSize& size)
        : width(size.width), height(size.height), back(static_cast<size_t>(width) * height * 4),
          shown(back.size())
    {
    }

    const int width;
    const int height;
    std::mutex lock;
    dvr::BgraScaler scaler;
    std::vector<uint8_t> back;
    std::vector<uint8_t> shown;

    void scale(const uint8_t* const planes[3], const int strides[3], int srcWidth, int srcHeight)
    {
        scaler.ScaleYuv420(planes, strides, srcWidth, srcHeight, back.data(), width * 4, width,
                           height);
    }
    void put(const dvr::LivePicture& p)
    {
        std::lock_guard guard(lock);
        scale(p.planes, p.strides, p.width, p.height);
    }
    void present()
    {
        std::lock_guard guard(lock);
        std::memcpy(shown.data(), back.data(), back.size());
    }
};

// The stream thread's path: decode (parameter sets on the first frame, the
// deinterlace of the 704 x 576 picture into its own buffer), put into the pane
// image, present.
void BM_LivePath(benchmark::State& state)
{
    const Frames& frames = streamFrames(static_cast<int>(state.range(0)));
    if (frames.empty()) {
        state.SkipWithError("FFmpeg has no libx264 encoder");
        return;
    }
    dvr::LiveDecoder decoder;
    decoder.open();
    const PaneSize& size = kPaneSizes[state.range(1)];
    Pane pane(size);
    size_t i = 0;
    int pictures = 0;
    for (auto _ : state) {
        if (decoder.Decode(kWidth, kHeight, frames[i]) == dvr::LiveDecodeResult::Picture) {
            ++pictures;
            pane.put(decoder.picture());
        }
        pane.present();
        benchmark::DoNotOptimize(pane.shown.data());
        i = (i + 1) % frames.size();
    }
    state.counters["pictures"] = pictures;
    state.SetLabel(std::string(streamName(static_cast<int>(state.range(0)))) + ", " + size.name);
}
BENCHMARK(BM_LivePath)->ArgsProduct({{0, 1}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

// The parts of the path on their own, for tuning.
void BM_ScaleToPane(benchmark::State& state)
{
    const dvr::test::YuvPicture picture = dvr::test::makeNoisePicture(kWidth, kHeight, 3);
    const uint8_t* planes[3] = {picture.y.data(), picture.u.data(), picture.v.data()};
    const int strides[3] = {kWidth, kWidth / 2, kWidth / 2};
    const PaneSize& size = kPaneSizes[state.range(0)];
    Pane pane(size);
    for (auto _ : state) {
        pane.scale(planes, strides, kWidth, kHeight);
        benchmark::DoNotOptimize(pane.back.data());
    }
    state.SetLabel(size.name);
}
BENCHMARK(BM_ScaleToPane)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_LiveDeinterlace(benchmark::State& state)
{
    const dvr::test::YuvPicture picture = dvr::test::makeNoisePicture(kWidth, kHeight, 5);
    dvr::test::YuvPicture out = picture;
    const uint8_t* src[3] = {picture.y.data(), picture.u.data(), picture.v.data()};
    uint8_t* dst[3] = {out.y.data(), out.u.data(), out.v.data()};
    const int strides[3] = {kWidth, kWidth / 2, kWidth / 2};
    for (auto _ : state) {
        dvr::LiveDeinterlace(src, strides, dst, strides, kWidth, kHeight);
        benchmark::DoNotOptimize(out.y.data());
    }
}
BENCHMARK(BM_LiveDeinterlace)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return dvr::bench::runDecoderBenchmarks(argc, argv);
}
