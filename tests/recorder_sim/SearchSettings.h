#pragma once
// What the simulated recorder holds on its disk for the remote search: a
// calendar of day maps (what CMD_SEARCH_DAY is answered with), how playback
// and download blocks advance through the recorded time, and the refusals a
// test scripts. Plain values; part of RecorderConfig.
//
// A day map is 23040 bytes: one recording-kind byte per channel 0..15, hour
// 0..23 and minute 0..59 at (channel x 24 + hour) x 60 + minute (0 nothing,
// 1 red, 2 yellow, 4 blue, 8 magenta kinds; other values count as recorded).
// Each playback block starts with a key frame; block k of a playback of
// channel c shows the picture of channel (c - 1 + k) mod 16, so one block can
// be told from the next.

#include "tests/recorder_sim/SimWire.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>

namespace dvr::sim {

inline constexpr size_t kDayMapSize = 16 * 24 * 60;

using SimDate = std::tuple<int, int, int>; // year, month, day

// Marks minutes first..last (inclusive) of `hour` of channel 1..16 with `kind`.
void markRecorded(Bytes& dayMap, int channel, int hour, int firstMinute, int lastMinute,
                  uint8_t kind);

// A plausible day for the demo: every channel recorded around the clock by
// schedule (kind 1), motion (kind 4) in some hours, alarms (kind 2) now and then.
Bytes demoDayMap(int channels);

struct SearchSettings {
    // Day maps by date. A day without one is answered with a map of zeros.
    std::map<SimDate, Bytes> calendar;
    // Recorded seconds between the first frames of two playback blocks; 0: the
    // duration of a block's own frames.
    uint32_t blockSeconds = 0;
    // Answer CMD_PLAYBACK_START with RSP_PLAYBACK_START_FAILED.
    bool refusePlaybackStart = false;
    // The second playback block of this channel (1..16) is announced as
    // 99999999 bytes long; 0: none.
    int oversizeLengthChannel = 0;
    // Channel (1..16) -> 8 characters sent in front of its second playback
    // block's length, where a length would stand ("-0000001", "0000000x"):
    // a length that names no block, then the block with its own length.
    std::map<int, std::string> oddLengths;
    // A download's stream connection of this channel (1..16) closes when the
    // client asks for the block after `dropDownloadAfterBlocks` blocks of it;
    // the channel then takes no further part in the download. 0: none.
    int dropDownloadChannel = 0;
    uint32_t dropDownloadAfterBlocks = 0;
    // A recorder that does not stop at a download's end: once its end reply
    // has gone out (and `answerAfterEndDelay` has passed), the requests it
    // holds and every later one are answered with the blocks behind the end.
    bool answerAfterEnd = false;
    std::chrono::milliseconds answerAfterEndDelay{300};
    // The times of CMD_PLAYBACK_START and CMD_DOWNLOAD_END are read as UTC when
    // the version text's number is above 156, else as the local time.
};

// Seconds since 1970 of a requested date and time, as the recorder reads it.
uint32_t requestedSeconds(const uint8_t* words, bool utc);

} // namespace dvr::sim
