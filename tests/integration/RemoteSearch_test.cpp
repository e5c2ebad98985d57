// The remote search session against the simulated recorder: the login chain,
// the day search, PLAY with its gaps, what the panes show, DOWNLOAD into
// recording files, and the faults of the recorder.

#include "tests/integration/SearchTestSupport.h"

#include "media/CMPEG4FileIdx.h"
#include "media/RecordingFileHeader.h"
#include "tests/fixtures/ExternalTool.h"
#include "viewer/search/core/RemoteSearchModel.h"

#include <gtest/gtest.h>

#include <fstream>

namespace dvr::searchtest {
namespace {

using sim::RecorderConfig;
using sim::RecorderSim;
using sim::ReceivedMessage;

const SearchDate kExampleDate{2012, 3, 5};
// 2012-03-05 10:20:00 UTC.
constexpr uint32_t kExampleStart = 1330942800;

sim::Bytes words(std::initializer_list<uint32_t> values)
{
    sim::Bytes out;
    for (const uint32_t v : values)
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<uint8_t>(v >> shift));
    return out;
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

RecorderConfig searchConfig(int channels = 4)
{
    RecorderConfig config;
    config.channels = channels;
    config.search.blockSeconds = 60;
    sim::Bytes day(sim::kDayMapSize, 0);
    for (int c = 1; c <= channels; ++c)
        sim::markRecorded(day, c, 10, 0, 59, 1);
    config.search.calendar[{2012, 3, 5}] = day;
    return config;
}

std::vector<ReceivedMessage> messagesWith(const RecorderSim& sim, uint32_t code)
{
    std::vector<ReceivedMessage> out;
    for (const ReceivedMessage& m : sim.received())
        if (m.code == code)
            out.push_back(m);
    return out;
}

// The listener's reports of downloads that ended short.
size_t incompleteReports(const RecordingListener& listener)
{
    const auto events = listener.events();
    return static_cast<size_t>(std::count_if(events.begin(), events.end(), [](const auto& e) {
        return e.rfind("incomplete", 0) == 0;
    }));
}

std::string fileName(int channel)
{
    char name[32];
    std::snprintf(name, sizeof name, "%02dCAMERA_REMOTE_BACKUP", channel);
    return name;
}

// Every playback block the recorder sent on a channel, back to back.
std::vector<uint8_t> sentPlaybackBytes(const RecorderSim& sim, int channel)
{
    std::vector<uint8_t> bytes;
    for (const auto& block : sim.streamLog().sentPlaybackBlocks(channel))
        bytes.insert(bytes.end(), block.begin(), block.end());
    return bytes;
}

size_t framesIn(const std::filesystem::path& file)
{
    CMPEG4FileIdx index;
    index.Build(file);
    return index.GetEntries().size();
}

// Logs in and waits for the first day search's answer.
void open(SessionRig& rig, const RecorderSim& sim, const std::string& user = "admin",
          const std::string& password = "1234", const std::string& recordFolder = {})
{
    const size_t opened = rig.listener.count("opened");
    const size_t maps = rig.listener.count("dayMap");
    ASSERT_EQ(rig.session->Login(loginFor(sim, user, password, recordFolder), kExampleDate),
              SearchLoginResult::Started);
    ASSERT_TRUE(rig.listener.waitFor("opened", opened + 1));
    ASSERT_TRUE(rig.listener.waitFor("dayMap", maps + 1));
}

TEST(RemoteSearch, ExamplePlaybackSendsItsStepsWithTheirGapsAndShowsTheSecondBlock)
{
    RecorderSim sim(searchConfig());
    ASSERT_TRUE(sim.start());
    SessionRig rig;
    open(rig, sim);
    EXPECT_EQ(rig.listener.info().channelCount, 4);
    EXPECT_TRUE(rig.listener.info().administrator);
    EXPECT_EQ(rig.listener.info().firmware, 157);
    EXPECT_EQ(rig.listener.dayMap(), sim.config().search.calendar.at({2012, 3, 5}));
    const auto search = sim.waitForCommand(sim::CMD_SEARCH_DAY, 5s);
    ASSERT_TRUE(search);
    EXPECT_EQ(search->body, words({2012, 3, 5}));

    ASSERT_EQ(rig.session->Play(kExampleDate, {10, 20, 0}), SearchCommandResult::Queued);
    ASSERT_TRUE(sim.waitForCommand(sim::CMD_CHANNEL_MASK, 10s));
    const auto stop = messagesWith(sim, sim::CMD_PLAYBACK_STOP);
    const auto start = messagesWith(sim, sim::CMD_PLAYBACK_START);
    const auto mask = messagesWith(sim, sim::CMD_CHANNEL_MASK);
    ASSERT_EQ(stop.size(), 1u);
    ASSERT_EQ(start.size(), 1u);
    ASSERT_EQ(mask.size(), 1u);
    EXPECT_EQ(start[0].body, words({0xFFFF, 2012, 3, 5, 10, 20, 0}));
    EXPECT_TRUE(stop[0].body.empty());
    // The first search after the program started leaves channels 5..16 requested.
    EXPECT_EQ(mask[0].body, words({0xFFFF}));
    // The recorder notes a message when its thread reads it, which a busy
    // machine can delay: the order is certain, the gaps (100 ms each here) are
    // only checked for being there at all.
    EXPECT_GT(start[0].time, stop[0].time);
    EXPECT_GT(mask[0].time, start[0].time);
    for (int c = 1; c <= 4; ++c) {
        // PLAY's request, then one after each block played: the single view
        // asks no second one, so one request at a time is out.
        ASSERT_TRUE(sim.streamLog().waitForPlaybackTokens(c, 2, 5s));
        const auto tokens = sim.streamLog().playbackTokenTimes(c);
        EXPECT_GT(tokens[0], start[0].time) << c;
        EXPECT_LE(tokens.size(), sim.streamLog().playbackBlocksSent(c) + 1) << c;
    }
    EXPECT_TRUE(rig.listener.waitFor("single"));

    // Block 0 shows channel index 0's picture, block 1 index 1's: pane 1 shows
    // the second block's picture first, never the first block's.
    auto& pane = *rig.sinks[0];
    ASSERT_TRUE(test::waitFor([&] { return pane.pictures().size() >= 3; }, 20s));
    const auto pictures = pane.pictures();
    EXPECT_EQ(pictures.front(), 1);
    EXPECT_EQ(std::count(pictures.begin(), pictures.end(), 0), 0);
    // Captions: channel number and the frame's time, UTC for firmware 157.
    const auto captions = pane.captions();
    const auto shown = std::find_if(captions.begin(), captions.end(),
                                    [](const ChildOsd& osd) { return osd.showOsd == 1; });
    ASSERT_NE(shown, captions.end());
    EXPECT_EQ(shown->channelNo, 1);
    EXPECT_EQ(shown->text, "2012-03-05 10:21:00");
    EXPECT_GE(rig.session->streamSecondsOfDay(), 10 * 3600 + 20 * 60);
}

TEST(RemoteSearch, ExampleDownloadWritesEachChannelsBlocksBehindItsHeader)
{
    RecorderConfig config = searchConfig();
    RecorderSim sim(config);
    ASSERT_TRUE(sim.start());
    test::TempDir records;
    SessionRig rig;
    open(rig, sim, "admin", "1234", records.path().string() + "/");

    const SearchRange range{kExampleDate, {10, 20, 0}, {10, 35, 59}};
    ASSERT_EQ(rig.session->StartDownload(range), DownloadStartResult::Queued);
    ASSERT_TRUE(rig.listener.waitFor("downloadEnded", 1, 60s));
    EXPECT_FALSE(rig.session->downloading());
    // A complete download names no channel.
    EXPECT_EQ(incompleteReports(rig.listener), 0u);
    EXPECT_EQ(rig.logText().find("Download incomplete"), std::string::npos);
    const auto start = messagesWith(sim, sim::CMD_PLAYBACK_START);
    const auto end = messagesWith(sim, sim::CMD_DOWNLOAD_END);
    ASSERT_EQ(start.size(), 1u);
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(start[0].body, words({0xFFFF, 2012, 3, 5, 10, 20, 0}));
    EXPECT_EQ(end[0].body, words({2012, 3, 5, 10, 35, 59}));

    const auto folder = records.path() / "20120305102000";
    EXPECT_EQ(rig.session->downloadFolder(), folder);
    for (int c = 1; c <= 4; ++c) {
        // 10:20 to 10:35: sixteen blocks, a minute each.
        const auto blocks = sim.streamLog().sentPlaybackBlocks(c);
        ASSERT_EQ(blocks.size(), 16u) << c;
        char name[32];
        std::snprintf(name, sizeof name, "%02dCAMERA_REMOTE_BACKUP", c);
        std::vector<uint8_t> expected;
        for (const auto& block : blocks)
            expected.insert(expected.end(), block.begin(), block.end());
        ASSERT_TRUE(test::waitFor([&] {
            std::error_code e;
            return std::filesystem::file_size(folder / name, e) == 1024 + expected.size();
        }, 10s)) << c;
        const auto file = test::readFile(folder / name);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin() + 1024)) << c;
        // The header by our own reading: PAL, divisor 1, kind 0, firmware 157.
        EXPECT_EQ(le32(file, 0), 0xD4D4D4D4u);
        EXPECT_EQ(le32(file, 4), 176u);
        EXPECT_EQ(le32(file, 8), static_cast<uint32_t>(c - 1));
        float rate = 0;
        std::memcpy(&rate, file.data() + 108, 4);
        EXPECT_EQ(rate, 25.0f);
        EXPECT_EQ(le32(file, 116), 3u);
        EXPECT_EQ(le32(file, 124), 1u);
        EXPECT_EQ(le32(file, 128), 352u);
        EXPECT_EQ(le32(file, 132), 240u);
        EXPECT_EQ(le32(file, 136), 1u);
        EXPECT_EQ(le32(file, 140), 5u);
        for (size_t at = 156; at < 172; at += 4)
            EXPECT_EQ(le32(file, at), 0u);
        EXPECT_EQ(le32(file, 172), 0xA0B0C0D0u);
        EXPECT_TRUE(std::all_of(file.begin() + 176, file.begin() + 1024,
                                [](uint8_t b) { return b == 0; }));
        // The player's reading: its header and every frame of the 16 blocks.
        const RecordingFileHeader header = RecordingFileHeader::parse(file.data());
        EXPECT_TRUE(header.hasUtcTime());
        CMPEG4FileIdx index;
        index.Build(folder / name);
        EXPECT_EQ(index.GetEntries().size(), 16u * 5u) << c;
        // The first frame is the range's start.
        EXPECT_EQ(le32(file, 1024 + 30 + 12), kExampleStart);
    }

