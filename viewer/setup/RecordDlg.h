#pragma once
// "Record": how each channel records (mode, resolution, quality, frame rate,
// audio, delete lock) and the recorder-wide stop key, water mark and schedule
// mode. A change of a channel's resolution, frame rate or record mode slows
// the other recording channels down until the recording load fits the
// recorder (RecordPageModel, FrameRateBudget). Update sends the record group
// and the record rates as the event rates.
//
// UI thread only.

#include "viewer/setup/SetupPage.h"
#include "viewer/setup/core/RecordPageModel.h"

class QComboBox;

namespace dvr::setup {

class RecordDlg : public SetupPage {
    Q_OBJECT

public:
    explicit RecordDlg(SetupContext& context, QWidget* parent = nullptr);

    void OnInitDialog() override;
    void OnUpdate() override;

    // The lists' handlers (a user's choice in the list).
    void OnSelectChannel(int channel);
    void OnResolutionChange(int selection);
    void OnFrameRateChange(int selection);
    void OnRecordModeChange(int selection);

    const RecordPageModel& Model() const { return m_model; }

private:
    // The lists into the model's choices (UpdateData(TRUE)) and back.
    void TakeChoices();
    void ShowChoices();

    RecordPageModel m_model;

    QComboBox* m_waterMark = nullptr;
    QComboBox* m_stopKey = nullptr;
    QComboBox* m_channel = nullptr;
    QComboBox* m_resolution = nullptr;
    QComboBox* m_use = nullptr;
    QComboBox* m_quality = nullptr;
    QComboBox* m_frameRate = nullptr;
    QComboBox* m_audio = nullptr;
    QComboBox* m_scheduleUse = nullptr;
    QComboBox* m_deleteLock = nullptr;
};

} // namespace dvr::setup
