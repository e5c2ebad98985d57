#pragma once
// Whether a program can open windows here, checked before Qt starts: without
// a display Qt aborts with a core dump, so the programs say in one line what
// they need and end with exit code 1 instead.

#include <functional>
#include <string>

namespace dvr::ui {

// Reads an environment variable (null when unset).
using EnvironmentLookup = std::function<const char*(const char* name)>;

// Why Qt could not show a window with these arguments and this environment:
// empty when it can. The platform is Qt's -platform argument, else
// QT_QPA_PLATFORM (a list separated by ';' is tried in order), else X11 or
// Wayland; xcb needs DISPLAY, wayland WAYLAND_DISPLAY, and the platforms that
// need no display (offscreen, minimal, vnc, ...) always can.
std::string MissingDisplay(int argc, const char* const* argv, const EnvironmentLookup& environment);

// The line a program prints when MissingDisplay gave `reason`.
std::string NoDisplayMessage(const std::string& program, const std::string& reason);

// Checks the display around QApplication's construction in main():
//   StartUpDisplay display(argc, argv);
//   if (!display.Available()) return 1;
//   QApplication application(argc, argv);
//   display.Started();
// Available() prints the line when no display is named. A display that is
// named but cannot be opened makes Qt give up inside the constructor; until
// Started(), that ends the process with the same line and exit code 1.
class StartUpDisplay {
public:
    StartUpDisplay(int argc, char** argv);
    ~StartUpDisplay();
    StartUpDisplay(const StartUpDisplay&) = delete;
    StartUpDisplay& operator=(const StartUpDisplay&) = delete;

    bool Available() const;
    void Started();

private:
    bool m_available = false;
    bool m_watching = false;
};

} // namespace dvr::ui