    // The same range again truncates each file and writes it anew.
    ASSERT_EQ(rig.session->StartDownload(range), DownloadStartResult::Queued);
    ASSERT_TRUE(rig.listener.waitFor("downloadEnded", 2, 60s));
    ASSERT_TRUE(sim.streamLog().waitForPlaybackBlocksSent(1, 32, 10s));
    const auto all = sim.streamLog().sentPlaybackBlocks(1);
    size_t second = 0;
    for (size_t i = 16; i < all.size(); ++i)
        second += all[i].size();
    EXPECT_TRUE(test::waitFor([&] {
        std::error_code e;
        return std::filesystem::file_size(folder / "01CAMERA_REMOTE_BACKUP", e) == 1024 + second;
    }, 10s));
}

TEST(RemoteSearch, UnwritableDownloadIsReportedOncePerChannelAndBadFolderSendsNothing)
{
    RecorderSim sim(searchConfig());
    ASSERT_TRUE(sim.start());
    test::TempDir records;
    // A file where the download folder would go: the folder cannot be made.
    test::writeFile(records.path() / "x20120305102000", {1});
    SessionRig rig;
    open(rig, sim, "admin", "1234", (records.path() / "x").string());
    const size_t before = sim.receivedCount();
    EXPECT_EQ(rig.session->StartDownload({kExampleDate, {10, 20, 0}, {10, 21, 59}}),
              DownloadStartResult::FolderFailed);
    EXPECT_FALSE(rig.session->downloading());
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(sim.receivedCount(), before);

    // A folder whose channel files cannot be made: each channel reports once.
    std::filesystem::create_directories(records.path() / "y20120305102000" /
                                        "01CAMERA_REMOTE_BACKUP");
    rig.session->Disconnect();
    open(rig, sim, "admin", "1234", (records.path() / "y").string());
    ASSERT_EQ(rig.session->StartDownload({kExampleDate, {10, 20, 0}, {10, 22, 59}}),
              DownloadStartResult::Queued);
    ASSERT_TRUE(rig.listener.waitFor("downloadEnded", 1, 60s));
    EXPECT_EQ(rig.listener.count("writeFailed 1"), 1u);
    EXPECT_EQ(rig.listener.count("writeFailed 2"), 0u);
    EXPECT_NE(rig.logText().find("Download Write Error CH1"), std::string::npos);

    // After that download, a folder that cannot be made is still the one named.
    test::writeFile(records.path() / "y20120305103000", {1});
    const SearchRange later{kExampleDate, {10, 30, 0}, {10, 31, 59}};
    EXPECT_EQ(rig.session->StartDownload(later), DownloadStartResult::FolderFailed);
    EXPECT_EQ(rig.session->downloadFolderFor(later), records.path() / "y20120305103000");
}

