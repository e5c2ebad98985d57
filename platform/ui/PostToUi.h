#pragma once
// Hands a call to the thread that owns a QObject (the UI thread for every
// window) through its event queue. Workers use it to change windows, show
// message boxes or start timers; it never waits for the call to run.

#include <functional>

class QObject;

namespace dvr::ui {

// Queues `call` to run on the thread of `context` and returns at once, also
// when called on that thread (the call then runs after the current event).
// The call is dropped when `context` is destroyed before it runs. Returns
// false, and drops the call, when `context` is null.
bool PostToUi(QObject* context, std::function<void()> call);

} // namespace dvr::ui
