// The file player under a real load: the main window (real widgets; offscreen
// unless a display is named) opens a folder of 16 channel recordings of
// 704 x 576 camera streams (PAL, 25 frames a second, a key frame every 25)
// with FOLDER and plays them:
//   speed 1, 16-pane layout; speed 1, one-channel layout (the 15 hidden
//   channels keep decoding, as the player does); the highest fast-forward
//   speed (8), 16-pane layout.
// Each run starts from STOP and PLAY (and >> up to 8), warms up, then counts
// for a fixed time what the decode threads presented and what the panes
// painted, and what the process spent:
//   shown/s/ch   new pictures painted per second per shown channel
//   expected     what the pacing allows: one picture per frame interval of the
//                headers (38 ms: 26.3 a second) at speed 1; at speed 8 one key
//                frame per pass, and a pass waits 58 ms after its picture, so
//                at most 17.2 a second (the pass's own work comes on top)
//   presented/s/ch  pictures the decode threads put and presented (all 16)
//   late         paints of a shown pane more than half a period after the
//                picture before (the gap above 1.5 periods)
//   dropped      pictures a shown pane presented but did not paint (replaced
//                before the UI thread took them) plus frames a busy window
//                dropped
//   cpu/pic      the process's CPU time (getrusage, all threads) per presented
//                picture; beside it the floors of the path, measured on the
//                same stream in the same run: FFmpeg's decode alone (of the key
//                frames alone at speed 8, which shows only those), the luma
//                copy with the comb deinterlace, xvidcore's conversion to BGRA,
//                and (for each painted picture) the stretch of the 704 x 576
//                picture to the pane that the paint makes (Qt's smooth scaling)
//   ratio        CPU time over the sum of the floors of every presented and
//                painted picture
//   cores        process CPU time over wall time; rss at the end of the run
// The camera streams are those of bench_viewer_load (encoded once, cached
// beside the program); the recordings are written from them once into a
// folder beside the program. The machine may be shared: CPU times and ratios
// are the figures to judge by.

#include "bench/BenchDecoder.h"
#include "bench/BenchEventLoop.h"
#include "bench/BenchLoad.h"
#include "bench/BenchMain.h"
#include "media/Yv12Converter.h"
#include "media/widgets/CChildWindow.h"
#include "platform/ui/CSkinButton.h"
#include "platform/ui/MessageBoxes.h"
#include "player/CRV_Pylo_FilePlayer.h"
#include "player/CRV_Pylo_FilePlayerDlg.h"
#include "player/core/PlaybackPacing.h"
#include "player/core/PlayerDeinterlace.h"
#include "player/core/PlayerWindowIds.h"
#include "tests/fixtures/QtTestApp.h"
#include "tests/fixtures/RecordingFileFixtures.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/recorder_sim/CameraStreams.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using dvr::bench::percentile;
using dvr::bench::programFolder;
using dvr::bench::threadCpuSeconds;
namespace control = dvr::player::control;

constexpr int kChannels = 16;
constexpr int kWidth = 704;
constexpr int kHeight = 576;
constexpr int kStreamFrames = 2 * dvr::sim::CameraStreams::kKeyInterval; // looped in the files
// Two minutes at speed 1; at speed 8 (25 frames a pass) about 7 s.
constexpr int kRecordingFrames = 3000;
constexpr int kFramesPerBlock = 25;
// The player decodes frames below 128 KiB.
constexpr size_t kPlayerFrameLimit = 0x20000;
constexpr int kFastestSpeed = 8;

enum Run { NormalSixteen = 0, NormalOne = 1, FastSixteen = 2 };

const char* runName(int run)
{
    switch (run) {
    case NormalSixteen: return "speed 1, 16 panes";
    case NormalOne: return "speed 1, 1 channel";
    default: return "speed 8, 16 panes";
    }
}

// The floors of the player's path for one picture of the camera stream.
struct Floors {
    double decodeMs = 0;
    double decodeKeyMs = 0;   // key frames alone: what fast forward decodes
    double deinterlaceMs = 0; // luma copy + comb deinterlace
    double convertMs = 0;     // xvidcore's YV12 to BGRA at the picture's size
    double scale16Ms = 0;     // the paint's scale to a 16-pane cell
    double scale1Ms = 0;      // the paint's scale to the one-channel pane
};

