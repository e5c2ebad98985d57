#pragma once
// What every test of the player's windows needs: a program folder and a drive
// C of its own (Setting.ini and C:\DVRBACKUP land there), the program's name,
// message boxes that are recorded and answered instead of shown, and a window
// whose FOLDER and FILE take the path a test gives instead of showing a picker.

#include "platform/ui/CSkinButton.h"
#include "tests/e2e/MessageBoxRecorder.h"
#include "platform/ui/SkinCheckBox.h"
#include "player/CRV_Pylo_FilePlayer.h"
#include "player/CRV_Pylo_FilePlayerDlg.h"
#include "player/core/PlayerWindowIds.h"
#include "tests/fixtures/QtTestApp.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/TestSupport.h"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace dvr::test {

class PlayerTestEnvironment {
public:
    PlayerTestEnvironment()
        : m_programEnv("DVR_PROGRAM_DIR", m_programDir.path().string()),
          m_driveEnv("DVR_DRIVE_C", m_driveC.path().string())
    {
        qtApp();
        CRV_Pylo_FilePlayer::SetApplicationNames();
    }

    PlayerTestEnvironment(const PlayerTestEnvironment&) = delete;
    PlayerTestEnvironment& operator=(const PlayerTestEnvironment&) = delete;

    const std::filesystem::path& programDir() const { return m_programDir.path(); }
    const std::filesystem::path& driveC() const { return m_driveC.path(); }

    // The main window; FOLDER and FILE take pickPath() instead of asking. The
    // volume bar and the mute box work on `mixer` (null: the machine's, which
    // the test sound configuration leaves out).
    std::unique_ptr<CRV_Pylo_FilePlayerDlg> makeWindow(SpeakerMixer* mixer = nullptr)
    {
        CRV_Pylo_FilePlayerDlg::Options options;
        options.mixer = mixer;
        options.pickPath = [this](CRV_Pylo_FilePlayerDlg::PickKind kind, const QString& start) {
            std::lock_guard lock(m_mutex);
            m_pickKinds.push_back(kind);
            m_pickStarts.push_back(start);
            return m_pickPath;
        };
        options.isFixedDisk = [this](const std::filesystem::path&) {
            std::lock_guard lock(m_mutex);
            return m_fixedDisk;
        };
        return std::make_unique<CRV_Pylo_FilePlayerDlg>(nullptr, options);
    }

    // FOLDER on `folder` (the indexing dialog closes itself when done).
    void clickFolder(CRV_Pylo_FilePlayerDlg& window, const std::filesystem::path& folder)
    {
        pickPath(folder);
        window.Button(player::control::kFolder)->click();
    }

    // What the next FOLDER or FILE is given (empty: the user cancels).
    void pickPath(const std::filesystem::path& path)
    {
        std::lock_guard lock(m_mutex);
        m_pickPath = QString::fromStdString(path.string());
    }
    void cancelPick()
    {
        std::lock_guard lock(m_mutex);
        m_pickPath.clear();
    }
    // Whether the chosen folders count as a fixed disk.
    void fixedDisk(bool fixed)
    {
        std::lock_guard lock(m_mutex);
        m_fixedDisk = fixed;
    }
    // Where the folder picker was asked to start, and which pickers were asked for.
    QStringList pickStarts() const
    {
        std::lock_guard lock(m_mutex);
        return m_pickStarts;
    }
    std::vector<CRV_Pylo_FilePlayerDlg::PickKind> pickKinds() const
    {
        std::lock_guard lock(m_mutex);
        return m_pickKinds;
    }

    // The texts of the message boxes shown so far, in order.
    QStringList messages() const { return m_boxes.messages(); }
    void clearMessages() { m_boxes.clearMessages(); }
    MessageBoxRecorder& boxes() { return m_boxes; }

    // The channels whose boxes are ticked (those on screen).
    static std::vector<int> tickedChannelBoxes(const CRV_Pylo_FilePlayerDlg& window)
    {
        std::vector<int> ticked;
        for (int ch = 1; ch <= player::CHANNEL_COUNT; ++ch)
            if (window.CheckBox(player::control::channelBox(ch))->isChecked())
                ticked.push_back(ch);
        return ticked;
    }

private:
    TempDir m_programDir;
    TempDir m_driveC;
    ScopedEnv m_programEnv;
    ScopedEnv m_driveEnv;
    MessageBoxRecorder m_boxes;
    mutable std::mutex m_mutex;
    QString m_pickPath;
    QStringList m_pickStarts;
    std::vector<CRV_Pylo_FilePlayerDlg::PickKind> m_pickKinds;
    bool m_fixedDisk = true;
};

} // namespace dvr::test
