#pragma once
// The ten pages of the remote setup in tab order, with their tab texts and
// answer timers, and what the pages remember between openings of the dialog.

#include <array>
#include <chrono>
#include <cstddef>

namespace dvr::setup {

enum SetupPageIndex : int {
    kSystemPage = 0,
    kDisplayPage = 1,
    kCameraPage = 2,
    kRecordPage = 3,
    kMotionAreaPage = 4,
    kEventPage = 5,
    kWeeklySchedulePage = 6,
    kMonthlySchedulePage = 7,
    kHddPage = 8,
    kSubUsersPage = 9,
};

inline constexpr int kSetupPageCount = 10;

struct SetupPageInfo {
    const char* tabText;
    int answerTimerId;
    bool shortAnswer; // the Motion Area page waits 3 s for the answer, the others 5 s
};

inline constexpr std::array<SetupPageInfo, kSetupPageCount> kSetupPages{{
    {"System", 910, false},
    {"Display", 904, false},
    {"Camera", 903, false},
    {"Record", 907, false},
    {"Motion Area", 906, true},
    {"Event", 902, false},
    {"Weekly Schedule", 909, false},
    {"Monthly Schedule", 908, false},
    {"HDD", 905, false},
    {"Sub Users", 916, false},
}};

// How long a page waits for the recorder's answer to its group.
struct SetupTiming {
    std::chrono::milliseconds answerLimit{5000};
    std::chrono::milliseconds motionAnswerLimit{3000};

    std::chrono::milliseconds answerPeriod(int page) const
    {
        return kSetupPages[static_cast<std::size_t>(page)].shortAnswer ? motionAnswerLimit
                                                                       : answerLimit;
    }
};

// The entries of a channel list for a recorder of `channelCount` channels:
// 4 always, 8 above 4, 16 above 8.
constexpr int channelListSize(int channelCount)
{
    return channelCount > 8 ? 16 : channelCount > 4 ? 8 : 4;
}

// What the pages keep for the whole program: the channel each page showed
// last (an index of its channel list) and the schedule pages' paint values.
struct SetupMemory {
    std::array<int, kSetupPageCount> channel{};
    int weeklyPaintValue = 0;
    int monthlyPaintValue = 0;

    // The channel a page opens on: the remembered one, or the first when the
    // remembered one lies beyond this recorder's list.
    int openingChannel(int page, int channelCount) const
    {
        const int c = channel[static_cast<std::size_t>(page)];
        return c >= 0 && c < channelListSize(channelCount) ? c : 0;
    }
};

} // namespace dvr::setup