Floors measureFloors(const std::vector<dvr::test::EncodedFrame>& frames, QSize pane16, QSize pane1)
{
    constexpr int kPasses = 8;
    AVCodecContext* c = dvr::bench::openStreamDecoder(kWidth, kHeight);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    std::vector<std::vector<uint8_t>> payloads;
    for (const auto& f : frames)
        payloads.push_back(f.payload);
    std::vector<std::vector<uint8_t>> padded = dvr::bench::paddedPayloads(payloads);
    dvr::player::InitPlayerDeinterlace();
    const dvr::player::DeinterlaceFunction deinterlace = dvr::player::DefaultPlayerDeinterlace();
    std::vector<uint8_t> luma;
    std::vector<uint8_t> bgra(static_cast<size_t>(kWidth) * kHeight * 4);
    dvr::Yv12Converter converter;
    double decode = 0, decodeKey = 0, deint = 0, convert = 0, scale16 = 0, scale1 = 0;
    int pictures = 0, keys = 0;
    for (int pass = 0; pass < kPasses; ++pass) {
        for (size_t i = 0; i < padded.size(); ++i) {
            packet->data = padded[i].data();
            packet->size = static_cast<int>(frames[i].payload.size());
            const double t0 = threadCpuSeconds();
            avcodec_send_packet(c, packet);
            const bool got = avcodec_receive_frame(c, frame) == 0;
            const double t1 = threadCpuSeconds();
            decode += t1 - t0;
            if (frames[i].key) {
                decodeKey += t1 - t0;
                ++keys;
            }
            if (!got)
                continue;
            ++pictures;
            const int stride = frame->linesize[0];
            const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(frame->height);
            luma.resize(bytes);
            std::memcpy(luma.data(), frame->data[0], bytes);
            if (deinterlace)
                deinterlace(stride, frame->height, luma.data());
            const double t2 = threadCpuSeconds();
            deint += t2 - t1;
            const uint8_t* const planes[3] = {luma.data(), frame->data[1], frame->data[2]};
            const int strides[3] = {stride, frame->linesize[1], frame->linesize[2]};
            converter.Convert(planes, strides, frame->width, frame->height, bgra.data(), kWidth * 4);
            const double t3 = threadCpuSeconds();
            convert += t3 - t2;
            const QImage picture(bgra.data(), kWidth, kHeight, kWidth * 4, QImage::Format_RGB32);
            benchmark::DoNotOptimize(
                picture.scaled(pane16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            const double t4 = threadCpuSeconds();
            scale16 += t4 - t3;
            benchmark::DoNotOptimize(
                picture.scaled(pane1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            scale1 += threadCpuSeconds() - t4;
        }
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&c);
    const double n = std::max(1, pictures);
    Floors floors;
    floors.decodeMs = decode * 1000 / (kPasses * static_cast<double>(frames.size()));
    floors.decodeKeyMs = decodeKey * 1000 / std::max(1, keys);
    floors.deinterlaceMs = deint * 1000 / n;
    floors.convertMs = convert * 1000 / n;
    floors.scale16Ms = scale16 * 1000 / n;
    floors.scale1Ms = scale1 * 1000 / n;
    return floors;
}

// Channel c's file: the channel's camera stream looped to kRecordingFrames
// frames, one-second blocks, as the viewer records it (with its index).
std::vector<dvr::test::FixtureBlock> recordingBlocks(const std::vector<dvr::test::EncodedFrame>& stream,
                                                     int channel)
{
    std::vector<dvr::test::FixtureBlock> blocks;
    for (int i = 0; i < kRecordingFrames; ++i) {
        if (i % kFramesPerBlock == 0)
            blocks.emplace_back();
        const dvr::test::EncodedFrame& encoded = stream[static_cast<size_t>(i) % stream.size()];
        dvr::test::FixtureFrame f;
        f.header.width = kWidth;
        f.header.height = kHeight;
        f.header.videoStandard = dvr::test::kVideoPal;
        f.header.rateDivisor = 1; // 25 frames a second
        f.header.kind = dvr::test::kProgressiveKind;
        f.header.channel = static_cast<uint8_t>(channel - 1);
        f.header.frameType = encoded.key ? dvr::test::kKeyFrameType : dvr::test::kNonKeyFrameType;
        f.header.seconds = 1767225600 + static_cast<uint32_t>(i / 25);
        f.header.microseconds = static_cast<uint32_t>(i % 25) * 40000;
        f.payload = encoded.payload;
        blocks.back().push_back(std::move(f));
    }
    return blocks;
}

// The folder of recordings beside the program, written when missing or of
// another size. Empty with `error` set when it cannot be made.
std::filesystem::path recordingFolder(const dvr::sim::CameraStreams& camera, std::string& error)
{
    const std::filesystem::path folder =
        programFolder() / ("player-load-704x576-" + std::to_string(kRecordingFrames) + "f-v1");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (int ch = 1; ch <= kChannels; ++ch) {
        for (const auto& f : camera.of(ch))
            if (f.payload.size() >= kPlayerFrameLimit) {
                error = "a camera frame is too large for the player";
                return {};
            }
        const std::vector<dvr::test::FixtureBlock> blocks = recordingBlocks(camera.of(ch), ch);
        char name[16];
        std::snprintf(name, sizeof name, "%02d.H264", ch);
        const std::filesystem::path path = folder / name;
        const std::vector<uint8_t> bytes = dvr::test::makeLiveRecording(blocks);
        if (std::filesystem::file_size(path, ec) == bytes.size() && !ec)
            continue;
        const std::filesystem::path part = folder / (std::string(name) + ".part");
        std::FILE* out = std::fopen(part.c_str(), "wb");
        const bool written = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        if (out)
            std::fclose(out);
        if (!written) {
            error = "cannot write " + part.string();
            return {};
        }
        std::filesystem::rename(part, path, ec);
        if (ec) {
            error = "cannot write " + path.string();
            return {};
        }
    }
    return folder;
}

struct PaneCount {
    uint64_t painted = 0;
    uint64_t late = 0;
    Clock::time_point last;
};

class PlayerSession {
public:
    static PlayerSession& get()
    {
        static PlayerSession session;
        return session;
    }

    bool ready() const { return m_window != nullptr && m_error.empty(); }
    const std::string& error() const { return m_error; }
    const Floors& floors() const { return m_floors; }

    struct Figures {
        double seconds = 0;
        int shownPanes = 0;
        QSize pane;
        double periodMs = 0; // the pacing's period between pictures of a channel
        uint64_t presented = 0, presentedShown = 0, painted = 0, late = 0, busy = 0;
        int ended = 0; // channels that reached the end of their file
        double cpu = 0;
        long rssKb = 0;
    };

    Figures measure(int run)
    {
        const bool one = run == NormalOne;
        m_window->Button(one ? control::kOneChannel : control::kSixteenChannels)->click();
        m_window->Button(control::kStop)->click();
        processEventsUntil([&] {
            for (int ch = 1; ch <= kChannels; ++ch)
                if (m_window->Engine().State(ch) != dvr::player::ChannelState::Pause ||
                    m_window->Engine().LastFramePosition(ch) != 0)
                    return false;
            return true;
        });
        m_window->Button(control::kPlay)->click();
        if (run == FastSixteen)
            for (int i = 1; i < kFastestSpeed; ++i)
                m_window->Button(control::kFastForward)->click();
        const auto warmUp = run == FastSixteen ? 1s : 3s;
        const auto measured = run == FastSixteen ? 5s : 10s;
        dvr::bench::runEventLoop(warmUp);

        Figures f;
        f.shownPanes = one ? 1 : kChannels;
        f.pane = m_window->ChannelWindow(m_window->Layout().SelectedChannel())->size();
        f.periodMs = run == FastSixteen
                         ? static_cast<double>(dvr::player::FastForwardWaitMs(kFastestSpeed))
                         : m_window->Engine().FrameIntervalMs(1);
        m_periodMs = f.periodMs;
        std::array<uint64_t, kChannels + 1> presented{}, busy{}, painted{}, late{};
        for (int ch = 1; ch <= kChannels; ++ch) {
            presented[ch] = window(ch)->PresentedPictures();
            busy[ch] = window(ch)->DroppedFrames();
            painted[ch] = m_counts[ch].painted;
            late[ch] = m_counts[ch].late;
        }
        m_collect = true;
        std::fprintf(stderr, "bench_player_load: measuring %s for %lld s (pid %d)\n", runName(run),
                     static_cast<long long>(measured.count()), static_cast<int>(getpid()));
        const double cpu0 = dvr::bench::processCpuSeconds();
        const auto t0 = Clock::now();
        dvr::bench::runEventLoop(measured);
        f.cpu = dvr::bench::processCpuSeconds() - cpu0;
        f.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        m_collect = false;
        for (int ch = 1; ch <= kChannels; ++ch) {
            const uint64_t p = window(ch)->PresentedPictures() - presented[ch];
            f.presented += p;
            if (window(ch)->isVisible()) {
                f.presentedShown += p;
                f.busy += window(ch)->DroppedFrames() - busy[ch];
                f.painted += m_counts[ch].painted - painted[ch];
                f.late += m_counts[ch].late - late[ch];
            }
            if (m_window->Engine().State(ch) != dvr::player::ChannelState::Play)
                ++f.ended;
        }
        f.rssKb = dvr::bench::residentKb();
        m_window->Button(control::kStop)->click();
        return f;
    }

private:
    PlayerSession()
        : m_programEnv("DVR_PROGRAM_DIR", m_programDir.path().string()),
          m_driveEnv("DVR_DRIVE_C", m_driveC.path().string())
    {
        dvr::test::qtApp();
        CRV_Pylo_FilePlayer::SetApplicationNames();
        dvr::ui::SetMessageHandler([](const dvr::ui::MessageRequest& request) {
            std::fprintf(stderr, "player message: %s\n", request.text.toStdString().c_str());
            return dvr::ui::MessageResult::Ok;
        });
        std::string error;
        auto camera =
            dvr::sim::makeCameraStreams(kChannels, kWidth, kHeight, kStreamFrames, programFolder(), error);
        if (!camera) {
            m_error = error;
            return;
        }
        const std::filesystem::path folder = recordingFolder(*camera, error);
        if (folder.empty()) {
            m_error = error;
            return;
        }
        CRV_Pylo_FilePlayerDlg::Options options;
        options.pickPath = [folder](CRV_Pylo_FilePlayerDlg::PickKind, const QString&) {
            return QString::fromStdString(folder.string());
        };
        options.isFixedDisk = [](const std::filesystem::path&) { return true; };
        m_window = std::make_unique<CRV_Pylo_FilePlayerDlg>(nullptr, options);
        m_window->show();
        for (int ch = 1; ch <= kChannels; ++ch) {
            window(ch)->SetPaintObserver([this, ch](Clock::time_point) {
                PaneCount& count = m_counts[ch];
                const Clock::time_point now = Clock::now();
                ++count.painted;
                if (m_collect && count.last != Clock::time_point{} &&
                    std::chrono::duration<double, std::milli>(now - count.last).count() >
                        1.5 * m_periodMs)
                    ++count.late;
                count.last = now;
            });
        }
        m_window->Button(control::kFolder)->click();
        const bool opened = processEventsUntil([&] {
            if (!m_window->Engine().FilesOpened() ||
                m_window->Timers().IsActive(dvr::player::kStopTimerId))
                return false;
            for (int ch = 1; ch <= kChannels; ++ch)
                if (m_window->Engine().FrameCount(ch) != kRecordingFrames)
                    return false;
            return true;
        });
        if (!opened) {
            m_error = "the player did not open the 16 recordings: " +
                      m_window->StatusText().toStdString();
            return;
        }
        m_floors = measureFloors(camera->of(1), QSize(189, 141), QSize(766, 574));
    }

    CChildWindow* window(int channel) const { return m_window->ChannelWindow(channel); }

    static bool processEventsUntil(const std::function<bool()>& done)
    {
        return dvr::test::processEventsUntil(done, 60s);
    }

    dvr::test::TempDir m_programDir;
    dvr::test::TempDir m_driveC;
    dvr::test::ScopedEnv m_programEnv;
    dvr::test::ScopedEnv m_driveEnv;
    std::string m_error;
    std::unique_ptr<CRV_Pylo_FilePlayerDlg> m_window;
    std::array<PaneCount, kChannels + 1> m_counts{};
    bool m_collect = false;
    double m_periodMs = 40;
    Floors m_floors;
};

void BM_PlayerLoad(benchmark::State& state)
{
    const int run = static_cast<int>(state.range(0));
    state.SetLabel(runName(run));
    PlayerSession& session = PlayerSession::get();
    if (!session.ready()) {
        state.SkipWithError(session.error().c_str());
        return;
    }
    PlayerSession::Figures f;
    for (auto _ : state) {
        f = session.measure(run);
        state.SetIterationTime(f.seconds);
    }
    const Floors& fl = session.floors();
    const double scale = run == NormalOne ? fl.scale1Ms : fl.scale16Ms;
    const double decodeMs = run == FastSixteen ? fl.decodeKeyMs : fl.decodeMs;
    const double perPresented = decodeMs + fl.deinterlaceMs + fl.convertMs;
    const double floorMs = static_cast<double>(f.presented) * perPresented +
                           static_cast<double>(f.painted) * scale;
    const double cpuMs = f.cpu * 1000;
    const double presented = static_cast<double>(std::max<uint64_t>(f.presented, 1));
    const double expected = 1000.0 / f.periodMs;
    const double shownRate = static_cast<double>(f.painted) / f.seconds / f.shownPanes;
    const uint64_t replaced = f.presentedShown - std::min(f.presentedShown, f.painted);
    state.counters["shown/s/ch"] = shownRate;
    state.counters["expected/s"] = expected;
    state.counters["presented/s/ch"] = static_cast<double>(f.presented) / f.seconds / kChannels;
    state.counters["late"] = static_cast<double>(f.late);
    state.counters["dropped"] = static_cast<double>(replaced + f.busy);
    state.counters["cpu_ms/pic"] = cpuMs / presented;
    state.counters["floor_ms/pic"] = floorMs / presented;
    state.counters["ratio"] = floorMs > 0 ? cpuMs / floorMs : 0;
    state.counters["cores"] = f.cpu / f.seconds;
    state.counters["rss_MB"] = static_cast<double>(f.rssKb) / 1024.0;
    state.counters["ended"] = f.ended;
    std::printf("player %s (pane %dx%d), %.1f s: %.2f pictures/s per shown channel (expected %.1f), "
                "%.2f presented/s per channel (16 decoding), %llu painted, late %llu, dropped %llu "
                "(replaced %llu, busy %llu); CPU %.3f ms per presented picture vs floor %.3f "
                "(decode%s %.3f + deinterlace %.3f + convert %.3f, + scale %.3f per painted) = %.2fx; "
                "%.2f cores; RSS %.0f MB; channels at their end %d\n",
                runName(run), f.pane.width(), f.pane.height(), f.seconds, shownRate, expected,
                static_cast<double>(f.presented) / f.seconds / kChannels,
                static_cast<unsigned long long>(f.painted), static_cast<unsigned long long>(f.late),
                static_cast<unsigned long long>(replaced + f.busy),
                static_cast<unsigned long long>(replaced), static_cast<unsigned long long>(f.busy),
                cpuMs / presented, floorMs / presented, run == FastSixteen ? " of a key frame" : "",
                decodeMs, fl.deinterlaceMs, fl.convertMs,
                scale, floorMs > 0 ? cpuMs / floorMs : 0, f.cpu / f.seconds,
                static_cast<double>(f.rssKb) / 1024.0, f.ended);
    std::fflush(stdout);
}
BENCHMARK(BM_PlayerLoad)
    ->Arg(NormalSixteen)
    ->Arg(NormalOne)
    ->Arg(FastSixteen)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return dvr::bench::runDecoderBenchmarks(argc, argv);
}
