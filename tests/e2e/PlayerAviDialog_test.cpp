// LS of the player's main window: every channel file closed, then the
// "H264 -> AVI" dialog: choosing a source, its messages, a conversion on its
// worker with the pass texts and progress, ffprobe's view of the result, and
// Close, which waits for a running conversion.

#include "tests/e2e/PlayerTestEnvironment.h"

#include "platform/ui/CSkinButton.h"
#include "player/CMP4TOAVI.h"
#include "player/core/PlayerDialogIds.h"
#include "player/core/PlayerWindowIds.h"
#include "tests/fixtures/ExternalTool.h"
#include "tests/fixtures/FileHelpers.h"
#include "tests/fixtures/RecordingFileFixtures.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

using dvr::test::PlayerTestEnvironment;
using dvr::test::processEventsUntil;
namespace control = dvr::player::control;
namespace fs = std::filesystem;

// Each test gets its own environment, temporary folder and visible main window. Tests go through
// runConvertAvi, which clicks LS and runs the test's checks while the dialog is up. The window
// keeps one CMP4TOAVI, so what one run leaves in its fields is still there in the next run of the
// same test.
class PlayerAviDialog : public ::testing::Test {
protected:
    PlayerAviDialog() : m_window(m_env.makeWindow()) { m_window->show(); }

    // LS, with `script` run inside the dialog.
    void runConvertAvi(const std::function<void(CMP4TOAVI&)>& script)
    {
        CMP4TOAVI& dialog = m_window->AviDialog();
        // The script is queued before the click because the click does not return until the dialog
        // has closed; the timer then fires inside the dialog's own event loop. Capturing by
        // reference relies on this, as `script` and `dialog` live only as long as this call.
        QTimer::singleShot(0, &dialog, [&] {
            script(dialog);
            // A failed ASSERT leaves only the script's lambda, so the dialog can still be open
            // here, and without this branch the click below would never return.
            if (dialog.isVisible()) {
                ADD_FAILURE() << "the script left the dialog open";
                // A request to close during a conversion leaves the dialog open until the
                // conversion ends, so the worker is waited for before the dialog is closed.
                processEventsUntil([&] { return !dialog.Converting(); });
                dialog.done(QDialog::Rejected);
            }
        });
        m_window->Button(control::kConvertAvi)->click();
    }

    // Writes a 352x240 recording of `frames` frames, in the live or the download layout. The name
    // is the same on each call, so a second call in one test replaces the first file, and its
    // conversion is expected at 01.AVI beside it.
    fs::path recording(int frames, bool live = false)
    {
        dvr::test::ChannelStreamSpec spec;
        spec.width = 352;
        spec.height = 240;
        spec.frameCount = frames;
        const fs::path path = m_dir / "01.H264";
        const auto blocks = dvr::test::makeChannelBlocks(spec);
        if (live)
            dvr::test::makeLiveRecording(blocks, path);
        else
            dvr::test::makeDownloadRecording(blocks, false, path);
        return path;
    }

    // The order matters: members are built from top to bottom and destroyed in reverse, so the
    // window is made from a ready environment and is gone before the folder and the environment
    // are.
    PlayerTestEnvironment m_env;
    dvr::test::TempDir m_dir;
    std::unique_ptr<CRV_Pylo_FilePlayerDlg> m_window;
};

