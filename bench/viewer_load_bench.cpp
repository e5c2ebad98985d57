// The viewer under a recorder's real load: the main window (real widgets;
// offscreen unless a display is named) connected to recorder-sim, run as a
// program of its own, whose 16 channels send 704 x 576 camera streams at
// 25 frames a second (--camera-streams). For a fixed time in the 16-pane
// layout, then in the one-channel layout, it counts what the panes painted
// and what the viewer's process spent:
//   shown/s/ch   new pictures painted per second per shown channel (25 is real time)
//   busy         frames a busy window dropped (put or present)
//   replaced     pictures presented but replaced before the UI thread painted them
//   behind       frames real time would have shown that were not painted
//   judder       pictures painted less than half a frame interval after the
//                picture before them in the same pane (seen as a jerk)
//   cpu/pic      the process's CPU time (getrusage, all threads) per painted picture
//   ui/pic       of that, the UI thread's (event loop, painting, captions)
//   floor/pic    the sum of the floors of the paths the picture took, measured on
//                the same stream in the same run: FFmpeg's decode, the live
//                deinterlace, FFmpeg's bilinear scale to the pane
//   cores        process CPU time over wall time
//   rss          resident memory at the end of the layout's run
//   latency      from the stream thread's receipt of a block to the paint of the
//                block's first picture on the UI thread (median, 99th percentile);
//                the pacing's jitter allowance (FramePacer) is part of it
// The machine may be shared: CPU times and ratios are the figures to judge by.

#include "bench/BenchDecoder.h"
#include "bench/BenchEventLoop.h"
#include "bench/BenchLoad.h"
#include "bench/BenchMain.h"
#include "media/BgraScaler.h"
#include "media/LiveDeinterlace.h"
#include "media/widgets/CChildWindow.h"
#include "platform/ui/CSkinButton.h"
#include "platform/ui/MessageBoxes.h"
#include "tests/fixtures/QtTestApp.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/recorder_sim/CameraStreams.h"
#include "tests/recorder_sim/SimDes.h"
#include "viewer/CAddressList.h"
#include "viewer/CRV_PYLO_NetViewerApp.h"
#include "viewer/CRV_PYLO_NetViewerDlg.h"
#include "viewer/core/MainWindowControls.h"
#include "viewer/live/FrameInterval.h"
#include "viewer/protocol/CipherKey.h"

#include <benchmark/benchmark.h>

#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kChannels = 16;
constexpr int kWidth = 704;
constexpr int kHeight = 576;
constexpr int kStreamFrames = 2 * dvr::sim::CameraStreams::kKeyInterval; // the simulator's loop
constexpr auto kWarmUp = 3s;
constexpr auto kMeasured = 10s;
constexpr double kFramesPerSecond = 25.0;
// Half the live view's interval for these streams (PAL, every frame): a
// picture painted sooner than this after the one before it is a jerk.
const std::chrono::duration<double, std::milli> kJudderGap(dvr::frameIntervalMs(1, 0) / 2.0);

using dvr::bench::percentile;
using dvr::bench::programFolder;
using dvr::bench::residentKb;
using dvr::bench::threadCpuSeconds;

// The floors of the live path for one picture of the camera stream, measured
// here: FFmpeg's decode alone (one thread, low delay, our parameter sets
// first), the live deinterlace into a buffer of its own, and FFmpeg's bilinear
// scale into a pane of each size.
struct Floors {
    double decodeMs = 0;
    double deinterlaceMs = 0;
    double scale16Ms = 0; // to a 16-pane cell
    double scale1Ms = 0;  // to the one-channel pane
};

