// The per-frame cost of the player's playback path for 704 x 576 pictures,
// beside FFmpeg's own decode of the same frames in the same run.
//
// Each benchmark takes the stream as its argument; the recording of each is
// made at start in a temporary folder as a live recording with its index,
// 300 interlaced PAL frames with a key frame every 25:
//  - 0, fixture: the test streams' key frames (flat, macroblock-aligned areas)
//    and predicted frames that each replace 40 macroblocks (about 15 KB);
//    decoding them costs little, so the ratio mostly shows the fixed
//    per-picture work;
//  - 1, camera: a Baseline stream from libx264 at about 2 Mbit/s of a
//    textured, moving, noisy scene (what a recorder sends), where decoding
//    does real work, its frames kept under the 128 KiB the player decodes.
//    Skipped when FFmpeg has no libx264.
// Both decoders get the parameter sets made for the frame size first, as the
// player's decoder does with a file's first frame; the camera stream's own
// sets ride with its key frames and replace them, on both sides alike.
//
// - FfmpegDecode/S/0: the frames from memory through libavcodec's H.264
//   decoder (send/receive, one thread, low delay), nothing else: the
//   reference.
// - FfmpegDecode/S/1: the same, each picture then taking the two steps the
//   player cannot skip (luma copy with the comb deinterlace, xvidcore's
//   conversion to BGRA) and nothing else: the floor of any playback path.
// - Playback/Handover: the engine plays the file on channel 1 with a clock
//   that never waits: index lookup, header and payload reads, decode, luma
//   copy, comb deinterlace (when the media library has it, counter "comb"),
//   caption, and the handover of the planes to a sink that copies them as a
//   window takes them.
// - Playback/Convert: the same with a sink that converts to BGRA with the
//   video window's converter (xvidcore), as the player's video window does:
//   the whole path from the file to the window's picture.
// Target: Playback/Convert at most 1.5 times FfmpegDecode per frame, on the
// camera stream.
// Counter cpu_us_per_frame: the process's CPU time per frame (the playback
// figure includes the idle passes of the 15 other decode threads), which a
// loaded machine disturbs far less than the wall clock. The machine these run
// on may be shared: run with --benchmark_repetitions and compare the medians
// of one run.

#include "bench/BenchMain.h"
#include "tests/fixtures/CameraStream.h"
#include "player/core/PlaybackEngine.h"
#include "tests/fixtures/RecordingFileFixtures.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/unit/player/PlayerTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "media/CH264StreamHeaderManager.h"
#include "media/Yv12Converter.h"

