// The two deinterlacers on a full PAL picture (704 x 576), each beside a plain
// copy of the same bytes measured in the same run: the comb deinterlacer should
// stay within three times the copy of the luma plane.

#include "media/CombDeinterlacer.h"
#include "media/CombKernels.h"
#include "media/LiveDeinterlace.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 704;
constexpr int kHeight = 576;
constexpr size_t kLumaBytes = static_cast<size_t>(kWidth) * kHeight;
constexpr size_t kChromaBytes = kLumaBytes / 4;

enum Content { Still = 0, Moving = 1, CombedEverywhere = 2 };

// Test pictures 704 pixels wide:
//   Still: a textured scene with both fields alike (a camera on a quiet scene);
//   Moving: the same with a quarter of the picture in motion, its odd field
//   shifted by 6 pixels across a sharp pattern, so those pixels comb;
//   CombedEverywhere: the fields a random step apart at every pixel (worst case).
std::vector<uint8_t> picture(size_t bytes, int content, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> step(-30, 30);
    std::uniform_int_distribution<int> noise(-2, 2);
    const auto scene = [](size_t x, size_t y) {
        return static_cast<int>(60 + (x + 2 * y) % 64 + ((x / 32 + y / 32) % 2) * 80);
    };
    std::vector<uint8_t> out(bytes);
    for (size_t i = 0; i < bytes; ++i) {
        const size_t x = i % kWidth;
        const size_t y = i / kWidth;
        int v = scene(x, y) + noise(rng);
        if (content == CombedEverywhere && y % 2 == 1) {
            v += step(rng);
        }
        const bool inMotion = x >= 200 && x < 552 && y >= 144 && y < 432;
        if (content == Moving && inMotion) {
            const size_t shifted = y % 2 ? x + 6 : x;
            v = (shifted / 4) % 2 ? 220 : 30;
        }
        out[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
    return out;
}

void BM_MemcpyLuma(benchmark::State& state)
{
    const std::vector<uint8_t> src = picture(kLumaBytes, Still, 1);
    std::vector<uint8_t> dst(kLumaBytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), kLumaBytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLumaBytes));
}
BENCHMARK(BM_MemcpyLuma);

void combKernel(benchmark::State& state, dvr::CombKernel kernel, bool scalar)
{
    const std::vector<uint8_t> source = picture(kLumaBytes, static_cast<int>(state.range(0)), 2);
    std::vector<uint8_t> buffer = source;
    for (auto _ : state) {
        // Each pass starts from the same picture; only the kernel is timed.
        std::memcpy(buffer.data(), source.data(), kLumaBytes);
        benchmark::ClobberMemory();
        const auto start = std::chrono::steady_clock::now();
        if (scalar) {
            dvr::RunCombKernelScalar(kernel, dvr::CombParams{}, buffer.data(), kWidth, kHeight);
        } else {
            dvr::RunCombKernel(kernel, dvr::CombParams{}, buffer.data(), kWidth, kHeight);
        }
        benchmark::ClobberMemory();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLumaBytes));
}

void BM_CombSse2(benchmark::State& state)
{
    combKernel(state, dvr::CombKernel::PlanarSse2, false);
}
BENCHMARK(BM_CombSse2)->ArgName("content")->DenseRange(0, 2)->UseManualTime();

// The AVX2 form (the same bytes as the SSE2 form), as InitDeinterlace takes it
// on a processor with AVX2.
void BM_CombAvx2(benchmark::State& state)
{
    if (!dvr::CombKernelVectorised(dvr::CombKernel::PlanarAvx2)) {
        state.SkipWithError("no AVX2 here");
        return;
    }
    combKernel(state, dvr::CombKernel::PlanarAvx2, false);
}
BENCHMARK(BM_CombAvx2)->ArgName("content")->DenseRange(0, 2)->UseManualTime();

void BM_CombScalarReference(benchmark::State& state)
{
    combKernel(state, dvr::CombKernel::PlanarSse2, true);
}
BENCHMARK(BM_CombScalarReference)->ArgName("content")->DenseRange(0, 2)->UseManualTime();

void BM_CombFourPixelForm(benchmark::State& state)
{
    combKernel(state, dvr::CombKernel::PlanarMmx, false);
}
BENCHMARK(BM_CombFourPixelForm)->ArgName("content")->DenseRange(0, 2)->UseManualTime();

// What the player does per picture: copy the decoder's luma plane, then
// deinterlace the copy through the process-wide setting.
void BM_PlayerCopyAndDeinterlace(benchmark::State& state)
{
    InitDeinterlace(0, 1, 73);
    const std::vector<uint8_t> src = picture(kLumaBytes, static_cast<int>(state.range(0)), 3);
    std::vector<uint8_t> copy(kLumaBytes);
    for (auto _ : state) {
        std::memcpy(copy.data(), src.data(), kLumaBytes);
        Deinterlace(kWidth, kHeight, copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLumaBytes));
}
BENCHMARK(BM_PlayerCopyAndDeinterlace)->ArgName("content")->DenseRange(0, 2);

void BM_MemcpyYuv420(benchmark::State& state)
{
    const std::vector<uint8_t> src = picture(kLumaBytes + 2 * kChromaBytes, Still, 4);
    std::vector<uint8_t> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * src.size()));
}
BENCHMARK(BM_MemcpyYuv420);

void BM_LiveDeinterlaceYuv420(benchmark::State& state)
{
    const std::vector<uint8_t> src = picture(kLumaBytes + 2 * kChromaBytes, Moving, 5);
    std::vector<uint8_t> dst(src.size());
    const uint8_t* in[3] = {src.data(), src.data() + kLumaBytes,
                            src.data() + kLumaBytes + kChromaBytes};
    uint8_t* out[3] = {dst.data(), dst.data() + kLumaBytes, dst.data() + kLumaBytes + kChromaBytes};
    const int stride[3] = {kWidth, kWidth / 2, kWidth / 2};
    for (auto _ : state) {
        const auto result = dvr::LiveDeinterlace(in, stride, out, stride, kWidth, kHeight);
        benchmark::DoNotOptimize(result);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * src.size()));
}
BENCHMARK(BM_LiveDeinterlaceYuv420);

} // namespace

BENCHMARK_MAIN();