Floors measureFloors(const std::vector<dvr::test::EncodedFrame>& frames, QSize pane16, QSize pane1)
{
    constexpr int kPasses = 8;
    Floors floors;
    AVCodecContext* c = dvr::bench::openStreamDecoder(kWidth, kHeight);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    std::vector<std::vector<uint8_t>> payloads;
    for (const auto& f : frames)
        payloads.push_back(f.payload);
    std::vector<std::vector<uint8_t>> padded = dvr::bench::paddedPayloads(payloads);
    std::vector<uint8_t> deinterlaced(static_cast<size_t>(kWidth) * kHeight * 3 / 2);
    std::vector<uint8_t> cell(static_cast<size_t>(pane16.width()) * pane16.height() * 4);
    std::vector<uint8_t> single(static_cast<size_t>(pane1.width()) * pane1.height() * 4);
    dvr::BgraScaler scaler16;
    dvr::BgraScaler scaler1;
    double decode = 0, deinterlace = 0, scale16 = 0, scale1 = 0;
    int pictures = 0;
    for (int pass = 0; pass < kPasses; ++pass) {
        for (size_t i = 0; i < padded.size(); ++i) {
            packet->data = padded[i].data();
            packet->size = static_cast<int>(frames[i].payload.size());
            double t0 = threadCpuSeconds();
            avcodec_send_packet(c, packet);
            const bool got = avcodec_receive_frame(c, frame) == 0;
            double t1 = threadCpuSeconds();
            decode += t1 - t0;
            if (!got)
                continue;
            ++pictures;
            uint8_t* const dst[3] = {deinterlaced.data(), deinterlaced.data() + kWidth * kHeight,
                                     deinterlaced.data() + kWidth * kHeight * 5 / 4};
            const int dstStride[3] = {kWidth, kWidth / 2, kWidth / 2};
            dvr::LiveDeinterlace(frame->data, frame->linesize, dst, dstStride, kWidth, kHeight);
            double t2 = threadCpuSeconds();
            deinterlace += t2 - t1;
            const uint8_t* const planes[3] = {dst[0], dst[1], dst[2]};
            scaler16.ScaleYuv420(planes, dstStride, kWidth, kHeight, cell.data(), pane16.width() * 4,
                                 pane16.width(), pane16.height());
            double t3 = threadCpuSeconds();
            scale16 += t3 - t2;
            scaler1.ScaleYuv420(planes, dstStride, kWidth, kHeight, single.data(), pane1.width() * 4,
                                pane1.width(), pane1.height());
            scale1 += threadCpuSeconds() - t3;
        }
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&c);
    const double n = std::max(1, pictures);
    floors.decodeMs = decode * 1000 / (kPasses * static_cast<double>(frames.size()));
    floors.deinterlaceMs = deinterlace * 1000 / n;
    floors.scale16Ms = scale16 * 1000 / n;
    floors.scale1Ms = scale1 * 1000 / n;
    return floors;
}

// recorder-sim as a program of its own, so that its work is not the viewer's.
class SimProcess {
public:
    bool start(const std::string& key)
    {
        const std::string program = (programFolder() / "recorder-sim").string();
        int out[2];
        if (pipe(out) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args = {program,    "--port",  "0",  "--channels", "16",
                                         "--camera-streams", "--cipher-key", key};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (spawned != 0) {
            close(out[0]);
            m_pid = 0;
            return false;
        }
        // "recorder-sim: base port P control port Q" once the streams are made.
        std::string text;
        char c = 0;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            text += c;
        // It goes on printing what it takes (a closed pipe would end it):
        // read to the end, which comes when it exits.
        m_drain = std::thread([fd = out[0]] {
            char buffer[4096];
            while (read(fd, buffer, sizeof buffer) > 0) {
            }
            close(fd);
        });
        unsigned port = 0;
        if (std::sscanf(text.c_str(), "recorder-sim: base port %u", &port) != 1)
            return false;
        m_basePort = static_cast<int>(port);
        return true;
    }
    ~SimProcess()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
        if (m_drain.joinable())
            m_drain.join();
    }
    int basePort() const { return m_basePort; }

private:
    pid_t m_pid = 0;
    int m_basePort = 0;
    std::thread m_drain;
};

std::vector<uint8_t> addressRecord(int port, const std::string& key)
{
    std::vector<uint8_t> bytes(120, 0);
    const std::string name = "Load recorder", address = "127.0.0.1", user = "admin";
    const std::string portText = std::to_string(port);
    std::memcpy(bytes.data(), name.data(), name.size());
    std::memcpy(bytes.data() + 50, address.data(), address.size());
    std::memcpy(bytes.data() + 80, portText.data(), portText.size());
    std::memcpy(bytes.data() + 86, user.data(), user.size());
    const auto block = dvr::sim::encipherPassword("1234", key);
    std::memcpy(bytes.data() + 100, block.data(), block.size());
    return bytes;
}

// The pane counters the measurement reads, per window, kept by its paint observer.
struct PaneCount {
    uint64_t painted = 0;
    uint64_t judder = 0; // painted less than kJudderGap after the one before
    Clock::time_point lastPaint{};
};

class LoadSession {
public:
    static LoadSession& get()
    {
        static LoadSession session;
        return session;
    }

    bool ready() const { return m_window != nullptr && m_error.empty(); }
    const std::string& error() const { return m_error; }
    const Floors& floors() const { return m_floors; }

    struct Figures {
        double seconds = 0;
        int channels = 0;
        uint64_t painted = 0, presented = 0, busy = 0, judder = 0;
        double cpu = 0;
        double uiCpu = 0; // the UI thread's share (this thread runs its event loop)
        long rssKb = 0;
        std::vector<double> latencyMs;
        QSize pane;
    };

