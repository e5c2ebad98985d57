#pragma once
// The file player's main window: a caption-less skinned window with the video
// area of 16 channel windows, the open, layout and transport buttons, the
// time bar, the volume bar, the mute and channel boxes, the status text and
// the speed box. It owns the playback engine (16 decode threads), the opening
// logic of FOLDER and FILE with its indexing worker, the indexing dialog, the
// split layouts and the local settings (Setting.ini).
//
// The transport buttons (PLAY, PAUSE, STOP, <, >, <<, >>, the hidden "+" and
// "-") and the time bar go through PlayerTransport to the engine and to channel
// 1's sound (PlayerAudio: its audio thread, the sound output, the volume bar
// and the mute box).
//
// Threads: every public method runs on the UI thread. The decode threads reach
// the window through the PlaybackListener side (posted to the UI thread) and
// the channel windows' sinks; the audio thread touches no window.
//
// Shutdown: EXIT, closing the window any other way and the destructor run
// Shutdown() first: the audio thread and the sound output are stopped and
// joined, the index scan is aborted and its worker joined, then the 16 decode
// threads are stopped and joined, and only then do the channel windows and the
// open files go.

#include "media/CMyConfig.h"
#include "media/IniSettings.h"
#include "platform/ui/TimerTable.h"
#include "player/core/EngineAudioLink.h"
#include "player/core/PlaybackEngine.h"
#include "player/core/PlayerAudio.h"
#include "player/core/PlayerTransport.h"
#include "player/core/RecordingOpener.h"
#include "player/core/SplitLayout.h"

#include "player/ChildWindowSink.h"

#include <QDialog>
#include <QString>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class BmpDisplay;
class CChildWindow;
class CIDXDLG;
class CMP4TOAVI;
class LocalSetting;
class CSkinButton;
class QLabel;
class QMenu;
class QProgressBar;

namespace dvr::ui {
class BitmapSlider;
class SkinCheckBox;
class SkinnedWindow;
} // namespace dvr::ui

class CRV_Pylo_FilePlayerDlg : public QDialog, private dvr::player::PlaybackListener {
    Q_OBJECT

public:
    // What FOLDER and FILE ask the user for.
    enum class PickKind { Folder, File };
    // Returns the chosen folder or file, empty when the user cancels.
    // `startFolder`: where the folder browser starts (the record folder).
    using PathPicker = std::function<QString(PickKind kind, const QString& startFolder)>;

    struct Options {
        // Chooses the folder of FOLDER and the file of FILE; empty: the
        // system's folder and file pickers.
        PathPicker pickPath;
        // Whether a folder is on a fixed disk; empty: the platform's test.
        dvr::player::RecordingOpener::FixedDiskTest isFixedDisk;
        // How long opening waits for a decode thread to hold.
        std::chrono::milliseconds holdTimeout{3000};
        // The speaker volume of the volume bar and the mute box; null: the
        // machine's mixer. Must outlive the window.
        dvr::SpeakerMixer* mixer = nullptr;
    };

    // Builds the window and runs its start-up: skin, controls, channel
    // windows, Setting.ini, the record folder, the decode threads, timer 967.
    explicit CRV_Pylo_FilePlayerDlg(QWidget* parent = nullptr);
    CRV_Pylo_FilePlayerDlg(QWidget* parent, Options options);
    ~CRV_Pylo_FilePlayerDlg() override;

    // --- controls, by control id (null for an unknown id) ---
    CSkinButton* Button(int controlId) const;
    // The mute box (1082) and the 16 channel boxes.
    dvr::ui::SkinCheckBox* CheckBox(int controlId) const;
    dvr::ui::BitmapSlider* TimeBar() const { return m_timeBar; }
    dvr::ui::BitmapSlider* VolumeBar() const { return m_volumeBar; }
    QProgressBar* ProgressBar() const { return m_progressBar; }
    QLabel* StatusLabel() const { return m_statusLabel; }
    CIDXDLG& IndexDialog() const { return *m_indexDialog; }
    // The capture dialog that CAPTURE runs.
    BmpDisplay& CaptureDialog() const { return *m_capture; }
    LocalSetting& SettingDialog() const { return *m_settingDialog; }
    CMP4TOAVI& AviDialog() const { return *m_aviDialog; }
    // The video window of channel 1..16 (null for another number).
    CChildWindow* ChannelWindow(int channel) const;

