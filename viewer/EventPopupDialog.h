#pragma once
// What the alarm and motion pop-ups share: a small modeless window, topmost,
// without close box, that shows the event's text (taken once, when it opens)
// with the buttons VIEW and CLOSE, and ends by itself when its timer fires.
// CAlt_Alarm and CAlt_Motion give it their caption, dialog id and timer id.
//
// The window ends in one of three ways: VIEW (which first asks the main
// window to show the event's channel), CLOSE, or its timer (any id). Each
// emits ended() once and the window deletes itself later; Escape and a close
// request from the window system count as CLOSE.
//
// Threads: UI thread only.

#include "platform/ui/TimerTable.h"

#include <QDialog>
#include <QString>

#include <chrono>

class QLabel;
class QPushButton;

class EventPopupDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kTextId = 1186;
    static constexpr int kCloseId = 1188;
    static constexpr int kViewId = 1189;

    QString Text() const;
    QLabel* TextLabel() const { return m_text; }
    QPushButton* ViewButton() const { return m_view; }
    QPushButton* CloseButton() const { return m_close; }
    int TimerId() const { return m_timerId; }
    dvr::ui::TimerTable& Timers() { return m_timers; }

    void OnView();
    void OnClose();

public slots:
    // Escape: as CLOSE.
    void reject() override;

signals:
    // VIEW: the main window shows the event's channel (before ended()).
    void viewRequested();
    // The pop-up ends (VIEW, CLOSE or its timer); emitted once.
    void ended();

protected:
    // `dialogId`: the template's id (its object name); `lifetime`: the
    // period of timer `timerId` (60 s; tests shorten it).
    EventPopupDialog(const char* caption, int dialogId, int timerId, const QString& text,
                     std::chrono::milliseconds lifetime, QWidget* parent);

    void closeEvent(QCloseEvent* event) override;

private:
    void OnInitDialog(const QString& text, std::chrono::milliseconds lifetime);
    void OnTimer(int id);
    void End();

    const int m_timerId;
    bool m_ended = false;
    dvr::ui::TimerTable m_timers;
    QLabel* m_text = nullptr;
    QPushButton* m_view = nullptr;
    QPushButton* m_close = nullptr;
};
