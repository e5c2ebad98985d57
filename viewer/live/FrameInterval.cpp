/*
 * Turns a recorder's picture size, rate divisor and video standard into the milliseconds to wait
 * after a frame. Live view takes two steps, a column from size and divisor and then a table
 * lookup, while playback calculates its pause without the table. No state is kept between calls.
 */
#include "viewer/live/FrameInterval.h"

#include <array>
#include <cstddef>

namespace {

constexpr int kColumns = 7;

// Divisors of columns 1..6 for each picture class.
constexpr std::array<int, kColumns - 1> kFullPictureDivisors = {1, 2, 4, 9, 14, 29};
constexpr std::array<int, kColumns - 1> kHalfPictureDivisors = {2, 3, 5, 10, 15, 30};
constexpr std::array<int, kColumns - 1> kSmallPictureDivisors = {2, 4, 5, 10, 15, 30};

// The table as the recorder's rates give it; truncated toward zero when used.
constexpr std::array<double, kColumns> kPalIntervals = {39.5,   76.42, 124.5, 199.5,
                                                        332.83, 499.5, 999.5};
constexpr std::array<double, kColumns> kNtscIntervals = {32.83,  66.16, 99.5, 166.16,
                                                         332.83, 499.5, 999.5};

} // namespace

int FrameIntervalColumn(int width, int height, int rateDivisor)
{
    // The same divisor can land differently by size: 4 at 704x480 is column 3, but the list for
    // 704x240 has no 4, so the result is column 0.
    const auto& divisors = width > 700 ? (height > 400 ? kFullPictureDivisors
                                                       : kHalfPictureDivisors)
                                       : kSmallPictureDivisors;
    for (int i = 0; i < kColumns - 1; ++i) {
        if (divisors[static_cast<std::size_t>(i)] == rateDivisor)
            return i + 1;
    }
    return 0;
}

namespace dvr {

int frameIntervalMs(uint8_t videoStandard, int column)
{
    if (column < 0 || column >= kColumns)
        column = 0;
    const auto& row = videoStandard == 1 ? kPalIntervals : kNtscIntervals;
    return static_cast<int>(row[static_cast<std::size_t>(column)]);
}

int playbackFrameIntervalMs(uint8_t videoStandard, uint8_t rateDivisor, uint32_t kind)
{
    constexpr uint8_t kVariableRate = 100;
    constexpr uint32_t kInterlaced = 9;
    if (rateDivisor == kVariableRate)
        return kDefaultPlaybackIntervalMs;
    int divisor = rateDivisor + (kind == kInterlaced ? 1 : 0);
    if (divisor == 0)
        divisor = 1;
    const int base = videoStandard == 1 ? 25 : 30;
    const int rate = base / divisor;
    // A divisor above the base leaves a rate of 0, which the last line could not divide by. PAL
    // with divisor 30 waits 1000 * 30 / 25 - 1 = 1199 ms.
    if (rate < 1)
        return 1000 * divisor / base - 1;
    return (rate / 2 + 1000) / rate - 1;
}

} // namespace dvr
