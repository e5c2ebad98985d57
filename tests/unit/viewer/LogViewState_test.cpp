// The log view's state as the UI thread keeps it (when LOG asks, what a log
// text does to the view) and the line ends of the text it shows.

#include "viewer/core/LogViewState.h"

#include <gtest/gtest.h>

namespace {

using dvr::LogViewState;

TEST(LogViewState, LogAsksOnlyWhileConnectedNotSearchingAndHidden)
{
    LogViewState state;
    EXPECT_TRUE(state.LogAllowed(true, false));
    EXPECT_FALSE(state.LogAllowed(false, false));
    EXPECT_FALSE(state.LogAllowed(true, true));
    // Asking again before the answer is allowed: nothing is shown yet.
    EXPECT_TRUE(state.LogAllowed(true, false));

    ASSERT_TRUE(state.OnLogText("first", false));
    EXPECT_FALSE(state.LogAllowed(true, false));
    state.Closed();
    EXPECT_TRUE(state.LogAllowed(true, false));
}

TEST(LogViewState, TheFirstTextShowsTheViewLaterOnesOnlyReplaceTheText)
{
    LogViewState state;
    EXPECT_TRUE(state.OnLogText("first", false));
    EXPECT_TRUE(state.Shown());
    EXPECT_FALSE(state.OnLogText("second", false));
    EXPECT_EQ(state.Text(), "second");

    state.Closed();
    EXPECT_FALSE(state.Shown());
    EXPECT_EQ(state.Text(), "second");
    EXPECT_TRUE(state.OnLogText("third", false));
    EXPECT_EQ(state.Text(), "third");
}

TEST(LogViewState, ATextWhileSearchingIsKeptButShowsNothing)
{
    LogViewState state;
    EXPECT_FALSE(state.OnLogText("late", true));
    EXPECT_FALSE(state.Shown());
    EXPECT_EQ(state.Text(), "late");
    // After the search, LOG works and the next answer shows the view.
    EXPECT_TRUE(state.LogAllowed(true, false));
    EXPECT_TRUE(state.OnLogText("after", false));
}

TEST(LogViewText, EveryRecorderLineEndBecomesOneLineFeed)
{
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"a\r\nb\r\n", "a\nb\n"},
        {"a\rb\rc", "a\nb\nc"},
        {"a\nb", "a\nb"},
        {"a\r\r\nb", "a\n\nb"},
        {"a\n\rb", "a\n\nb"},
        {"\r", "\n"},
        {"", ""},
        {"{\\rtf1 x}", "{\\rtf1 x}"},
        {std::string("\xB0\x01\t\xFF", 4), std::string("\xB0\x01\t\xFF", 4)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dvr::logViewText(c.in), c.out) << c.in;
}

} // namespace