namespace {

using namespace dvr;

// CPU time of the whole process in microseconds: on a loaded machine the
// decode thread's work per frame shows here when the wall clock also counts
// the time it waited for a processor.
double processCpuUs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

void setCpuPerFrame(benchmark::State& state, double cpuUs, int64_t frames)
{
    state.counters["cpu_us_per_frame"] = frames > 0 ? cpuUs / static_cast<double>(frames) : 0;
}
using namespace dvr::player;

constexpr int WIDTH = 704;
constexpr int HEIGHT = 576;
constexpr int FRAMES = 300;
constexpr int KEY_INTERVAL = 25;
constexpr int PATCHED_MACROBLOCKS = 40;
// The player decodes frames under 128 KiB; the camera stream's encoder keeps
// its frames under this with a margin.
constexpr int PLAYER_FRAME_LIMIT = 0x20000;
constexpr int CAMERA_FRAME_BYTES = 120 * 1024;

constexpr int FIXTURE = 0;
constexpr int CAMERA = 1;

struct Recording {
    test::TempDir dir;
    std::filesystem::path path;
    std::vector<std::vector<uint8_t>> payloads; // empty when the stream cannot be made
};

const char* streamName(int stream)
{
    return stream == FIXTURE ? "fixture" : "camera";
}

// The file's frame i: 12 frames a second, blocks of 15 frames.
void addFrame(std::vector<test::FixtureBlock>& blocks, int i, bool key,
              std::vector<uint8_t> payload)
{
    if (i % 15 == 0)
        blocks.emplace_back();
    test::FixtureFrame f;
    f.header.width = WIDTH;
    f.header.height = HEIGHT;
    f.header.kind = test::kInterlacedKind;
    f.header.seconds = 1767225600 + static_cast<uint32_t>(i / 12);
    f.header.frameType = key ? test::kKeyFrameType : test::kNonKeyFrameType;
    f.payload = std::move(payload);
    blocks.back().push_back(std::move(f));
}

std::vector<test::FixtureBlock> fixtureBlocks()
{
    test::H264Writer writer(WIDTH, HEIGHT);
    std::vector<test::FixtureBlock> blocks;
    test::YuvPicture picture;
    const int mbw = WIDTH / 16;
    const int mbh = HEIGHT / 16;
    for (int i = 0; i < FRAMES; ++i) {
        const bool key = i % KEY_INTERVAL == 0;
        if (key) {
            picture = test::makeChannelPicture(i / KEY_INTERVAL % 16, WIDTH, HEIGHT);
            addFrame(blocks, i, true, writer.keyFrame(picture));
            continue;
        }
        std::vector<std::pair<int, int>> mbs;
        const test::YuvPicture noise = test::makeNoisePicture(WIDTH, HEIGHT, i);
        for (int k = 0; k < PATCHED_MACROBLOCKS; ++k) {
            const int mb = (i * 131 + k * 37) % (mbw * mbh);
            mbs.emplace_back(mb % mbw, mb / mbw);
            for (int row = 0; row < 16; ++row)
                std::memcpy(
                    &picture
                         .y[static_cast<size_t>((mb / mbw) * 16 + row) * WIDTH + (mb % mbw) * 16],
                    &noise.y[static_cast<size_t>((mb / mbw) * 16 + row) * WIDTH + (mb % mbw) * 16],
                    16);
        }
        addFrame(blocks, i, false, writer.patchFrame(picture, mbs));
    }
    return blocks;
}

// Empty when FFmpeg has no libx264.
std::vector<test::FixtureBlock> cameraBlocks()
{
    std::vector<test::EncodedFrame> stream =
        test::makeCameraStream(WIDTH, HEIGHT, FRAMES, CAMERA_FRAME_BYTES);
    if (stream.size() != static_cast<size_t>(FRAMES))
        return {};
    for (const auto& f : stream)
        if (f.payload.size() >= static_cast<size_t>(PLAYER_FRAME_LIMIT))
            return {};
    std::vector<test::FixtureBlock> blocks;
    for (int i = 0; i < FRAMES; ++i)
        addFrame(blocks, i, stream[static_cast<size_t>(i)].key,
                 std::move(stream[static_cast<size_t>(i)].payload));
    return blocks;
}

void build(Recording& rec, int stream)
{
    const std::vector<test::FixtureBlock> blocks =
        stream == FIXTURE ? fixtureBlocks() : cameraBlocks();
    if (blocks.empty())
        return;
    for (const auto& block : blocks)
        for (const auto& f : block)
            rec.payloads.push_back(f.payload);
    rec.path = rec.dir / "01.H264";
    test::makeLiveRecording(blocks, rec.path);
}

Recording& recording(int stream)
{
    static Recording recs[2];
    static const bool built = (build(recs[FIXTURE], FIXTURE), build(recs[CAMERA], CAMERA), true);
    (void)built;
    return recs[stream == FIXTURE ? FIXTURE : CAMERA];
}

// The stream's recording, or the benchmark skipped when it could not be made.
Recording* streamRecording(benchmark::State& state)
{
    const int stream = static_cast<int>(state.range(0));
    state.SetLabel(streamName(stream));
    Recording& rec = recording(stream);
    if (rec.payloads.empty()) {
        state.SkipWithError(
            "no stream: FFmpeg has no libx264, or a frame is too large for the player");
        return nullptr;
    }
    return &rec;
}

// What the decode feeds when `steps` is DecodeOnly: nothing. With
// DecodeDeinterlaceConvert, the two steps a picture must take in the player
// whatever the engine around them does: the luma copied and comb-deinterlaced,
// then the picture converted to BGRA with xvidcore's converter. That figure
// over FfmpegDecode is the least ratio any playback path can reach.
enum Steps { DecodeOnly = 0, DecodeDeinterlaceConvert = 1 };

class PictureSteps {
public:
    void run(const AVFrame* frame)
    {
        const int w = std::min(frame->width, WIDTH);
        const int h = std::min(frame->height, HEIGHT);
        for (int r = 0; r < h; ++r)
            std::memcpy(&m_luma[static_cast<size_t>(r) * WIDTH],
                        frame->data[0] + static_cast<ptrdiff_t>(r) * frame->linesize[0],
                        static_cast<size_t>(w));
        if (m_deinterlace)
            m_deinterlace(WIDTH, h, m_luma.data());
        const uint8_t* const planes[3] = {m_luma.data(), frame->data[1], frame->data[2]};
        const int strides[3] = {WIDTH, frame->linesize[1], frame->linesize[2]};
        if (!m_converter.Convert(planes, strides, w, h, m_bgra.data(), WIDTH * 4))
            ++m_failures;
    }
    int failures() const { return m_failures; }

private:
    DeinterlaceFunction m_deinterlace = (InitPlayerDeinterlace(), DefaultPlayerDeinterlace());
    Yv12Converter m_converter;
    std::vector<uint8_t> m_luma = std::vector<uint8_t>(WIDTH * HEIGHT);
    std::vector<uint8_t> m_bgra = std::vector<uint8_t>(WIDTH * HEIGHT * 4);
    int m_failures = 0;
};

void FfmpegDecode(benchmark::State& state)
{
    Recording* rec = streamRecording(state);
    if (!rec)
        return;
    const bool steps = state.range(1) == DecodeDeinterlaceConvert;
    PictureSteps pictureSteps;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->thread_count = 1;
    ctx->flags |= AV_CODEC_FLAG_LOW_DELAY;
    avcodec_open2(ctx, codec, nullptr);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    std::vector<uint8_t> sets(CH264StreamHeaderManager::kMaxHeaderBytes +
                              AV_INPUT_BUFFER_PADDING_SIZE);
    std::size_t setLength = 0;
    CH264StreamHeaderManager manager;
    manager.MakeHeader(WIDTH, HEIGHT, sets.data(), sets.size(), setLength);
    auto decode = [&](const uint8_t* data, std::size_t length) {
        av_new_packet(packet, static_cast<int>(length));
        std::memcpy(packet->data, data, length);
        avcodec_send_packet(ctx, packet);
        av_packet_unref(packet);
        int pictures = 0;
        while (avcodec_receive_frame(ctx, frame) == 0) {
            ++pictures;
            if (steps)
                pictureSteps.run(frame);
        }
        return pictures;
    };
    decode(sets.data(), setLength);
    int64_t frames = 0;
    const double cpuStart = processCpuUs();
    for (auto _ : state) {
        for (const auto& p : rec->payloads)
            frames += decode(p.data(), p.size());
    }
    setCpuPerFrame(state, processCpuUs() - cpuStart, frames);
    std::size_t bytes = 0;
    std::size_t largest = 0;
    for (const auto& p : rec->payloads) {
        bytes += p.size();
        largest = std::max(largest, p.size());
    }
    state.counters["bytes_per_frame"] = static_cast<double>(bytes / rec->payloads.size());
    state.counters["largest_frame"] = static_cast<double>(largest);
    state.SetItemsProcessed(frames);
    state.counters["us_per_frame"] = benchmark::Counter(
        static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
        benchmark::Counter::kIs1000);
    if (steps)
        state.SetLabel(std::string(streamName(static_cast<int>(state.range(0)))) +
                       ", + comb deinterlace + xvidcore conversion");
    if (pictureSteps.failures() != 0)
        state.SkipWithError("the conversion failed");
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
}

class NoWaitClock final : public PlaybackClock {
public:
    int64_t NowMs() override { return 0; }
    void SleepMs(int64_t, std::stop_token) override {}
};

class EndListener final : public PlaybackListener {
public:
    void OnPlaybackStopped(int) override
    {
        std::lock_guard lock(m_mutex);
        ++m_stops;
        m_cv.notify_all();
    }
    void OnTimeBarPosition(int64_t) override {}
    void waitStops(int count)
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [&] { return m_stops >= count; });
    }
    int stops()
    {
        std::lock_guard lock(m_mutex);
        return m_stops;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_stops = 0;
};