TEST_F(PlayerAviDialog, ConvertsTheChosenFileAndClosesASecondAfterClose)
{
    // A file is open in channel 1: LS closes it before the dialog shows.
    const fs::path source = recording(30, true);
    // pickPath sets the answer for the file chooser, so it has to come before the click that opens
    // the chooser.
    m_env.pickPath(source);
    m_window->Button(control::kFile)->click();
    ASSERT_TRUE(processEventsUntil([&] { return m_window->Engine().HasMedia(1); }));

    bool ran = false;
    runConvertAvi([&](CMP4TOAVI& d) {
        ran = true;
        // Channels count from 1 here, so the loop covers 1 to 16.
        for (int ch = 1; ch <= 16; ++ch)
            EXPECT_FALSE(m_window->Engine().HasMedia(ch)) << ch;
        EXPECT_FALSE(m_window->AudioFile().has_value());
        EXPECT_EQ(d.windowTitle(), QStringLiteral("H264 -> AVI"));
        // No source has been chosen yet: size and rate are already filled in while the recording
        // that FILE opened is closed again.
        EXPECT_EQ(d.WidthEdit()->text(), QStringLiteral("352"));
        EXPECT_EQ(d.HeightEdit()->text(), QStringLiteral("240"));
        EXPECT_EQ(d.FrameRateEdit()->text(), QStringLiteral("30"));
        EXPECT_FALSE(d.InterlaceBox()->isVisible());
        EXPECT_EQ(d.ConvertButton()->text(), QStringLiteral("Convert H264 to AVI"));
        EXPECT_TRUE(d.StatusText()->text().isEmpty());

        m_env.pickPath(source);
        d.ChooseButton()->click();
        EXPECT_EQ(d.SourceEdit()->text(), QString::fromStdString(source.string()));
        // The output proposed is the source path with its extension replaced: 01.H264 gives 01.AVI
        // in the same folder.
        const fs::path output = m_dir / "01.AVI";
        EXPECT_EQ(d.OutputEdit()->text(), QString::fromStdString(output.string()));

        // While the box says how it ended, the dialog behind it says so too.
        QString statusBehindTheBox;
        // Starts at -1, a value the check below does not accept, so finding 0 later also proves
        // that the hook ran.
        int barBehindTheBox = -1;
        m_env.boxes().onMessage([&](const dvr::ui::MessageRequest&) {
            statusBehindTheBox = d.StatusText()->text();
            barBehindTheBox = d.ProgressBar()->value();
            EXPECT_TRUE(d.grab().save(QString::fromStdString(
                (dvr::test::outputDir() / "player-avi-dialog-finish.png").string())));
        });
        // The click returns while the worker is still converting. The checks that follow must stay
        // ahead of processEventsUntil, which ends only when the buttons are enabled and the status
        // text is empty again.
        d.ConvertButton()->click();
        // The worker converts; the dialog shows the pass and waits.
        EXPECT_TRUE(d.Converting());
        EXPECT_FALSE(d.ConvertButton()->isEnabled());
        EXPECT_FALSE(d.ChooseButton()->isEnabled());
        EXPECT_EQ(d.StatusText()->text(),
                  QStringLiteral("Please Wait Now H264->AVI Converting.... PASS1"));
        EXPECT_TRUE(d.grab().save(
            QString::fromStdString((dvr::test::outputDir() / "player-avi-dialog.png").string())));
        // Nothing below waits any further, so by the time Converting() turns false the FINISH box
        // must have been answered and the status and bar reset.
        ASSERT_TRUE(processEventsUntil([&] { return !d.Converting(); }));
        EXPECT_EQ(m_env.messages(), QStringList{"FINISH"});
        EXPECT_EQ(m_env.boxes().icons(),
                  std::vector<dvr::ui::MessageIcon>{dvr::ui::MessageIcon::Information});
        EXPECT_EQ(statusBehindTheBox, QStringLiteral("FINISH"));
        EXPECT_EQ(barBehindTheBox, 0);
        // The hook refers to locals of this script, and the second conversion further down shows a
        // box too, so it has to be removed before the script returns.
        m_env.boxes().onMessage({});
        EXPECT_TRUE(d.StatusText()->text().isEmpty());
        EXPECT_EQ(d.ProgressBar()->value(), 0);
        EXPECT_TRUE(d.ConvertButton()->isEnabled());
        ASSERT_TRUE(d.LastOutcome().has_value());
        EXPECT_EQ(d.LastOutcome()->framesWritten, 30u);

        // -count_frames makes ffprobe decode the stream and count, so the last 30 in its answer is
        // the number of frames really readable, independent of framesWritten.
        const dvr::test::ToolResult probe = dvr::test::runTool(
            "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
            "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of csv=p=0 '" +
            output.string() + "'");
        EXPECT_EQ(probe.output, "h264,352,240,30/1,30\n");

        // With no conversion running, CLOSE only starts a timer: the dialog is still visible
        // straight after the click and goes away when the timer fires.
        d.CloseButton()->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.Timers().IsActive(dvr::player::kAviCloseTimerId));
        ASSERT_TRUE(processEventsUntil([&] { return !d.isVisible(); }));
    });
    // Without this check the test would pass even if LS never opened the dialog, since the
    // expectations above are all inside the script.
    EXPECT_TRUE(ran);
    // The window stops again half a second later.
    EXPECT_TRUE(m_window->Timers().IsActive(dvr::player::kStopTimerId));

    // Close during a conversion: the conversion ends with its message, then
    // the dialog closes.
    fs::remove(m_dir / "01.AVI");
    // The old AVI and the old message are removed first, so the file and the single FINISH found
    // at the end can only come from the second conversion.
    m_env.clearMessages();
    runConvertAvi([&](CMP4TOAVI& d) {
        // The source chosen in the first run is still in its field, so Convert can be clicked
        // without choosing again.
        EXPECT_EQ(d.SourceEdit()->text(), QString::fromStdString(source.string()));
        d.ConvertButton()->click();
        EXPECT_TRUE(d.Converting());
        d.CloseButton()->click();
        EXPECT_TRUE(d.isVisible());
        ASSERT_TRUE(processEventsUntil([&] { return !d.isVisible(); }));
        EXPECT_FALSE(d.Converting());
    });
    EXPECT_EQ(m_env.messages(), QStringList{"FINISH"});
    EXPECT_TRUE(fs::exists(m_dir / "01.AVI"));
}

