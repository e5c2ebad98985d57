#include "media/CombDeinterlacer.h"

#include "media/CombKernels.h"
#include "media/CpuFeatures.h"

#include <atomic>

namespace {

// The setting, packed so that it is read and written as one word:
// bits 0-15 weight, 16-31 threshold, 32-39 kernel (0 = not initialised).
std::atomic<uint64_t> g_setting{0};

static_assert(std::atomic<uint64_t>::is_always_lock_free);

uint64_t packSetting(dvr::CombKernel kernel, int weight, int threshold)
{
    return static_cast<uint64_t>(static_cast<uint16_t>(weight)) |
           (static_cast<uint64_t>(static_cast<uint16_t>(threshold)) << 16) |
           (static_cast<uint64_t>(kernel) << 32);
}

} // namespace

int InitDeinterlace(int mode, int weight, int threshold)
{
    if (mode < 0 || mode > 2) {
        return 1;
    }
    const bool sse2 = (GetCpuFeatures() & dvr::CpuFeature::Sse2) != 0;
    const bool packed = mode == 2;
    // The widest form this processor runs (the AVX2 forms ask the processor
    // themselves); AVX2 follows the SSE2 rule exactly.
    dvr::CombKernel kernel = packed ? dvr::CombKernel::PackedAvx2 : dvr::CombKernel::PlanarAvx2;
    if (!sse2 || !dvr::CombKernelVectorised(kernel)) {
        kernel = packed ? dvr::CombKernel::PackedSse2 : dvr::CombKernel::PlanarSse2;
    }
    if (!sse2 || !dvr::CombKernelVectorised(kernel)) {
        kernel = packed ? dvr::CombKernel::PackedMmx : dvr::CombKernel::PlanarMmx;
    }
    g_setting.store(packSetting(kernel, weight, threshold), std::memory_order_release);
    return 0;
}

void Deinterlace(int stride, int height, uint8_t* buffer)
{
    const uint64_t setting = g_setting.load(std::memory_order_acquire);
    const auto kernel = static_cast<dvr::CombKernel>((setting >> 32) & 0xFF);
    if (static_cast<uint8_t>(kernel) == 0 || buffer == nullptr || stride <= 0 || height <= 0) {
        return;
    }
    dvr::CombParams params;
    params.weight = static_cast<int16_t>(setting & 0xFFFF);
    params.threshold = static_cast<int16_t>((setting >> 16) & 0xFFFF);
    const size_t lineBytes = static_cast<size_t>(stride) * (dvr::CombKernelPacked(kernel) ? 2 : 1);
    dvr::RunCombKernel(kernel, params, buffer, lineBytes, height);
}
