/*
 * Ties the event page's lists to an EventPageModel, which holds the choices of one channel at a
 * time. Each change by the user makes the same round: TakeChoices copies the lists into the model,
 * the model works on the shared settings inside editSettings, and ShowChoices writes the model's
 * answer back. OnInitDialog has to run first, as it fills the lists that depend on the recorder
 * and opens the model.
 */
#include "viewer/setup/AlarmDlg.h"

#include "viewer/setup/SetupLists.h"

#include <QComboBox>

namespace dvr::setup {

AlarmDlg::AlarmDlg(SetupContext& context, QWidget* parent)
    : SetupPage(kEventPage, context, parent)
{
    m_channel = AddRow("Select CH", MakeList({}));
    m_quality = AddRow("Quality", MakeList(listTexts(kQualityTexts)));
    m_frameRate = AddRow("Frame Rate", MakeList({}));
    m_type = AddRow("EVENT", MakeList(listTexts(kEventTypeTexts)));
    m_preRecord = AddRow("PreRecord", MakeList(listTexts(kOffOnTexts)));
    m_duration = AddRow("Duration", MakeList(listTexts(kDurationTexts)));
    m_sensitivity = AddRow("Senstivity", MakeList(listTexts(kQualityTexts)));
    m_sensorType = AddRow("Sensor Type", MakeList(listTexts(kSensorTypeTexts)));
    m_input = AddRow("Input", MakeList(listTexts(kInputTexts)));
    m_triggerOut = AddRow("Trigger Out", MakeList(listTexts(kTriggerOutTexts)));
    m_buzzerOut = AddRow("Buzzer", MakeList(listTexts(kOffOnTexts)));

    // Qt emits activated only for a choice by the user, so the selections ShowChoices makes do not
    // call these handlers again.
    connect(m_channel, &QComboBox::activated, this, &AlarmDlg::OnSelectChannel);
    connect(m_frameRate, &QComboBox::activated, this, &AlarmDlg::OnFrameRateChange);
}

void AlarmDlg::OnInitDialog()
{
    const DvrSettings settings = Host().settings();
    FillChannelList(m_channel, "CH %1");
    // Filled before ShowChoices, which can only select an entry that exists.
    fillList(m_frameRate, frameRateTexts(isPal(settings.system.videoFormat)));
    m_model.Open(settings, OpeningChannel());
    m_opened = true;
    ShowChoices();
}

void AlarmDlg::showEvent(QShowEvent* event)
{
    // Before OnInitDialog the model is not open and the frame-rate list is empty, so there is
    // nothing to bring up to date.
    if (m_opened) {
        m_model.ShowFrameRate(Host().settings());
        selectList(m_frameRate, m_model.choices().frameRate);
    }
    SetupPage::showEvent(event);
}

void AlarmDlg::OnSelectChannel(int channel)
{
    // Must come before the model changes channel: the lists still show the old channel's choices.
    TakeChoices();
    Host().editSettings([&](DvrSettings& s) { m_model.OnSelectChannel(s, channel); });
    RememberChannel(m_model.channel());
    ShowChoices();
}

void AlarmDlg::OnFrameRateChange(int selection)
{
    TakeChoices();
    Host().editSettings([&](DvrSettings& s) { m_model.OnFrameRateChange(s, selection); });
    ShowChoices();
}

void AlarmDlg::OnUpdate()
{
    TakeChoices();
    std::vector<Message> group;
    Host().editSettings([&](DvrSettings& s) { group = m_model.OnUpdate(s); });
    SendGroup(group);
}

void AlarmDlg::TakeChoices()
{
    // The channel is left out, because in OnSelectChannel its list already stands on the new
    // channel while the other lists belong to the old one.
    EventChoices& c = m_model.choices();
    c.quality = listSelection(m_quality);
    c.frameRate = listSelection(m_frameRate);
    c.type = listSelection(m_type);
    c.preRecord = listSelection(m_preRecord);
    c.duration = listSelection(m_duration);
    c.sensitivity = listSelection(m_sensitivity);
    c.sensorType = listSelection(m_sensorType);
    c.input = listSelection(m_input);
    c.triggerOut = listSelection(m_triggerOut);
    c.buzzerOut = listSelection(m_buzzerOut);
}

void AlarmDlg::ShowChoices()
{
    const EventChoices& c = m_model.choices();
    selectList(m_channel, m_model.channel());
    selectList(m_quality, c.quality);
    selectList(m_frameRate, c.frameRate);
    selectList(m_type, c.type);
    selectList(m_preRecord, c.preRecord);
    selectList(m_duration, c.duration);
    selectList(m_sensitivity, c.sensitivity);
    selectList(m_sensorType, c.sensorType);
    selectList(m_input, c.input);
    selectList(m_triggerOut, c.triggerOut);
    selectList(m_buzzerOut, c.buzzerOut);
}

} // namespace dvr::setup
