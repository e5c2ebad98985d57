// The main window's live controls against the recorder simulator: the layout
// buttons move the panes and tell the recorder which channels to stream, the
// channel boxes follow the panes, a double-click enlarges a pane, the PTZ and
// preset keys send their commands (or say the user may not), and the outlines
// frame the cells.

#include "tests/e2e/ViewerSimFixture.h"

#include "media/widgets/CChildWindow.h"
#include "platform/ui/SkinCheckBox.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

using namespace std::chrono_literals;
namespace sim = dvr::sim;
namespace control = dvr::control;
using dvr::test::processEventsUntil;

class ViewerLiveControls : public dvr::test::ViewerSimTest {
protected:
    void click(int controlId)
    {
        QTest::mouseClick(window->Button(controlId), Qt::LeftButton);
    }

    // The body of the next `code` the recorder receives after `mark`.
    sim::Bytes nextBody(uint32_t code, size_t mark)
    {
        const auto message = recorder->waitForCommand(code, 5s, mark);
        EXPECT_TRUE(message) << std::hex << code;
        return message ? message->body : sim::Bytes{};
    }

    std::vector<int> visiblePanes() const
    {
        std::vector<int> channels;
        for (int k = 0; k < 16; ++k)
            if (window->VideoWindow(k)->isVisible())
                channels.push_back(k + 1);
        return channels;
    }

    std::vector<int> tickedBoxes() const
    {
        std::vector<int> channels;
        for (int k = 0; k < 16; ++k)
            if (window->CheckBox(control::channelBox(k))->isChecked())
                channels.push_back(k + 1);
        return channels;
    }
};

