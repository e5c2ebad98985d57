/*
 * Keeps one channel's event settings as list selections and carries them to and from the mirror.
 * Open and OnSelectChannel load a channel, with the previous one stored first on a switch. A
 * frame-rate change is checked against the record rate at once and does not wait for the Update.
 * OnUpdate stores the selections, then builds its messages from the mirror.
 */
#include "viewer/setup/core/EventPageModel.h"

#include "viewer/protocol/ClientCommands.h"

namespace dvr::setup {

void EventPageModel::Open(const DvrSettings& settings, int channel)
{
    m_channel = isChannelIndex(channel) ? channel : 0;
    show(settings);
}

void EventPageModel::OnSelectChannel(DvrSettings& settings, int channel)
{
    if (!isChannelIndex(channel))
        return;
    // Needs the old m_channel, since store writes to the channel it names.
    store(settings);
    m_channel = channel;
    show(settings);
}

int EventPageModel::OnFrameRateChange(DvrSettings& settings, int selection)
{
    const auto c = static_cast<std::size_t>(m_channel);
    // A higher index is a slower rate: with a record index of 2, selection 3 is taken, while 2 or
    // 1 falls through and the stored event rate is shown again. An accepted rate goes into the
    // mirror immediately, so a later ShowFrameRate finds it there.
    if (selection > settings.record.frameRate[c]) {
        storeSelection(settings.event.frameRate[c], selection);
        m_choices.frameRate = selection;
    } else {
        ShowFrameRate(settings);
    }
    return m_choices.frameRate;
}

// Reloads this one choice and leaves the others alone, so selections not yet stored survive.
void EventPageModel::ShowFrameRate(const DvrSettings& settings)
{
    m_choices.frameRate =
        selectionIn(settings.event.frameRate[static_cast<std::size_t>(m_channel)],
                    kPalFrameRateTexts);
}

std::vector<Message> EventPageModel::OnUpdate(DvrSettings& settings)
{
    // Comes before the loop because settingCommand takes its values from the mirror.
    store(settings);
    std::vector<Message> group;
    for (CommandCode code :
         {CFG_EVENT_QUALITY, CFG_EVENT_FRAME_RATE, CFG_EVENT_TYPE, CFG_EVENT_PRE_RECORD,
          CFG_EVENT_SENSITIVITY, CFG_EVENT_SENSOR_TYPE, CFG_EVENT_INPUT, CFG_EVENT_TRIGGER_OUT,
          CFG_EVENT_BUZZER_OUT, CFG_EVENT_DURATION})
        group.push_back(settingCommand(settings, code));
    return group;
}

void EventPageModel::show(const DvrSettings& settings)
{
    const EventSettings& e = settings.event;
    const auto c = static_cast<std::size_t>(m_channel);
    m_choices.quality = selectionIn(e.quality[c], kQualityTexts);
    ShowFrameRate(settings);
    m_choices.type = selectionIn(e.type[c], kEventTypeTexts);
    m_choices.preRecord = selectionIn(e.preRecord[c], kOffOnTexts);
    // The offset of 1 makes a field value of 1 show as entry 0; store passes the same offset to
    // reverse it.
    m_choices.duration = selectionIn(e.duration[c], kDurationTexts, 1);
    m_choices.sensitivity = selectionIn(e.sensitivity[c], kQualityTexts);
    m_choices.sensorType = selectionIn(e.sensorType[c], kSensorTypeTexts);
    m_choices.input = selectionIn(e.input[c], kInputTexts);
    m_choices.triggerOut = selectionIn(e.triggerOut[c], kTriggerOutTexts);
    m_choices.buzzerOut = selectionIn(e.buzzerOut[c], kOffOnTexts);
}

void EventPageModel::store(DvrSettings& settings) const
{
    EventSettings& e = settings.event;
    const auto c = static_cast<std::size_t>(m_channel);
    storeSelection(e.quality[c], m_choices.quality);
    storeSelection(e.frameRate[c], m_choices.frameRate);
    storeSelection(e.type[c], m_choices.type);
    storeSelection(e.preRecord[c], m_choices.preRecord);
    storeSelection(e.duration[c], m_choices.duration, 1);
    storeSelection(e.sensitivity[c], m_choices.sensitivity);
    storeSelection(e.sensorType[c], m_choices.sensorType);
    storeSelection(e.input[c], m_choices.input);
    storeSelection(e.triggerOut[c], m_choices.triggerOut);
    storeSelection(e.buzzerOut[c], m_choices.buzzerOut);
}

} // namespace dvr::setup
