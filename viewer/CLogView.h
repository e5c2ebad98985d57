#pragma once
// "Remote Log View": the recorder's own log as plain, read-only text with both
// scroll bars (no line wrapping) and a Close button. A modeless, topmost
// window without close box that lives as long as the main window and is only
// shown and hidden.
//
// The text is plain on purpose: it comes from the recorder, so nothing in it
// (a text beginning "{\rtf", markup) may decide how it is shown. Its bytes are
// read as Latin-1, like the recorder's other texts, and its CR LF and lone CR
// line ends become lines.
//
// ShowOnReply() shows the view on top and starts the one-shot timer 276
// (100 ms), which puts the main window's kept log text into the control with
// no selection. Later texts do not change a shown view. Close (and Escape, and
// a close request from the window system) hides it and tells the main window.
//
// Threads: UI thread only.

#include "platform/ui/TimerTable.h"
#include "viewer/core/LogViewState.h"

#include <QDialog>

#include <chrono>
#include <functional>

class QPlainTextEdit;
class QPushButton;

class CLogView : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = 213;
    static constexpr int kTextId = 1193;
    static constexpr int kCloseId = 1169;
    static constexpr int kRefreshTimerId = 276;
    static constexpr std::chrono::milliseconds kRefreshDelay{100};

    // `state`: the main window's log text and shown flag (it outlives the
    // view); `closed`: Close has hidden the view.
    CLogView(const dvr::LogViewState& state, std::function<void()> closed, QWidget* parent);

    // The first log text since the view was hidden: show it and fill it soon.
    void ShowOnReply();
    void OnCloseButton();

    QPlainTextEdit* TextControl() const { return m_text; }
    QPushButton* CloseButton() const { return m_close; }
    dvr::ui::TimerTable& Timers() { return m_timers; }

    // Escape and the window system's close request act as Close.
    void reject() override;

private:
    void OnTimer(int id);

    const dvr::LogViewState& m_state;
    std::function<void()> m_closed;
    dvr::ui::TimerTable m_timers;
    QPlainTextEdit* m_text = nullptr;
    QPushButton* m_close = nullptr;
};