    // --- state ---
    QString StatusText() const { return m_statusText; }
    void SetStatusText(const QString& text);
    QString SpeedText() const { return m_speedText; }
    const IniSettings& Settings() const { return m_settings; }
    dvr::ui::TimerTable& Timers() { return m_timers; }
    dvr::player::PlaybackEngine& Engine() { return *m_engine; }
    const dvr::player::SplitLayoutModel& Layout() const { return m_layout; }
    // 1 after FILE, 0 after FOLDER.
    bool SingleFile() const { return m_singleFile; }
    // The indexing dialog of the last FOLDER ended without CLOSE.
    bool FolderIndexed() const { return m_folderIndexed; }
    // The sound of channel 1 after FILE (none after FOLDER).
    const std::optional<dvr::player::PlayerAudio::FileInfo>& AudioFile() const
    {
        return m_playerAudio->AudioFile();
    }
    // Channel 1's sound: its audio thread, sound output and speaker volume.
    dvr::player::PlayerAudio& Audio() { return *m_playerAudio; }
    // Which frames the video area shows: none (one channel), or every cell's
    // and the selected cell's in green.
    enum class Frames { None, Click };
    Frames FrameDrawing() const { return m_frames; }

    // --- buttons and messages ---
    void OnOK();           // EXIT
    void OnFolder();       // FOLDER
    void OnFile();         // FILE
    void OnStop();         // STOP, timer 967, FOLDER, FILE, the end of a single file
    void OnPlay();         // PLAY
    void OnPause();        // PAUSE
    void OnStepForward();  // >
    void OnStepBackward(); // <
    void OnFastForward();  // >>
    void OnFastBackward(); // <<
    void OnSpeedUp();      // the hidden "+"
    void OnSpeedDown();    // the hidden "-"
    // CAPTURE: the video area to C:\Capture.bmp and into the capture dialog,
    // which runs modally.
    void OnCapture();
    // The time bar (1061) and the volume bar (1081): a drag goes on, a drag ended.
    void OnSliderMoving(int controlId, int position);
    void OnSliderMoved(int controlId, int position);
    // The mute box (1082) was clicked.
    void OnMute();
    // SETTING: the local settings dialog; LS: every channel file closed, then
    // the H.264 to AVI conversion dialog.
    void OnSetting();
    void OnConvertAvi();
    // 1 CH, 4 CH, 6 CH, 8 CH, 10 CH, 16 CH: the layout of that many cells.
    void OnSplit(int layout);
    // A click and a double-click on the window of channel index 0..15.
    void OnChildClicked(int channelIndex);
    void OnChildDblClicked(int channelIndex);
    // The box of channel 1..16.
    void OnChannelCheck(int channel);
    // The window menu's commands (the About item is kAboutCommand).
    void OnSysCommand(int command);
    static constexpr int kAboutCommand = 16;
    // The window menu that a right click opens (it stands in for the system
    // menu, which a caption-less window lacks). The caller owns it.
    QMenu* CreateSystemMenu();

    // Stops the index scan and the decode threads and joins them. Runs once;
    // done() and the destructor call it.
    void Shutdown();
    void done(int result) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // --- start-up ---
    void OnInitDialog();
    void ApplySkin();
    void PlaceSkinButtons();
    void PlaceSliders();
    void PlaceCheckBoxes();
    void PlaceTexts();
    // The 16 channel windows for 704 x 576 pictures, in the 4 x 4 grid.
    void CreateVideoWindows();
    void ConnectControls();
    void LoadSettings();
    void StartEngine();
    // The hidden "+" and "-" (they have no place on the skin).
    void CreateHiddenSpeedButtons();
    // The capture dialog and the CAPTURE button.
    void CreateCaptureDialog();
    // The dialogs of SETTING and LS, and the two buttons' connections.
    void CreateSettingDialogs();

