#pragma once
// The network viewer's application: names the program (message box captions
// carry its name), builds the main window and runs it modally; the program
// ends when the window closes. SIGTERM and SIGINT close the window the same
// orderly way as POWER: the event loop is left and the window stops every
// thread before it goes away.
//
// Threads: UI thread; the signal handler only writes one byte to a pipe.

class QApplication;

class CRV_PYLO_NetViewerApp {
public:
    CRV_PYLO_NetViewerApp();
    ~CRV_PYLO_NetViewerApp();
    CRV_PYLO_NetViewerApp(const CRV_PYLO_NetViewerApp&) = delete;
    CRV_PYLO_NetViewerApp& operator=(const CRV_PYLO_NetViewerApp&) = delete;

    // Runs the main window to its end. False when the program could not start.
    bool InitInstance();

    // The names the program is known by.
    static void SetApplicationNames();
};
