#pragma once
// The health window: a caption-less, shaped, always-on-top skinned window
// with the recorder's version, its number of network connections and five
// rows of 16 cells (video loss, disk recording mode, camera recording,
// motion, alarm inputs), 30 x 30 pixels each whatever the screen's scale.
//
// It lives as long as the main window and stays hidden until the first
// report after the HEALTH button. ShowOnReport() shows it and starts the
// refresh (timer 968, every second), which repaints only when a new report
// has arrived (ConnectionState's received flag). CLOSE stops the refresh and
// the main window's poll, pauses, hides the window and clears the flags; a
// report that still comes (asked for before CLOSE) does not show it again
// until the next HEALTH. It is dragged by its surface. The two texts'
// accessible names are the texts shown, their captions the descriptions.
//
// UI thread only; the reports come through ConnectionState (the receiver
// writes them, the refresh reads a copy).

#include "platform/ui/TimerTable.h"
#include "viewer/connection/ConnectionState.h"

#include <QWidget>

#include <array>
#include <chrono>
#include <functional>

class CSkinButton;
class QLabel;

namespace dvr::ui {
class FlexGrid;
class SkinnedWindow;
} // namespace dvr::ui

inline constexpr int kHealthRefreshTimerId = 968;

class CHealth : public QWidget {
    Q_OBJECT

public:
    struct Timing {
        std::chrono::milliseconds refresh{1000};
        std::chrono::milliseconds hidePause{500};
    };

    // `stopHealthPoll`: stops the main window's timer 967.
    CHealth(dvr::ConnectionState& state, std::function<void()> stopHealthPoll, Timing timing,
            QWidget* parent = nullptr);
    ~CHealth() override;

    // The first report after HEALTH: shown on top (not moved), refresh started.
    void ShowOnReport();
    void StartRefresh();
    void StopRefresh();
    bool Refreshing() const;
    // CLOSE.
    void OnCloseButton();

    CSkinButton* CloseButton() const { return m_close; }
    QLabel* VersionText() const { return m_version; }
    QLabel* ConnectionsText() const { return m_connections; }
    dvr::ui::FlexGrid* Row(int row) const { return m_rows[static_cast<std::size_t>(row)]; }

private:
    void OnTimer(int id);
    void Paint(const HealthReport& report);

    dvr::ConnectionState& m_state;
    std::function<void()> m_stopHealthPoll;
    Timing m_timing;
    dvr::ui::TimerTable m_timers;
    dvr::ui::SkinnedWindow* m_skin = nullptr;
    CSkinButton* m_close = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_connections = nullptr;
    std::array<dvr::ui::FlexGrid*, 5> m_rows{};
};
