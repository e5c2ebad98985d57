// The remote search's costs beside their references, in one run:
//  - BM_SearchPlayback: one channel's playback path at 704 x 576 on the camera
//    stream: a block handed to the channel's decode thread (PlaybackChannel:
//    decode, the live deinterlace, the put into the pane image, the caption's
//    present) with the pacing off, per frame; BM_LivePath is the live view's
//    stream-thread path on the same frames and pane (decoder, put, present).
//    Target: the search path costs no more than the live path per frame.
//  - BM_DownloadWrite: the download's block writes (DownloadWriter: open,
//    append, close per block) beside BM_PlainWrite, the same blocks written
//    one after another to one open file. Target: at least half its rate.
// The machine may be shared: run with --benchmark_repetitions and compare the
// medians of one run.

#include "bench/BenchMain.h"
#include "bench/BenchStreams.h"
#include "media/BgraScaler.h"
#include "media/CMPEG4FileIdx.h"
#include "media/RecordedFrameHeader.h"
#include "tests/fixtures/StreamFixtures.h"
#include "viewer/live/LiveDecoder.h"
#include "viewer/search/core/DownloadWriter.h"
#include "viewer/search/core/PlaybackChannel.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 704;
constexpr int kHeight = 576;
constexpr int kFrames = 50;
constexpr int kPaneWidth = 766;
constexpr int kPaneHeight = 574;

// One stream block of the camera stream's frames, as the recorder sends it.
const std::vector<uint8_t>& cameraBlock()
{
    static const std::vector<uint8_t> block = [] {
        dvr::test::FixtureBlock frames;
        uint32_t micros = 0;
        for (const auto& encoded : dvr::bench::makeCameraStream(kWidth, kHeight, kFrames, 120000)) {
            dvr::test::FixtureFrame f;
            f.header.width = kWidth;
            f.header.height = kHeight;
            f.header.frameType = encoded.key ? dvr::test::kKeyFrameType
                                             : dvr::test::kNonKeyFrameType;
            f.header.seconds = 1330942800 + micros / 1000000;
            f.header.microseconds = micros % 1000000;
            f.payload = encoded.payload;
            frames.push_back(std::move(f));
            micros += 40000;
        }
        return frames.empty() ? std::vector<uint8_t>() : dvr::test::makeStreamBlock(frames);
    }();
    return block;
}

// The pane as the video window keeps it (see live_bench): a scaler, the back
// image written under the window's lock, the shown image a present copies.
class PaneSink : public dvr::LiveVideoSink {
public:
    PaneSink() : m_back(size_t{kPaneWidth} * kPaneHeight * 4), m_shown(m_back.size()) {}
    void PutFrame(const dvr::LivePicture& p) override
    {
        std::lock_guard guard(m_lock);
        m_scaler.ScaleYuv420(p.planes, p.strides, p.width, p.height, m_back.data(),
                             kPaneWidth * 4, kPaneWidth, kPaneHeight);
    }
    void Present(const ChildOsd&) override
    {
        std::lock_guard guard(m_lock);
        std::memcpy(m_shown.data(), m_back.data(), m_back.size());
    }
    void ShowNoSignal() override {}
    const uint8_t* shown() const { return m_shown.data(); }

private:
    std::mutex m_lock;
    dvr::BgraScaler m_scaler;
    std::vector<uint8_t> m_back;
    std::vector<uint8_t> m_shown;
};

void BM_LivePath(benchmark::State& state)
{
    const auto& block = cameraBlock();
    if (block.empty()) {
        state.SkipWithError("FFmpeg has no libx264 encoder");
        return;
    }
    CMPEG4FileIdx index;
    index.BuildFromBuffer(block.data(), block.size());
    const auto& entries = index.GetEntries();
    dvr::LiveDecoder decoder;
    decoder.open();
    PaneSink pane;
    size_t i = 0;
    for (auto _ : state) {
        const auto& e = entries[i];
        const std::span<const uint8_t> payload(block.data() + e.offset + 32, e.length);
        if (decoder.Decode(kWidth, kHeight, payload) == dvr::LiveDecodeResult::Picture)
            pane.PutFrame(decoder.picture());
        pane.Present({});
        benchmark::DoNotOptimize(pane.shown());
        i = (i + 1) % entries.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LivePath)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SearchPlayback(benchmark::State& state)
{
    const auto& block = cameraBlock();
    if (block.empty()) {
        state.SkipWithError("FFmpeg has no libx264 encoder");
        return;
    }
    CMPEG4FileIdx index;
    index.BuildFromBuffer(block.data(), block.size());
    PaneSink pane;
    dvr::PlaybackChannel channel(1, &pane);
    for (auto _ : state) {
        dvr::PlaybackBlock playback;
        playback.bytes = block;
        playback.frames = index.GetEntries();
        playback.interval = std::chrono::milliseconds(0);
        channel.play(std::move(playback));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(index.GetEntries().size()));
}
// Real time: the work runs on the channel's decode thread.
BENCHMARK(BM_SearchPlayback)->Unit(benchmark::kMillisecond)->UseRealTime();

// The files go to a scratch folder, emptied every so many blocks so that a
// long run does not fill the disk.
constexpr int kBlocksPerFile = 64;

std::filesystem::path scratchFolder()
{
    auto folder = std::filesystem::temp_directory_path() /
                  ("dvr-search-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder;
}

void BM_DownloadWrite(benchmark::State& state)
{
    const auto& block = cameraBlock();
    if (block.empty()) {
        state.SkipWithError("FFmpeg has no libx264 encoder");
        return;
    }
    const auto folder = scratchFolder();
    const RecordedFrameHeader first = RecordedFrameHeader::parse(block.data() + 30);
    auto writer = std::make_unique<dvr::DownloadWriter>(folder, 157);
    int written = 0;
    for (auto _ : state) {
        if (written == kBlocksPerFile) {
            state.PauseTiming();
            writer = std::make_unique<dvr::DownloadWriter>(folder, 157);
            written = 0;
            state.ResumeTiming();
        }
        bool firstWrite = false;
        writer->write(1, block, first, firstWrite);
        ++written;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(block.size()));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_DownloadWrite)->Unit(benchmark::kMillisecond);

void BM_PlainWrite(benchmark::State& state)
{
    const auto& block = cameraBlock();
    if (block.empty()) {
        state.SkipWithError("FFmpeg has no libx264 encoder");
        return;
    }
    const auto folder = scratchFolder();
    const auto path = folder / "plain";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    int written = 0;
    for (auto _ : state) {
        if (written == kBlocksPerFile) {
            state.PauseTiming();
            std::fclose(file);
            file = std::fopen(path.c_str(), "wb");
            written = 0;
            state.ResumeTiming();
        }
        std::fwrite(block.data(), 1, block.size(), file);
        ++written;
    }
    std::fclose(file);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(block.size()));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return dvr::bench::runDecoderBenchmarks(argc, argv);
}
