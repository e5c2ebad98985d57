// The remote search's costs beside their references, in one run:
//
//  - SearchPlaybackBesideLive: one channel's remote playback at 704 x 576 on
//    the camera stream, block by block as the search's stream thread hands
//    them over: the block copied into its own buffer, cut into frames by
//    CMPEG4FileIdx::BuildFromBuffer, then played by the channel's decode
//    thread (PlaybackChannel: frame checks, the caption's time text, decode
//    with the live deinterlace, the put into the pane image, the caption's
//    present), with a frame interval of 0 (no pacing sleeps). Beside it, on the
//    same blocks and the same pane, the live view's stream-thread steps: the
//    block cut, the picture-size check of every frame, the caption text,
//    decode, put and present with its caption. Each iteration plays the two
//    blocks (50 frames) through both paths, one after the other (each first
//    in every other iteration), so both see the same load of the machine.
//    Counters: search_ms and live_ms = processor time of the whole process per
//    frame (the search's work runs on the decode thread, so the benchmark
//    thread's own time would miss it); search_wall_ms and live_wall_ms = the
//    same in wall time; ratio = search_ms / live_ms (target: at most 1).
//
//  - DownloadBesidePlainWrite: the download's block writes (DownloadWriter:
//    the first block creates the file with its 1024-byte header; every block
//    opens the file, appends and closes it) beside the same blocks appended
//    with write() to one file kept open. Counters: MB and plain_MB = rates in
//    10^6 bytes a second of wall time; ratio = MB / plain_MB (target: at least
//    0.5). The files sit in a scratch folder under the temporary folder and
//    start anew every 64 blocks (16 MB), outside the timed part.
//
// The machine these run on may be shared: run with --benchmark_repetitions
// and compare the medians of one run.

#include "bench/BenchMain.h"
#include "media/BgraScaler.h"
#include "media/CH264StreamHeaderManager.h"
#include "media/CMPEG4FileIdx.h"
#include "media/RecordedFrameHeader.h"
#include "tests/fixtures/CameraStream.h"
#include "tests/fixtures/StreamFixtures.h"
#include "viewer/live/LiveCaption.h"
#include "viewer/live/LiveDecoder.h"
#include "viewer/search/core/DownloadWriter.h"
#include "viewer/search/core/PlaybackChannel.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 704;
constexpr int kHeight = 576;
constexpr int kFrames = 50;         // two key frame intervals
constexpr int kFramesPerBlock = 25; // one second of PAL frames, a key frame first
// The selected pane enlarged (the one-channel pane of the main window too).
constexpr int kPaneWidth = 766;
constexpr int kPaneHeight = 574;
constexpr uint32_t kFirstStamp = 1330942800; // 2012-03-05 10:20:00 UTC
constexpr int32_t kFirmware = 157;

using Block = std::vector<uint8_t>;

// The camera stream in stream blocks of 25 frames with PAL frame headers, as
// the recorder sends them. Empty when FFmpeg has no libx264.
const std::vector<Block>& cameraBlocks()
{
    static const std::vector<Block> blocks = [] {
        std::vector<Block> out;
        const auto encoded = dvr::test::makeCameraStream(kWidth, kHeight, kFrames);
        if (encoded.empty())
            return out;
        dvr::test::FixtureBlock frames;
        uint32_t micros = 0;
        for (const auto& e : encoded) {
            dvr::test::FixtureFrame f;
            f.header.width = kWidth;
            f.header.height = kHeight;
            f.header.frameType = e.key ? dvr::test::kKeyFrameType : dvr::test::kNonKeyFrameType;
            f.header.payloadLength = static_cast<uint32_t>(e.payload.size());
            f.header.seconds = kFirstStamp + micros / 1000000;
            f.header.microseconds = micros % 1000000;
            f.payload = e.payload;
            frames.push_back(std::move(f));
            micros += 40000;
            if (frames.size() == kFramesPerBlock) {
                out.push_back(dvr::test::makeStreamBlock(frames));
                frames.clear();
            }
        }
        if (!frames.empty())
            out.push_back(dvr::test::makeStreamBlock(frames));
        return out;
    }();
    return blocks;
}

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The pane as the video window keeps it (as in live_bench): its own scaler,
// the back image a put writes under the window's lock, and the image a
// present shows (the copy stands for the paint of the presented image).
class PaneSink : public dvr::LiveVideoSink {
public:
    PaneSink() : m_back(size_t{kPaneWidth} * kPaneHeight * 4), m_shown(m_back.size()) {}

