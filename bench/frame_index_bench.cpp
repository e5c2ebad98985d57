// Scanning a channel file into its frame index, against a plain sequential
// read of the same file in the same run. The recording (at least 256 MB) is
// made at start in a temporary folder: 704 x 576 H.264-sized frames, a key
// frame of about 40 KB every 30 frames and predicted frames of 10 to 20 KB,
// in blocks of 15 frames behind a VolPrefix, after a 1024-byte file header.
// "warm" runs read from the page cache; "cold" ones first drop the file's
// pages (posix_fadvise), so they read from the disk. The counter "MB" is the
// rate in megabytes (10^6) per second; the target is a scan at no less than
// half the rate of the plain read.

#include "media/CMPEG4FileIdx.h"
#include "tests/fixtures/RecordingFileBuilder.h"
#include "tests/fixtures/TestSupport.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint64_t MIN_RECORDING_BYTES = 256ull << 20;
constexpr std::size_t READ_CHUNK = 1 << 20;

std::filesystem::path g_path;
uint64_t g_size = 0;
std::size_t g_frames = 0;

void writeRecording(const std::filesystem::path& path)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<uint8_t> header(1024, 0);
    std::fill_n(header.begin(), 4, uint8_t{0xD4});
    out.write(reinterpret_cast<const char*>(header.data()), 1024);
    uint64_t written = header.size();
    const std::vector<uint8_t> vol = dvr::test::volPrefixBytes();
    // One pool of payload bytes; each frame takes a slice of it.
    const std::vector<uint8_t> pool = dvr::test::payloadBytes(64 << 10, 1);
    uint32_t random = 12345;
    while (written < MIN_RECORDING_BYTES) {
        out.write(reinterpret_cast<const char*>(vol.data()), static_cast<long>(vol.size()));
        written += vol.size();
        for (int k = 0; k < 15; ++k, ++g_frames) {
            random = random * 1103515245u + 12345u;
            dvr::test::TestFrame f;
            const bool key = g_frames % 30 == 0;
            f.frameType = key ? 0 : 1;
            f.payloadLength = key ? 38000 + (random >> 16) % 4000 : 10000 + (random >> 16) % 10000;
            f.seconds = 1600000000 + static_cast<uint32_t>(g_frames / 25);
            const std::vector<uint8_t> h = dvr::test::frameHeaderBytes(f);
            out.write(reinterpret_cast<const char*>(h.data()), 32);
            out.write(reinterpret_cast<const char*>(pool.data()), f.payloadLength);
            written += 32 + f.payloadLength;
        }
    }
    g_size = written;
}

void dropFromPageCache()
{
    const int fd = ::open(g_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

void prepare(benchmark::State& state, bool cold)
{
    state.PauseTiming();
    if (cold)
        dropFromPageCache();
    state.ResumeTiming();
}

void report(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_size));
    state.counters["MB"] = benchmark::Counter(static_cast<double>(g_size) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}

void PlainSequentialRead(benchmark::State& state, bool cold)
{
    std::vector<char> buffer(READ_CHUNK);
    for (auto _ : state) {
        prepare(state, cold);
        const int fd = ::open(g_path.c_str(), O_RDONLY | O_CLOEXEC);
        uint64_t total = 0;
        ssize_t n = 0;
        while ((n = ::read(fd, buffer.data(), buffer.size())) > 0)
            total += static_cast<uint64_t>(n);
        ::close(fd);
        if (total != g_size)
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(total);
    }
    report(state);
}

void FrameIndexScan(benchmark::State& state, bool cold)
{
    CMPEG4FileIdx idx;
    for (auto _ : state) {
        prepare(state, cold);
        if (idx.Build(g_path) != 1 || idx.GetFrameCount() != g_frames)
            state.SkipWithError("scan did not index every frame");
    }
    report(state);
    state.counters["frames"] = static_cast<double>(g_frames);
}

BENCHMARK_CAPTURE(PlainSequentialRead, warm, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FrameIndexScan, warm, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainSequentialRead, cold, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(FrameIndexScan, cold, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    dvr::test::TempDir dir;
    g_path = dir / "01.H264";
    writeRecording(g_path);
    benchmark::AddCustomContext("recording", std::to_string(g_size >> 20) + " MiB, " +
                                                 std::to_string(g_frames) + " frames");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
