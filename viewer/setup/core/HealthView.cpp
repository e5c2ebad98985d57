/*
 * Turns a health report into what the window draws: a 5 x 16 table of colours and two texts, with
 * no state kept between calls.
 */
#include "viewer/setup/core/HealthView.h"

#include "viewer/setup/core/FixedText.h"

namespace dvr::setup {

std::array<std::array<uint32_t, 16>, kHealthRows> healthCellColors(const HealthReport& report)
{
    // The order must match HealthRow, because the loop index is cast to it: index 1 has to be
    // diskRecording, the one row with its own colour scale.
    const std::array<const std::array<uint8_t, 16>*, kHealthRows> rows{
        &report.cameraStatus, &report.diskRecording, &report.cameraRecording, &report.motion,
        &report.alarmIn};
    std::array<std::array<uint32_t, 16>, kHealthRows> colors{};
    for (int r = 0; r < kHealthRows; ++r) {
        for (int c = 0; c < 16; ++c)
            colors[r][c] = healthCellColor(static_cast<HealthRow>(r), (*rows[r])[c]);
    }
    return colors;
}

std::string healthVersionText(const HealthReport& report)
{
    return fixedText(report.version) + " : 1.0.0";
}

std::string healthConnectionsText(const HealthReport& report)
{
    return std::to_string(report.networkConnections);
}

} // namespace dvr::setup
