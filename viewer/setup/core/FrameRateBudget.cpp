/*
 * Computes the recording load, the limit for it, and the rate reductions that bring one under the
 * other. BalanceFrameRates compares FrameBudget with TotalFrameLoad before each visit and raises
 * rate indices in the caller's record. The object itself stays unchanged.
 */
#include "viewer/setup/core/FrameRateBudget.h"

#include <algorithm>
#include <array>

namespace dvr::setup {

namespace {

constexpr std::array<int, 7> kPalRates{25, 13, 8, 5, 3, 2, 1};
constexpr std::array<int, 7> kNtscRates{30, 15, 10, 6, 3, 2, 1};

// The model word's bytes count from its low end.
constexpr uint8_t modelByte(uint32_t model, int index)
{
    return static_cast<uint8_t>(model >> (8 * index));
}

} // namespace

FrameRateBudget::FrameRateBudget(int channelCount, uint32_t dvrModel, bool pal)
    : m_channelCount(channelCount), m_dvrModel(dvrModel), m_pal(pal)
{
}

int FrameRateBudget::FramesPerSecond(int frameRateIndex, bool pal)
{
    if (frameRateIndex < 0)
        return 0;
    if (frameRateIndex < static_cast<int>(kPalRates.size()))
        return (pal ? kPalRates : kNtscRates)[static_cast<std::size_t>(frameRateIndex)];
    return frameRateIndex <= 8 ? 1 : 0;
}

int FrameRateBudget::FrameLoad(int resolution, int frameRateIndex) const
{
    // HALF at PAL index 0 loads 2 * 25 = 50; sixteen NORMAL channels at that rate load exactly
    // 400.
    const int weight = resolution == 1 ? 2 : resolution == 2 ? 1 : 4;
    return weight * FramesPerSecond(frameRateIndex, m_pal);
}

int FrameRateBudget::TotalFrameLoad(const RecordSettings& record) const
{
    const int channels = std::clamp(m_channelCount, 0, 16);
    int total = 0;
    for (int i = 0; i < channels; ++i) {
        const auto c = static_cast<std::size_t>(i);
        if (record.use[c] != 0)
            total += FrameLoad(record.resolution[c], record.frameRate[c]);
    }
    return total;
}

int FrameRateBudget::FrameBudget() const
{
    int budget = 400;
    if (m_channelCount == 4) {
        budget = 200;
    } else if (m_channelCount == 8) {
        // Byte 2 is tested first, so an 11 there wins over 0x81 in byte 0.
        if (modelByte(m_dvrModel, 2) == 11)
            budget = 200;
        else if (modelByte(m_dvrModel, 0) == 0x81)
            budget = 800;
    }
    // NTSC raises the limit by the ratio 30 to 25, so 400 becomes 480.
    return m_pal ? budget : budget * 6 / 5;
}

int FrameRateBudget::firstChannel() const
{
    return m_channelCount == 16 ? 15 : m_channelCount == 8 ? 7 : 3;
}

int FrameRateBudget::slowestIndex() const
{
    return m_channelCount == 16 ? 3 : m_channelCount == 8 ? 4 : 2;
}

void FrameRateBudget::BalanceFrameRates(RecordSettings& record, int protectedChannel) const
{
    const int first = firstChannel();
    const int limit = slowestIndex();
    const int walkLength = first + 1;
    int visitsWithoutChange = 0;
    int i = first;
    // Four PAL channels, FULL at index 1, load 4 * 4 * 13 = 208 against 200. Slowing channel index
    // 3 to 8 frames gives 188, and the walk stops there, if that channel is not protected.
    while (FrameBudget() < TotalFrameLoad(record) && visitsWithoutChange < walkLength) {
        const auto c = static_cast<std::size_t>(i);
        if (record.use[c] != 0 && i != protectedChannel && record.frameRate[c] < limit) {
            ++record.frameRate[c];
            // Restarting the count gives every channel another visit after a change; the walk can
            // still end above the budget once no channel may be slowed.
            visitsWithoutChange = 0;
        } else {
            ++visitsWithoutChange;
        }
        i = i == 0 ? first : i - 1;
    }
}

} // namespace dvr::setup
