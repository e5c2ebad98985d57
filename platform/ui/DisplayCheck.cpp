/*
 * Finds out whether Qt will have a display, first from the arguments and the environment, then by
 * watching for a fatal Qt message. The StartUpDisplay constructor runs the check and, if it
 * passes, installs watchFatal(); Started() or the destructor puts the earlier handler back. A Qt
 * message handler is a plain function, so its data sits in file-wide variables, and only one
 * object may watch at a time.
 */
#include "platform/ui/DisplayCheck.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace dvr::ui {

namespace {

std::string g_program; // the name in the line, while StartUpDisplay watches
QtMessageHandler g_previousHandler = nullptr;

bool isSet(const char* value)
{
    return value && *value;
}

// Why `platform` (a name, perhaps with ":options") cannot show a window.
std::string platformMissing(std::string_view platform, const EnvironmentLookup& environment)
{
    // Without a colon find() gives npos, and the whole name stays.
    platform = platform.substr(0, platform.find(':'));
    if (platform == "xcb")
        return isSet(environment("DISPLAY")) ? "" : "DISPLAY is not set";
    // The prefix also takes in variants such as wayland-egl.
    if (platform.starts_with("wayland"))
        return isSet(environment("WAYLAND_DISPLAY")) ? "" : "WAYLAND_DISPLAY is not set";
    return "";
}

void watchFatal(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Any fatal message counts as a display failure while this handler is installed, so Started()
    // should follow directly after QApplication is built.
    if (type == QtFatalMsg) {
        const char* display = std::getenv("DISPLAY");
        const std::string reason = "the display " + std::string(isSet(display) ? display : "") +
                                   " could not be opened";
        std::fprintf(stderr, "%s\n", NoDisplayMessage(g_program, reason).c_str());
        std::fflush(stderr);
        // Ends the process before Qt can abort it. No destructors or exit handlers run, which is
        // why stderr is flushed first.
        std::_Exit(1);
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

std::string MissingDisplay(int argc, const char* const* argv, const EnvironmentLookup& environment)
{
    std::string_view platforms;
    // A last argument without a value after it is passed over, and of several -platform arguments
    // the last one counts.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            platforms = argv[i + 1];
    if (platforms.empty() && isSet(environment("QT_QPA_PLATFORM")))
        platforms = environment("QT_QPA_PLATFORM");
    if (platforms.empty()) {
        // Qt's choice: X11, or Wayland in a Wayland session.
        if (isSet(environment("DISPLAY")) || isSet(environment("WAYLAND_DISPLAY")))
            return "";
        return "DISPLAY is not set";
    }
    std::string first;
    while (!platforms.empty()) {
        const size_t end = platforms.find(';');
        // One usable entry is enough: with DISPLAY unset, "xcb;offscreen" fails on xcb and passes
        // on offscreen.
        const std::string missing = platformMissing(platforms.substr(0, end), environment);
        if (missing.empty())
            return "";
        // When all entries fail, the reason of the first is reported, as that is the platform
        // preferred by the list.
        if (first.empty())
            first = missing;
        platforms = end == std::string_view::npos ? std::string_view() : platforms.substr(end + 1);
    }
    return first;
}

std::string NoDisplayMessage(const std::string& program, const std::string& reason)
{
    return program + ": needs an X display to show its windows (" + reason +
           "); start it on a desktop, or on a virtual display: xvfb-run -a " + program;
}

StartUpDisplay::StartUpDisplay(int argc, char** argv)
{
    // The part after the last slash: "bin/viewer" gives "viewer". Without a slash, npos + 1 wraps
    // to 0 and the whole name is kept.
    const std::string program =
        argc > 0 && argv[0] ? std::string(std::string_view(argv[0]).substr(
                                  std::string_view(argv[0]).rfind('/') + 1))
                            : std::string("program");
    const std::string reason = MissingDisplay(argc, argv, [](const char* name) {
        return std::getenv(name);
    });
    m_available = reason.empty();
    if (!m_available) {
        std::fprintf(stderr, "%s\n", NoDisplayMessage(program, reason).c_str());
        return;
    }
    // Must be set before the handler goes in, since watchFatal() reads it.
    g_program = program;
    g_previousHandler = qInstallMessageHandler(watchFatal);
    m_watching = true;
}

StartUpDisplay::~StartUpDisplay()
{
    Started();
}

bool StartUpDisplay::Available() const
{
    return m_available;
}

void StartUpDisplay::Started()
{
    // Makes a second call harmless: the destructor calls this again after an explicit Started().
    if (!m_watching)
        return;
    qInstallMessageHandler(g_previousHandler);
    g_previousHandler = nullptr;
    m_watching = false;
}

} // namespace dvr::ui
