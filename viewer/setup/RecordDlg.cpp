/*
 * Ties the record page's lists to a RecordPageModel that applies a frame-rate budget. Four lists
 * act at once when the user changes them: channel, resolution, frame rate and record mode. Their
 * handlers take all the lists into the model, let it work on the shared settings, and show its
 * choices again, since one change may move others. The remaining lists are only read at the next
 * such round or at OnUpdate, which also sends the messages the model makes.
 */
#include "viewer/setup/RecordDlg.h"

#include "viewer/setup/SetupLists.h"

#include <QComboBox>
#include <QFormLayout>

namespace dvr::setup {

namespace {

// The video format is read when the page is constructed, and the model keeps the budget it is
// given then; a later change of format does not reach it through this function.
FrameRateBudget budgetOf(const SetupHost& host)
{
    return FrameRateBudget(host.channelCount(), host.dvrModel(),
                           isPal(host.settings().system.videoFormat));
}

} // namespace

RecordDlg::RecordDlg(SetupContext& context, QWidget* parent)
    : SetupPage(kRecordPage, context, parent), m_model(budgetOf(context.host))
{
    m_waterMark = AddRow("Water Mark", MakeList(listTexts(kDisableEnableTexts)));
    m_stopKey = AddRow("Stop Key", MakeList(listTexts(kDisableEnableTexts)));
    m_channel = AddRow("SELECT CH", MakeList({}));
    m_resolution = AddRow("Resolution", MakeList(listTexts(kResolutionTexts)));
    m_use = AddRow("Record ", MakeList(listTexts(kRecordUseTexts)));
    m_quality = AddRow("Quality", MakeList(listTexts(kQualityTexts)));
    m_frameRate = AddRow("Frame Rate", MakeList({}));
    m_audio = AddRow("Audio", MakeList(listTexts(kOffOnTexts)));
    m_scheduleUse = AddRow("Record Schedule", MakeList(listTexts(kScheduleUseTexts)));
    m_deleteLock = AddRow("Delete Lock", MakeList(listTexts(kNoYesTexts)));
    // Water mark and delete lock are kept, and sent, but not shown.
    Form()->setRowVisible(m_waterMark, false);
    Form()->setRowVisible(m_deleteLock, false);

    connect(m_channel, &QComboBox::activated, this, &RecordDlg::OnSelectChannel);
    connect(m_resolution, &QComboBox::activated, this, &RecordDlg::OnResolutionChange);
    connect(m_frameRate, &QComboBox::activated, this, &RecordDlg::OnFrameRateChange);
    connect(m_use, &QComboBox::activated, this, &RecordDlg::OnRecordModeChange);
}

void RecordDlg::OnInitDialog()
{
    const DvrSettings settings = Host().settings();
    FillChannelList(m_channel, "CH %1");
    // The texts depend on whether the recorder runs PAL, so the list can only be filled once the
    // settings are at hand, and before ShowChoices selects in it.
    fillList(m_frameRate, frameRateTexts(isPal(settings.system.videoFormat)));
    m_model.Open(settings, OpeningChannel());
    ShowChoices();
}

void RecordDlg::OnSelectChannel(int channel)
{
    // Saves the old channel's lists in the model before it moves on; after the switch ShowChoices
    // overwrites them.
    TakeChoices();
    Host().editSettings([&](DvrSettings& s) { m_model.OnSelectChannel(s, channel); });
    // Asks the model for the channel instead of passing on the argument, so the remembered channel
    // is the one the page shows.
    RememberChannel(m_model.channel());
    ShowChoices();
}

void RecordDlg::OnResolutionChange(int selection)
{
    TakeChoices();
    Host().editSettings([&](DvrSettings& s) { m_model.OnResolutionChange(s, selection); });
    ShowChoices();
}

void RecordDlg::OnFrameRateChange(int selection)
{
    TakeChoices();
    Host().editSettings([&](DvrSettings& s) { m_model.OnFrameRateChange(s, selection); });
    ShowChoices();
}

void RecordDlg::OnRecordModeChange(int selection)
{
    TakeChoices();
    Host().editSettings([&](DvrSettings& s) { m_model.OnRecordModeChange(s, selection); });
    ShowChoices();
}

void RecordDlg::OnUpdate()
{
    TakeChoices();
    std::vector<Message> group;
    Host().editSettings([&](DvrSettings& s) { group = m_model.OnUpdate(s); });
    // Sent after editSettings has returned, so the edit is over before the exchange with the
    // recorder starts.
    SendGroup(group);
}

void RecordDlg::TakeChoices()
{
    // The channel list is not read here: when the channel changes it is already ahead of the other
    // lists, and the model keeps its own channel.
    RecordChoices& c = m_model.choices();
    c.waterMark = listSelection(m_waterMark);
    c.stopKey = listSelection(m_stopKey);
    c.scheduleUse = listSelection(m_scheduleUse);
    c.resolution = listSelection(m_resolution);
    c.use = listSelection(m_use);
    c.quality = listSelection(m_quality);
    c.frameRate = listSelection(m_frameRate);
    c.audio = listSelection(m_audio);
    c.deleteLock = listSelection(m_deleteLock);
}

void RecordDlg::ShowChoices()
{
    const RecordChoices& c = m_model.choices();
    selectList(m_channel, m_model.channel());
    selectList(m_waterMark, c.waterMark);
    selectList(m_stopKey, c.stopKey);
    selectList(m_scheduleUse, c.scheduleUse);
    selectList(m_resolution, c.resolution);
    selectList(m_use, c.use);
    selectList(m_quality, c.quality);
    selectList(m_frameRate, c.frameRate);
    selectList(m_audio, c.audio);
    selectList(m_deleteLock, c.deleteLock);
}

} // namespace dvr::setup