TEST(RemoteSearch, PacingFollowsTheFrameRateOfTheBlocks)
{
    struct Case {
        uint8_t standard, divisor, kind;
        int intervalMs;
    };
    for (const Case& c : {Case{1, 0, 9, 39}, Case{0, 2, 0, 66}}) {
        RecorderConfig config = searchConfig();
        config.channels = 4;
        config.stream.videoStandard = c.standard;
        config.stream.rateDivisor = c.divisor;
        config.stream.kind = c.kind;
        RecorderSim sim(config);
        ASSERT_TRUE(sim.start());
        SearchTiming timing = fastTiming();
        timing.pacingPercent = 100;
        SessionRig rig(timing);
        open(rig, sim);
        ASSERT_EQ(rig.session->Play(kExampleDate, {10, 20, 0}), SearchCommandResult::Queued);
        // Requests 3.. follow each block played in full: five frames each. A
        // busy machine delays some blocks and the next ones catch up, so the
        // median spacing is the one that tells the pace.
        ASSERT_TRUE(sim.streamLog().waitForPlaybackTokens(1, 12, 30s));
        const auto times = sim.streamLog().playbackTokenTimes(1);
        std::vector<double> gaps;
        for (size_t i = 4; i < 12; ++i)
            gaps.push_back(std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count());
        std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
        const double median = gaps[gaps.size() / 2];
        const double expected = 5.0 * c.intervalMs;
        EXPECT_GE(median, expected * 0.9) << c.intervalMs;
        EXPECT_LE(median, expected * 1.2) << c.intervalMs;
        rig.session->Close();
    }
}

