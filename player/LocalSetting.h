#pragma once
// The player's "Local Setting" dialog (160): the caption items (CHANNEL,
// DATE-TIME and the hidden CAM_ID, which keeps the file's bit), the caption's
// font colour, the record folder where FOLDER starts browsing, the version
// text, and the WATERMARK group's CHECK: the integrity check of a recorder's
// backup. What it does with Setting.ini and the main window's settings is
// PlayerLocalSettings'; the check itself is IntegrityCheck's.
//
// CHECK decides on the marker and the header check at once; the data sum then
// runs on a worker while progress bar 1107 shows its blocks (CHECK disabled
// meanwhile) and a message box gives the verdict. Leaving the dialog aborts a
// running sum (no verdict is shown).
//
// Threads: UI thread; the data sum runs on the dialog's worker, which the
// dialog joins before the check's file goes.

#include "platform/ui/TimerTable.h"
#include "player/core/BackgroundJob.h"
#include "player/core/IntegrityCheck.h"
#include "player/core/PlayerLocalSettings.h"

#include <QDialog>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

struct IniSettings;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class LocalSetting : public QDialog {
    Q_OBJECT

public:
    // Asks for a folder (SELECT) or a file (CHECK); empty when cancelled.
    using PathPicker = std::function<QString(bool folder, const QString& start)>;

    struct Hooks {
        // The file and folder pickers; empty: the system's dialogs.
        PathPicker pickPath;
        // The font colour was chosen (the captions use it at once).
        std::function<void(int colorIndex)> fontColorChanged;
    };

    // `settings`: the main window's, which the dialog reads and changes; it
    // must outlive the dialog. `settingsFile`: Setting.ini.
    LocalSetting(QWidget* parent, IniSettings& settings, std::filesystem::path settingsFile,
                 Hooks hooks = {});
    ~LocalSetting() override;

    // Opens the dialog modally; Accepted after OK.
    int DoModal();

    void OnSelect();
    void OnOkButton();
    void OnCancel();
    void OnFontColorChange(int index);
    void CheckWatermark();

    // The integrity check's data sum runs.
    bool CheckRunning() const { return m_job.IsActive(); }
    dvr::ui::TimerTable& Timers() { return m_timers; }

    // The controls (1086, 1087, 1130, 1100, 1088, 1089, 1090, 1129, 1107, 1084, 1085).
    QCheckBox* ChannelBox() const { return m_channel; }
    QCheckBox* DateTimeBox() const { return m_dateTime; }
    QCheckBox* CamIdBox() const { return m_camId; }
    QComboBox* FontColorBox() const { return m_fontColor; }
    QLineEdit* RecordDirEdit() const { return m_recordDir; }
    QPushButton* SelectButton() const { return m_select; }
    QLabel* VersionText() const { return m_version; }
    QPushButton* CheckButton() const { return m_check; }
    QProgressBar* ProgressBar() const { return m_progress; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

public slots:
    void done(int result) override;

private:
    void OnInitDialog();
    void OnTimer(int id);
    void FinishCheck();
    void StopCheck();
    QString PickPath(bool folder, const QString& start);
    dvr::player::LocalSettingValues ControlValues() const;

    IniSettings& m_settings;
    dvr::player::PlayerLocalSettings m_file;
    Hooks m_hooks;
    dvr::ui::TimerTable m_timers;

    // The integrity check under way: its file, progress and worker (last, so
    // it is joined before the others go).
    std::unique_ptr<dvr::player::IntegrityCheck> m_integrity;
    std::atomic<uint64_t> m_blocksDone{0};
    std::optional<dvr::player::IntegrityVerdict> m_verdict;
    dvr::player::BackgroundJob m_job{"integrity"};

    QCheckBox* m_channel = nullptr;
    QCheckBox* m_dateTime = nullptr;
    QCheckBox* m_camId = nullptr;
    QComboBox* m_fontColor = nullptr;
    QLineEdit* m_recordDir = nullptr;
    QPushButton* m_select = nullptr;
    QLabel* m_version = nullptr;
    QPushButton* m_check = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
