// The player's H.264 to AVI conversion of a recording of at least 256 MB,
// beside FFmpeg copying the same H.264 stream into an AVI file in the same
// run (`ffmpeg ... -c copy -f avi`, its own process).
//
// The recording is made at start in a temporary folder, written block by
// block (never held whole): a download of the camera stream (704 x 576
// Baseline from libx264 at about 2 Mbit/s, 25 frames a second, a key frame
// every 25), 250 frames repeated until the file passes 256 MB, in blocks of
// 15 frames behind a VolPrefix after the 1024-byte file header. All sources
// are read from the page cache (they were just written).
//
// Each iteration runs, one after the other:
//  - ffmpeg on the H.264 elementary stream that the conversion puts into its
//    AVI file (the parameter sets for 704 x 576, then every payload):
//    `-f h264 -framerate 25 -i stream.h264 -c copy -f avi`; its demuxer must
//    parse the stream to find where each frame ends;
//  - ffmpeg on an AVI file the conversion made at start (the same frames):
//    `-i made.avi -c copy -f avi`; here the index gives every frame, as the
//    frame headers give them to the conversion;
//  - the conversion as the "H264 -> AVI" dialog runs it: ReadAviSource, then
//    RunAviConversion (PASS1 walks the frame headers, PASS2 copies every
//    payload through CH264AviWriter, which streams the chunks to a file
//    beside the target, appends the index, flushes the file to disk and
//    renames it onto the target); this is the benchmark's time.
// Each ffmpeg figure includes an fsync of its output, since the conversion
// flushes its file before it replaces the target.
// Counters: MB = the conversion's rate in source megabytes (10^6) a second;
// ffmpeg_h264_MB and ffmpeg_avi_MB = FFmpeg's rates over the same amount;
// ratio_h264 and ratio_avi = the conversion's rate over those (target: at
// least 0.5); ratio_avi_cpu = the same from processor time alone (FFmpeg's
// from the AVI file over the conversion's); peak_MB = the most memory the process held resident
// during the conversion (the source is read in pieces, so this stays far below the recording's
// size). The machine these run on may be shared: run with
// --benchmark_repetitions and compare the medians.

#include "bench/BenchMain.h"
#include "bench/BenchProgram.h"
#include "tests/fixtures/CameraStream.h"
#include "media/CH264StreamHeaderManager.h"
#include "player/core/AviConversion.h"
#include "tests/fixtures/RecordingFileFixtures.h"
#include "tests/fixtures/TestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint64_t MIN_RECORDING_BYTES = 256ull << 20;
constexpr int WIDTH = 704;
constexpr int HEIGHT = 576;
constexpr int STREAM_FRAMES = 250;
constexpr int FRAMES_PER_BLOCK = 15;
constexpr int FRAMES_PER_SECOND = 25;

struct Recording {
    dvr::test::TempDir dir;
    fs::path source; // the download
    fs::path stream; // the same frames as an H.264 elementary stream
    fs::path made;   // the same frames as the conversion's AVI file
    uint64_t size = 0;
    uint64_t frames = 0;
    bool ready = false;
};

void write(std::ofstream& out, const std::vector<uint8_t>& bytes)
{
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// The conversion of `source` into `output`, as the dialog runs it.
dvr::player::AviConversionOutcome convert(const fs::path& source, const fs::path& output)
{
    dvr::player::AviFields fields;
    if (dvr::player::ReadAviSource(source, fields) != dvr::player::AviSourceResult::Read)
        return {};
    dvr::player::AviConversionJob job;
    job.source = dvr::FileHandle::openForReading(fields.source);
    job.output = output;
    job.width = fields.width;
    job.height = fields.height;
    job.framesPerSecond = fields.framesPerSecond;
    job.headerless = fields.headerless;
    dvr::player::AviConversionProgress progress;
    const std::atomic<bool> abort{false};
    return dvr::player::RunAviConversion(job, progress, abort);
}

bool make(Recording& rec)
{
    const std::vector<dvr::test::EncodedFrame> camera =
        dvr::test::makeCameraStream(WIDTH, HEIGHT, STREAM_FRAMES);
    if (camera.size() != static_cast<size_t>(STREAM_FRAMES))
        return false;
    const auto frameOf = [&camera](uint64_t i) {
        const dvr::test::EncodedFrame& encoded = camera[i % STREAM_FRAMES];
        dvr::test::FixtureFrame f;
        f.header.width = WIDTH;
        f.header.height = HEIGHT;
        f.header.videoStandard = dvr::test::kVideoPal;
        f.header.frameType = encoded.key ? dvr::test::kKeyFrameType : dvr::test::kNonKeyFrameType;
        f.header.seconds = 1767225600 + static_cast<uint32_t>(i / FRAMES_PER_SECOND);
        f.payload = encoded.payload;
        return f;
    };

    rec.source = rec.dir / "01.H264";
    rec.stream = rec.dir / "stream.h264";
    rec.made = rec.dir / "made.avi";
    std::ofstream source(rec.source, std::ios::binary | std::ios::trunc);
    std::ofstream stream(rec.stream, std::ios::binary | std::ios::trunc);
    std::vector<uint8_t> sets(CH264StreamHeaderManager::kMaxHeaderBytes);
    size_t setsLength = 0;
    CH264StreamHeaderManager headers;
    if (!headers.MakeHeader(WIDTH, HEIGHT, sets.data(), sets.size(), setsLength))
        return false;
    sets.resize(setsLength);
    write(stream, sets);
    const std::vector<uint8_t> header = dvr::test::makeRecordingFileHeader(frameOf(0).header);
    write(source, header);
    rec.size = header.size();
    while (rec.size < MIN_RECORDING_BYTES) {
        dvr::test::FixtureBlock block;
        for (int k = 0; k < FRAMES_PER_BLOCK; ++k)
            block.push_back(frameOf(rec.frames++));
        const std::vector<uint8_t> bytes = dvr::test::makeStreamBlock(block);
        write(source, bytes);
        rec.size += bytes.size();
        for (const dvr::test::FixtureFrame& f : block)
            write(stream, f.payload);
    }
    source.close();
    stream.close();
    return source.good() && stream.good() &&
           convert(rec.source, rec.made).result == dvr::player::AviConversionResult::Finished;
}

Recording& recording()
{
    static Recording rec;
    static const bool made = (rec.ready = make(rec), true);
    (void)made;
    return rec;
}

bool syncFile(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Starts a new measure of the most memory the process holds resident.
void resetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The most memory the process held resident since the last reset, in MB.
double peakResidentMB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) * 1024 / 1e6; // the figure is in kB
    return 0;
}

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