// A day with no recordings (the calendar holds only the example's day).
const SearchDate kEmptyDate{2012, 3, 6};

// Whether the window's hour map, after it applied the listener's reports in
// the order they came, shows channel 1's recorded 10 o'clock.
bool hourMapShowsTheExampleDay(const RecordingListener& listener)
{
    search::RemoteSearchModel model;
    const std::vector<std::vector<uint8_t>> maps = listener.dayMaps();
    size_t next = 0;
    for (const std::string& event : listener.events()) {
        if (event.rfind("daySearch", 0) == 0)
            model.OnSearchDay();
        else if (event == "dayMap" && next < maps.size())
            model.OnDayMap(maps[next++]);
    }
    return model.hourCellColor(1, 11) == search::kCellCyan;
}

TEST(RemoteSearch, DaySearchIsReportedBeforeAnyReplyToIt)
{
    RecorderSim sim(searchConfig());
    ASSERT_TRUE(sim.start());
    SessionRig rig;
    ASSERT_EQ(rig.session->Login(loginFor(sim, "admin", "1234"), kEmptyDate),
              SearchLoginResult::Started);
    ASSERT_TRUE(rig.listener.waitFor("dayMap", 1));
    EXPECT_FALSE(hourMapShowsTheExampleDay(rig.listener));

    // The window's thread may be held up between the search and its report
    // (a busy machine) while the recorder answers and the receiver reports
    // the reply. Here the report waits for that whenever the request is
    // already out.
    bool requestOutBeforeReport = false;
    rig.listener.whenDaySearch = [&] {
        if (sim.waitForCommandCount(sim::CMD_SEARCH_DAY, 2, 500ms)) {
            requestOutBeforeReport = true;
            rig.listener.waitFor("dayMap", 2, 5s);
        }
    };
    rig.session->SearchDay(kExampleDate); // the calendar, on the window's thread
    ASSERT_TRUE(rig.listener.waitFor("dayMap", 2));
    EXPECT_FALSE(requestOutBeforeReport);
    EXPECT_TRUE(hourMapShowsTheExampleDay(rig.listener));
}

TEST(RemoteSearch, DayChosenBeforeTheOpeningsSearchWentOutIsTheOneSearched)
{
    RecorderSim sim(searchConfig());
    ASSERT_TRUE(sim.start());
    SessionRig rig;
    // The user picks the example's day the moment the channels are open,
    // before the window's own search of the calendar's date has gone out.
    rig.listener.whenOpened = [&] { rig.session->SearchDay(kExampleDate); };
    ASSERT_EQ(rig.session->Login(loginFor(sim, "admin", "1234"), kEmptyDate),
              SearchLoginResult::Started);
    ASSERT_TRUE(rig.listener.waitFor("dayMap", 1));
    EXPECT_FALSE(sim.waitForCommandCount(sim::CMD_SEARCH_DAY, 2, 300ms));
    const std::vector<ReceivedMessage> searches = messagesWith(sim, sim::CMD_SEARCH_DAY);
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].body, words({2012, 3, 5}));
    EXPECT_EQ(rig.listener.count("daySearch 2012-3-5"), 1u);
    EXPECT_TRUE(hourMapShowsTheExampleDay(rig.listener));
}

