#pragma once
// A timed list of alarm and motion events for the recorder-sim program:
// "DELAY:KIND:MASK[,DELAY:KIND:MASK...]" where DELAY is milliseconds after the
// previous event (the first: after the first accepted login), KIND is "alarm"
// or "motion" and MASK the channel mask (decimal or 0x hex, bit 0 = channel 1).
// Example: "2000:alarm:0x5,1000:motion:2".

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace dvr::sim {

struct ScriptedEvent {
    std::chrono::milliseconds delay{0};
    uint32_t code = 0; // RSP_ALARM_EVENT or RSP_MOTION_EVENT
    uint32_t mask = 0;
};

// The events, or nothing when the text is not of that form.
std::optional<std::vector<ScriptedEvent>> parseEventScript(std::string_view text);

} // namespace dvr::sim