struct Taken {
    double wall = 0;
    double cpu = 0;
};

// Runs ffmpeg with `arguments` then `-c copy -f avi output`, and flushes the
// output to disk; what it took, or nothing when ffmpeg failed.
std::optional<Taken> ffmpegCopy(std::vector<std::string> arguments, const fs::path& output)
{
    std::vector<std::string> command = {"ffmpeg", "-v", "error", "-y"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    for (const char* a : {"-c", "copy", "-f", "avi"})
        command.emplace_back(a);
    command.push_back(output.string());
    const double cpu = dvr::bench::childrenCpuSeconds();
    const Clock::time_point start = Clock::now();
    const bool ok = dvr::bench::runProgram(command) && syncFile(output);
    const Taken taken{seconds(Clock::now() - start), dvr::bench::childrenCpuSeconds() - cpu};
    fs::remove(output);
    return ok ? std::optional(taken) : std::nullopt;
}

void AviConversion(benchmark::State& state)
{
    const Recording& rec = recording();
    if (!rec.ready) {
        state.SkipWithError("the recording could not be made (FFmpeg without libx264?)");
        return;
    }
    const fs::path theirs = rec.dir / "ffmpeg.avi";
    const fs::path ours = rec.dir / "01.AVI";
    double oursTotal = 0;
    double oursCpu = 0;
    double fromH264 = 0;
    double fromAvi = 0;
    double fromAviCpu = 0;
    double peak = 0;
    uint32_t written = 0;
    for (auto _ : state) {
        const std::optional<Taken> h264 =
            ffmpegCopy({"-f", "h264", "-framerate", std::to_string(FRAMES_PER_SECOND), "-i",
                        rec.stream.string()},
                       theirs);
        const std::optional<Taken> avi = ffmpegCopy({"-i", rec.made.string()}, theirs);
        if (!h264 || !avi) {
            state.SkipWithError("ffmpeg failed");
            break;
        }
        fromH264 += h264->wall;
        fromAvi += avi->wall;
        fromAviCpu += avi->cpu;

        resetPeakResident();
        const double cpu = dvr::bench::ownCpuSeconds();
        const Clock::time_point start = Clock::now();
        const dvr::player::AviConversionOutcome outcome = convert(rec.source, ours);
        const double taken = seconds(Clock::now() - start);
        oursCpu += dvr::bench::ownCpuSeconds() - cpu;
        peak = std::max(peak, peakResidentMB());
        state.SetIterationTime(taken);
        oursTotal += taken;
        written = outcome.framesWritten;
        fs::remove(ours);
        if (outcome.result != dvr::player::AviConversionResult::Finished ||
            outcome.framesWritten != rec.frames) {
            state.SkipWithError(("the conversion failed: " + outcome.message).c_str());
            break;
        }
    }
    const double iterations = static_cast<double>(state.iterations());
    const double megabytes = static_cast<double>(rec.size) / 1e6;
    if (iterations > 0 && oursTotal > 0 && fromH264 > 0 && fromAvi > 0) {
        state.counters["MB"] = megabytes * iterations / oursTotal;
        state.counters["ffmpeg_h264_MB"] = megabytes * iterations / fromH264;
        state.counters["ffmpeg_avi_MB"] = megabytes * iterations / fromAvi;
        state.counters["ratio_h264"] = fromH264 / oursTotal;
        state.counters["ratio_avi"] = fromAvi / oursTotal;
        // Processor time alone, which a loaded machine disturbs less.
        if (oursCpu > 0)
            state.counters["ratio_avi_cpu"] = fromAviCpu / oursCpu;
    }
    state.counters["peak_MB"] = peak;
    state.counters["frames"] = written;
    state.counters["source_MB"] = megabytes;
}
BENCHMARK(AviConversion)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    return dvr::bench::runBenchmarks(argc, argv);
}