TEST_F(ViewerLiveControls, LayoutButtonsMoveThePanesAndSendTheChannelMask)
{
    startRecorder([](sim::RecorderConfig& config) { config.channels = 16; });
    makeWindow();

    // Not connected: a layout button changes nothing.
    click(control::kFourChannels);
    EXPECT_EQ(visiblePanes().size(), 16u);

    connectWith(0);
    size_t mark = recorder->receivedCount();
    click(control::kFourChannels);
    EXPECT_EQ(nextBody(sim::CMD_CHANNEL_MASK, mark), (sim::Bytes{0x0F, 0, 0, 0}));
    EXPECT_TRUE(recorder->waitForCommand(sim::CMD_AUDIO_OFF, 5s, mark));
    EXPECT_EQ(visiblePanes(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(tickedBoxes(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(window->VideoWindow(0)->geometry(), QRect(20, 20, 380, 284));
    EXPECT_EQ(window->VideoWindow(3)->geometry(), QRect(402, 306, 380, 284));

    // The box of channel 15 makes it current: the 4 panes from 13.
    mark = recorder->receivedCount();
    QTest::mouseClick(window->CheckBox(control::channelBox(14)), Qt::LeftButton);
    EXPECT_EQ(nextBody(sim::CMD_CHANNEL_MASK, mark), (sim::Bytes{0x00, 0xF0, 0, 0}));
    EXPECT_EQ(visiblePanes(), (std::vector<int>{13, 14, 15, 16}));
    EXPECT_EQ(tickedBoxes(), (std::vector<int>{13, 14, 15, 16}));
    EXPECT_EQ(window->VideoWindow(12)->geometry(), QRect(20, 20, 380, 284));
    // The current channel's box stays ticked when clicked again.
    QTest::mouseClick(window->CheckBox(control::channelBox(14)), Qt::LeftButton);
    EXPECT_EQ(tickedBoxes(), (std::vector<int>{13, 14, 15, 16}));

    // A double-click enlarges a pane; a second one goes back.
    mark = recorder->receivedCount();
    QTest::mouseDClick(window->VideoWindow(13), Qt::LeftButton);
    EXPECT_EQ(nextBody(sim::CMD_CHANNEL_MASK, mark), (sim::Bytes{0x00, 0x20, 0, 0}));
    EXPECT_EQ(visiblePanes(), (std::vector<int>{14}));
    EXPECT_EQ(window->VideoWindow(13)->geometry(), QRect(18, 18, 766, 574));
    QTest::mouseDClick(window->VideoWindow(13), Qt::LeftButton);
    EXPECT_EQ(visiblePanes(), (std::vector<int>{13, 14, 15, 16}));

    click(control::kSixteenChannels);
    EXPECT_EQ(visiblePanes().size(), 16u);
    EXPECT_EQ(window->VideoWindow(5)->geometry(), QRect(20 + 191, 20 + 143, 189, 141));

    // While recording no layout changes.
    QTest::mouseClick(window->CheckBox(control::kRecordBox), Qt::LeftButton, {}, QPoint(36, 40));
    ASSERT_TRUE(window->Live()->recording());
    click(control::kOneChannel);
    EXPECT_EQ(env.messages(), QStringList{"Not Change Channel When Recording."});
    EXPECT_EQ(visiblePanes().size(), 16u);
}

TEST_F(ViewerLiveControls, SixteenPanesNeedSixteenChannelsAndDisconnectLaysTheRecordersLayout)
{
    startRecorder(); // 4 channels
    makeWindow();
    connectWith(0);
    click(control::kOneChannel);
    EXPECT_EQ(visiblePanes(), (std::vector<int>{1}));
    click(control::kSixteenChannels); // needs 16 channels: nothing happens
    EXPECT_EQ(visiblePanes(), (std::vector<int>{1}));
    EXPECT_TRUE(env.messages().isEmpty());

    // Disconnect lays the 4-pane layout of a 4-channel recorder.
    window->Disconnect();
    EXPECT_EQ(visiblePanes(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(tickedBoxes(), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(ViewerLiveControls, PtzAndPresetKeysSendForTheCurrentChannel)
{
    startRecorder();
    makeWindow();

    // The digits compose the preset number without a connection: 1, 2, 3, 4
    // shows 234.
    for (const int digit : {1236, 1223, 1224, 1225})
        click(digit);
    EXPECT_EQ(window->Live()->preset().number(), 234);

    connectWith(0);
    size_t mark = recorder->receivedCount();
    click(1084); // UP
    EXPECT_EQ(nextBody(sim::CMD_PTZ_UP, mark), (sim::Bytes{0, 0, 0, 0}));

    // Channel 3 current, GOTO: {2, 234}; the number goes back to 0.
    QTest::mouseClick(window->VideoWindow(2), Qt::LeftButton);
    mark = recorder->receivedCount();
    click(1235);
    EXPECT_EQ(nextBody(sim::CMD_PRESET_GOTO, mark), (sim::Bytes{2, 0, 0, 0, 234, 0, 0, 0}));
    EXPECT_EQ(window->Live()->preset().number(), 0);
    window->Disconnect();
    ASSERT_TRUE(processEventsUntil([&] { return idle(); }));

    // A user without the PTZ right: the keys say so and send nothing.
    connectWith(1);
    mark = recorder->receivedCount();
    click(1084);
    click(1233);
    EXPECT_EQ(env.messages(), (QStringList{"User is not authorized.", "User is not authorized."}));
    dvr::test::processEventsFor(100ms);
    const auto received = recorder->received();
    for (size_t i = mark; i < received.size(); ++i)
        EXPECT_TRUE(received[i].code != sim::CMD_PTZ_UP && received[i].code != sim::CMD_PRESET_SET);
}

TEST_F(ViewerLiveControls, OutlinesFrameTheCellsAndTheCurrentChannelInGreen)
{
    startRecorder();
    makeWindow();
    // The 16-pane layout at start-up, channel 1 current: blue in the gaps,
    // green around the first pane.
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb blue = qRgb(5, 122, 235);
    const QRgb green = qRgb(0, 255, 0);
    // Right of pane 1 (x 20..208) lies the gap 209..210; pane 2's left edge
    // line falls in the same gap.
    EXPECT_EQ(shot.pixel(19, 60) & 0xFFFFFF, green & 0xFFFFFF);
    EXPECT_EQ(shot.pixel(60, 162) & 0xFFFFFF, green & 0xFFFFFF);
    EXPECT_EQ(shot.pixel(400, 162) & 0xFFFFFF, blue & 0xFFFFFF);
    EXPECT_EQ(shot.pixel(784, 300) & 0xFFFFFF, blue & 0xFFFFFF);
    const auto file = dvr::test::outputDir() / "viewer-main-window-outlines.png";
    EXPECT_TRUE(shot.save(QString::fromStdString(file.string())));
}

} // namespace
