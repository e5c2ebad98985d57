#pragma once
// What the health window shows of a health report: the colour of each cell
// of its five rows (COLORREF, 0x00BBGGRR, as the grid control takes them) and
// its two texts.

#include "viewer/protocol/HealthReport.h"

#include <array>
#include <cstdint>
#include <string>

namespace dvr::setup {

inline constexpr uint32_t kHealthWhite = 0xFFFFFF;
inline constexpr uint32_t kHealthGreen = 0x00FF00;
inline constexpr uint32_t kHealthRed = 0x0000FF;     // RGB(255, 0, 0)
inline constexpr uint32_t kHealthBlue = 0xFF9900;    // RGB(0, 153, 255)
inline constexpr uint32_t kHealthYellow = 0x00FFFF;  // RGB(255, 255, 0)
inline constexpr uint32_t kHealthMagenta = 0xFF00FF; // RGB(255, 0, 255)

// The rows, top to bottom.
enum class HealthRow { CameraStatus, DiskRecording, CameraRecording, Motion, AlarmIn };
inline constexpr int kHealthRows = 5;

// The colour of a cell of `row` showing `value`.
constexpr uint32_t healthCellColor(HealthRow row, uint8_t value)
{
    if (row == HealthRow::DiskRecording) {
        switch (value) {
        case 1:
            return kHealthRed;
        case 2:
            return kHealthBlue;
        case 3:
            return kHealthYellow;
        case 4:
            return kHealthMagenta;
        default:
            return kHealthWhite;
        }
    }
    return value == 1 ? kHealthGreen : kHealthWhite;
}

// The 16 colours of each row of `report`.
std::array<std::array<uint32_t, 16>, kHealthRows> healthCellColors(const HealthReport& report);

// The version text: the recorder's version (up to its NUL or the field's
// end), " : " and the window's own "1.0.0".
std::string healthVersionText(const HealthReport& report);
std::string healthConnectionsText(const HealthReport& report);

} // namespace dvr::setup
