// The player's opening of a channel file, then play: the input as channel
// 01 of a folder beside a good channel 02 (FOLDER: renames, index scans and
// appends, opening), played to its end; then the same file alone with FILE.

#include "player/core/RecordingOpener.h"
#include "tests/fixtures/RecordingFileFixtures.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/unit/player/PlayerTestSupport.h"

using dvr::fuzz::require;
namespace player = dvr::player;
namespace fs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds kLimit{10000};

// One engine for the process, as the window keeps one.
struct Player {
    std::array<dvr::test::RecordingSink, player::CHANNEL_COUNT + 1> sinks;
    dvr::test::RecordingListener listener;
    dvr::test::FakeClock clock;
    std::unique_ptr<player::PlaybackEngine> engine;
    std::unique_ptr<player::RecordingOpener> opener;

    Player()
    {
        // Only counts: a run of hours presents millions of pictures.
        for (auto& sink : sinks)
            sink.KeepAtMost(0);
        engine = std::make_unique<player::PlaybackEngine>(
            dvr::test::engineOptions(sinks, listener, clock));
        engine->Start();
        opener = std::make_unique<player::RecordingOpener>(
            *engine, [](const fs::path& p) { return fs::exists(p); });
    }
};

// Plays what is open until no opened channel plays any longer (each stops at
// its end).
void playToTheEnd(Player& p, const std::vector<int>& opened)
{
    if (opened.empty() || !p.engine->Play())
        return;
    dvr::test::waitFor(
        [&] {
            for (int ch : opened)
                if (p.engine->State(ch) == player::ChannelState::Play)
                    return false;
            return true;
        },
        kLimit);
    p.engine->Stop();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Player p;
    static const std::vector<uint8_t> good = [] {
        dvr::test::ChannelStreamSpec spec;
        spec.channel = 1;
        spec.width = 64;
        spec.height = 48;
        spec.frameCount = 4;
        return dvr::test::makeLiveRecording(dvr::test::makeChannelBlocks(spec));
    }();

    const fs::path folder = dvr::fuzz::freshDir("folder");
    dvr::fuzz::writeFile(folder / "01.H264", data, size);
    dvr::fuzz::writeFile(folder / "02.H264", good.data(), good.size());
    const player::FolderStart start = p.opener->BeginFolder(folder);
    require(start.stage == player::OpenStage::Scanning, "the folder's scans start");
    require(dvr::test::waitFor([&] { return p.opener->IsScanFinished(); }, kLimit),
            "the scans end");
    const player::FolderOutcome folderOut = p.opener->FinishFolder();
    require(std::find(folderOut.opened.begin(), folderOut.opened.end(), 2) !=
                folderOut.opened.end(),
            "the good channel opens beside any other");
    playToTheEnd(p, folderOut.opened);

    const fs::path file = dvr::fuzz::freshDir("file") / "01.H264";
    dvr::fuzz::writeFile(file, data, size);
    player::FileOutcome fileOut = p.opener->BeginFile(file);
    if (fileOut.stage == player::OpenStage::Scanning) {
        require(dvr::test::waitFor([&] { return p.opener->IsScanFinished(); }, kLimit),
                "the file's scan ends");
        fileOut = p.opener->FinishFile();
    }
    if (fileOut.opened)
        playToTheEnd(p, {1});
    return 0;
}
