#pragma once
// The drop-down lists of the Record, Event and Sub users pages: their texts and
// how a list's selection goes to and from its mirror field.
//
// A list selects the entry whose index is the mirror's value. A value that lies
// outside the list (the recorder reported something the list does not have)
// leaves the list without a selection; storing such a list keeps the mirror's
// value, so it goes back to the recorder as it came, never as -1 or 0xFF.

#include <array>
#include <cstdint>
#include <span>

namespace dvr::setup {

// The selection of a list without one.
inline constexpr int kNoSelection = -1;

// The selection that shows `value` in a list of `count` entries whose entry i
// stands for the value i + `offset`.
constexpr int selectionOf(int value, int count, int offset = 0)
{
    const int index = value - offset;
    return index >= 0 && index < count ? index : kNoSelection;
}

// Stores a list's selection (as selection + `offset`) into its field; a list
// without a selection leaves the field as it is.
constexpr void storeSelection(uint8_t& field, int selection, int offset = 0)
{
    if (selection >= 0)
        field = static_cast<uint8_t>(selection + offset);
}

constexpr void storeSelection(int32_t& field, int selection, int offset = 0)
{
    if (selection >= 0)
        field = selection + offset;
}

using ListTexts = std::span<const char* const>;

inline constexpr std::array<const char*, 2> kDisableEnableTexts{"Disable", "Enable"};
inline constexpr std::array<const char*, 2> kOffOnTexts{"OFF", "ON"};
inline constexpr std::array<const char*, 2> kNoYesTexts{"No", "Yes"};
inline constexpr std::array<const char*, 3> kResolutionTexts{"FULL", "HALF", "NORMAL"};
inline constexpr std::array<const char*, 4> kRecordUseTexts{"Disable", "Manual", "Schedule",
                                                            "Event"};
inline constexpr std::array<const char*, 5> kQualityTexts{"VERY HIGH", "HIGH", "STANDARD", "LOW",
                                                          "VERY LOW"};
inline constexpr std::array<const char*, 3> kScheduleUseTexts{"None", "WEEKLY", "MONTHLY"};
inline constexpr std::array<const char*, 7> kPalFrameRateTexts{
    "PAL 25 FPS", "PAL 13 FPS", "PAL 8 FPS", "PAL 5 FPS", "PAL 3 FPS", "PAL 2 FPS", "PAL 1 FPS"};
inline constexpr std::array<const char*, 7> kNtscFrameRateTexts{
    "NTSC 30 FPS", "NTSC 15 FPS", "NTSC 10 FPS", "NTSC 6 FPS",
    "NTSC 3 FPS",  "NTSC 2 FPS",  "NTSC 1 FPS"};
inline constexpr std::array<const char*, 2> kEventTypeTexts{"ALARM", "MOTION"};
inline constexpr std::array<const char*, 6> kDurationTexts{"30 SEC",   "1 MINUTE", "2 MINUTE",
                                                           "3 MINUTE", "4 MINUTE", "5 MINUTE"};
inline constexpr std::array<const char*, 2> kSensorTypeTexts{"N.O", "N.C"};
inline constexpr std::array<const char*, 17> kInputTexts{
    "Disable", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16"};
inline constexpr std::array<const char*, 5> kTriggerOutTexts{"Disable", "1", "2", "3", "4"};
inline constexpr std::array<const char*, 6> kSubUserTimeoutTexts{"OFF", "5",  "10",
                                                                 "15",  "30", "60"};

// The selection that shows `value` in the list of `texts`.
constexpr int selectionIn(int value, ListTexts texts, int offset = 0)
{
    return selectionOf(value, static_cast<int>(texts.size()), offset);
}

// The frame-rate list of the recorder's video format: PAL when the reported
// format is not 0, else NTSC.
constexpr bool isPal(int32_t videoFormat) { return videoFormat != 0; }
constexpr ListTexts frameRateTexts(bool pal)
{
    return pal ? ListTexts(kPalFrameRateTexts) : ListTexts(kNtscFrameRateTexts);
}

// An index of the 16 entries of a per-channel array.
constexpr bool isChannelIndex(int channel) { return channel >= 0 && channel < 16; }

} // namespace dvr::setup
