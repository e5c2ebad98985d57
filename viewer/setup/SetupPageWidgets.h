#pragma once
// The System, Display, Camera and HDD pages of the remote setup. Each keeps
// its model (viewer/setup/core) in step with its controls; the models decide
// what is shown, stored and sent.

#include "viewer/setup/SetupPage.h"
#include "viewer/setup/core/CameraPageModel.h"
#include "viewer/setup/core/DisplayPageModel.h"
#include "viewer/setup/core/HddPageModel.h"
#include "viewer/setup/core/SystemPageModel.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;

namespace dvr::setup {

class LimitedEdit;

// Page 0: video format and version (read only), password, time and date
// formats; the language list is hidden. Sends from its controls.
class Systeminfo : public SetupPage {
    Q_OBJECT

public:
    Systeminfo(SetupContext& context, QWidget* parent = nullptr);
    void OnInitDialog() override;
    void OnUpdate() override;

    QComboBox* LanguageList() const { return m_language; }
    QLineEdit* VideoFormat() const { return m_videoFormat; }
    QLineEdit* Password() const { return m_password; }
    QComboBox* TimeFormatList() const { return m_timeFormat; }
    QComboBox* DateFormatList() const { return m_dateFormat; }
    QLineEdit* Version() const { return m_version; }

private:
    SystemPageModel m_model;
    QComboBox* m_language = nullptr;
    QLineEdit* m_videoFormat = nullptr;
    QLineEdit* m_password = nullptr;
    QComboBox* m_timeFormat = nullptr;
    QComboBox* m_dateFormat = nullptr;
    QLineEdit* m_version = nullptr;
};

// Page 1: brightness and contrast per channel (kept in the mirror), the
// dwell and spot times, the time-date display and the pop-up time.
class DisplayDlg : public SetupPage {
    Q_OBJECT

public:
    DisplayDlg(SetupContext& context, QWidget* parent = nullptr);
    void OnInitDialog() override;
    void OnUpdate() override;
    void OnDefault();
    void OnSelectChannel(int channel);

    QComboBox* ChannelList() const { return m_channel; }
    QSlider* Brightness() const { return m_brightness; }
    QSlider* Contrast() const { return m_contrast; }
    QSlider* Dwell() const { return m_dwell; }
    QSlider* Spot() const { return m_spot; }
    QLineEdit* BrightnessText() const { return m_brightnessText; }
    QLineEdit* ContrastText() const { return m_contrastText; }
    QLineEdit* DwellText() const { return m_dwellText; }
    QLineEdit* SpotText() const { return m_spotText; }
    QPushButton* DefaultButton() const { return m_default; }
    QComboBox* TimeDateList() const { return m_timeDate; }
    QComboBox* PopupList() const { return m_popup; }

private:
    void TakeControls();
    void ShowChannel();

    DisplayPageModel m_model;
    QComboBox* m_channel = nullptr;
    QSlider* m_brightness = nullptr;
    QSlider* m_contrast = nullptr;
    QSlider* m_dwell = nullptr;
    QSlider* m_spot = nullptr;
    QLineEdit* m_brightnessText = nullptr;
    QLineEdit* m_contrastText = nullptr;
    QLineEdit* m_dwellText = nullptr;
    QLineEdit* m_spotText = nullptr;
    QPushButton* m_default = nullptr;
    QComboBox* m_timeDate = nullptr;
    QComboBox* m_popup = nullptr;
};

// Page 2: the title and PTZ protocol per camera. A reported title is shown
// whole (Latin-1, byte for byte); the user types at most 10 characters.
class CamPtzDlg : public SetupPage {
    Q_OBJECT

public:
    CamPtzDlg(SetupContext& context, QWidget* parent = nullptr);
    void OnInitDialog() override;
    void OnUpdate() override;
    void OnSelectCamera(int camera);

    QComboBox* CameraList() const { return m_camera; }
    QLineEdit* CameraId() const;
    QComboBox* PtzList() const { return m_ptz; }

private:
    void TakeControls();
    void ShowCamera();

    CameraPageModel m_model;
    QComboBox* m_camera = nullptr;
    LimitedEdit* m_title = nullptr;
    QComboBox* m_ptz = nullptr;
};

// Page 8: disk size and free space as reported, and the overwrite switch.
class HddDlg : public SetupPage {
    Q_OBJECT

public:
    HddDlg(SetupContext& context, QWidget* parent = nullptr);
    void OnInitDialog() override;
    void OnUpdate() override;

    QLineEdit* TotalSize() const { return m_total; }
    QLineEdit* FreeSize() const { return m_free; }
    QComboBox* OverwriteList() const { return m_overwrite; }

private:
    HddPageModel m_model;
    QLineEdit* m_total = nullptr;
    QLineEdit* m_free = nullptr;
    QComboBox* m_overwrite = nullptr;
};

} // namespace dvr::setup
