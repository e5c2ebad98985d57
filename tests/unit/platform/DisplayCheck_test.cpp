// Whether the programs can open windows: Qt's platform from -platform or
// QT_QPA_PLATFORM, and the display variable that platform needs.

#include "platform/ui/DisplayCheck.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Feeds MissingDisplay a made-up environment and command line for each table row and compares the
// text it returns with the expected reason. The environment goes in through a lookup function, so
// the variables of the machine running the tests are not what the rows describe. A separate test
// passes one of these reasons to NoDisplayMessage and checks the line built around it.
struct DisplayCase {
    const char* name;
    std::map<std::string, std::string> environment;
    std::vector<const char*> arguments; // after the program's name
    std::string missing;                // empty: a window can open
};

class DisplayCheck : public testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayCheck, NamesWhatIsMissing)
{
    const DisplayCase& c = GetParam();
    // Element 0 is the program's name, so real arguments start at index 1. The array has no
    // closing null pointer; only the count passed along marks its end.
    std::vector<const char*> argv{"RV_PYLO_NetViewer"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    // Behaves like getenv: null for a variable that is not set, but a pointer to an empty text for
    // one set to nothing. The EmptyDisplay row depends on that difference and expects the same
    // answer for both.
    const auto lookup = [&](const char* name) -> const char* {
        const auto found = c.environment.find(name);
        return found == c.environment.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(dvr::ui::MissingDisplay(static_cast<int>(argv.size()), argv.data(), lookup),
              c.missing);
}

const std::string kNoDisplay = "DISPLAY is not set";
const std::string kNoWayland = "WAYLAND_DISPLAY is not set";

// Options after a colon do not count as part of the platform's name. In a list such as
// "wayland;xcb" one usable entry is enough, so DISPLAY alone will do; if none is usable, the
// reason belongs to the first entry. A -platform argument wins over QT_QPA_PLATFORM in both
// directions. The row names become test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayCheck,
    testing::Values(
        DisplayCase{"NothingSet", {}, {}, kNoDisplay},
        DisplayCase{"EmptyDisplay", {{"DISPLAY", ""}}, {}, kNoDisplay},
        DisplayCase{"X11", {{"DISPLAY", ":0"}}, {}, ""},
        DisplayCase{"WaylandSession", {{"WAYLAND_DISPLAY", "wayland-0"}}, {}, ""},
        DisplayCase{"Offscreen", {{"QT_QPA_PLATFORM", "offscreen"}}, {}, ""},
        DisplayCase{"OffscreenWithDisplay", {{"QT_QPA_PLATFORM", "offscreen"}, {"DISPLAY", ":0"}}, {}, ""},
        DisplayCase{"MinimalWithOptions", {{"QT_QPA_PLATFORM", "minimal:enable_fonts"}}, {}, ""},
        DisplayCase{"XcbWithoutDisplay", {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "w"}}, {}, kNoDisplay},
        DisplayCase{"XcbWithDisplay", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":1"}}, {}, ""},
        DisplayCase{"WaylandWithoutItsDisplay", {{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":0"}}, {}, kNoWayland},
        DisplayCase{"WaylandEglWithItsDisplay", {{"QT_QPA_PLATFORM", "wayland-egl"}, {"WAYLAND_DISPLAY", "w"}}, {}, ""},
        DisplayCase{"ListFallsBackToXcb", {{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":0"}}, {}, ""},
        DisplayCase{"ListWithNeither", {{"QT_QPA_PLATFORM", "wayland;xcb"}}, {}, kNoWayland},
        DisplayCase{"ArgumentOverridesEnvironment", {{"QT_QPA_PLATFORM", "xcb"}}, {"-platform", "offscreen"}, ""},
        DisplayCase{"ArgumentNeedsItsDisplay", {{"QT_QPA_PLATFORM", "offscreen"}}, {"-platform", "xcb"}, kNoDisplay},
        DisplayCase{"PlatformWithoutName", {}, {"-platform"}, kNoDisplay}),
    [](const testing::TestParamInfo<DisplayCase>& param) { return std::string(param.param.name); });

TEST(DisplayCheckMessage, IsOneLineThatSaysHowToGetADisplay)
{
    const std::string line = dvr::ui::NoDisplayMessage("RV_Pylo_FilePlayer", kNoDisplay);
    // Searching the whole text also rules out a line break at its end.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_NE(line.find("RV_Pylo_FilePlayer: needs an X display"), std::string::npos) << line;
    EXPECT_NE(line.find("xvfb-run -a RV_Pylo_FilePlayer"), std::string::npos) << line;
    EXPECT_NE(line.find(kNoDisplay), std::string::npos) << line;
}

} // namespace
