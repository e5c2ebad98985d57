#pragma once
// What the stream threads read, once per frame, from the state the control
// receiver keeps: a channel's event icons and its camera title. The owner's
// implementation answers from any thread without waiting long (a short lock
// at most).

#include <array>
#include <cstdint>

namespace dvr {

class LiveViewSource {
public:
    virtual ~LiveViewSource() = default;
    // 0 none, 1 alarm, 2 motion, 3 both, for channel 1..16.
    virtual uint8_t eventIcon(int channel) const = 0;
    // The CFG_CAMERA_ID field of channel 1..16 as received (it may lack its NUL).
    virtual std::array<char, 16> cameraTitle(int channel) const = 0;
};

} // namespace dvr
