#pragma once
// The delays and limits of the remote search, in one place so that tests can
// shorten them. Default-constructed it holds the values the viewer runs with.
// Plain values: the session takes a copy when it is built.

#include <chrono>
#include <cstddef>

namespace dvr {

struct SearchTiming {
    using ms = std::chrono::milliseconds;

    // A TCP connect (control or stream socket) must complete within this time.
    ms connectLimit{3000};
    // Between opening one channel's stream socket and the next.
    ms channelOpenGap{300};
    // Between the steps of PLAY, STOP and DOWNLOAD (stop, start, tokens).
    ms commandGap{500};
    // After a block request that could not be sent while a download starts.
    ms tokenRetryPause{300};
    // After each block written to a download file, before the next is asked for.
    ms downloadWritePause{30};
    // Timer 962 after Disconnect, and the pause after it before the recorder
    // is handed back to the live view (the window runs both).
    ms cleanupDelay{2000};
    ms handBackPause{1000};
    // The pause after each frame is the computed interval times this
    // percentage (100 = real time; tests may lower it).
    int pacingPercent = 100;

    // A control message body above this ends the control connection; a stream
    // block above this ends its channel. Each with an event log line.
    std::size_t maxControlBody = 1u << 20;
    std::size_t maxBlock = 8u << 20;
};

} // namespace dvr