    // --- timers ---
    void OnTimer(int id);
    // Timer 968: the progress of FILE's index scan, then the rest of FILE.
    void OnFileIndexTimer();

    // --- opening ---
    QString PickPath(PickKind kind, const QString& startFolder);
    // Every held channel's window shows the no-signal picture (the channels
    // released again show their own first frame).
    void ShowNoSignalWhereHeld();
    void ShowMessages(const std::vector<std::string>& messages);
    // One box listing the files that the opening left alone.
    void ShowReports(const std::vector<std::string>& reports);
    // FILE's last steps once channel 1 holds the file.
    void FinishFileOpen(dvr::player::FileOutcome& outcome);
    // FILE and FOLDER (and LS) cannot start again while a scan runs.
    void EnableOpenControls(bool enable);
    // The time bar spans 0..`maximum` (at least 0), at position 0.
    void ResetTimeBar(int64_t maximum, bool enabled);

    // --- transport ---
    // Runs a transport control, then brings the speed box and the time bar
    // (which keeps m_timeBarPos) up to date.
    using TransportControl = dvr::player::TransportView (dvr::player::PlayerTransport::*)();
    void RunTransport(TransportControl control);
    void SetSpeedText(int speed);
    void ShowVolume(const dvr::VolumeSlider& slider);

    // --- layouts ---
    void ApplyLayoutUpdate(const dvr::player::LayoutUpdate& update);
    void SyncChannelChecks();

    // --- PlaybackListener: decode threads; posted to the UI thread ---
    void OnPlaybackStopped(int channel) override;
    void OnTimeBarPosition(int64_t position) override;

    Options m_options;
    dvr::ui::TimerTable m_timers;
    dvr::ui::SkinnedWindow* m_skin = nullptr;
    QPixmap m_skinNormal;
    QPixmap m_skinPressed;
    QPixmap m_skinLit;

    std::map<int, CSkinButton*> m_buttons;
    std::map<int, dvr::ui::SkinCheckBox*> m_checkBoxes;
    dvr::ui::BitmapSlider* m_timeBar = nullptr;
    dvr::ui::BitmapSlider* m_volumeBar = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_statusLabel = nullptr;
    CIDXDLG* m_indexDialog = nullptr;
    BmpDisplay* m_capture = nullptr; // a child of the window
    LocalSetting* m_settingDialog = nullptr;
    CMP4TOAVI* m_aviDialog = nullptr;
    // Index = channel, entry 0 unused. Children of the window: they go after
    // the engine has joined the threads that draw into them.
    std::array<CChildWindow*, dvr::player::CHANNEL_COUNT + 1> m_channelWindow{};
    std::array<std::unique_ptr<ChildWindowSink>, dvr::player::CHANNEL_COUNT + 1> m_sinks;

    CMyConfig m_config;
    IniSettings m_settings;

    QString m_statusText;
    QString m_speedText = QStringLiteral("1");
    int m_timeBarMin = 0;
    int m_timeBarMax = 100;
    int64_t m_timeBarPos = 0;
    bool m_folderIndexed = false;
    bool m_singleFile = false;
    std::filesystem::path m_folderPath;
    std::filesystem::path m_filePath;

    dvr::player::SplitLayoutModel m_layout;
    Frames m_frames = Frames::Click; // the start-up layout is 16 CH
    bool m_shutDown = false;

    // Declared last: the opener (its worker) goes first, then the engine,
    // which joins the decode threads before the windows they draw into go.
    std::unique_ptr<dvr::player::PlaybackEngine> m_engine;
    std::unique_ptr<dvr::player::RecordingOpener> m_opener;
    // After the engine: the audio thread, which reads channel 1's state through
    // the link, is joined before the engine goes.
    std::unique_ptr<dvr::player::EngineAudioLink> m_audioLink;
    std::unique_ptr<dvr::player::PlayerAudio> m_playerAudio;
    std::unique_ptr<dvr::player::PlayerTransport> m_transport;
};
