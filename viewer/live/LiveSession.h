#pragma once
// What the live channels know of the connection they serve: fixed from the
// login chain until Disconnect. A plain value.

#include <array>
#include <cstdint>

namespace dvr {

struct LiveSession {
    int channelCount = 0;                    // N: 4, 8 or 16
    bool isAdmin = false;                    // the administrator sees every channel
    std::array<uint8_t, 16> channelHidden{}; // UserRights.channelHidden: channel c at [c - 1]
    int32_t dvrVersion = 0;                  // firmware number; above 156 stamps are UTC

    // Channel c (1..16) is not shown to this user: no block is asked for, none
    // is decoded, its pane keeps the no-signal picture.
    bool hidden(int channel) const
    {
        return !isAdmin && channel >= 1 && channel <= 16 &&
               channelHidden[static_cast<size_t>(channel - 1)] != 0;
    }
};

} // namespace dvr
