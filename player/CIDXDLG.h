#pragma once
// The indexing dialog that FOLDER runs before it opens a folder: it starts the
// folder's index scans (prepared beforehand: names already in their channel
// form) half a second after it opens, shows the file being indexed, the
// "H264 FILE %d / %d" counter, the bytes of that file and the files done, and
// closes itself when the scans have ended. CLOSE aborts them: the scan in
// progress stops at its next frame and appends nothing; the dialog closes
// as soon as the worker has stopped, at the latest one second later.
//
// Threads: UI thread. The scans run on the source's worker; the dialog only
// reads their progress on its timer.

#include "platform/ui/TimerTable.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace dvr::player {
class IndexingSource;
}

class CIDXDLG : public QDialog {
    Q_OBJECT

public:
    explicit CIDXDLG(QWidget* parent = nullptr);
    ~CIDXDLG() override;

    // Runs the dialog modally over the prepared scans of `source`. Accepted
    // when they ended without CLOSE (the main window's indexing-done flag).
    int DoModal(dvr::player::IndexingSource& source);

    // CLOSE: aborts the scans and closes the dialog once they have stopped.
    void OnCloseButton();
    // Starts the scans and the progress display (timer 977, hidden INDEXING).
    void IndexAll();

    bool AbortRequested() const { return m_abort; }
    dvr::ui::TimerTable& Timers() { return m_timers; }

    // The controls, by id (1088, 1110, 1107, 1108, 1083, 1109).
    QLineEdit* FileNameEdit() const { return m_fileName; }
    QLabel* CounterText() const { return m_counterText; }
    QProgressBar* FileProgress() const { return m_fileProgress; }
    QProgressBar* FilesProgress() const { return m_filesProgress; }
    QPushButton* CloseButton() const { return m_closeButton; }
    QPushButton* IndexingButton() const { return m_indexingButton; }

public slots:
    // Escape or the window's close box: as CLOSE, closing at once.
    void reject() override;

private:
    void OnInitDialog();
    void OnTimer(int id);
    // Copies the scans' progress into the controls.
    void ShowProgress();
    void EndDialog(int result);

    dvr::ui::TimerTable m_timers;
    dvr::player::IndexingSource* m_source = nullptr;
    bool m_abort = false;
    bool m_indexing = false;

    QLineEdit* m_fileName = nullptr;
    QLabel* m_counterText = nullptr;
    QProgressBar* m_fileProgress = nullptr;
    QProgressBar* m_filesProgress = nullptr;
    QPushButton* m_closeButton = nullptr;
    QPushButton* m_indexingButton = nullptr;
};
