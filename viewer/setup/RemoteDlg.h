#pragma once
// "REMOTE SETTING": the modal remote setup dialog. It lives as long as the
// main window; its pages exist only while it is open: each opening (exec or
// open) builds them on the mirror as it is then, shows page 0 and clears the
// answer flag; the end of the dialog destroys them. Close (the only way out:
// no close box, Enter and Escape do nothing) is refused while a page waits
// for the recorder's answer.
//
// UI thread only.

#include "viewer/setup/CMyTabCtrl.h"
#include "viewer/setup/core/SetupHost.h"
#include "viewer/setup/core/SetupPageTable.h"

#include <QDialog>

class QPushButton;

namespace dvr::setup {

class RemoteDlg : public QDialog {
    Q_OBJECT

public:
    // `host` must outlive the dialog. `factory` builds the pages (the
    // viewer's by default).
    RemoteDlg(SetupHost& host, SetupTiming timing, QWidget* parent = nullptr,
              SetupPageFactory factory = CreateSetupPage);
    ~RemoteDlg() override;

    int exec() override;
    void open() override;
    void done(int result) override;
    // Escape: nothing.
    void reject() override {}

    CMyTabCtrl* TabCtrl() const { return m_tabs; }
    QPushButton* CloseButton() const { return m_closeButton; }
    // What the pages remember between openings.
    SetupMemory& Memory() { return m_memory; }

    // Close: refused with a message while an answer is pending.
    void OnCloseButton();

signals:
    // The pages are built and the dialog is about to show.
    void opened();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnInitDialog();

    SetupHost& m_host;
    SetupMemory m_memory;
    SetupContext m_context;
    SetupPageFactory m_factory;
    CMyTabCtrl* m_tabs = nullptr;
    QPushButton* m_closeButton = nullptr;
};

} // namespace dvr::setup