    void PutFrame(const dvr::LivePicture& p) override
    {
        std::lock_guard guard(m_lock);
        m_scaler.ScaleYuv420(p.planes, p.strides, p.width, p.height, m_back.data(),
                             kPaneWidth * 4, kPaneWidth, kPaneHeight);
    }
    void Present(const ChildOsd& osd) override
    {
        std::lock_guard guard(m_lock);
        m_osd = osd;
        std::memcpy(m_shown.data(), m_back.data(), m_back.size());
        ++m_presents;
    }
    void ShowNoSignal() override {}

    uint64_t presents() const { return m_presents; }

private:
    std::mutex m_lock;
    dvr::BgraScaler m_scaler;
    std::vector<uint8_t> m_back;
    std::vector<uint8_t> m_shown;
    ChildOsd m_osd{};
    uint64_t m_presents = 0;
};

// The live view's stream thread on one block (LiveStream's steps, without the
// socket, the recording and the pacing sleep).
class LiveSteps {
public:
    LiveSteps() { m_decoder.open(); }

    void playBlock(const Block& received, PaneSink& sink)
    {
        std::memcpy(m_buffer.data(), received.data(), received.size());
        const std::span<const uint8_t> block(m_buffer.data(), received.size());
        m_index.BuildFromBuffer(block.data(), block.size());
        const auto& entries = m_index.GetEntries();
        for (const FrameIndexEntry& entry : entries) {
            const RecordedFrameHeader header = RecordedFrameHeader::parse(block.data() + entry.offset);
            if (!CH264StreamHeaderManager::IsValidPictureSize(header.width, header.height))
                return;
        }
        const int osdMode = dvr::liveOsdMode("7");
        for (const FrameIndexEntry& entry : entries) {
            const RecordedFrameHeader header = RecordedFrameHeader::parse(block.data() + entry.offset);
            if (header.seconds != 0)
                m_captionText =
                    dvr::liveCaptionText(osdMode, "", dvr::captionTimeText(header.seconds, true));
            const auto payload = block.subspan(entry.offset + RecordedFrameHeader::SIZE, entry.length);
            if (m_decoder.Decode(header.width, header.height, payload) ==
                dvr::LiveDecodeResult::Picture)
                sink.PutFrame(m_decoder.picture());
            dvr::LiveCaptionInput caption;
            caption.osdMode = osdMode;
            caption.channel = 1;
            caption.text = m_captionText;
            caption.layout = 1;
            sink.Present(dvr::liveCaption(caption));
        }
    }

private:
    dvr::LiveDecoder m_decoder;
    CMPEG4FileIdx m_index;
    std::vector<uint8_t> m_buffer = std::vector<uint8_t>(8u << 20);
    std::string m_captionText;
};

// The search's stream thread hands a received block to the channel's decode
// thread and waits until it has been played.
void searchPlayBlock(const Block& received, dvr::PlaybackChannel& channel)
{
    Block block = received; // the stream thread receives each block into its own buffer
    CMPEG4FileIdx index;
    index.BuildFromBuffer(block.data(), block.size());
    dvr::PlaybackBlock playback;
    playback.frames = index.GetEntries();
    playback.interval = std::chrono::milliseconds(0);
    playback.utcStamps = true;
    playback.bytes = std::move(block);
    channel.play(std::move(playback));
}