TEST(RemoteSearch, NonAdministratorsHiddenChannelsGetNoRequestAndTheCaseOfAdminCounts)
{
    RecorderConfig config = searchConfig();
    // "Admin" is not "admin" here: the recorder is asked for its rights.
    config.accounts.push_back({"Admin", "1234", sim::makeUserRights(false, true, false, 0, 0x2)});
    RecorderSim sim(config);
    ASSERT_TRUE(sim.start());
    test::TempDir records;
    SessionRig rig;
    open(rig, sim, "Admin", "1234", records.path().string() + "/");
    EXPECT_FALSE(rig.listener.info().administrator);
    EXPECT_TRUE(rig.listener.info().hidden[1]);
    EXPECT_EQ(sim.countOf(sim::CMD_GET_USER_RIGHTS), 1u);
    ASSERT_EQ(rig.session->Play(kExampleDate, {10, 20, 0}), SearchCommandResult::Queued);
    ASSERT_TRUE(sim.waitForCommand(sim::CMD_CHANNEL_MASK, 10s));
    ASSERT_TRUE(sim.streamLog().waitForPlaybackTokens(1, 2, 5s));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(sim.streamLog().playbackTokenTimes(2).size(), 0u);
    EXPECT_TRUE(rig.sinks[1]->pictures().empty());

    // A download ends although the hidden channel never asks for a block;
    // the channels the user sees get their whole range, the hidden one no file.
    rig.session->Disconnect();
    open(rig, sim, "Admin", "1234", records.path().string() + "/");
    ASSERT_EQ(rig.session->StartDownload({kExampleDate, {10, 20, 0}, {10, 22, 59}}),
              DownloadStartResult::Queued);
    ASSERT_TRUE(rig.listener.waitFor("downloadEnded", 1, 60s));
    const auto folder = records.path() / "20120305102000";
    for (const int c : {1, 3, 4}) {
        char name[32];
        std::snprintf(name, sizeof name, "%02dCAMERA_REMOTE_BACKUP", c);
        // A block on its way when the end came is still written.
        std::size_t frames = 0;
        EXPECT_TRUE(test::waitFor([&] {
            CMPEG4FileIdx index;
            index.Build(folder / name);
            frames = index.GetEntries().size();
            return frames == 3u * 5u;
        }, 10s)) << "channel " << c << ": " << frames << " frames";
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "02CAMERA_REMOTE_BACKUP"));
}