    Figures measure(int panes)
    {
        const int control = panes == 1 ? dvr::control::kOneChannel : dvr::control::kSixteenChannels;
        m_window->Button(control)->click();
        dvr::bench::runEventLoop(kWarmUp);
        Figures f;
        f.channels = panes;
        f.pane = m_window->VideoWindow(0)->size();
        std::array<uint64_t, kChannels> presented{}, busy{}, painted{}, judder{};
        for (int k = 0; k < kChannels; ++k) {
            presented[k] = m_window->VideoWindow(k)->PresentedPictures();
            busy[k] = m_window->VideoWindow(k)->DroppedFrames();
            painted[k] = m_counts[k].painted;
            judder[k] = m_counts[k].judder;
        }
        m_latencies.clear();
        m_collect = true;
        // A profiler may attach to the process on this line.
        std::fprintf(stderr, "bench_viewer_load: measuring the %d-pane layout for %lld s (pid %d)\n",
                     panes, static_cast<long long>(kMeasured.count()), static_cast<int>(getpid()));
        const double cpu0 = dvr::bench::processCpuSeconds();
        const double ui0 = threadCpuSeconds();
        const auto t0 = Clock::now();
        dvr::bench::runEventLoop(kMeasured);
        f.cpu = dvr::bench::processCpuSeconds() - cpu0;
        f.uiCpu = threadCpuSeconds() - ui0;
        f.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        m_collect = false;
        for (int k = 0; k < kChannels; ++k) {
            f.presented += m_window->VideoWindow(k)->PresentedPictures() - presented[k];
            f.busy += m_window->VideoWindow(k)->DroppedFrames() - busy[k];
            f.painted += m_counts[k].painted - painted[k];
            f.judder += m_counts[k].judder - judder[k];
        }
        f.latencyMs = m_latencies;
        f.rssKb = residentKb();
        return f;
    }

private:
    LoadSession()
        : m_programEnv("DVR_PROGRAM_DIR", m_programDir.path().string()),
          m_driveEnv("DVR_DRIVE_C", m_driveC.path().string())
    {
        dvr::test::qtApp();
        CRV_PYLO_NetViewerApp::SetApplicationNames();
        dvr::ui::SetMessageHandler([](const dvr::ui::MessageRequest& request) {
            std::fprintf(stderr, "viewer message: %s\n", request.text.toStdString().c_str());
            return dvr::ui::MessageResult::Ok;
        });
        const auto& keyBlock = dvr::cipherKey();
        const std::string key(keyBlock.begin(), keyBlock.end());
        std::string error;
        auto camera = dvr::sim::makeCameraStreams(kChannels, kWidth, kHeight, kStreamFrames,
                                                  programFolder(), error);
        if (!camera) {
            m_error = error;
            return;
        }
        if (!m_sim.start(key)) {
            m_error = "recorder-sim did not start (it is built beside this program)";
            return;
        }
        // The default settings, but every frame (VIEWFRAME=1), not key frames only.
        std::ofstream(m_programDir.path() / "Setting.ini", std::ios::binary)
            << "[SETTING]\r\nOSD=3\r\nRECDIR=C:\\DVRBACKUP\\\r\nFONTCOLOR=0\r\n"
               "VERSION=1.0.0\r\nVIEWALARM=1\r\nVIEWFRAME=1\r\nVIEWMOTION=1\r\n";
        std::ofstream(m_programDir.path() / "address.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(addressRecord(m_sim.basePort(), key).data()), 120);
        m_window = std::make_unique<CRV_PYLO_NetViewerDlg>();
        m_window->show();
        for (int k = 0; k < kChannels; ++k) {
            m_window->VideoWindow(k)->SetPaintObserver([this, k](Clock::time_point stamp) {
                PaneCount& count = m_counts[k];
                const Clock::time_point now = Clock::now();
                ++count.painted;
                if (count.lastPaint != Clock::time_point{} && now - count.lastPaint < kJudderGap)
                    ++count.judder;
                count.lastPaint = now;
                if (m_collect && stamp != Clock::time_point{})
                    m_latencies.push_back(
                        std::chrono::duration<double, std::milli>(now - stamp).count());
            });
        }
        QTimer::singleShot(0, m_window.get(), [this] {
            m_window->AddressList().OnListClick(0);
            m_window->AddressList().OnConnect();
        });
        m_window->Button(dvr::control::kConnect)->click();
        const bool open = dvr::test::processEventsUntil(
            [&] { return m_window->Connection() && m_window->Connection()->state().liveOpen(); }, 30s);
        // Channels open one after another: wait until every pane paints.
        const bool painting = open && dvr::test::processEventsUntil([&] {
            return std::all_of(m_counts.begin(), m_counts.end(),
                               [](const PaneCount& c) { return c.painted >= 2; });
        }, 60s);
        if (!painting) {
            m_error = "the viewer did not show all 16 channels: " + m_window->StatusText().toStdString();
            return;
        }
        m_floors = measureFloors(camera->of(1), QSize(189, 141), QSize(766, 574));
    }

    dvr::test::TempDir m_programDir;
    dvr::test::TempDir m_driveC;
    dvr::test::ScopedEnv m_programEnv;
    dvr::test::ScopedEnv m_driveEnv;
    SimProcess m_sim;
    std::string m_error;
    std::unique_ptr<CRV_PYLO_NetViewerDlg> m_window;
    std::array<PaneCount, kChannels> m_counts{};
    std::vector<double> m_latencies;
    bool m_collect = false;
    Floors m_floors;
};

void BM_ViewerLiveLoad(benchmark::State& state)
{
    const int panes = static_cast<int>(state.range(0));
    LoadSession& session = LoadSession::get();
    if (!session.ready()) {
        state.SkipWithError(session.error().c_str());
        return;
    }
    LoadSession::Figures f;
    for (auto _ : state) {
        f = session.measure(panes);
        state.SetIterationTime(f.seconds);
    }
    const Floors& floors = session.floors();
    const double scale = panes == 1 ? floors.scale1Ms : floors.scale16Ms;
    const double floor = floors.decodeMs + floors.deinterlaceMs + scale;
    const double painted = static_cast<double>(std::max<uint64_t>(f.painted, 1));
    const double cpuPerPicture = f.cpu * 1000 / painted;
    const double expected = kFramesPerSecond * f.seconds * f.channels;
    state.counters["shown/s/ch"] = static_cast<double>(f.painted) / f.seconds / f.channels;
    state.counters["busy"] = static_cast<double>(f.busy);
    state.counters["replaced"] = static_cast<double>(f.presented - std::min(f.presented, f.painted));
    state.counters["behind"] = std::max(0.0, expected - static_cast<double>(f.painted));
    state.counters["judder"] = static_cast<double>(f.judder);
    state.counters["cpu_ms/pic"] = cpuPerPicture;
    state.counters["floor_ms/pic"] = floor;
    state.counters["ratio"] = cpuPerPicture / floor;
    state.counters["decode_ms"] = floors.decodeMs;
    state.counters["ui_ms/pic"] = f.uiCpu * 1000 / painted;
    state.counters["cores"] = f.cpu / f.seconds;
    state.counters["rss_MB"] = static_cast<double>(f.rssKb) / 1024.0;
    state.counters["lat_p50_ms"] = percentile(f.latencyMs, 0.5);
    state.counters["lat_p99_ms"] = percentile(f.latencyMs, 0.99);
    std::printf("live %2d-pane layout (pane %dx%d), %.1f s: %.2f pictures/s/channel (25 real time), "
                "%llu painted, busy %llu, replaced before paint %llu, behind real time %.0f, "
                "painted within half an interval of the one before %llu; "
                "CPU %.3f ms/picture vs floor %.3f (decode %.3f + deinterlace %.3f + scale %.3f) "
                "= %.2fx (UI thread %.3f ms/picture); %.2f cores; RSS %.0f MB; block-to-paint %.1f ms median, %.1f ms p99 (%zu blocks)\n",
                panes, f.pane.width(), f.pane.height(), f.seconds,
                static_cast<double>(f.painted) / f.seconds / f.channels,
                static_cast<unsigned long long>(f.painted), static_cast<unsigned long long>(f.busy),
                static_cast<unsigned long long>(f.presented - std::min(f.presented, f.painted)),
                std::max(0.0, expected - static_cast<double>(f.painted)),
                static_cast<unsigned long long>(f.judder), cpuPerPicture, floor,
                floors.decodeMs, floors.deinterlaceMs, scale, cpuPerPicture / floor, f.uiCpu * 1000 / painted, f.cpu / f.seconds,
                static_cast<double>(f.rssKb) / 1024.0, percentile(f.latencyMs, 0.5),
                percentile(f.latencyMs, 0.99), f.latencyMs.size());
    // One line a layout for scripts/bench's summary.
    const uint64_t replaced = f.presented - std::min(f.presented, f.painted);
    std::printf("summary: viewer %d pane%s: %.2f shown/s per channel, replaced before paint %llu of "
                "%llu (%.1f %%), behind real time %.0f, judder %llu, CPU/floor %.3f / %.3f ms = "
                "%.2fx, %.2f cores\n",
                panes, panes == 1 ? "" : "s", static_cast<double>(f.painted) / f.seconds / f.channels,
                static_cast<unsigned long long>(replaced), static_cast<unsigned long long>(f.presented),
                100.0 * static_cast<double>(replaced) / static_cast<double>(std::max<uint64_t>(f.presented, 1)),
                std::max(0.0, expected - static_cast<double>(f.painted)),
                static_cast<unsigned long long>(f.judder), cpuPerPicture, floor, cpuPerPicture / floor,
                f.cpu / f.seconds);
    std::fflush(stdout);
}
BENCHMARK(BM_ViewerLiveLoad)->Arg(16)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return dvr::bench::runDecoderBenchmarks(argc, argv);
}
