#include "viewer/CRV_PYLO_NetViewerApp.h"

#include "viewer/CRV_PYLO_NetViewerDlg.h"

#include <QApplication>
#include <QSocketNotifier>

#include <array>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char* kApplicationName = "RV_PYLO_NetViewer";
// The key the program's settings would live under; nothing is kept there.
constexpr const char* kOrganisationName = "Local AppWizard-Generated Applications";

// Write end of the pipe that carries termination signals to the event loop.
int g_signalPipe = -1;

extern "C" void onTerminationSignal(int)
{
    const char byte = 1;
    if (g_signalPipe >= 0) {
        // Nothing to do when the pipe is full: one byte already wakes the loop.
        [[maybe_unused]] const ssize_t written = ::write(g_signalPipe, &byte, 1);
    }
}

// Turns SIGTERM and SIGINT into leaving the event loop, for the life of the object.
class TerminationSignals {
public:
    TerminationSignals()
    {
        if (::pipe2(m_pipe.data(), O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        g_signalPipe = m_pipe[1];
        m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read);
        QObject::connect(m_notifier, &QSocketNotifier::activated, [this] {
            char bytes[16];
            while (::read(m_pipe[0], bytes, sizeof bytes) > 0) {
            }
            // Leaves every running event loop, the main window's modal one included.
            QCoreApplication::exit(0);
        });
        struct sigaction action {};
        action.sa_handler = onTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, &m_oldTerm);
        ::sigaction(SIGINT, &action, &m_oldInt);
    }

    ~TerminationSignals()
    {
        if (m_pipe[0] < 0)
            return;
        ::sigaction(SIGTERM, &m_oldTerm, nullptr);
        ::sigaction(SIGINT, &m_oldInt, nullptr);
        g_signalPipe = -1;
        delete m_notifier;
        ::close(m_pipe[0]);
        ::close(m_pipe[1]);
    }

    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    std::array<int, 2> m_pipe{-1, -1};
    QSocketNotifier* m_notifier = nullptr;
    struct sigaction m_oldTerm {};
    struct sigaction m_oldInt {};
};

} // namespace

CRV_PYLO_NetViewerApp::CRV_PYLO_NetViewerApp() = default;
CRV_PYLO_NetViewerApp::~CRV_PYLO_NetViewerApp() = default;

void CRV_PYLO_NetViewerApp::SetApplicationNames()
{
    QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationName));
    QCoreApplication::setOrganizationName(QString::fromLatin1(kOrganisationName));
}

bool CRV_PYLO_NetViewerApp::InitInstance()
{
    if (!QCoreApplication::instance())
        return false;
    SetApplicationNames();
    TerminationSignals termination;
    CRV_PYLO_NetViewerDlg window;
    window.exec();
    // The window's destructor stops and joins every thread before its
    // children go away.
    return true;
}
