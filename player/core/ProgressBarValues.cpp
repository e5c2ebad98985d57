/*
 * Halves both counts together until the total fits an int: a total of 2^32 is shifted by 2, giving
 * 2^30.
 */
#include "player/core/ProgressBarValues.h"

#include <algorithm>
#include <limits>

namespace dvr::player {

ProgressBarValues ProgressBarOf(uint64_t done, uint64_t total)
{
    constexpr uint64_t limit = std::numeric_limits<int>::max();
    done = std::min(done, total);
    int shift = 0;
    while ((total >> shift) > limit)
        ++shift;
    return {static_cast<int>(total >> shift), static_cast<int>(done >> shift)};
}

} // namespace dvr::player