// Takes the planes as a window does: either copied into its own planes of the
// surface size, or converted to BGRA with the window's own converter
// (xvidcore), as the player's video window does with a picture of the surface
// size or smaller.
class HandoverSink final : public PlayerVideoSink {
public:
    explicit HandoverSink(bool convert) : m_convert(convert), m_bgra(WIDTH * HEIGHT * 4)
    {
        m_y.resize(WIDTH * HEIGHT);
        m_u.resize(WIDTH * HEIGHT / 4);
        m_v.resize(WIDTH * HEIGHT / 4);
    }
    void PutYV12(const PlayerPicture& p) override
    {
        ++m_pictures;
        const int w = std::min(p.width, WIDTH);
        const int h = std::min(p.height, HEIGHT);
        if (m_convert) {
            const uint8_t* const planes[3] = {p.y, p.u, p.v};
            const int strides[3] = {p.yStride, p.uStride, p.vStride};
            if (!m_converter.Convert(planes, strides, w, h, m_bgra.data(), WIDTH * 4))
                ++m_failures;
            return;
        }
        for (int r = 0; r < h; ++r)
            std::memcpy(&m_y[static_cast<size_t>(r) * WIDTH],
                        p.y + static_cast<size_t>(r) * p.yStride, static_cast<size_t>(w));
        for (int r = 0; r < h / 2; ++r) {
            std::memcpy(&m_u[static_cast<size_t>(r) * WIDTH / 2],
                        p.u + static_cast<size_t>(r) * p.uStride, static_cast<size_t>(w / 2));
            std::memcpy(&m_v[static_cast<size_t>(r) * WIDTH / 2],
                        p.v + static_cast<size_t>(r) * p.vStride, static_cast<size_t>(w / 2));
        }
    }
    void Present(const ChildOsd& osd) override { benchmark::DoNotOptimize(osd.text.size()); }
    void ShowNoSignal() override {}
    // Conversions that failed (counted by the decode thread, read after it ends).
    int failures() const { return m_failures; }
    // Pictures handed over (likewise).
    int64_t pictures() const { return m_pictures; }

private:
    bool m_convert;
    Yv12Converter m_converter;
    std::vector<uint8_t> m_bgra;
    std::vector<uint8_t> m_y, m_u, m_v;
    int m_failures = 0;
    int64_t m_pictures = 0;
};

