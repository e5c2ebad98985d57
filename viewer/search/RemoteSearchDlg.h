#pragma once
// The remote search window (dialog 209): a caption-less, topmost, skinned
// 1024 x 768 window built once by the main window and shown for every search.
// It logs in on its own connection (RemoteSearchSession), searches the day
// chosen in the calendar, shows the hour map and the minute bar, plays the
// chosen start in 16 panes (the selected one shown) and downloads the chosen
// range. CLOSE and POWER hand the recorder back to the main window.
//
// The window only forwards: the day map, the selection and the texts are
// RemoteSearchModel's, the connection, streams, decoding and downloads the
// session's. The session reports through RemoteSearchListener from its
// threads; every report is posted to the UI thread here, in order.
//
// Threads: UI thread only, except the listener calls (which only post).
// Destruction: the session (its threads) goes before the panes it draws into.

#include "platform/ui/TimerTable.h"
#include "viewer/VideoWindowSink.h"
#include "viewer/search/core/RemoteSearchListener.h"
#include "viewer/search/core/RemoteSearchModel.h"
#include "viewer/search/core/RemoteSearchSession.h"

#include <QDialog>
#include <QPixmap>

#include <array>
#include <functional>
#include <map>
#include <memory>

class CChildWindow;
class CSkinButton;
class QCalendarWidget;
class QLabel;
class QProgressBar;
class QScrollArea;

namespace dvr {
class RemoteSearchHost;
}

namespace dvr::ui {
class FlexGrid;
class SkinCheckBox;
class SkinnedWindow;
} // namespace dvr::ui

class RemoteSearchDlg : public QDialog, private dvr::RemoteSearchListener {
    Q_OBJECT

public:
    // Builds the window, its panes and the session (whose 16 decode threads
    // run for the window's life). Shown and logged in by Login().
    RemoteSearchDlg(dvr::RemoteSearchHost& host, QWidget* parent = nullptr,
                    dvr::SearchTiming timing = {});
    ~RemoteSearchDlg() override;

    // Shows the window and logs in with the main window's current connection.
    void Login();

    // --- buttons and controls ---
    void OnPlay();
    void OnStop();
    void OnPause();
    // DOWNLOAD was ticked or unticked (its new state is read).
    void OnDownload();
    // CLOSE and POWER.
    void OnCloseButton();
    void OnSelectDate(const QDate& date);

    // --- what tests and the main window read ---
    CSkinButton* Button(int controlId) const;
    dvr::ui::SkinCheckBox* DownloadBox() const { return m_downloadBox; }
    dvr::ui::FlexGrid* HourMap() const { return m_hourMap; }
    dvr::ui::FlexGrid* MinuteBar() const { return m_minuteBar; }
    QCalendarWidget* Calendar() const { return m_calendar; }
    QProgressBar* Progress() const { return m_progress; }
    // Text 1199, 1204, 1205, 1206 or 1298; null for another id.
    QLabel* Text(int controlId) const;
    QString Title() const { return QString::fromStdString(m_model.title()); }
    CChildWindow* Pane(int channel) const; // 1..16
    const dvr::search::RemoteSearchModel& Model() const { return m_model; }
    dvr::RemoteSearchSession& Session() { return *m_session; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    // --- building ---
    void LoadSkin();
    void PlaceSkinButtons();
    void CreateControls();
    void CreateGrids();
    void CreatePanes();
    QLabel* AddText(int id, int x, int y, int width, int height, const QString& text = {});

    // --- the grids ---
    void OnHourMapMouseDown();
    void OnMinuteBarMouseDown();
    void OnMinuteBarMouseUp();
    void OnMinuteBarDblClick();
    void OnGridKeyDown(int shift);
    // The grids and texts show the model.
    void ShowHourMap();
    void ShowMinuteBar();
    void ShowTexts();

    // --- panes ---
    void OnPaneClicked(int index);
    void OnPaneDblClicked(int index);
    // The selected channel's pane alone, at the place of the current size.
    void ShowSelectedPane();
    // The selected channel's pane at the place of the current size, shown
    // and above the panes that share that place (also at every paint).
    void PlaceSelectedPane();
    void ShowNoSignalPanes();

    // --- download and closing ---
    void EndDownloadDisplay();
    void OnTimer(int id);
    void HandBack();
    // At the first opening: "Error Can't Open Log File" when the event log
    // cannot be opened for appending.
    void CheckEventLog();

    // --- RemoteSearchListener: session threads; each posts to the UI thread ---
    void channelsOpened(const dvr::SearchSessionInfo& info) override;
    void channelOpenFailed(int channel, dvr::SearchConnectFailure failure) override;
    void daySearchSent(dvr::SearchDate date) override;
    void dayMapArrived(std::vector<uint8_t> body) override;
    void searchHoursArrived(std::vector<uint8_t> body) override;
    void searchMinutesArrived(std::vector<uint8_t> body) override;
    void playbackStartFailed() override;
    void downloadEnded() override;
    void showSingleChannel() override;
    void downloadWriteFailed(int channel, const std::string& path) override;
    void eventLogFailed() override;
    void downloadIncomplete(std::vector<int> channels) override;
    void controlConnectionLost() override;
    void Post(std::function<void()> call);

    dvr::RemoteSearchHost& m_host;
    dvr::ui::TimerTable m_timers;
    dvr::search::RemoteSearchModel m_model;

    dvr::ui::SkinnedWindow* m_skin = nullptr;
    QPixmap m_skinNormal;
    QPixmap m_skinPressed;
    QPixmap m_skinLit;
    std::map<int, CSkinButton*> m_buttons;
    dvr::ui::SkinCheckBox* m_downloadBox = nullptr;
    QCalendarWidget* m_calendar = nullptr;
    QScrollArea* m_hourMapArea = nullptr;
    dvr::ui::FlexGrid* m_hourMap = nullptr;
    dvr::ui::FlexGrid* m_minuteBar = nullptr;
    QProgressBar* m_progress = nullptr;
    std::map<int, QLabel*> m_texts;

    // Panes 1..16 at [c - 1]; children of the window, which outlive the session.
    std::array<CChildWindow*, 16> m_panes{};
    std::array<VideoWindowSink, 16> m_sinks{};
    int m_channelCount = 0;
    bool m_largePane = false;
    bool m_singleView = false;
    bool m_handingBack = false; // timer 962 or its pause runs
    bool m_logChecked = false;  // the event log was checked at the first opening

    // Last: destroyed first, so its threads end before the sinks and panes go.
    std::unique_ptr<dvr::RemoteSearchSession> m_session;
};