// Until a source is chosen, the frame rate proposed is that of the recording
// FILE had open: a PAL download's 25, a live recording's time stamps (one
// frame a second, although its rate field gives 6), not a fixed 30.
TEST_F(PlayerAviDialog, BeforeASourceIsChosenTheRateIsTheOpenRecordings)
{
    dvr::test::ChannelStreamSpec spec;
    spec.width = 352;
    spec.height = 288;
    spec.frameCount = 75; // 3 s at 25
    const fs::path download = m_dir / "download.H264";
    dvr::test::makeDownloadRecording(dvr::test::makeChannelBlocks(spec), false, download);
    spec.frameCount = 31;
    spec.rateDivisor = 100;
    std::vector<dvr::test::FixtureBlock> blocks = dvr::test::makeChannelBlocks(spec);
    // The seconds run on across block borders instead of restarting in each block: 31 frames get
    // startSeconds to startSeconds + 30, which is 30 steps of one second and so a rate of 1.
    uint32_t second = spec.startSeconds;
    for (dvr::test::FixtureBlock& block : blocks)
        for (dvr::test::FixtureFrame& frame : block)
            frame.header.seconds = second++;
    const fs::path live = m_dir / "live.H264";
    dvr::test::makeLiveRecording(blocks, live);

    // FILE on `opened`, then LS with `script`, then back to the window.
    const auto openThenConvert = [&](const fs::path& opened,
                                     const std::function<void(CMP4TOAVI&)>& script) {
        m_env.pickPath(opened);
        m_window->Button(control::kFile)->click();
        ASSERT_TRUE(processEventsUntil([&] { return m_window->Engine().HasMedia(1); }));
        runConvertAvi([&](CMP4TOAVI& d) {
            script(d);
            // Nothing is converting, so this closes the dialog at once and runConvertAvi does not
            // report it as left open.
            d.reject();
        });
        // LS leaves the window's delayed stop pending. It has to run out before the next round, or
        // it could stop the recording that FILE opens there.
        ASSERT_TRUE(processEventsUntil(
            [&] { return !m_window->Timers().IsActive(dvr::player::kStopTimerId); }));
    };
    struct Case {
        fs::path opened;
        const char* rate;
    };
    // Both cases use the same dialog and neither chooses a source, so the second also shows that
    // the proposed rate follows the newly opened recording, from 25 to 1.
    for (const Case& c : {Case{download, "25"}, Case{live, "1"}}) {
        SCOPED_TRACE(c.opened.filename().string());
        openThenConvert(c.opened, [&](CMP4TOAVI& d) {
            EXPECT_TRUE(d.SourceEdit()->text().isEmpty());
            EXPECT_EQ(d.FrameRateEdit()->text(), QString::fromLatin1(c.rate));
        });
    }

    // Once a source is chosen, the dialog keeps its fields.
    openThenConvert(download, [&](CMP4TOAVI& d) {
        EXPECT_EQ(d.FrameRateEdit()->text(), QStringLiteral("25"));
        m_env.pickPath(live);
        d.ChooseButton()->click();
        EXPECT_EQ(d.FrameRateEdit()->text(), QStringLiteral("1"));
        EXPECT_TRUE(d.grab().save(QString::fromStdString(
            (dvr::test::outputDir() / "player-avi-dialog-one-a-second.png").string())));
    });
    openThenConvert(download, [&](CMP4TOAVI& d) {
        // The download is open again, which would propose 25, but the source chosen in the
        // previous round and its rate of 1 stay.
        EXPECT_EQ(d.SourceEdit()->text(), QString::fromStdString(live.string()));
        EXPECT_EQ(d.FrameRateEdit()->text(), QStringLiteral("1"));
    });
}

