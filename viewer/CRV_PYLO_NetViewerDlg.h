#pragma once
// The network viewer's main window: a caption-less skinned window with the
// video area, the connection and layout buttons, the PTZ and preset keypads,
// the record, talk, mute and channel boxes, the volume slider and three fixed
// drawings (status text, clock, preset number). It owns the address book, the
// local settings (Setting.ini) and the timers that drive the user-interface
// side of the viewer.
//
// Threads: every method runs on the UI thread.

#include "media/CMyConfig.h"
#include "media/IniSettings.h"
#include "platform/ui/TimerTable.h"
#include "viewer/CAddressList.h"

#include <QDialog>
#include <QString>

#include <map>

class CSkinButton;
class FixedDrawing;

namespace dvr::ui {
class BitmapSlider;
class SkinCheckBox;
class SkinnedWindow;
} // namespace dvr::ui

class CRV_PYLO_NetViewerDlg : public QDialog {
    Q_OBJECT

public:
    // Builds the window and runs its start-up: skin, controls, timers, the
    // record folder, Setting.ini.
    explicit CRV_PYLO_NetViewerDlg(QWidget* parent = nullptr);
    ~CRV_PYLO_NetViewerDlg() override;

    // --- controls, by control id (null for an unknown id) ---
    CSkinButton* Button(int controlId) const;
    dvr::ui::SkinCheckBox* CheckBox(int controlId) const;
    dvr::ui::BitmapSlider* VolumeSlider() const { return m_volumeSlider; }
    CAddressList& AddressList() { return m_addressList; }

    // --- fixed drawings ---
    void SetStatusText(const QString& text);
    QString StatusText() const { return m_statusText; }
    QString ClockText() const { return m_clockText; }
    QString DateTimeText() const { return m_dateTimeText; }
    // Shows the preset number in its field.
    void DrawPresetNumber();

    // --- what start-up read ---
    const IniSettings& Settings() const { return m_settings; }
    dvr::ui::TimerTable& Timers() { return m_timers; }

    // The user id and plain password of the address book entry clicked last.
    const QString& LoginUser() const { return m_loginUser; }
    const QString& LoginPassword() const { return m_loginPassword; }

signals:
    // The polling tail found the remote setup's settings complete, or a
    // motion or alarm pop-up due (in that order within one tick).
    void remoteSetupDue();
    void motionPopupDue();
    void alarmPopupDue();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void OnInitDialog();
    void ApplySkin();
    void PlaceSkinButtons();
    void PlaceCheckBoxes();
    void PlaceDrawings();

    void OnTimer(int id);
    void RunPollingTail();
    void UpdateClock();

    void OnPower();
    void OnMinimise();

    // Ends the program's window: result of exec().
    void EndDialog();

    dvr::ui::TimerTable m_timers;
    dvr::ui::SkinnedWindow* m_skin = nullptr;
    QPixmap m_skinNormal;
    QPixmap m_skinPressed;
    QPixmap m_skinLit;

    std::map<int, CSkinButton*> m_buttons;
    std::map<int, dvr::ui::SkinCheckBox*> m_checkBoxes;
    dvr::ui::BitmapSlider* m_volumeSlider = nullptr;
    FixedDrawing* m_statusDrawing = nullptr;
    FixedDrawing* m_clockDrawing = nullptr;
    FixedDrawing* m_presetDrawing = nullptr;

    CAddressList m_addressList;
    CMyConfig m_config;
    IniSettings m_settings;

    QString m_statusText;
    QString m_clockText;
    QString m_dateTimeText;
    int m_presetNumber = 0;
    QString m_loginUser;
    QString m_loginPassword;
};