void SearchPlaybackBesideLive(benchmark::State& state)
{
    const std::vector<Block>& blocks = cameraBlocks();
    if (blocks.empty()) {
        state.SkipWithError("FFmpeg has no libx264 encoder");
        return;
    }
    PaneSink searchPane;
    PaneSink livePane;
    dvr::PlaybackChannel channel(1, &searchPane);
    LiveSteps live;
    double searchCpu = 0, liveCpu = 0, searchWall = 0, liveWall = 0;
    // Each path runs first in every other iteration, so that neither always
    // finds the caches as the other left them.
    bool searchFirst = true;
    for (auto _ : state) {
        double search = 0, liveTime = 0;
        Clock::duration searchTook{}, liveTook{};
        const auto runSearch = [&] {
            const double cpu = processCpuSeconds();
            const auto wall = Clock::now();
            for (const Block& block : blocks)
                searchPlayBlock(block, channel);
            search = processCpuSeconds() - cpu;
            searchTook = Clock::now() - wall;
        };
        const auto runLive = [&] {
            const double cpu = processCpuSeconds();
            const auto wall = Clock::now();
            for (const Block& block : blocks)
                live.playBlock(block, livePane);
            liveTime = processCpuSeconds() - cpu;
            liveTook = Clock::now() - wall;
        };
        if (searchFirst) {
            runSearch();
            runLive();
        } else {
            runLive();
            runSearch();
        }
        searchFirst = !searchFirst;
        searchCpu += search;
        liveCpu += liveTime;
        searchWall += seconds(searchTook);
        liveWall += seconds(liveTook);
        state.SetIterationTime(seconds(searchTook));
    }
    const double frames = static_cast<double>(state.iterations()) * kFrames;
    if (frames > 0 && liveCpu > 0) {
        state.counters["search_ms"] = searchCpu * 1e3 / frames;
        state.counters["live_ms"] = liveCpu * 1e3 / frames;
        state.counters["search_wall_ms"] = searchWall * 1e3 / frames;
        state.counters["live_wall_ms"] = liveWall * 1e3 / frames;
        state.counters["ratio"] = searchCpu / liveCpu;
    }
    state.counters["presented"] = static_cast<double>(channel.presented());
    state.counters["live_presented"] = static_cast<double>(livePane.presents());
}
BENCHMARK(SearchPlaybackBesideLive)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->UseManualTime();

constexpr int kBlocksPerFile = 64;

fs::path scratchFolder()
{
    const fs::path folder = fs::temp_directory_path() /
                            ("dvr-search-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    return folder;
}

void DownloadBesidePlainWrite(benchmark::State& state)
{
    const std::vector<Block>& blocks = cameraBlocks();
    if (blocks.empty()) {
        state.SkipWithError("FFmpeg has no libx264 encoder");
        return;
    }
    const Block& block = blocks.front();
    const RecordedFrameHeader first = RecordedFrameHeader::parse(block.data() + 30);
    const fs::path folder = scratchFolder();
    const fs::path plainPath = folder / "plain";
    std::unique_ptr<dvr::DownloadWriter> writer;
    int plain = -1;
    int written = kBlocksPerFile;
    double downloadWall = 0, plainWall = 0;
    bool failed = false;
    for (auto _ : state) {
        if (written == kBlocksPerFile) {
            state.PauseTiming();
            if (plain >= 0)
                ::close(plain);
            fs::remove_all(folder);
            fs::create_directories(folder);
            writer = std::make_unique<dvr::DownloadWriter>(folder, kFirmware);
            plain = ::open(plainPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            written = 0;
            state.ResumeTiming();
        }
        const auto t0 = Clock::now();
        bool firstWrite = false;
        failed |= writer->write(1, block, first, firstWrite) != dvr::DownloadWrite::Written;
        const auto t1 = Clock::now();
        failed |= ::write(plain, block.data(), block.size()) != static_cast<ssize_t>(block.size());
        const auto t2 = Clock::now();
        downloadWall += seconds(t1 - t0);
        plainWall += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
        ++written;
    }
    if (plain >= 0)
        ::close(plain);
    fs::remove_all(folder);
    if (failed) {
        state.SkipWithError("a write failed");
        return;
    }
    const double megabytes = static_cast<double>(state.iterations()) *
                             static_cast<double>(block.size()) / 1e6;
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(block.size()));
    if (downloadWall > 0 && plainWall > 0) {
        state.counters["MB"] = megabytes / downloadWall;
        state.counters["plain_MB"] = megabytes / plainWall;
        state.counters["ratio"] = plainWall / downloadWall;
    }
    state.counters["block_KB"] = static_cast<double>(block.size()) / 1e3;
}
BENCHMARK(DownloadBesidePlainWrite)->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    return dvr::bench::runDecoderBenchmarks(argc, argv);
}
