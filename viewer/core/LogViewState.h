#pragma once
// The remote log view's state, owned by the UI thread: the recorder's last log
// text and whether the view is shown. The control receiver never touches it:
// it posts each log text (a value) to the window, which hands it to
// OnLogText on the UI thread.
//
// Rules:
//  - LOG asks for the log only while connected, not searching and with the
//    view hidden (pressed twice before the answer, it asks twice);
//  - every log text replaces the kept one; the first one while the view is
//    hidden shows the view (not while the remote search owns the recorder:
//    the view then stays hidden and LOG works again after the search);
//  - while the view is shown, later texts only replace the kept one;
//  - Close hides the view; Disconnect neither hides nor clears it.

#include <string>
#include <string_view>

namespace dvr {

class LogViewState {
public:
    // LOG: whether CMD_GET_LOG goes out.
    bool LogAllowed(bool connected, bool searching) const
    {
        return connected && !searching && !m_shown;
    }
    // A log text arrived: kept; true when the view is to be shown now.
    bool OnLogText(std::string text, bool searching);
    // Close: the view is hidden.
    void Closed() { m_shown = false; }

    bool Shown() const { return m_shown; }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
    bool m_shown = false;
};

// The recorder's text as the view shows it: every CR LF and every lone CR
// becomes one LF, so each of the recorder's lines is a line of the view.
std::string logViewText(std::string_view recorderText);

} // namespace dvr
