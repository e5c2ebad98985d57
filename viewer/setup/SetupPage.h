#pragma once
// The base of the remote setup's pages. A page is a child window of the
// dialog's tab control, built at each opening of the dialog and destroyed when
// the dialog ends; what it must keep longer (its channel, a paint value) lives
// in the SetupMemory of its SetupContext.
//
// The dialog calls OnInitDialog() once after building the page; the page's
// Update button calls OnUpdate(). An Update follows the page protocol through
// SendGroup(): the answer flag is set, the settings and the group end go out,
// and the page's answer timer starts (restarts on a second Update). When it
// fires while the answer is still pending, the wait ends with "Network
// Response Time out."; after an answer it does nothing. It is not stopped
// early.
//
// Layout: a form (labels left of their controls) from Form(), anything else
// from Body(); the Update button sits below, on the right. Enter and Escape do
// nothing on a page: they neither press Update nor close the dialog.
//
// UI thread only.

#include "viewer/setup/core/SetupHost.h"
#include "viewer/setup/core/SetupPageTable.h"

#include <QTimer>
#include <QWidget>

#include <chrono>
#include <vector>

class QComboBox;
class QFormLayout;
class QPushButton;
class QVBoxLayout;

namespace dvr::setup {

// What every page gets at construction.
struct SetupContext {
    SetupHost& host;
    SetupMemory& memory;
    SetupTiming timing;
};

class SetupPage : public QWidget {
    Q_OBJECT

public:
    // `pageIndex`: the page's place in kSetupPages (its answer timer).
    SetupPage(int pageIndex, SetupContext& context, QWidget* parent = nullptr);
    ~SetupPage() override;

    int PageIndex() const { return m_pageIndex; }
    QPushButton* UpdateButton() const { return m_updateButton; }
    // The page's answer timer and its period.
    std::chrono::milliseconds AnswerPeriod() const;
    bool AnswerTimerActive() const { return m_answerTimer.isActive(); }

    // Shows the mirror's values in the controls (the page opens).
    virtual void OnInitDialog() = 0;
    // The Update button.
    virtual void OnUpdate() = 0;

signals:
    // The answer timer fired while the answer was pending (just before the message).
    void answerTimedOut();

protected:
    SetupHost& Host() const { return m_context.host; }
    SetupMemory& Memory() const { return m_context.memory; }
    // The channel the page opens on (see SetupMemory::openingChannel), and
    // the one it shows now, remembered for the next opening.
    int OpeningChannel() const;
    void RememberChannel(int channel);

    // Steps 1, 4 and 5 of an Update: answer flag, `group` and the group end,
    // answer timer.
    void SendGroup(const std::vector<Message>& group);

    // The page's main layout; the form is its first item.
    QVBoxLayout* Body() const { return m_body; }
    QFormLayout* Form();
    // A row of the form: `label` left of `field`; returns `field`.
    template <class Field>
    Field* AddRow(const char* label, Field* field)
    {
        addRow(label, field);
        return field;
    }
    // A drop-down list with `texts`, for a row.
    static QComboBox* MakeList(const std::vector<const char*>& texts);
    // Fills a channel list with "CH 1", ... (or `format` "CAMERA %1") by the
    // recorder's channel count.
    void FillChannelList(QComboBox* list, const char* format) const;

    void keyPressEvent(QKeyEvent* event) override;

public:
    // Enter and Escape do nothing in the setup dialog and its pages (they
    // would end the dialog): true when `event` was one of them, taken.
    static bool SwallowDialogKey(QKeyEvent* event);

private:
    void addRow(const char* label, QWidget* field);
    void OnAnswerTimer();

    int m_pageIndex;
    SetupContext& m_context;
    QVBoxLayout* m_body = nullptr;
    QFormLayout* m_form = nullptr;
    QPushButton* m_updateButton = nullptr;
    QTimer m_answerTimer;
};

} // namespace dvr::setup
