#pragma once
// The network viewer's main window: a caption-less skinned window with the
// video area, the connection and layout buttons, the PTZ and preset keypads,
// the record, talk, mute and channel boxes, the volume slider and three fixed
// drawings (status text, clock, preset number). It owns the address book, the
// local settings (Setting.ini), the event log, the recorder connection and the
// timers that drive the user-interface side of the viewer.
//
// Threads: every public method runs on the UI thread. The recorder connection
// calls the ConnectionView side from its control receiver thread too; each of
// those calls is posted to the UI thread and returns at once (the event log
// line is written on the calling thread, which EventLog allows).
//
// Sound: a click on a pane selects the channel to listen to (LiveAudio), the
// talk box sends the microphone to the recorder, the mute box and the volume
// slider act on the speaker's master volume.
//
// Shutdown: POWER, closing the window any other way and the destructor run
// Shutdown() first: Disconnect when a connection runs (the recording gets its
// index), then the connection object goes, which joins its receiver and the
// threads of its hooks (streams, audio receive, capture, playback), and only
// then the windows and their pictures. A muted speaker gets its volume back.

#include "media/CMyConfig.h"
#include "media/IniSettings.h"
#include "platform/ui/TimerTable.h"
#include "viewer/CAddressList.h"
#include "viewer/EventPopupDialog.h"
#include "viewer/VideoWindowSink.h"
#include "viewer/core/EventPopups.h"
#include "viewer/core/LogViewState.h"
#include "viewer/connection/ConnectionView.h"
#include "viewer/connection/DisconnectSteps.h"
#include "viewer/connection/EventLog.h"
#include "viewer/live/LiveAudio.h"
#include "viewer/live/LiveView.h"
#include "viewer/connection/RecorderConnection.h"
#include "viewer/connection/ViewerTiming.h"
#include "viewer/search/RemoteSearchHost.h"
#include "viewer/search/core/SearchTiming.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <array>
#include <map>
#include <memory>

class CCapture;
class CChildWindow;
class CLogView;
class RemoteSearchDlg;
class CHealth;
class CSkinButton;
class FixedDrawing;

namespace dvr::setup {
class ConnectionSetupHost;
class RemoteDlg;
} // namespace dvr::setup
namespace dvr::viewer {
class LocalSetting;
} // namespace dvr::viewer

namespace dvr::ui {
class BitmapSlider;
class SkinCheckBox;
class SkinnedWindow;
} // namespace dvr::ui

