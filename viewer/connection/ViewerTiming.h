#pragma once
// The delays and time limits of the viewer's connection, in one place, so that
// tests can shorten them. Default-constructed it holds the values the viewer
// runs with; a test copies it and shortens what it needs before handing it to
// the objects it builds. Plain values: copy it, never share it between threads
// while one of them changes it.

#include <chrono>

namespace dvr {

struct ViewerTiming {
    using ms = std::chrono::milliseconds;

    // A TCP connect to the recorder (control or stream socket) must complete
    // within this time.
    ms connectLimit{3000};
    // From the login request to the recorder's information: without it by then
    // the attempt ends with "Connect Fail.".
    ms loginAnswerLimit{10000};
    // Pause of the control receiver after each message (5 ms and 1 ms), so a
    // burst such as the whole settings set is taken at a bounded rate.
    ms messagePause{6};

    // Disconnect: after CMD_AUDIO_OFF, after CMD_TALK_OFF, after each socket is
    // shut down, and between stopping the health window's refresh and hiding it.
    ms audioOffPause{400};
    ms talkOffPause{200};
    ms socketClosePause{50};
    ms healthHidePause{500};

    // Periods of the main window's one-shot timers that the connection starts:
    // 962 (clean-up after Disconnect) and 964 (repaint of the panes' frames).
    ms cleanupDelay{2000};
    ms repaintDelay{2000};
    // Timer 963: a channel whose stream ended is named in the event log this
    // long after, unless the control connection has gone meanwhile (a recorder
    // that goes away ends its streams and its control connection together,
    // and "Connection Lost." says so once).
    ms streamLostSettle{1000};

    // An alarm or motion pop-up ends by itself after this time (timers 921, 922).
    ms popupLifetime{60000};

    // The remote setup: how long a page waits for the answer to its group
    // (the Motion Area page the shorter time).
    ms setupAnswerLimit{5000};
    ms motionAnswerLimit{3000};
    // The health window: CMD_GET_HEALTH every healthPoll (timer 967), the
    // window's check for a new report every healthRefresh (timer 968).
    ms healthPoll{10000};
    ms healthRefresh{1000};
};

} // namespace dvr
