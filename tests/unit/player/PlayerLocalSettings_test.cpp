// The record folder that SELECT puts into the Local Setting dialog: the
// chosen folder with one separator at its end, in the form it was given.

#include "player/core/PlayerLocalSettings.h"

#include <gtest/gtest.h>

namespace {

TEST(PlayerLocalSettings, ChosenFolderGetsOneSeparatorAtItsEnd)
{
    struct Case {
        const char* chosen;
        const char* text;
    };
    for (const Case& c : {Case{"/home/u/rec", "/home/u/rec/"}, Case{"/home/u/rec/", "/home/u/rec/"},
                          Case{"C:\\REC", "C:\\REC\\"}, Case{"C:\\REC\\", "C:\\REC\\"},
                          Case{"D:", "D:\\"}, Case{"/", "/"}})
        EXPECT_EQ(dvr::player::PlayerLocalSettings::RecordFolderText(c.chosen), c.text) << c.chosen;
}

} // namespace