TEST_F(PlayerAviDialog, MessagesAndFieldsBeforeConverting)
{
    const fs::path source = recording(3);
    runConvertAvi([&](CMP4TOAVI& d) {
        // A sound file is refused.
        dvr::test::writeFile(m_dir / "01.g723", std::vector<unsigned char>(64, 0));
        m_env.pickPath(m_dir / "01.g723");
        d.ChooseButton()->click();
        EXPECT_EQ(m_env.messages(), QStringList{"Can't open .g723 file"});
        EXPECT_TRUE(d.SourceEdit()->text().isEmpty());

        m_env.pickPath(source);
        d.ChooseButton()->click();
        struct Case {
            const char* width;
            const char* height;
            const char* message;
        };
        // Each case spoils one field and keeps the other valid: zero, negative, too wide and not a
        // number all end in the same message. It is checked right after the click, as the size is
        // refused before a worker starts.
        for (const Case& c : {Case{"0", "240", "ERROR : Invalid Image SIze"},
                              Case{"352", "-1", "ERROR : Invalid Image SIze"},
                              Case{"4000", "240", "ERROR : Invalid Image SIze"},
                              Case{"abc", "240", "ERROR : Invalid Image SIze"}}) {
            SCOPED_TRACE(c.width);
            m_env.clearMessages();
            d.WidthEdit()->setText(QString::fromLatin1(c.width));
            d.HeightEdit()->setText(QString::fromLatin1(c.height));
            d.ConvertButton()->click();
            EXPECT_EQ(m_env.messages(), QStringList{c.message});
            EXPECT_FALSE(d.Converting());
        }
        // A valid size is put back so that the missing file is the only thing left to refuse.
        d.WidthEdit()->setText(QStringLiteral("352"));
        d.HeightEdit()->setText(QStringLiteral("240"));
        // Typed straight into the field without the chooser, so this also shows that Convert takes
        // the path from the text as it stands.
        d.SourceEdit()->setText(QString::fromStdString((m_dir / "missing.H264").string()));
        m_env.clearMessages();
        d.ConvertButton()->click();
        EXPECT_EQ(m_env.messages(), QStringList{"ERROR: H264 File Open Fail"});
        EXPECT_FALSE(d.Converting());

        // A rate of 0 converts at 1 frame per second, shown in its field.
        d.SourceEdit()->setText(QString::fromStdString(source.string()));
        d.FrameRateEdit()->setText(QStringLiteral("0"));
        m_env.clearMessages();
        d.ConvertButton()->click();
        // The corrected rate is in the field as soon as the click returns, before the conversion
        // has ended.
        EXPECT_EQ(d.FrameRateEdit()->text(), QStringLiteral("1"));
        ASSERT_TRUE(processEventsUntil([&] { return !d.Converting(); }));
        EXPECT_EQ(m_env.messages(), QStringList{"FINISH"});

        // Escape during a conversion: the dialog closes once it has ended.
        m_env.clearMessages();
        // This converts to the same 01.AVI again, with the rate field now at 1, so the ffprobe
        // check below reads the result of this last run.
        d.ConvertButton()->click();
        d.reject();
        EXPECT_TRUE(d.isVisible());
        ASSERT_TRUE(processEventsUntil([&] { return !d.isVisible(); }));
        EXPECT_EQ(m_env.messages(), QStringList{"FINISH"});
    });
    const dvr::test::ToolResult probe = dvr::test::runTool(
        "ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate -of csv=p=0 '" +
        (m_dir / "01.AVI").string() + "'");
    EXPECT_EQ(probe.output, "1/1\n");
    // The window and its dialog still exist here, so the worker thread must have ended with its
    // conversion and not merely with the dialog's destruction.
    EXPECT_EQ(dvr::test::threadsNamed("avi-convert"), 0u);
}

} // namespace
