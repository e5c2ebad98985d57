#pragma once
// The Display page without its window: the shown channel's brightness and
// contrast (the only values it keeps in the mirror), the dwell and spot times,
// the time-date switch and the pop-up time, and the group its Update sends.
//
// The window keeps `choices()` equal to its controls (track-bar positions,
// list selections, kNoSelection for a list without one) and calls the
// handlers with the mirror locked (SetupHost::editSettings).

#include "viewer/protocol/DvrSettings.h"
#include "viewer/protocol/Message.h"
#include "viewer/setup/core/PageLists.h"

#include <string>
#include <vector>

namespace dvr::setup {

inline constexpr int kLevelMin = 0; // brightness and contrast track bars
inline constexpr int kLevelMax = 99;
inline constexpr int kSecondsMin = 1; // dwell and spot track bars
inline constexpr int kSecondsMax = 60;
inline constexpr int kDefaultLevel = 50;
// The pop-up list: "OFF", then "3" .. "60".
inline constexpr int kPopupEntries = 59;

struct DisplayChoices {
    int brightness = 0; // track-bar positions
    int contrast = 0;
    int dwell = kSecondsMin;
    int spot = kSecondsMin;
    int timeDate = kNoSelection; // list selections
    int popup = kNoSelection;

    bool operator==(const DisplayChoices&) const = default;
};

// "%d %%" of a brightness or contrast position.
std::string levelText(int position);
// "%d SEC" of a time, "None" for 0 (a track bar never stands there).
std::string secondsText(int seconds);
// The pop-up list's entry for a reported time (kNoSelection when it has
// none), and the time an entry stands for.
int popupSelection(int32_t popupTime);
int32_t popupTimeOf(int selection);

class DisplayPageModel {
public:
    // Shows `channel` (an index of the channel list) and the recorder-wide values.
    void Open(const DvrSettings& settings, int channel);

    int channel() const { return m_channel; }
    DisplayChoices& choices() { return m_choices; }
    const DisplayChoices& choices() const { return m_choices; }
    // The texts beside the dwell and spot track bars when the page opens:
    // those of the reported times (a reported 0 shows "0 SEC").
    const std::string& openingDwellText() const { return m_dwellText; }
    const std::string& openingSpotText() const { return m_spotText; }

    // Stores brightness and contrast into the old channel's entries, then
    // shows `channel`'s.
    void OnSelectChannel(DvrSettings& settings, int channel);
    // Default: 50 for the shown channel's brightness and contrast; the mirror
    // changes only at the next channel switch or Update.
    void OnDefault();
    // Stores brightness and contrast and returns the settings of the group in
    // their order (the group end is not part of it).
    std::vector<Message> OnUpdate(DvrSettings& settings);

private:
    void showChannel(const DvrSettings& settings);
    void storeChannel(DvrSettings& settings) const;

    int m_channel = 0;
    DisplayChoices m_choices;
    std::string m_dwellText;
    std::string m_spotText;
};

} // namespace dvr::setup
