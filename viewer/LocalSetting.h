#pragma once
// The viewer's "Local Setting" dialog (159), run modally by SETTING: what the
// live captions show (CHANNEL, DATE-TIME, CAM_ID) and their font colour, the
// Motion and Alarm pop-ups, the record folder, the version, and View Full
// Frame. What it does with Setting.ini and the main window's settings is
// ViewerLocalSettings'. A colour picked in the list reaches the captions at
// once, even when the dialog then ends with CANCEL; the file gets it only
// through OK. A failed save is shown, naming the file; the dialog still
// closes and the main window keeps the new values.
//
// (The player has a dialog of the same name; this one lives in dvr::viewer.)
//
// Threads: UI thread only.

#include "viewer/core/ViewerLocalSettings.h"

#include <QDialog>
#include <QString>

#include <filesystem>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class ShadeButton;

namespace dvr::viewer {

class LocalSetting : public QDialog {
    Q_OBJECT

public:
    // Asks for a folder with `title`, opened on `start`; empty when cancelled.
    using FolderPicker = std::function<QString(const QString& title, const QString& start)>;

    struct Hooks {
        // Empty: a directory-only file dialog.
        FolderPicker pickFolder;
        // The font colour was picked (the main window's index has changed).
        std::function<void()> fontColorChanged;
    };

    // Control ids of dialog 159.
    static constexpr int kSelectId = 1062;
    static constexpr int kOkId = 1063;
    static constexpr int kCancelId = 1064;
    static constexpr int kRecordDirId = 1066;
    static constexpr int kChannelId = 1070;
    static constexpr int kDateTimeId = 1071;
    static constexpr int kVersionId = 1072;
    static constexpr int kFontColorId = 1116;
    static constexpr int kViewFullFrameId = 1120;
    static constexpr int kMotionWindowId = 1191;
    static constexpr int kAlarmWindowId = 1192;
    static constexpr int kCamIdId = 1320;

    // `settings`: the main window's, which the dialog reads and changes; it
    // must outlive the dialog. `settingsFile`: Setting.ini.
    LocalSetting(QWidget* parent, IniSettings& settings, std::filesystem::path settingsFile,
                 Hooks hooks = {});

    // Opens the dialog modally; Accepted after OK.
    int DoModal();

    // Replaces the folder picker (tests choose or cancel through it).
    void SetFolderPicker(FolderPicker picker) { m_hooks.pickFolder = std::move(picker); }

    void OnSelectFolder();
    void OnOkButton();
    void OnCancel();
    void OnFontColorChange(int index);

    QCheckBox* ChannelBox() const { return m_channel; }
    QCheckBox* DateTimeBox() const { return m_dateTime; }
    QCheckBox* CamIdBox() const { return m_camId; }
    QComboBox* FontColorBox() const { return m_fontColor; }
    QCheckBox* MotionWindowBox() const { return m_motionWindow; }
    QCheckBox* AlarmWindowBox() const { return m_alarmWindow; }
    QLineEdit* RecordDirEdit() const { return m_recordDir; }
    ShadeButton* SelectButton() const { return m_select; }
    QLabel* VersionText() const { return m_version; }
    QCheckBox* ViewFullFrameBox() const { return m_viewFullFrame; }
    ShadeButton* OkButton() const { return m_ok; }
    ShadeButton* CancelButton() const { return m_cancel; }

private:
    void OnInitDialog();
    ViewerSettingValues ControlValues() const;
    void SetControls(const ViewerSettingValues& values);

    IniSettings& m_settings;
    ViewerLocalSettings m_file;
    Hooks m_hooks;

    QCheckBox* m_channel = nullptr;
    QCheckBox* m_dateTime = nullptr;
    QCheckBox* m_camId = nullptr;
    QComboBox* m_fontColor = nullptr;
    QCheckBox* m_motionWindow = nullptr;
    QCheckBox* m_alarmWindow = nullptr;
    QLineEdit* m_recordDir = nullptr;
    ShadeButton* m_select = nullptr;
    QLabel* m_version = nullptr;
    QCheckBox* m_viewFullFrame = nullptr;
    ShadeButton* m_ok = nullptr;
    ShadeButton* m_cancel = nullptr;
};

} // namespace dvr::viewer