class CRV_PYLO_NetViewerDlg : public QDialog,
                              private dvr::ConnectionView,
                              private dvr::DisconnectSteps,
                              private dvr::RemoteSearchHost {
    Q_OBJECT

public:
    // Builds the window and runs its start-up: skin, controls, timers, the
    // record folder, Setting.ini, the event log. `timing`, `liveTiming`: the
    // connection's and the live channels' delays and limits (tests shorten them).
    // `mixer`: the speaker volume's mixer; null for the machine's (it must
    // outlive the window).
    explicit CRV_PYLO_NetViewerDlg(QWidget* parent = nullptr, dvr::ViewerTiming timing = {},
                                   dvr::LiveTiming liveTiming = {},
                                   dvr::SpeakerMixer* mixer = nullptr);
    ~CRV_PYLO_NetViewerDlg() override;

    // --- controls, by control id (null for an unknown id) ---
    CSkinButton* Button(int controlId) const;
    dvr::ui::SkinCheckBox* CheckBox(int controlId) const;
    dvr::ui::BitmapSlider* VolumeSlider() const { return m_volumeSlider; }
    // Video window k (0..15), the pane of channel k + 1.
    CChildWindow* VideoWindow(int k) const;
    CAddressList& AddressList() { return m_addressList; }
    // The capture dialog that CAPTURE runs.
    CCapture& CaptureDialog() const { return *m_capture; }
    // The remote search window; null until Remote Search first opens it.
    RemoteSearchDlg* RemoteSearch() const { return m_remoteSearch; }
    // The remote search's delays and limits (tests shorten them); taken when
    // the search window is built.
    void SetSearchTiming(const dvr::SearchTiming& timing) { m_searchTiming = timing; }
    // The local settings dialog that SETTING runs.
    dvr::viewer::LocalSetting& LocalSettingDialog() const { return *m_localSetting; }
    // The open alarm (CAlt_Alarm) and motion (CAlt_Motion) pop-ups; null
    // when none is open.
    EventPopupDialog* AlarmPopup() const { return m_alarmPopup; }
    EventPopupDialog* MotionPopup() const { return m_motionPopup; }
    const dvr::EventPopups& Popups() const { return m_popups; }
    // The remote setup dialog that REMOTE SETUP opens once the settings are in.
    dvr::setup::RemoteDlg& RemoteSetup() const { return *m_remoteDlg; }
    // The health window that HEALTH fills.
    CHealth& HealthWindow() const { return *m_health; }
    // The remote log view that LOG fills, and its text and shown flag.
    CLogView& LogView() const { return *m_logView; }
    const dvr::LogViewState& LogState() const { return m_logState; }

    // --- fixed drawings ---
    void SetStatusText(const QString& text);
    QString StatusText() const { return m_statusText; }
    QString ClockText() const { return m_clockText; }
    QString DateTimeText() const { return m_dateTimeText; }
    // Shows the preset number in its field.
    void DrawPresetNumber();

    // --- state that other windows read ---
    const IniSettings& Settings() const { return m_settings; }
    dvr::ui::TimerTable& Timers() { return m_timers; }
    // The recorder connection and the live view; null once Shutdown() has run.
    dvr::RecorderConnection* Connection() const { return m_connection.get(); }
    dvr::LiveView* Live() const { return m_live.get(); }
    // Listening, talk and volume; null once Shutdown() has run.
    dvr::LiveAudio* Audio() const { return m_audio.get(); }
    const dvr::EventLog& EventLogFile() const { return m_eventLog; }
    // The user id and plain password of the address book entry clicked last.
    const QString& LoginUser() const { return m_loginUser; }
    const QString& LoginPassword() const { return m_loginPassword; }

    // --- buttons ---
    void OnConnect();
    void Disconnect();
    void OnPower();
    void OnRemoteSetup();
    // HEALTH: asks for the health report now and every 10 seconds (nothing
    // while the health window is shown).
    void OnHealth();
    // LOG: asks for the recorder's log (nothing while searching, not
    // connected or while the log view is shown).
    void OnLog();
    void OnRemoteSearch();
    // SETTING: the local settings dialog, modally (not while recording); then
    // CMD_VIEW_FULL_FRAME while connected.
    void OnSetting();
    // CAPTURE: the video area to C:\Capture.bmp and into the capture dialog,
    // which runs modally (nothing while the remote search owns the recorder).
    void OnCapture();
    // The layout buttons (1, 4, 6, 8, 10, 16 panes), a channel box (1..16),
    // a click and a double-click on pane `index` (0..15).
    void OnSplit(int layout);
    void OnChannelCheck(int channel);
    void OnSelectAudioChannel(int index);
    void OnSelectChannel(int index);
    // The PTZ keys, the preset digits and SET, CLEAR, GOTO, by control id.
    void OnPtzButton(int controlId);
    void OnPresetDigit(int controlId);
    void OnPresetButton(int controlId);
    // The record box was clicked.
    void OnRecord();
    // The talk and mute boxes were clicked (their new value is read).
    void OnTalk();
    void OnMute();
    // The volume slider (control 1095; other ids are ignored) is dragged, and
    // was released at `pos`.
    void OnSliderMoving(int controlId, int pos);
    void OnSliderMoved(int controlId, int pos);

    // The polling tail's pop-up steps: open the pop-up of that kind unless one
    // is open.
    void ShowMotionPopup();
    void ShowAlarmPopup();

    // Stops the connection and joins every thread; the window stays usable
    // only for being destroyed. Runs once; done() and the destructor call it.
    void Shutdown();

    void done(int result) override;

protected:
    void moveEvent(QMoveEvent* event) override;
    // The video area (black) and the outlines of the layout's cells.
    void paintEvent(QPaintEvent* event) override;

signals:
    // The status text changed (on the UI thread).
    void statusTextChanged(const QString& text);
    // The polling tail found the remote setup's settings complete, or a
    // motion or alarm pop-up due (in that order within one tick).
    void remoteSetupDue();
    void motionPopupDue();
    void alarmPopupDue();

private:
    // --- start-up ---
    void OnInitDialog();
    void ApplySkin();
    void PlaceSkinButtons();
    void PlaceCheckBoxes();
    void PlaceDrawings();
    void ConnectButtons();
    void ConnectLiveControls();
    void ConnectAudioControls();
    void CreateVideoWindows();
    void CreateEventLog();
    // The capture dialog and the CAPTURE button.
    void CreateCaptureDialog();
    // The remote setup dialog; the polling tail runs it (modal) once the
    // settings that REMOTE SETUP asked for are in.
    void CreateRemoteSetup();
    void RunRemoteSetup();
    // The health window (hidden until the first report) and the HEALTH button.
    void CreateHealthWindow();
    // The log view (hidden until the first log text after LOG) and LOG.
    void CreateLogView();
    void OnLogText(const std::string& text);
    void CreateLocalSettingDialog();
    // The connection and the live view take the local settings again.
    void ApplyLocalSettings();

    // --- timers ---
    void OnTimer(int id);
    void RunPollingTail();
    void UpdateClock();
    // The paint handler's part for the panes: each shows its picture again
    // without a caption (the next frame brings the caption back). Not while
    // the window is dragged.
    void PresentPanes();
    // Every pane shows the no-signal picture (after Disconnect).
    void ShowNoSignalPanes();

    void OnMinimise();
    // The live view is being recorded.
    bool Recording() const;
    // What a layout change asks of the window: message, inactivity timer,
    // panes, channel boxes, repaint.
    void ApplyLayout(const dvr::LayoutOutcome& outcome);
    void ApplyPtz(const dvr::PtzOutcome& outcome);
    void ApplyRecord(const dvr::RecordOutcome& outcome);
    // The slider shows what the volume operations returned.
    void ApplyVolume(const dvr::VolumeSlider& slider);
    // While muted: the speaker gets the saved volume back, the mute box is
    // cleared (POWER, shutdown).
    void RestoreMutedVolume();
    // Restarts the inactivity timer 966 when the user has a logout time.
    void RestartInactivityTimer();
    // The channel boxes show which channels' panes are on screen.
    void SyncChannelChecks();
    void ShowEventPopup(dvr::EventKind kind);
    // A pop-up's VIEW: its channel alone, in the layout of the recorder's
    // channel count.
    void ViewEventChannel(dvr::EventKind kind);
    // Ends the window: exec() returns.
    void EndDialog();

    // --- ConnectionView: any thread; posted to the UI thread ---
    void setStatusText(const std::string& text) override;
    void showMessageBox(const std::string& text) override;
    void writeEventLog(const std::string& address, const std::string& text) override;
    void eventArrived(const dvr::EventNotice& notice) override;
    void playEventSound(int waveResource) override;
    void showHealthWindow() override;
    void logTextArrived(const std::string& text) override;
    void refreshControls() override;
    void refreshChannelChecks() override;
    void startTimer(int timerId, std::chrono::milliseconds period) override;
    void stopTimer(int timerId) override;
    void requestDisconnect() override;
    void connectionLost() override;
    void streamLost(int channel) override;
    void hideRemoteSearch() override;

    // --- RemoteSearchHost: UI thread ---
    dvr::SearchLogin searchLogin() const override;
    dvr::EventLog& searchEventLog() override { return m_eventLog; }
    void handBackRecorder() override;
    // Timer 973: the search window owns the recorder now.
    void OpenRemoteSearch();

    // --- DisconnectSteps: UI thread ---
    void stopRecording() override;
    void stopHealthRefresh() override;
    void hideHealthWindow() override;
    void reapplyLayout(int channelCount) override;
    void stopAudio() override;
    bool talking() const override;
    void joinAudio() override;
    void clearTalk() override;

    // Queues `call` on the UI thread (dropped once the window is gone).
    void Post(std::function<void()> call);

    dvr::ui::TimerTable m_timers;
    dvr::ui::SkinnedWindow* m_skin = nullptr;
    QPixmap m_skinNormal;
    QPixmap m_skinPressed;
    QPixmap m_skinLit;

    std::map<int, CSkinButton*> m_buttons;
    std::map<int, dvr::ui::SkinCheckBox*> m_checkBoxes;
    dvr::ui::BitmapSlider* m_volumeSlider = nullptr;
    // Children 5001..5016; their owner (the connection's stream threads) is
    // joined before they go.
    std::array<CChildWindow*, 16> m_videoWindows{};
    // The stream threads' way into the panes; they outlive those threads.
    std::array<VideoWindowSink, 16> m_videoSinks{};
    FixedDrawing* m_statusDrawing = nullptr;
    FixedDrawing* m_clockDrawing = nullptr;
    FixedDrawing* m_presetDrawing = nullptr;

    CAddressList m_addressList;
    CCapture* m_capture = nullptr; // a child of the window
    // Built on first use, reused; freed by Shutdown() before the connection.
    RemoteSearchDlg* m_remoteSearch = nullptr;
    dvr::SearchTiming m_searchTiming;
    // The setup's way to the connection and the login; the dialog (a child
    // of the window) is closed by Shutdown() before the connection goes.
    std::unique_ptr<dvr::setup::ConnectionSetupHost> m_setupHost;
    dvr::setup::RemoteDlg* m_remoteDlg = nullptr;
    // A child of the window; its refresh is stopped by Shutdown().
    CHealth* m_health = nullptr;
    // A child of the window; the receiver's log texts are posted to m_logState.
    CLogView* m_logView = nullptr;
    dvr::LogViewState m_logState;
    dvr::viewer::LocalSetting* m_localSetting = nullptr; // a child of the window
    CMyConfig m_config;
    IniSettings m_settings;
    // Any thread writes lines; it outlives the connection that writes them.
    dvr::EventLog m_eventLog;

    QString m_statusText;
    QString m_clockText;
    QString m_dateTimeText;
    QString m_loginUser;
    QString m_loginPassword;

    // The alarm and motion pop-ups: their state (the receiver posts each
    // event's values) and the open windows (children that delete themselves).
    dvr::EventPopups m_popups;
    QPointer<EventPopupDialog> m_alarmPopup;
    QPointer<EventPopupDialog> m_motionPopup;
    std::chrono::milliseconds m_popupLifetime;

    // The last three members: destroyed first, the connection before the
    // sound and the live view it joins, so every thread is joined while
    // everything it reaches still exists. Shutdown() frees them in that order.
    std::unique_ptr<dvr::LiveView> m_live;
    std::unique_ptr<dvr::LiveAudio> m_audio;
    std::unique_ptr<dvr::RecorderConnection> m_connection;
};
