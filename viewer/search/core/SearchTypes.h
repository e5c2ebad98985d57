#pragma once
// Plain values the search window and its session pass to each other: a
// calendar date, a time of day, a chosen range and what a login found out.
// Any thread may use its own copies.

#include "viewer/protocol/ConnectInfo.h"

#include <array>
#include <cstdint>
#include <string>

namespace dvr {

// A calendar date; a part the calendar could not give is -1 (sent as is).
struct SearchDate {
    int year = -1;
    int month = -1;
    int day = -1;

    bool operator==(const SearchDate&) const = default;
};

// A time of day.
struct SearchClock {
    int hour = 0;
    int minute = 0;
    int second = 0;

    // hour x 3600 + minute x 60 + second.
    int secondsOfDay() const { return hour * 3600 + minute * 60 + second; }
    bool operator==(const SearchClock&) const = default;
};

// A range of one day: start (second 0 of its minute) to end (second 59).
struct SearchRange {
    SearchDate date;
    SearchClock start;
    SearchClock end;
};

// What the window copies from the main window at every login.
struct SearchLogin {
    ConnectInfo connection;   // host, base port, user id, password block, entry name
    std::string recordFolder; // RECDIR as the settings hold it (e.g. "C:\DVRBACKUP\")
    int fontColor = 0;        // FONTCOLOR as a number: the captions' colour index
};

// What the login chain found out; handed over once the channels are open.
struct SearchSessionInfo {
    int channelCount = 0;          // 4, 8 or 16
    bool administrator = false;    // the user id is "admin", compared as is
    std::array<bool, 16> hidden{}; // channel c at [c - 1]: hidden by the user's rights
    int32_t firmware = 0;          // firmware number (157 and above: UTC stamps)
    std::string address;           // the dotted address connected to
    std::string entryName;         // for the title
};

} // namespace dvr