TEST(RemoteSearch, EventsOnlyWriteLogLines)
{
    RecorderSim sim(searchConfig());
    ASSERT_TRUE(sim.start());
    SessionRig rig;
    open(rig, sim);
    EXPECT_EQ(sim.sendAlarm(0x5), 1);
    EXPECT_EQ(sim.sendMotion(0x0), 1);
    EXPECT_EQ(sim.sendMotion(0x10), 1); // channel 5 of a 4-channel recorder: no line
    EXPECT_EQ(sim.sendMotion(0x2), 1);
    ASSERT_TRUE(test::waitFor([&] {
        return rig.logText().find("Motion Event CH2") != std::string::npos;
    }, 10s));
    const std::string text = rig.logText();
    EXPECT_NE(text.find("127.0.0.1        : Alarm Event CH1,3"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
}

TEST(RemoteSearch, RefusalsAndModelsWithoutChannels)
{
    {
        RecorderConfig config = searchConfig();
        config.defaultScript.login = sim::LoginAnswer::Refuse;
        RecorderSim sim(config);
        ASSERT_TRUE(sim.start());
        SessionRig rig;
        ASSERT_EQ(rig.session->Login(loginFor(sim, "admin", "1234"), kExampleDate),
                  SearchLoginResult::Started);
        ASSERT_TRUE(sim.waitForClosed(1, 10s));
        EXPECT_FALSE(rig.session->connected());
        EXPECT_EQ(rig.session->Close(), SearchClose::HandBackNow);
    }
    {
        RecorderConfig config = searchConfig();
        config.model = 2;
        RecorderSim sim(config);
        ASSERT_TRUE(sim.start());
        SessionRig rig;
        ASSERT_EQ(rig.session->Login(loginFor(sim, "admin", "1234"), kExampleDate),
                  SearchLoginResult::Started);
        ASSERT_TRUE(sim.waitForCommand(sim::CMD_GET_DVR_INFO, 5s));
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(sim.streamLog().connections(1), 0);
        EXPECT_EQ(sim.countOf(sim::CMD_SEARCH_DAY), 0u);
        EXPECT_TRUE(rig.listener.events().empty());
        EXPECT_EQ(rig.session->Close(), SearchClose::HandBackNow);
        EXPECT_TRUE(sim.waitForClosed(1, 10s));
    }
    {
        RecorderConfig config = searchConfig();
        config.search.refusePlaybackStart = true;
        RecorderSim sim(config);
        ASSERT_TRUE(sim.start());
        SessionRig rig;
        open(rig, sim);
        rig.session->Play(kExampleDate, {10, 20, 0});
        EXPECT_TRUE(rig.listener.waitFor("startFailed"));
    }
    {
        // Nobody listens: the control connection cannot be made.
        RecorderSim sim(searchConfig());
        ASSERT_TRUE(sim.start());
        const SearchLogin login = loginFor(sim, "admin", "1234");
        sim.stop();
        SessionRig rig;
        EXPECT_EQ(rig.session->Login(login, kExampleDate), SearchLoginResult::ConnectFail);
        EXPECT_EQ(rig.session->Close(), SearchClose::HandBackNow);
    }
}

TEST(RemoteSearch, BadLengthsAndDropsEndOnlyTheirChannel)
{
    RecorderConfig config = searchConfig();
    RecorderSim sim(config);
    ASSERT_TRUE(sim.start());
    SessionRig rig;
    open(rig, sim);
    ASSERT_EQ(rig.session->Play(kExampleDate, {10, 20, 0}), SearchCommandResult::Queued);
    ASSERT_TRUE(test::waitFor([&] { return !rig.sinks[0]->pictures().empty(); }, 20s));
    // Channel 1 ends when the recorder drops it; the other channels play on.
    EXPECT_TRUE(sim.dropStream(1));
    const size_t before = rig.sinks[2]->pictures().size();
    EXPECT_TRUE(test::waitFor([&] { return rig.sinks[2]->pictures().size() > before + 3; }, 20s));

    // A control message longer than 1 MiB ends the control connection with a line.
    std::vector<uint8_t> header = words({0xFFFFFFFF, 0x5555FFFF, 0x1100000A, ~0x1100000Au,
                                         (2u << 20)});
    EXPECT_TRUE(sim.sendRaw(1, header));
    EXPECT_TRUE(test::waitFor([&] {
        return rig.logText().find("Search Control Error") != std::string::npos;
    }, 10s));
    EXPECT_TRUE(sim.waitForClosed(1, 10s));
    // The window hears that the connection is gone.
    EXPECT_TRUE(rig.listener.waitFor("controlLost"));
}

TEST(RemoteSearch, OversizeBlockLengthEndsTheChannelWithALogLine)
{
    RecorderConfig config = searchConfig();
    config.search.oversizeLengthChannel = 2;
    RecorderSim sim(config);
    ASSERT_TRUE(sim.start());
    SessionRig rig;
    open(rig, sim);
    rig.session->Play(kExampleDate, {10, 20, 0});
    EXPECT_TRUE(test::waitFor([&] {
        return rig.logText().find("Search Stream Error CH2: block of 99999999 bytes") !=
               std::string::npos;
    }, 20s));
    // Channel 2 asks for nothing more; channel 1 plays on.
    ASSERT_TRUE(test::waitFor([&] { return rig.sinks[0]->pictures().size() >= 3; }, 20s));
    EXPECT_TRUE(rig.sinks[1]->pictures().empty());
    // PLAY's request and the one after the unshown first block; none after
    // the end.
    EXPECT_GE(sim.streamLog().playbackTokenTimes(2).size(), 2u);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(sim.streamLog().playbackTokenTimes(2).size(), 2u);
}

TEST(RemoteSearch, OddBlockLengthsAreSkippedAndTheChannelPlaysOn)
{
    // Each channel's second block comes behind a length that names no block;
    // channel 4's is announced as 99999999 bytes.
    RecorderConfig config = searchConfig();
    config.search.oddLengths = {{1, "-0000001"}, {2, "0000000x"}, {3, "00000000"}};
    config.search.oversizeLengthChannel = 4;
    RecorderSim sim(config);
    ASSERT_TRUE(sim.start());
    SessionRig rig;
    open(rig, sim);
    rig.session->Play(kExampleDate, {10, 20, 0});
    // The second block of channel c shows fixture picture c (the first is
    // never shown), then the third picture c + 1: the channel goes on.
    for (int c = 1; c <= 3; ++c) {
        const PictureSink& sink = *rig.sinks[static_cast<size_t>(c - 1)];
        EXPECT_TRUE(test::waitFor([&] {
            const auto p = sink.pictures();
            return std::find(p.begin(), p.end(), c + 1) != p.end();
        }, 20s)) << c;
        const auto pictures = sink.pictures();
        ASSERT_FALSE(pictures.empty()) << c;
        EXPECT_EQ(pictures.front(), c) << c;
    }
    EXPECT_TRUE(test::waitFor([&] {
        return rig.logText().find("Search Stream Error CH4: block of 99999999 bytes") !=
               std::string::npos;
    }, 20s));
    EXPECT_TRUE(rig.sinks[3]->pictures().empty());
    const std::string log = rig.logText();
    for (const char* channel : {"CH1", "CH2", "CH3"})
        EXPECT_EQ(log.find(std::string("Search Stream Error ") + channel), std::string::npos);
}

TEST(RemoteSearch, ADownloadThatLostAChannelNamesItOnce)
{
    // Channel 2's stream closes when its third block is asked for.
    RecorderConfig config = searchConfig();
    config.search.dropDownloadChannel = 2;
    config.search.dropDownloadAfterBlocks = 2;
    RecorderSim sim(config);
    ASSERT_TRUE(sim.start());
    test::TempDir records;
    SessionRig rig;
    open(rig, sim, "admin", "1234", records.path().string() + "/");
    const SearchRange range{kExampleDate, {10, 20, 0}, {10, 22, 59}};
    ASSERT_EQ(rig.session->StartDownload(range), DownloadStartResult::Queued);
    ASSERT_TRUE(rig.listener.waitFor("downloadEnded", 1, 60s));
    EXPECT_TRUE(rig.listener.waitFor("incomplete 2"));
    EXPECT_TRUE(test::waitFor([&] {
        return rig.logText().find("Download incomplete: CH 2") != std::string::npos;
    }, 10s));
    // Each file keeps what arrived: three blocks of five frames, two for channel 2.
    const auto folder = records.path() / "20120305102000";
    for (int c = 1; c <= 4; ++c) {
        const size_t want = c == 2 ? 10u : 15u;
        size_t frames = 0;
        EXPECT_TRUE(test::waitFor([&] { return (frames = framesIn(folder / fileName(c))) == want; },
                                  10s))
            << "channel " << c << ": " << frames << " frames";
    }
    EXPECT_EQ(incompleteReports(rig.listener), 1u);

    // A new login downloads every channel in full: no report.
    sim.configure([](RecorderConfig& c) { c.search.dropDownloadChannel = 0; });
    rig.session->Disconnect();
    open(rig, sim, "admin", "1234", records.path().string() + "/");
    ASSERT_EQ(rig.session->StartDownload(range), DownloadStartResult::Queued);
    ASSERT_TRUE(rig.listener.waitFor("downloadEnded", 2, 60s));
    EXPECT_TRUE(test::waitFor([&] { return framesIn(folder / fileName(2)) == 15u; }, 10s));
    EXPECT_EQ(incompleteReports(rig.listener), 1u);

    // DOWNLOAD unticked before the end: every channel is short, said once.
    const SearchRange hour{kExampleDate, {10, 0, 0}, {10, 59, 59}};
    ASSERT_EQ(rig.session->StartDownload(hour), DownloadStartResult::Queued);
    const size_t sent = sim.streamLog().playbackBlocksSent(1);
    ASSERT_TRUE(sim.streamLog().waitForPlaybackBlocksSent(1, sent + 2, 20s));
    rig.session->DownloadOff();
    rig.session->DownloadOff();
    EXPECT_EQ(rig.listener.count("incomplete 1 2 3 4"), 1u);
    EXPECT_EQ(rig.session->Close(), SearchClose::HandBackLater);
    EXPECT_EQ(incompleteReports(rig.listener), 2u);
    EXPECT_EQ(rig.listener.count("controlLost"), 0u);
}

TEST(RemoteSearch, NothingIsAskedForOrWrittenAfterTheEndReply)
{
    // The recorder answers the request each channel has out at its end, and
    // every later one, after its end reply (well after: the end reply is to
    // be handled first, also on a busy machine).
    RecorderConfig config = searchConfig();
    config.search.answerAfterEnd = true;
    config.search.answerAfterEndDelay = 1s;
    RecorderSim sim(config);
    ASSERT_TRUE(sim.start());
    test::TempDir records;
    SessionRig rig;
    open(rig, sim, "admin", "1234", records.path().string() + "/");
    ASSERT_EQ(rig.session->StartDownload({kExampleDate, {10, 20, 0}, {10, 22, 59}}),
              DownloadStartResult::Queued);
    ASSERT_TRUE(rig.listener.waitFor("downloadEnded", 1, 60s));
    const auto ended = sim.playback().endReportedAt(sim.playback().current().generation);
    ASSERT_TRUE(ended);
    const auto folder = records.path() / "20120305102000";
    for (int c = 1; c <= 4; ++c) {
        // Three blocks of the range, then the one answering the request that
        // was out at the end reply: it arrives after that reply and is written.
        ASSERT_TRUE(sim.streamLog().waitForPlaybackBlocksSent(c, 4, 10s)) << c;
        const std::vector<uint8_t> expected = sentPlaybackBytes(sim, c);
        EXPECT_TRUE(test::waitFor([&] {
            std::error_code e;
            return std::filesystem::file_size(folder / fileName(c), e) == 1024 + expected.size();
        }, 10s)) << c;
    }
    // Give a request after the end every chance to show.
    std::this_thread::sleep_for(500ms);
    for (int c = 1; c <= 4; ++c) {
        const auto tokens = sim.streamLog().playbackTokenTimes(c);
        EXPECT_EQ(tokens.size(), 4u) << c << ": one request out at a time, none after the end";
        for (const auto& at : tokens)
            EXPECT_LT(at, *ended) << c;
        EXPECT_EQ(sim.streamLog().playbackBlocksSent(c), 4u) << c;
        const std::vector<uint8_t> expected = sentPlaybackBytes(sim, c);
        const auto file = test::readFile(folder / fileName(c));
        ASSERT_EQ(file.size(), 1024 + expected.size()) << c;
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin() + 1024)) << c;
    }
    EXPECT_EQ(incompleteReports(rig.listener), 0u);
}

