// The capture dialog's SAVE: CJpeg writing the 766 x 574 capture as a JPEG
// file, beside cjpeg making the same file (the same tables, unscaled at
// quality 50, no subsampling) from the same picture in the same run. cjpeg
// is run as its own process on a PPM file, so its figure includes starting
// the program and reading the picture; CJpeg's includes copying the rows
// (SaveFile turns the caller's rows upright in place) and writing the file
// (flushed to disk before it replaces the old one, which cjpeg does not do).
//
// Content: 0 smooth colour ramps, 1 dark text on a light background.

#include "bench/BenchMain.h"
#include "bench/BenchProgram.h"
#include "media/CJpeg.h"

#include "tests/fixtures/RgbPictures.h"
#include "tests/fixtures/TestSupport.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 766;
constexpr int kHeight = 574;

dvr::test::RgbPicture content(const benchmark::State& state)
{
    return state.range(0) == 0 ? dvr::test::gradientPicture(kWidth, kHeight)
                               : dvr::test::textPicture(kWidth, kHeight);
}

void BM_CJpegSaveFile(benchmark::State& state)
{
    const dvr::test::TempDir dir;
    const std::vector<uint8_t> rows = dvr::test::bottomUpBgrRows(content(state));
    std::vector<uint8_t> work(rows.size());
    const auto path = dir / "capture.jpg";
    for (auto _ : state) {
        work = rows;
        CJpeg jpeg;
        if (jpeg.SaveFile(path, kWidth, kHeight, work.data()) != JpegSaveResult::ok)
            state.SkipWithError("SaveFile failed");
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}
BENCHMARK(BM_CJpegSaveFile)
    ->ArgName("content")
    ->DenseRange(0, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The encoding alone, in memory: the part that the direct DCT dominates.
void BM_CJpegEncode(benchmark::State& state)
{
    const std::vector<uint8_t> rows = dvr::test::bottomUpBgrRows(content(state));
    std::vector<uint8_t> work(rows.size());
    for (auto _ : state) {
        work = rows;
        CJpeg jpeg;
        benchmark::DoNotOptimize(jpeg.Encode(kWidth, kHeight, work.data()));
    }
}
BENCHMARK(BM_CJpegEncode)->ArgName("content")->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// The quantisation tables in cjpeg's -qtables form (natural order).
void writeQtables(const std::filesystem::path& path)
{
    // clang-format off
    static const int zigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                   12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                   35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                   58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    // clang-format on
    static const int luminance[64] = {16,  11, 12, 14,  12,  10,  16,  14,  13, 14,  18,  17,  16,
                                      19,  24, 40, 26,  24,  22,  22,  24,  49, 36,  37,  29,  40,
                                      58,  51, 61, 60,  57,  51,  56,  55,  64, 72,  92,  78,  64,
                                      68,  87, 69, 66,  57,  80,  109, 81,  87, 95,  98,  103, 104,
                                      103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};
    static const int chrominanceHead[14] = {17, 18, 18, 24, 21, 24, 47, 26, 26, 47, 99, 66, 56, 66};
    std::ofstream out(path);
    for (int table = 0; table < 2; ++table) {
        int natural[64];
        for (int k = 0; k < 64; ++k)
            natural[zigzag[k]] = table == 0 ? luminance[k] : (k < 14 ? chrominanceHead[k] : 99);
        for (int i = 0; i < 64; ++i)
            out << natural[i] << (i % 8 == 7 ? "\n" : " ");
    }
}

void BM_CjpegProgram(benchmark::State& state)
{
    const dvr::test::TempDir dir;
    const auto ppm = dir / "capture.ppm";
    const auto tables = dir / "tables.txt";
    const auto path = dir / "capture.jpg";
    dvr::test::writePpm(ppm, content(state));
    writeQtables(tables);
    const double cpu = dvr::bench::childrenCpuSeconds();
    for (auto _ : state) {
        if (!dvr::bench::runProgram({"cjpeg", "-qtables", tables.string(), "-quality", "50",
                                     "-sample", "1x1", "-outfile", path.string(), ppm.string()}))
            state.SkipWithError("cjpeg failed");
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    // cjpeg's own processor time per run, which a loaded machine disturbs
    // less than the wall clock (compare with CJpeg's CPU column).
    state.counters["cpu_ms"] = benchmark::Counter((dvr::bench::childrenCpuSeconds() - cpu) * 1e3,
                                                  benchmark::Counter::kAvgIterations);
}
// Wall time: the work happens in the child process (its processor time is
// the counter cpu_ms).
BENCHMARK(BM_CjpegProgram)
    ->ArgName("content")
    ->DenseRange(0, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return dvr::bench::runBenchmarks(argc, argv);
}
