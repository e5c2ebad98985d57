/*
 * Moves display settings between the mirror and the choices that the page's controls follow. Open
 * fills the choices, a channel switch stores the old channel before loading the new one, and
 * OnUpdate stores once more and builds the messages. Only brightness and contrast are written to
 * the mirror here; the other values go from the choices straight into the messages.
 */
#include "viewer/setup/core/DisplayPageModel.h"

#include "viewer/protocol/ClientCommands.h"

#include <algorithm>

namespace dvr::setup {

std::string levelText(int position)
{
    return std::to_string(position) + " %";
}

std::string secondsText(int seconds)
{
    return seconds == 0 ? std::string("None") : std::to_string(seconds) + " SEC";
}

int popupSelection(int32_t popupTime)
{
    if (popupTime == 0)
        return 0;
    // Time 3 gives entry 1 and 60 gives entry 58. A time of 2 would land on entry 0, which means
    // OFF, so the test for more than 0 turns it into no selection.
    return selectionOf(popupTime, kPopupEntries, 2) > 0 ? popupTime - 2 : kNoSelection;
}

int32_t popupTimeOf(int selection)
{
    return selection <= 0 ? 0 : selection + 2;
}

void DisplayPageModel::Open(const DvrSettings& settings, int channel)
{
    const DisplaySettings& display = settings.display;
    m_channel = isChannelIndex(channel) ? channel : 0;
    showChannel(settings);
    // A track bar stands within its range whatever was reported; the text
    // says what was reported.
    m_choices.dwell = std::clamp<int32_t>(display.seqDwellTime, kSecondsMin, kSecondsMax);
    m_choices.spot = std::clamp<int32_t>(display.spotTime, kSecondsMin, kSecondsMax);
    m_dwellText = std::to_string(display.seqDwellTime) + " SEC";
    m_spotText = std::to_string(display.spotTime) + " SEC";
    m_choices.timeDate = selectionIn(display.timeDateOsd, kOffOnTexts);
    m_choices.popup = popupSelection(display.popupTime);
}

void DisplayPageModel::OnSelectChannel(DvrSettings& settings, int channel)
{
    if (!isChannelIndex(channel))
        return;
    // Must run before m_channel changes, because storeChannel writes to the channel m_channel
    // names; otherwise the old levels would land in the new channel.
    storeChannel(settings);
    m_channel = channel;
    showChannel(settings);
}

void DisplayPageModel::OnDefault()
{
    m_choices.brightness = kDefaultLevel;
    m_choices.contrast = kDefaultLevel;
}

std::vector<Message> DisplayPageModel::OnUpdate(DvrSettings& settings)
{
    storeChannel(settings);
    const DisplaySettings& display = settings.display;
    // The lists without a selection send what the recorder reported.
    const int32_t timeDate = m_choices.timeDate >= 0 ? m_choices.timeDate : display.timeDateOsd;
    // The sign test comes first because popupTimeOf turns any negative selection into 0, which
    // would send OFF in place of an unlisted time.
    const int32_t popup = m_choices.popup >= 0 ? popupTimeOf(m_choices.popup) : display.popupTime;
    return {settingCommand(settings, CFG_BRIGHTNESS),
            settingCommand(settings, CFG_CONTRAST),
            settingCommand(CFG_SEQ_DWELL_TIME, m_choices.dwell),
            settingCommand(CFG_SPOT_TIME, m_choices.spot),
            settingCommand(CFG_TIMEDATE_DISPLAY, timeDate),
            settingCommand(CFG_POPUP_TIME, popup)};
}

void DisplayPageModel::showChannel(const DvrSettings& settings)
{
    const auto c = static_cast<std::size_t>(m_channel);
    // A reported 120 becomes 99 here, and the next store writes that 99 to the mirror.
    m_choices.brightness = std::clamp<int>(settings.display.brightness[c], kLevelMin, kLevelMax);
    m_choices.contrast = std::clamp<int>(settings.display.contrast[c], kLevelMin, kLevelMax);
}

void DisplayPageModel::storeChannel(DvrSettings& settings) const
{
    const auto c = static_cast<std::size_t>(m_channel);
    settings.display.brightness[c] = static_cast<uint8_t>(m_choices.brightness);
    settings.display.contrast[c] = static_cast<uint8_t>(m_choices.contrast);
}

} // namespace dvr::setup