TEST(RemoteSearch, ALostControlConnectionIsReportedOnce)
{
    RecorderSim sim(searchConfig());
    ASSERT_TRUE(sim.start());
    test::TempDir records;
    SessionRig rig;
    open(rig, sim, "admin", "1234", records.path().string() + "/");
    ASSERT_TRUE(sim.dropConnection(1));
    ASSERT_TRUE(rig.listener.waitFor("controlLost"));
    EXPECT_TRUE(test::waitFor([&] {
        return rig.logText().find("Connection Lost.") != std::string::npos;
    }, 10s));
    // The window hands the recorder back as CLOSE does.
    EXPECT_EQ(rig.session->Close(), SearchClose::HandBackLater);
    EXPECT_EQ(rig.listener.count("controlLost"), 1u);
    EXPECT_EQ(incompleteReports(rig.listener), 0u);

    // Lost during a download: the download ends short as well.
    open(rig, sim, "admin", "1234", records.path().string() + "/");
    ASSERT_EQ(rig.session->StartDownload({kExampleDate, {10, 0, 0}, {10, 59, 59}}),
              DownloadStartResult::Queued);
    ASSERT_TRUE(sim.streamLog().waitForPlaybackBlocksSent(1, 2, 20s));
    ASSERT_TRUE(sim.dropConnection(2));
    ASSERT_TRUE(rig.listener.waitFor("controlLost", 2));
    EXPECT_EQ(rig.listener.count("incomplete 1 2 3 4"), 1u);
    EXPECT_FALSE(rig.session->downloading());
    rig.session->Close();

    // CLOSE itself and a refused login are no lost connection.
    open(rig, sim);
    rig.session->Close();
    ASSERT_TRUE(sim.waitForClosed(3, 10s));
    sim.setConnectionScript(4, [] {
        sim::ConnectionScript script;
        script.login = sim::LoginAnswer::Refuse;
        return script;
    }());
    ASSERT_EQ(rig.session->Login(loginFor(sim, "admin", "1234"), kExampleDate),
              SearchLoginResult::Started);
    ASSERT_TRUE(sim.waitForClosed(4, 10s));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(rig.listener.count("controlLost"), 2u);
}