void Playback(benchmark::State& state, bool convert)
{
    Recording* rec = streamRecording(state);
    if (!rec)
        return;
    InitPlayerDeinterlace();
    HandoverSink sink(convert);
    EndListener listener;
    NoWaitClock clock;
    PlaybackEngineOptions options;
    options.sinks[1] = &sink;
    options.listener = &listener;
    options.clock = &clock;
    PlaybackEngine engine(options);
    engine.Start();
    engine.SetSingleFile(true);
    if (!test::putIntoChannel(engine, 1, rec->path)) {
        state.SkipWithError("cannot open the recording");
        return;
    }
    engine.SetFilesOpened(true);
    int64_t frames = 0;
    double cpuUs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        while (engine.State(1) != ChannelState::Pause)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const int stops = listener.stops();
        state.ResumeTiming();
        const double cpuStart = processCpuUs();
        engine.Play();
        listener.waitStops(stops + 1); // frames 1 .. 299, then the end of the file
        cpuUs += processCpuUs() - cpuStart;
        frames += static_cast<int64_t>(rec->payloads.size()) - 1;
    }
    setCpuPerFrame(state, cpuUs, frames);
    state.SetItemsProcessed(frames);
    state.counters["us_per_frame"] = benchmark::Counter(
        static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
        benchmark::Counter::kIs1000);
    state.counters["comb"] = DefaultPlayerDeinterlace() ? 1 : 0;
    engine.Shutdown();
    // Every frame played gives a picture (the paused first frame's included).
    state.counters["pictures_per_frame"] =
        frames > 0 ? static_cast<double>(sink.pictures()) / static_cast<double>(frames) : 0;
    if (sink.failures() != 0)
        state.SkipWithError("the conversion failed");
}

void PlaybackHandover(benchmark::State& state)
{
    Playback(state, false);
}

void PlaybackConvert(benchmark::State& state)
{
    Playback(state, true);
}

BENCHMARK(FfmpegDecode)
    ->ArgsProduct({{FIXTURE, CAMERA}, {DecodeOnly, DecodeDeinterlaceConvert}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();
BENCHMARK(PlaybackHandover)
    ->Name("Playback/Handover")
    ->Arg(FIXTURE)
    ->Arg(CAMERA)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();
BENCHMARK(PlaybackConvert)
    ->Name("Playback/Convert")
    ->Arg(FIXTURE)
    ->Arg(CAMERA)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return dvr::bench::runDecoderBenchmarks(argc, argv);
}
