#pragma once
// The programs' warning box, reachable from code that has no window. The text
// goes to the handler that the program installed (the windows post it to the
// UI thread, which shows it with the exclamation icon and an OK button); the
// caller does not wait for the user. Without a handler it goes to stderr.

#include <functional>
#include <string>

// printf-style: formats its arguments and hands the text to the handler.
void ShowWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace dvr {

using WarningHandler = std::function<void(const std::string& text)>;

// Installs the handler (empty: back to stderr) and returns the one before.
// Any thread; the handler runs on the thread that calls ShowWarning.
WarningHandler setWarningHandler(WarningHandler handler);

} // namespace dvr