TEST(RemoteSearch, CloseTwiceClosesOnceAndCyclesLeaveNothingRunning)
{
    RecorderSim sim(searchConfig());
    ASSERT_TRUE(sim.start());
    SessionRig rig;
    for (int cycle = 0; cycle < 30; ++cycle) {
        open(rig, sim);
        if (cycle % 3 == 0) {
            const size_t masks = sim.countOf(sim::CMD_CHANNEL_MASK);
            rig.session->Play(kExampleDate, {10, 20, 0});
            ASSERT_TRUE(sim.waitForCommandCount(sim::CMD_CHANNEL_MASK, masks + 1, 10s));
        }
        EXPECT_EQ(rig.session->Close(), SearchClose::HandBackLater);
        EXPECT_EQ(rig.session->Close(), SearchClose::HandBackLater);
        EXPECT_TRUE(rig.session->connected());
        EXPECT_TRUE(test::waitFor([] { return test::threadsNamed("search-control") == 0; }, 5s));
        EXPECT_EQ(test::threadsNamed("search-ch01"), 0u);
    }
    EXPECT_EQ(test::threadsNamed("search-dec01"), 1u);
    EXPECT_TRUE(test::waitFor([&] { return sim.openConnections() == 0; }, 10s));
    // Every login's second mask no longer carries channels 5..16.
    const auto masks = messagesWith(sim, sim::CMD_CHANNEL_MASK);
    ASSERT_EQ(masks.size(), 10u);
    EXPECT_EQ(masks.front().body, words({0xFFFF}));
    EXPECT_EQ(masks.back().body, words({0xF}));
}

} // namespace
} // namespace dvr::searchtest
