/*
 * Moves the record settings between the mirror and the list selections in m_choices, one channel
 * at a time. show() fills the selections from the shown channel's entries and the recorder-wide
 * values, and store() writes them back. Changes to resolution, frame rate or record mode reach the
 * mirror at once and rebalance the rates; the other lists wait for a channel change or an update.
 */
#include "viewer/setup/core/RecordPageModel.h"

#include "viewer/protocol/ClientCommands.h"

namespace dvr::setup {

void RecordPageModel::Open(const DvrSettings& settings, int channel)
{
    m_channel = isChannelIndex(channel) ? channel : 0;
    show(settings);
}

void RecordPageModel::OnSelectChannel(DvrSettings& settings, int channel)
{
    if (!isChannelIndex(channel))
        return;
    // Has to come before m_channel changes, since store() writes to the entries of the current
    // channel.
    store(settings);
    m_channel = channel;
    show(settings);
}

void RecordPageModel::OnResolutionChange(DvrSettings& settings, int selection)
{
    // The choice is kept as well as the mirror entry, because a later store() writes every choice
    // back and a stale one would undo this change.
    m_choices.resolution = selection;
    storeSelection(settings.record.resolution[static_cast<std::size_t>(m_channel)], selection);
    // Runs after the store, so the balancing works with the new resolution.
    m_budget.BalanceFrameRates(settings.record, m_channel);
}

void RecordPageModel::OnFrameRateChange(DvrSettings& settings, int selection)
{
    m_choices.frameRate = selection;
    storeSelection(settings.record.frameRate[static_cast<std::size_t>(m_channel)], selection);
    m_budget.BalanceFrameRates(settings.record, m_channel);
}

void RecordPageModel::OnRecordModeChange(DvrSettings& settings, int selection)
{
    m_choices.use = selection;
    storeSelection(settings.record.use[static_cast<std::size_t>(m_channel)], selection);
    // Balanced here too, with the new mode already in the mirror.
    m_budget.BalanceFrameRates(settings.record, m_channel);
}

std::vector<Message> RecordPageModel::OnUpdate(DvrSettings& settings)
{
    // Brings the mirror up to date first, as the commands below take their values from it.
    store(settings);
    const RecordSettings& record = settings.record;
    std::vector<Message> group;
    for (CommandCode code : {CFG_RECORD_USE, CFG_RECORD_RESOLUTION, CFG_RECORD_QUALITY,
                             CFG_RECORD_FRAME_RATE, CFG_RECORD_AUDIO, CFG_RECORD_DELETE_LOCK})
        group.push_back(settingCommand(settings, code));
    // The integers as the lists show them; a list without a selection was
    // stored as the mirror's value above.
    group.push_back(settingCommand(CFG_RECORD_STOP_KEY, record.stopKey));
    group.push_back(settingCommand(CFG_RECORD_SCHEDULE_USE, record.scheduleUse));
    group.push_back(settingCommand(CFG_WATER_MARK, record.waterMark));
    // The record rates become the event rates: the Event page shows them from now on.
    settings.event.frameRate = record.frameRate;
    // Built after the copy above, so that the command is made from a mirror that already holds the
    // new event rates.
    group.push_back(settingCommand(settings, CFG_EVENT_FRAME_RATE));
    return group;
}

void RecordPageModel::show(const DvrSettings& settings)
{
    const RecordSettings& r = settings.record;
    const auto c = static_cast<std::size_t>(m_channel);
    m_choices.stopKey = selectionIn(r.stopKey, kDisableEnableTexts);
    m_choices.waterMark = selectionIn(r.waterMark, kDisableEnableTexts);
    m_choices.scheduleUse = selectionIn(r.scheduleUse, kScheduleUseTexts);
    m_choices.resolution = selectionIn(r.resolution[c], kResolutionTexts);
    m_choices.use = selectionIn(r.use[c], kRecordUseTexts);
    m_choices.quality = selectionIn(r.quality[c], kQualityTexts);
    // The PAL and NTSC lists both have 7 entries, so the PAL one gives the right index for either
    // format: value 2 selects entry 2, "PAL 8 FPS" or "NTSC 10 FPS".
    m_choices.frameRate = selectionIn(r.frameRate[c], kPalFrameRateTexts);
    m_choices.audio = selectionIn(r.audio[c], kOffOnTexts);
    m_choices.deleteLock = selectionIn(r.deleteLock[c], kNoYesTexts);
}

void RecordPageModel::store(DvrSettings& settings) const
{
    RecordSettings& r = settings.record;
    const auto c = static_cast<std::size_t>(m_channel);
    // A choice of kNoSelection leaves its field alone, so a reported value outside the list, such
    // as a quality of 9, survives the round trip.
    storeSelection(r.stopKey, m_choices.stopKey);
    storeSelection(r.scheduleUse, m_choices.scheduleUse);
    storeSelection(r.waterMark, m_choices.waterMark);
    storeSelection(r.resolution[c], m_choices.resolution);
    storeSelection(r.use[c], m_choices.use);
    storeSelection(r.quality[c], m_choices.quality);
    storeSelection(r.frameRate[c], m_choices.frameRate);
    storeSelection(r.audio[c], m_choices.audio);
    storeSelection(r.deleteLock[c], m_choices.deleteLock);
}

} // namespace dvr::setup
