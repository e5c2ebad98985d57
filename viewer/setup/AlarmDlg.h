#pragma once
// "Event": per channel, how the recorder reacts to an alarm input or motion
// (quality and frame rate of event recording, type, pre-recording, duration,
// sensitivity, sensor type and input, trigger output, buzzer). An event frame
// rate is taken only when it is slower than the channel's record rate
// (EventPageModel).
//
// UI thread only.

#include "viewer/setup/SetupPage.h"
#include "viewer/setup/core/EventPageModel.h"

#include <array>

class QComboBox;

namespace dvr::setup {

class AlarmDlg : public SetupPage {
    Q_OBJECT

public:
    explicit AlarmDlg(SetupContext& context, QWidget* parent = nullptr);

    void OnInitDialog() override;
    void OnUpdate() override;

    void OnSelectChannel(int channel);
    void OnFrameRateChange(int selection);

    const EventPageModel& Model() const { return m_model; }

protected:
    // The Record page's Update copies the record rates over the event rates:
    // the frame-rate list shows the mirror's rate again when the page comes up.
    void showEvent(QShowEvent* event) override;

private:
    void TakeChoices();
    void ShowChoices();

    EventPageModel m_model;
    bool m_opened = false;

    QComboBox* m_channel = nullptr;
    QComboBox* m_quality = nullptr;
    QComboBox* m_frameRate = nullptr;
    QComboBox* m_type = nullptr;
    QComboBox* m_preRecord = nullptr;
    QComboBox* m_duration = nullptr;
    QComboBox* m_sensitivity = nullptr;
    QComboBox* m_sensorType = nullptr;
    QComboBox* m_input = nullptr;
    QComboBox* m_triggerOut = nullptr;
    QComboBox* m_buzzerOut = nullptr;
};

} // namespace dvr::setup
