// A live recording made from the simulated recorder's streams: the file holds
// exactly the blocks that were sent (with the rate byte of every frame set to
// 100 when VIEWFRAME is "0"), its index points at every frame, FFmpeg's own
// tools decode the payloads the index points at, and the pictures are the
// channel's.

#include "media/CH264StreamHeaderManager.h"
#include "media/CMPEG4FileIdx.h"
#include "media/FrameIndexTrailer.h"
#include "tests/fixtures/ExternalTool.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/fixtures/YuvPicture.h"
#include "tests/integration/LiveChannelsFixture.h"
#include "viewer/live/LiveRecorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace dvr;
using namespace dvr::livetest;

namespace {

using Bytes = std::vector<uint8_t>;

struct SentFrame {
    bool key;
    uint32_t offset; // of the frame header within its block
    uint32_t length;
};

uint32_t word(const Bytes& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The frames of a block as sent: behind the 30-byte VolPrefix, header after header.
std::vector<SentFrame> framesOf(const Bytes& block)
{
    std::vector<SentFrame> frames;
    size_t at = 30;
    while (at + 32 <= block.size()) {
        const uint32_t info = word(block, at + 4);
        frames.push_back({((info >> 21) & 3) != 1, static_cast<uint32_t>(at), info & 0xFFFFF});
        at += 32 + (info & 0xFFFFF);
    }
    return frames;
}

// What the recording must hold for `blocks` [first, last): the blocks one
// after another, every frame's rate byte 100 when recorded without full frames.
Bytes expectedData(const std::vector<Bytes>& blocks, size_t first, size_t last, bool variableRate)
{
    Bytes out;
    for (size_t i = first; i < last; ++i) {
        Bytes block = blocks[i];
        if (variableRate) {
            for (const SentFrame& f : framesOf(block))
                block[f.offset + 3] = 100;
        }
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

std::string expectedText(std::initializer_list<int> values)
{
    std::string text;
    for (int v : values) {
        if (!text.empty())
            text.push_back(',');
        text.append(std::to_string(v));
    }
    return text;
}

struct RecordingCase {
    const char* viewFrame;
    bool sendViewFrameFlag; // tell the recorder (key frames only for "0")
    bool variableRate;      // the rate bytes become 100
};

class LiveRecordingTest : public LiveChannelsTest,
                          public testing::WithParamInterface<RecordingCase> {};

} // namespace

TEST_P(LiveRecordingTest, RecordingHoldsTheSentBlocksAndIndexesEveryFrame)
{
    const RecordingCase param = GetParam();
    sim::RecorderConfig config = recorder(4);
    config.stream.keyInterval = 5;
    SetUpRecorder(config);
    IniSettings settings;
    settings.osdMode = "3";
    settings.viewFrame = param.viewFrame;
    m_live->setLocalSettings(settings);
    test::TempDir dir;
    LiveRecorder recorder;
    m_live->setRecorder(&recorder);
    ASSERT_TRUE(open(admin()).ok());
    if (param.sendViewFrameFlag)
        m_live->SendViewFrameFlag(true);
    for (int c = 1; c <= 4; ++c)
        ASSERT_TRUE(waitForPictures(c, 2));

    ASSERT_EQ(recorder.OnRecord(true, true, dir.path().string() + "/").result,
              RecordResult::Started);
    std::array<size_t, 5> sentBefore{};
    for (int c = 1; c <= 4; ++c)
        sentBefore[static_cast<size_t>(c)] = m_sim->streamLog().blocksSent(c);
    for (int c = 1; c <= 4; ++c)
        ASSERT_TRUE(m_sim->streamLog().waitForBlocksSent(c, sentBefore[static_cast<size_t>(c)] + 8,
                                                          kLimit));
    ASSERT_EQ(recorder.StopRecording().result, RecordResult::Stopped);
    close();

    for (int c = 1; c <= 4; ++c) {
        SCOPED_TRACE(c);
        const auto file = recorder.recordFolder() / recordFileName(c);
        const Bytes bytes = test::readFile(file);
        ASSERT_GE(bytes.size(), 13u);
        const auto trailer = FrameIndexTrailer::parse(bytes.data() + bytes.size() - 12);
        ASSERT_EQ(trailer.magic, FRAME_INDEX_MAGIC);
        ASSERT_LE(trailer.dataLength, bytes.size());
        const Bytes data(bytes.begin(), bytes.begin() + trailer.dataLength);

        // The data is a run of whole blocks as they were sent, from the first one
        // that came after the recording started.
        const std::vector<Bytes> sent = m_sim->streamLog().sentBlocks(c);
        size_t first = 0;
        while (first < sent.size() &&
               !(data.size() >= sent[first].size() &&
                 expectedData(sent, first, first + 1, param.variableRate) ==
                     Bytes(data.begin(), data.begin() + static_cast<ptrdiff_t>(sent[first].size()))))
            ++first;
        ASSERT_LT(first, sent.size()) << "the first recorded block was not sent";
        size_t last = first;
        size_t length = 0;
        while (last < sent.size() && length < data.size())
            length += sent[last++].size();
        ASSERT_EQ(data, expectedData(sent, first, last, param.variableRate));
        EXPECT_GE(last - first, 5u);
        EXPECT_GE(first, 1u); // blocks shown before the start are not in the file

        // The index: one entry per frame of those blocks, in order.
        CMPEG4FileIdx index;
        ASSERT_EQ(index.Load(file), IndexLoadResult::Loaded);
        size_t entry = 0;
        uint32_t base = 0;
        for (size_t i = first; i < last; ++i) {
            for (const SentFrame& f : framesOf(sent[i])) {
                ASSERT_LT(entry, index.GetFrameCount());
                EXPECT_EQ(index.GetFrameOffset(entry), base + f.offset);
                EXPECT_EQ(index.GetFrameLength(entry), f.length);
                EXPECT_EQ(index.IsKeyFrame(entry), f.key);
                ++entry;
            }
            base += static_cast<uint32_t>(sent[i].size());
        }
        EXPECT_EQ(entry, index.GetFrameCount());
        EXPECT_EQ(bytes.size(), trailer.indexedFileLength());

        if (c != 2)
            continue;
        // FFmpeg decodes the payloads the index points at to the channel's picture.
        // The recording starts at a key frame only by luck: cut to the first one.
        Bytes stream(CH264StreamHeaderManager::kMaxHeaderBytes);
        size_t headerLength = 0;
        CH264StreamHeaderManager headers;
        ASSERT_TRUE(headers.MakeHeader(352, 240, stream.data(), stream.size(), headerLength));
        stream.resize(headerLength);
        size_t firstKey = 0;
        while (firstKey < index.GetFrameCount() && !index.IsKeyFrame(firstKey))
            ++firstKey;
        const size_t frames = index.GetFrameCount() - firstKey;
        ASSERT_GE(frames, 2u);
        for (size_t i = firstKey; i < index.GetFrameCount(); ++i) {
            const size_t at = index.GetFrameOffset(i) + 32;
            stream.insert(stream.end(), bytes.begin() + static_cast<ptrdiff_t>(at),
                          bytes.begin() + static_cast<ptrdiff_t>(at + index.GetFrameLength(i)));
        }
        const auto raw = dir.path() / "channel2.h264";
        test::writeFile(raw, stream);
        const auto probe = test::runTool(
            "ffprobe -v error -f h264 -count_frames -select_streams v:0 -show_entries "
            "stream=width,height,nb_read_frames -of csv=p=0 '" +
            raw.string() + "'");
        ASSERT_EQ(probe.exitCode, 0) << probe.output;
        EXPECT_EQ(probe.output.substr(0, probe.output.find_last_not_of("\n") + 1),
                  expectedText({352, 240, static_cast<int>(frames)}));

        const auto yuv = dir.path() / "channel2.yuv";
        const auto decode = test::runTool("ffmpeg -v error -f h264 -i '" + raw.string() +
                                          "' -f rawvideo -pix_fmt yuv420p '" + yuv.string() + "'");
        ASSERT_EQ(decode.exitCode, 0) << decode.output;
        const Bytes pictures = test::readFile(yuv);
        const test::YuvPicture expected = test::makeChannelPicture(1, 352, 240);
        const size_t pictureBytes = 352 * 240 * 3 / 2;
        ASSERT_EQ(pictures.size(), frames * pictureBytes);
        for (size_t i = 0; i < frames; ++i) {
            const auto* p = pictures.data() + i * pictureBytes;
            EXPECT_TRUE(std::equal(expected.y.begin(), expected.y.end(), p)) << "frame " << i;
            EXPECT_TRUE(std::equal(expected.u.begin(), expected.u.end(), p + 352 * 240));
            EXPECT_TRUE(std::equal(expected.v.begin(), expected.v.end(), p + 352 * 240 * 5 / 4));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    ViewFrame, LiveRecordingTest,
    testing::Values(RecordingCase{"1", true, false}, RecordingCase{"0", true, true},
                    // Several frames per block without full frames: each block once.
                    RecordingCase{"0", false, true},
                    // Any other text records as "1".
                    RecordingCase{"x", true, false}),
    [](const testing::TestParamInfo<RecordingCase>& p) {
        return std::string(p.param.viewFrame[0] == 'x' ? "Other" : p.param.viewFrame) +
               (p.param.sendViewFrameFlag ? "Told" : "NotTold");
    });
