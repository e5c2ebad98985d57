#pragma once
// A byte count on a progress bar whose range is an int: files longer than the
// int range are shown scaled down, so the bar never overflows.

#include <cstdint>

namespace dvr::player {

struct ProgressBarValues {
    int maximum = 0;
    int value = 0;
    bool operator==(const ProgressBarValues&) const = default;
};

// The range 0..maximum and the value for `done` of `total` bytes: the counts
// themselves while `total` fits an int, else both divided alike. `done` above
// `total` is shown as `total`.
ProgressBarValues ProgressBarOf(uint64_t done, uint64_t total);

} // namespace dvr::player
