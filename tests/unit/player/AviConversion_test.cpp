// The H.264 to AVI conversion on channel files built by the fixtures: what
// choosing a source fills in, the frame walk, and the AVI files as ffprobe,
// ffmpeg and the test's own RIFF parser read them: parameter sets and every
// payload byte for byte, frame counts and rates, 0 and 1 frames, a cut last
// frame, the size limit, write failures and output names.

#include "player/core/AviConversion.h"

#include "media/CH264StreamHeaderManager.h"
#include "tests/fixtures/AviInspection.h"
#include "tests/fixtures/CameraStream.h"
#include "tests/fixtures/ExternalTool.h"
#include "tests/fixtures/FileHelpers.h"
#include "tests/fixtures/LittleEndian.h"
#include "tests/fixtures/RecordingFileFixtures.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/StreamFixtures.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using dvr::player::AviConversionOutcome;
using dvr::player::AviConversionResult;
using dvr::player::AviFields;
using dvr::player::AviSourceResult;
using dvr::test::TempDir;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Answers the fixed disk question that ReadAviSource puts for a source's folder. With true the AVI
// goes beside the source, so the outputs of these tests land in their own TempDir.
const auto kFixed = [](const fs::path&) { return true; };
const auto kNotFixed = [](const fs::path&) { return false; };

// The payloads of `blocks`, in order.
std::vector<Bytes> payloadsOf(const std::vector<dvr::test::FixtureBlock>& blocks)
{
    std::vector<Bytes> payloads;
    for (const dvr::test::FixtureBlock& block : blocks)
        for (const dvr::test::FixtureFrame& frame : block)
            payloads.push_back(frame.payload);
    return payloads;
}

// Whether each frame of `blocks` is a key frame, as its header says.
std::vector<bool> keyFramesOf(const std::vector<dvr::test::FixtureBlock>& blocks)
{
    // Flattens block by block just as payloadsOf does, so entry k of both lists belongs to the
    // same frame and both can be held against entry k of the AVI's index.
    std::vector<bool> keys;
    for (const dvr::test::FixtureBlock& block : blocks)
        for (const dvr::test::FixtureFrame& frame : block)
            keys.push_back(frame.header.isKeyFrame());
    return keys;
}

// The expected sets come from CH264StreamHeaderManager itself. Comparing against them shows that
// they reach the AVI unchanged; that they describe the right picture size is shown separately, by
// what ffprobe reads.
Bytes parameterSets(int width, int height)
{
    // MakeHeader writes into a buffer of the largest size and reports the length it used; the rest
    // is cut off below, since callers append the whole vector to the stream they expect.
    Bytes bytes(CH264StreamHeaderManager::kMaxHeaderBytes);
    size_t length = 0;
    CH264StreamHeaderManager headers;
    EXPECT_TRUE(headers.MakeHeader(width, height, bytes.data(), bytes.size(), length));
    bytes.resize(length);
    return bytes;
}

// Runs one conversion to its end and hands back its outcome. Size, rate and headerless flag are
// the caller's and are not read from the source, so a test can pass values that differ from the
// recording. The last parameter lowers the writer's size limit, which lets a small file reach it.
AviConversionOutcome convert(const fs::path& source, const fs::path& output, int width,
                             int height, int framesPerSecond, bool headerless,
                             uint64_t maxRiffSize = dvr::player::CH264AviWriter::kMaxRiffSize)
{
    dvr::player::AviConversionJob job;
    job.source = dvr::FileHandle::openForReading(source);
    // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which does not compile
    // in a function that returns an outcome.
    EXPECT_TRUE(job.source.isOpen());
    job.output = output;
    job.width = width;
    job.height = height;
    job.framesPerSecond = framesPerSecond;
    job.headerless = headerless;
    job.maxRiffSize = maxRiffSize;
    dvr::player::AviConversionProgress progress;
    // Never set, so a conversion started here cannot end as Aborted; the abort test builds its own
    // job for that reason.
    const std::atomic<bool> abort{false};
    return dvr::player::RunAviConversion(job, progress, abort);
}

std::string trimmed(std::string text)
{
    // The tools end their output with a line break. It has to go before the text is compared as a
    // whole with strings such as "25/1,12".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// What ffprobe says of the video stream: "h264,352,240,25/1,12" (codec, size,
// frame rate, frames it decoded).
std::string probe(const fs::path& avi)
{
    // With -count_frames ffprobe decodes the stream, so nb_read_frames counts frames that were
    // really found in it and does not repeat a number from the AVI header.
    const dvr::test::ToolResult r = dvr::test::runTool(
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of csv=p=0 '" +
        avi.string() + "'");
    // A failed run comes back as text too: it matches no expected string, and the failing
    // comparison then prints the tool's own message.
    return r.exitCode == 0 ? trimmed(r.output) : "ffprobe failed: " + r.output;
}

// The stream ffmpeg copies out of the AVI without decoding it.
Bytes copiedStream(const fs::path& avi, const fs::path& folder)
{
    const fs::path out = folder / "copied.h264";
    // -c copy passes the packets on without encoding them again, which is what makes a byte for
    // byte comparison possible. -y is needed because the cases of one test share a folder, and
    // copied.h264 is still there from the case before.
    const dvr::test::ToolResult r = dvr::test::runTool("ffmpeg -v error -y -i '" + avi.string() +
                                                       "' -c copy -f h264 '" + out.string() + "'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return r.exitCode == 0 ? dvr::test::readFile(out) : Bytes{};
}

// The first video packet ffprobe reads after seeking to `seconds`, as
// "dts_time,flags" (e.g. "2.000000,K_").
std::string firstPacketAfterSeek(const fs::path& avi, double seconds)
{
    std::ostringstream command;
    // The interval starts at the wanted time and "%+#1" ends it after a single packet, so the
    // output is one line: the packet at which the seek came down.
    command << "ffprobe -v error -select_streams v:0 -read_intervals " << seconds
            << "%+#1 -show_entries packet=dts_time,flags -of csv=p=0 '" << avi.string() << "'";
    const dvr::test::ToolResult r = dvr::test::runTool(command.str());
    return r.exitCode == 0 ? trimmed(r.output) : "ffprobe failed: " + r.output;
}

// The duration ffprobe gives the AVI's video stream, in seconds (-1 when it fails).
double probedDuration(const fs::path& avi)
{
    const dvr::test::ToolResult r = dvr::test::runTool(
        "ffprobe -v error -select_streams v:0 -show_entries stream=duration -of csv=p=0 '" +
        avi.string() + "'");
    // atof gives 0 for text that does not start with a number, so a stream without a duration
    // reads as 0, apart from the -1 of a failed run. Neither comes near the durations the tests
    // expect.
    return r.exitCode == 0 ? std::atof(r.output.c_str()) : -1.0;
}

// The shape shared by most sources here. The key interval of 5 differs from the block length of 4,
// so a frame's place in its block does not tell whether it is a key frame, and a test that mixed
// up the two would fail.
dvr::test::ChannelStreamSpec spec(int width, int height, int frames, uint8_t standard,
                                  uint8_t divisor)
{
    dvr::test::ChannelStreamSpec s;
    s.width = width;
    s.height = height;
    s.frameCount = frames;
    s.keyInterval = 5;
    s.framesPerBlock = 4;
    s.videoStandard = standard;
    s.rateDivisor = divisor;
    return s;
}

// Each row writes a small source and checks all fields that ReadAviSource derives from it. The
// second part checks the other side of the contract: a refused source leaves the fields as they
// were.
TEST(AviConversion, ChoosingASourceFillsTheFields)
{
    TempDir temp;
    using dvr::test::kVideoNtsc;
    using dvr::test::kVideoPal;
    const auto blocksOf = [](int w, int h, uint8_t standard, uint8_t divisor, uint8_t kind) {
        dvr::test::ChannelStreamSpec s = spec(w, h, 3, standard, divisor);
        s.kind = kind;
        return dvr::test::makeChannelBlocks(s);
    };
    const auto interlaced = dvr::test::kInterlacedKind;
    const auto progressive = dvr::test::kProgressiveKind;
    Bytes wideDownload =
        dvr::test::makeDownloadRecording(blocksOf(720, 480, kVideoNtsc, 1, progressive));
    Bytes wideNoMagic = wideDownload;
    // Clears just the first four bytes, the magic. The last two rows then differ in nothing else,
    // so the change from 720 x 480 with a header to 0 x 0 headerless is the magic's doing.
    dvr::test::storeLE32(wideNoMagic, 0, 0);

    struct Case {
        const char* what;
        Bytes bytes;
        int width, height, framesPerSecond;
        bool interlaced, headerless;
    };
    // With a header, the rate is 25 (PAL) or 30 (NTSC) over the divisor: 30 / 2 = 15 and 25 / 5 =
    // 5. Interlaced material halves it: 25 / 2 = 12.5, cut to 12. Without a header the rows expect
    // 30 for divisor 1, even for PAL, and 6 for divisor 100.
    const std::vector<Case> cases = {
        {"download 352 x 240 PAL / 1", dvr::test::makeDownloadRecording(
                                           blocksOf(352, 240, kVideoPal, 1, progressive)),
         352, 240, 25, false, false},
        {"download 704 x 576 NTSC / 2",
         dvr::test::makeDownloadRecording(blocksOf(704, 576, kVideoNtsc, 2, progressive)), 704,
         576, 15, false, false},
        {"interlaced PAL / 1: 12.5 truncated",
         dvr::test::makeDownloadRecording(blocksOf(704, 576, kVideoPal, 1, interlaced)), 704, 576,
         12, true, false},
        {"backup", dvr::test::makeRecorderBackup(blocksOf(352, 288, kVideoPal, 5, progressive)),
         352, 288, 5, false, false},
        {"live recording: no header", dvr::test::makeLiveRecording(
                                          blocksOf(352, 240, kVideoPal, 1, progressive)),
         352, 240, 30, false, true},
        {"live recording of variable rate: 6 fps",
         dvr::test::makeLiveRecording(blocksOf(704, 480, kVideoNtsc, 100, progressive)), 704, 480,
         6, false, true},
        // A header of another width keeps its header when the magic is there.
        {"download 720 wide", wideDownload, 720, 480, 30, false, false},
        {"720 wide without the magic: read as headerless", wideNoMagic, 0, 0, 30, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = temp / "01.H264";
        dvr::test::writeFile(path, c.bytes);
        // A new object for each row, so a field that ReadAviSource failed to set cannot pass with
        // the value from the row before.
        AviFields fields;
        ASSERT_EQ(dvr::player::ReadAviSource(path, fields, kFixed), AviSourceResult::Read);
        EXPECT_EQ(fields.source, path);
        EXPECT_EQ(fields.output, temp / "01.AVI");
        EXPECT_EQ(fields.width, c.width);
        EXPECT_EQ(fields.height, c.height);
        EXPECT_EQ(fields.framesPerSecond, c.framesPerSecond);
        EXPECT_EQ(fields.interlaced, c.interlaced);
        EXPECT_EQ(fields.headerless, c.headerless);
    }

    // Sound files are refused; a path that cannot be opened changes nothing.
    AviFields fields;
    // A marker value. It is checked after all three refusals below, so an early reset of the
    // fields on any of these paths would show.
    fields.width = 123;
    dvr::test::writeFile(temp / "01.g723", Bytes(64, 1));
    EXPECT_EQ(dvr::player::ReadAviSource(temp / "01.g723", fields, kFixed),
              AviSourceResult::AudioFile);
    EXPECT_EQ(dvr::player::ReadAviSource(temp / "missing.H264", fields, kFixed),
              AviSourceResult::CannotOpen);
    // A folder is refused like a missing file, although its path exists.
    EXPECT_EQ(dvr::player::ReadAviSource(temp.path(), fields, kFixed),
              AviSourceResult::CannotOpen);
    EXPECT_EQ(fields.width, 123);
    EXPECT_TRUE(fields.source.empty());
}

TEST(AviConversion, OutputNames)
{
    TempDir driveC;
    // DVR_DRIVE_C names the folder that takes the AVI when the source is not on a fixed disk.
    // Pointing it at a temporary folder gives the last two rows and the ReadAviSource check below
    // a known target.
    dvr::test::ScopedEnv drive("DVR_DRIVE_C", driveC.path().string());
    struct Case {
        fs::path source;
        bool fixed;
        fs::path output;
    };
    // The extension follows the rule of std::filesystem: it starts at the last dot of the file
    // name, so "01.CAMERA.x" loses ".x" alone, and a dot that opens the name starts no extension,
    // so ".hidden" gets ".AVI" appended. Off fixed disks the source's folder is dropped and just
    // the file name is carried over.
    const std::vector<Case> cases = {
        {"/data/rec/01.H264", true, "/data/rec/01.AVI"},
        // Only the file name's extension is replaced: a dot in a folder stays.
        {"/data/v1.2/01CAMERA_REMOTE_BACKUP", true, "/data/v1.2/01CAMERA_REMOTE_BACKUP.AVI"},
        {"/data/v1.2/01.CAMERA.x", true, "/data/v1.2/01.CAMERA.AVI"},
        {"/data/.hidden", true, "/data/.hidden.AVI"},
        {"/media/usb/rec/02.H264", false, driveC.path() / "02.AVI"},
        {"/media/usb/rec/02CAMERA_REMOTE_BACKUP", false, driveC.path() / "02CAMERA_REMOTE_BACKUP.AVI"},
    };
    // These sources are never created; the name is worked out from the path and the flag alone.
    for (const Case& c : cases)
        EXPECT_EQ(dvr::player::AviOutputPath(c.source, c.fixed), c.output) << c.source;

    // A source off fixed disks: its folder is what is judged.
    TempDir temp;
    // ReadAviSource opens and reads its source, so unlike the paths above this one has to be a
    // real recording.
    dvr::test::writeFile(temp / "03.H264", dvr::test::makeDownloadRecording(
                                               dvr::test::makeChannelBlocks(spec(352, 240, 2, 1, 1))));
    fs::path judged;
    AviFields fields;
    ASSERT_EQ(dvr::player::ReadAviSource(temp / "03.H264", fields,
                                         [&judged](const fs::path& folder) {
                                             // Keeps the path the predicate was asked about. The
                                             // check below expects the folder and not the file,
                                             // and the answer false sends the output to the C
                                             // drive folder.
                                             judged = folder;
                                             return false;
                                         }),
              AviSourceResult::Read);
    EXPECT_EQ(judged, temp.path());
    EXPECT_EQ(fields.output, driveC.path() / "03.AVI");
}

TEST(AviConversion, FrameWalkEndsAtTheFirstBadPositionOrCutFrame)
{
    TempDir temp;
    const std::vector<dvr::test::FixtureBlock> blocks =
        dvr::test::makeChannelBlocks(spec(352, 240, 6, 1, 1));
    const Bytes download = dvr::test::makeDownloadRecording(blocks);
    // 1024 is where the data of a download begins, behind its file header. The walks over download
    // bytes start at the same position, so the offsets found can be compared directly.
    const std::vector<dvr::test::ExpectedIndexEntry> entries =
        dvr::test::indexEntriesOf(blocks, 1024);
    std::vector<dvr::player::AviSourceFrame> all;
    // An index entry points at a frame's header, while the walk reports where the payload starts,
    // 32 bytes further on. A frame indexed at 2000 is therefore expected at 2032, with the entry's
    // length unchanged.
    for (const auto& e : entries)
        all.push_back({e.offset + 32ull, e.length});

    // Takes the size from the bytes just written, so a shortened or lengthened copy is walked with
    // its own end of file.
    const auto walk = [&temp](const Bytes& bytes, uint64_t start) {
        dvr::test::writeFile(temp / "f", bytes);
        const dvr::FileHandle file = dvr::FileHandle::openForReading(temp / "f");
        return dvr::player::ScanAviFrames(file, bytes.size(), start);
    };
    EXPECT_EQ(walk(download, 1024), all);
    // A frame cut off by the end of the file is left out.
    EXPECT_EQ(walk(Bytes(download.begin(), download.end() - 1), 1024),
              std::vector(all.begin(), all.end() - 1));
    // A spoiled sync word ends the walk before that frame.
    Bytes spoiled = download;
    // Hits the second byte of the header of frame 3. Frames 0 to 2 remain; frames 4 and 5 are
    // still intact behind the damage but are not returned, because the walk does not search for
    // the next good header.
    spoiled[entries[3].offset + 1] = 0x7F;
    EXPECT_EQ(walk(spoiled, 1024), std::vector(all.begin(), all.begin() + 3));
    // Two VolPrefix blocks at one position: the second is no frame header.
    Bytes doubled = download;
    const Bytes vol = dvr::test::makeVolPrefix();
    // Put in at 1024, the extra prefix comes directly before the one of the first block. The walk
    // steps over one prefix and then needs a frame header, so it ends at once with no frame at
    // all.
    doubled.insert(doubled.begin() + 1024, vol.begin(), vol.end());
    EXPECT_TRUE(walk(doubled, 1024).empty());
    // An indexed live recording from 0: the index behind the data is no frame.
    const Bytes live = dvr::test::makeLiveRecording(blocks);
    // A live recording has no file header, so its offsets count from 0.
    const std::vector<dvr::test::ExpectedIndexEntry> liveEntries =
        dvr::test::indexEntriesOf(blocks, 0);
    const std::vector<dvr::player::AviSourceFrame> found = walk(live, 0);
    // Had the walk run on into the index, there would be more frames than entries. This has to be
    // an ASSERT, since back() on an empty vector is undefined.
    ASSERT_EQ(found.size(), liveEntries.size());
    EXPECT_EQ(found.back().payloadOffset, liveEntries.back().offset + 32ull);
}

// Takes each source the whole way: fields from ReadAviSource, conversion with those fields, then
// three independent readings of the result by ffprobe, ffmpeg and the RIFF parser of the fixtures.
TEST(AviConversion, AviHoldsTheParameterSetsAndEveryPayload)
{
    struct Case {
        const char* what;
        int width, height;
        uint8_t standard, divisor;
        int frames;
        bool live;
        int framesPerSecond;
        const char* rate;
        bool cut = false; // the file ends one byte into its last frame's payload
    };
    const std::vector<Case> cases = {
        {"download 352 x 240 at 25", 352, 240, dvr::test::kVideoPal, 1, 12, false, 25, "25/1"},
        {"backup 704 x 576 at 30", 704, 576, dvr::test::kVideoNtsc, 1, 7, false, 30, "30/1"},
        {"live recording at 6", 352, 240, dvr::test::kVideoPal, 100, 9, true, 6, "6/1"},
        {"a single frame", 352, 240, dvr::test::kVideoPal, 1, 1, false, 25, "25/1"},
        {"last frame cut: left out", 352, 240, dvr::test::kVideoPal, 1, 8, false, 25, "25/1", true},
        {"two frames, the second cut: one written", 352, 240, dvr::test::kVideoPal, 1, 2, false, 25,
         "25/1", true},
    };
    TempDir temp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<dvr::test::FixtureBlock> blocks =
            dvr::test::makeChannelBlocks(spec(c.width, c.height, c.frames, c.standard, c.divisor));
        const fs::path source = temp / "01.H264";
        if (c.live) {
            dvr::test::makeLiveRecording(blocks, source);
        } else {
            Bytes bytes = dvr::test::makeRecorderBackup(blocks);
            // Takes away all of the last payload but one byte: for a payload of 100 bytes, 99 go.
            // The last frame's header stays whole and still promises the full length, so the
            // converter must notice the cut by comparing that length with the end of the file.
            if (c.cut)
                bytes.resize(bytes.size() - blocks.back().back().payload.size() + 1);
            dvr::test::writeFile(source, bytes);
        }
        AviFields fields;
        ASSERT_EQ(dvr::player::ReadAviSource(source, fields, kFixed), AviSourceResult::Read);
        ASSERT_EQ(fields.framesPerSecond, c.framesPerSecond);
        const AviConversionOutcome outcome =
            convert(source, fields.output, fields.width, fields.height, fields.framesPerSecond,
                    fields.headerless);
        // A cut costs exactly the last frame: 8 frames give 7, and 2 give 1.
        const int written = c.cut ? c.frames - 1 : c.frames;
        ASSERT_EQ(outcome.result, AviConversionResult::Finished) << outcome.message;
        EXPECT_EQ(outcome.message, "FINISH");
        EXPECT_EQ(outcome.framesWritten, static_cast<uint32_t>(written));

        std::ostringstream expected;
        expected << "h264," << c.width << ',' << c.height << ',' << c.rate << ',' << written;
        EXPECT_EQ(probe(fields.output), expected.str());

        // Parameter sets, then every payload as recorded (the cut one left out).
        std::vector<Bytes> payloads = payloadsOf(blocks);
        payloads.resize(static_cast<size_t>(written));
        // The sets are expected once, in front of the first payload, and not again before later
        // key frames.
        Bytes stream = parameterSets(c.width, c.height);
        for (const Bytes& p : payloads)
            stream.insert(stream.end(), p.begin(), p.end());
        EXPECT_TRUE(copiedStream(fields.output, temp.path()) == stream);

        const dvr::test::AviLayout avi = dvr::test::inspectAvi(fields.output);
        ASSERT_TRUE(avi.parsed) << avi.toolOutput;
        EXPECT_EQ(avi.problems, "");
        // Checked before the loop below, which reads the index by payload number.
        ASSERT_EQ(avi.index.size(), payloads.size());
        EXPECT_EQ(avi.totalFrames, payloads.size());
        // The parameter sets share the first frame's chunk and have none of their own. That is why
        // the index can have one entry for each payload and still describe the whole stream.
        EXPECT_EQ(avi.dataChunks[0].size,
                  parameterSets(c.width, c.height).size() + payloads[0].size());
        // The key entries are the stream's key frames (IDR slices, 0x65).
        const std::vector<bool> keys = keyFramesOf(blocks);
        // Runs over the payloads and not the keys: for a cut source the keys still include the
        // frame that was left out. 0x10 is the AVI index flag for a key frame, and no other flag
        // may be set.
        for (size_t k = 0; k < payloads.size(); ++k)
            EXPECT_EQ(avi.index[k].flags, keys[k] ? 0x10u : 0u) << k;
        // The next row converts to the same path, and an AVI left here could hide that it wrote
        // nothing.
        fs::remove(fields.output);
    }
}

// A camera's stream (libx264, nal_ref_idc 3: IDR slices 0x65 behind their
// parameter sets 0x67): the index flags exactly the stream's IDR frames, so a
// player seeking into the middle starts at the key frame there, not at frame 0.
TEST(AviConversion, CameraStreamKeyFramesAreIndexedAndSeekable)
{
    constexpr int kWidth = 176;
    constexpr int kHeight = 144;
    constexpr int kFrames = 100; // IDR frames 0, 25, 50 and 75
    const std::vector<dvr::test::EncodedFrame> camera =
        dvr::test::makeCameraStream(kWidth, kHeight, kFrames);
    // Fewer frames than asked for means the encoder is missing or failed; the loop below would
    // then read past the end of the vector.
    ASSERT_EQ(camera.size(), static_cast<size_t>(kFrames)) << dvr::test::missingCameraEncoderText();
    std::vector<dvr::test::FixtureBlock> blocks;
    std::vector<size_t> streamKeys;
    for (int k = 0; k < kFrames; ++k) {
        // Five frames to a block make 20 blocks. The key frames expected at 0, 25, 50 and 75 are
        // multiples of 5, so each of them opens a block.
        if (k % 5 == 0)
            blocks.emplace_back();
        dvr::test::FixtureFrame f;
        f.header.width = kWidth;
        f.header.height = kHeight;
        f.header.videoStandard = dvr::test::kVideoPal;
        f.header.rateDivisor = 1;
        f.header.frameType = camera[k].key ? dvr::test::kKeyFrameType : dvr::test::kNonKeyFrameType;
        // Stamps at 25 frames a second: frame 55 gets 55 / 25 = 2 whole seconds and 5 x 40000 =
        // 200000 microseconds, that is 2.2 s. They agree with the PAL rate field, so the proposed
        // rate stays 25.
        f.header.seconds = 1767225600 + static_cast<uint32_t>(k / 25);
        f.header.microseconds = static_cast<uint32_t>(k % 25) * 40000;
        f.payload = camera[k].payload;
        blocks.back().push_back(f);
        if (camera[k].key)
            streamKeys.push_back(static_cast<size_t>(k));
    }
    // Pins down what the encoder produced before the AVI is judged, since the seek times at the
    // end depend on these exact positions.
    ASSERT_EQ(streamKeys, (std::vector<size_t>{0, 25, 50, 75}));

    TempDir temp;
    const fs::path source = temp / "01.H264";
    dvr::test::makeDownloadRecording(blocks, false, source);
    AviFields fields;
    ASSERT_EQ(dvr::player::ReadAviSource(source, fields, kFixed), AviSourceResult::Read);
    EXPECT_EQ(fields.framesPerSecond, 25);
    const AviConversionOutcome outcome =
        convert(source, fields.output, kWidth, kHeight, fields.framesPerSecond, false);
    ASSERT_EQ(outcome.result, AviConversionResult::Finished) << outcome.message;

    const dvr::test::AviLayout avi = dvr::test::inspectAvi(fields.output);
    ASSERT_TRUE(avi.parsed) << avi.toolOutput;
    EXPECT_EQ(avi.problems, "");
    ASSERT_EQ(avi.index.size(), static_cast<size_t>(kFrames));
    std::vector<size_t> indexKeys;
    for (size_t k = 0; k < avi.index.size(); ++k)
        if (avi.index[k].flags & 0x10u)
            indexKeys.push_back(k);
    EXPECT_EQ(indexKeys, streamKeys);
    EXPECT_EQ(probe(fields.output), "h264,176,144,25/1,100");

    // Seeking to 2.2 s (frame 55) starts at the key frame 50 (2 s), to 3.5 s
    // at frame 75; the start stays at frame 0.
    EXPECT_EQ(firstPacketAfterSeek(fields.output, 2.2), "2.000000,K_");
    EXPECT_EQ(firstPacketAfterSeek(fields.output, 3.5), "3.000000,K_");
    EXPECT_EQ(firstPacketAfterSeek(fields.output, 0.5), "0.000000,K_");
}

// The frame rate proposed for a source agrees with its frames' time stamps
// when they span two seconds or more and differ from the rate field by more
// than a tenth: a live recording at one frame a second whose rate field says
// 6 becomes an AVI as long as the recording.
TEST(AviConversion, ProposedRateFollowsTheTimeStamps)
{
    struct Case {
        const char* what;
        bool live;
        uint8_t standard, divisor;
        int frames;
        uint32_t stepMicroseconds; // between the frames' stamps
        int proposed;
    };
    // The rate is the number of steps over the time they span, rounded: 31 frames a second apart
    // give 30 / 30 = 1, and 40 frames at 1.04 s give 39 / 40.56 = 0.96, so 1. At 42553
    // microseconds it is 23.5, within 2.5 of the field's 25, which is kept; at 80000 it is 12.5,
    // rounded up to 13.
    const std::vector<Case> cases = {
        {"live, rate field 6, one frame a second", true, dvr::test::kVideoPal, 100, 31, 1000000, 1},
        {"live, rate field 6, a frame every 1.04 s", true, dvr::test::kVideoNtsc, 100, 40, 1040000,
         1},
        {"live, rate field 6, two frames a second", true, dvr::test::kVideoPal, 100, 21, 500000, 2},
        {"live, rate field 6, 6 a second: kept", true, dvr::test::kVideoPal, 100, 30, 166667, 6},
        {"live PAL at 25: the field's 30 gives way", true, dvr::test::kVideoPal, 1, 60, 40000, 25},
        {"live NTSC at 30: kept", true, dvr::test::kVideoNtsc, 1, 70, 33333, 30},
        {"download at 25: kept", false, dvr::test::kVideoPal, 1, 75, 40000, 25},
        {"download at 25, stamps 23.5 a second: within a tenth, kept", false, dvr::test::kVideoPal,
         1, 75, 42553, 25},
        {"download at 25, stamps 12.5 a second", false, dvr::test::kVideoPal, 1, 40, 80000, 13},
        {"live, rate field 6, 1.5 s of stamps: too short to tell", true, dvr::test::kVideoPal, 100,
         4, 500000, 6},
    };
    TempDir temp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<dvr::test::FixtureBlock> blocks =
            dvr::test::makeChannelBlocks(spec(352, 240, c.frames, c.standard, c.divisor));
        // Runs on across the blocks, so the new stamps are evenly spaced over the whole recording
        // and not restarted in each block.
        uint64_t at = 0;
        for (dvr::test::FixtureBlock& block : blocks)
            for (dvr::test::FixtureFrame& frame : block) {
                frame.header.seconds = 1767225600 + static_cast<uint32_t>(at / 1000000);
                frame.header.microseconds = static_cast<uint32_t>(at % 1000000);
                at += c.stepMicroseconds;
            }
        // From the first stamp to the last, so one step fewer than there are frames: 21 frames
        // half a second apart span 10 s.
        const double span = static_cast<double>(c.frames - 1) * c.stepMicroseconds / 1e6;
        const fs::path source = temp / "01.H264";
        if (c.live)
            dvr::test::makeLiveRecording(blocks, source);
        else
            dvr::test::makeDownloadRecording(blocks, false, source);
        AviFields fields;
        ASSERT_EQ(dvr::player::ReadAviSource(source, fields, kFixed), AviSourceResult::Read);
        EXPECT_EQ(fields.headerless, c.live);
        ASSERT_EQ(fields.framesPerSecond, c.proposed);
        // The short row keeps the field's rate, and its AVI would not match the recording: 4
        // frames at 6 a second last 0.67 s against 1.5 s of stamps.
        if (span < 2.0)
            continue;

        // The AVI lasts as long as the recording (plus its last frame).
        const AviConversionOutcome outcome =
            convert(source, fields.output, fields.width, fields.height, fields.framesPerSecond,
                    fields.headerless);
        ASSERT_EQ(outcome.result, AviConversionResult::Finished) << outcome.message;
        const double duration = probedDuration(fields.output);
        // The rate is a whole number, so the length can be off by the rounding. 40 frames at 1.04
        // s span 40.56 s and play for 40 s at rate 1; with the last frame 41.56 s are expected,
        // and the difference of 1.56 s is inside the tenth, 4.06 s. The check after it is tight:
        // frames over rate, as 60 / 25 = 2.4 s.
        EXPECT_NEAR(duration, span + 1.0 / c.proposed, 0.1 * span) << "recording " << span << " s";
        EXPECT_NEAR(duration, static_cast<double>(c.frames) / c.proposed, 0.001);
        fs::remove(fields.output);
    }
}

TEST(AviConversion, RateOfTheTimeStamps)
{
    using dvr::player::AviFrameStamp;
    struct Case {
        const char* what;
        int field;
        uint64_t frames;
        AviFrameStamp first, last;
        int proposed;
    };
    // Stamps are seconds and microseconds. 23 frames in 2 s make 22 / 2 = 11, exactly a tenth
    // above 10, so the field stays; 24 make 11.5, which is more and rounds to 12. A field of 0
    // gives way to 50 / 2 = 25. Stamps that are unset, run backwards or span less than 2 s leave
    // the field alone, and the result is kept within 1 to 1000.
    const std::vector<Case> cases = {
        {"31 frames in 30 s", 6, 31, {1000, 0}, {1030, 0}, 1},
        {"exactly 2 s", 6, 3, {1000, 500000}, {1002, 500000}, 1},
        {"just under 2 s", 6, 3, {1000, 500000}, {1002, 499999}, 6},
        {"10 % off: kept", 10, 23, {1000, 0}, {1002, 0}, 10},
        {"more than 10 % off", 10, 24, {1000, 0}, {1002, 0}, 12},
        {"a rate below one half rounds up to 1", 6, 2, {1000, 0}, {1010, 0}, 1},
        {"a field of 0", 0, 51, {1000, 0}, {1002, 0}, 25},
        {"stamps running backwards", 6, 31, {1030, 0}, {1000, 0}, 6},
        {"an unset first stamp", 6, 31, {0, 0}, {1030, 0}, 6},
        {"an unset last stamp", 6, 31, {1000, 0}, {0, 0}, 6},
        {"one frame", 6, 1, {1000, 0}, {1030, 0}, 6},
        {"microseconds beyond a second count as 999999", 6, 31, {1000, 4000000}, {1030, 0}, 1},
        {"more than 1000 a second: 1000", 6, 5000, {1000, 0}, {1002, 0}, 1000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dvr::player::FramesPerSecondFromStamps(c.field, c.frames, c.first, c.last),
                  c.proposed)
            << c.what;
}

// The user may change the size before converting: the parameter sets and the
// AVI headers take the fields' size, the frames stay as recorded.
TEST(AviConversion, ParameterSetsAndHeadersTakeTheFieldsSize)
{
    TempDir temp;
    const std::vector<dvr::test::FixtureBlock> blocks =
        dvr::test::makeChannelBlocks(spec(352, 240, 3, dvr::test::kVideoPal, 1));
    const fs::path source = temp / "01.H264";
    dvr::test::makeDownloadRecording(blocks, false, source);
    // Converts a 352 x 240 recording as 704 x 480, passing the size directly as a user's edit of
    // the fields would.
    const AviConversionOutcome outcome = convert(source, temp / "01.AVI", 704, 480, 25, false);
    ASSERT_EQ(outcome.result, AviConversionResult::Finished) << outcome.message;
    Bytes stream = parameterSets(704, 480);
    for (const Bytes& p : payloadsOf(blocks))
        stream.insert(stream.end(), p.begin(), p.end());
    EXPECT_TRUE(copiedStream(temp / "01.AVI", temp.path()) == stream);
    const dvr::test::AviLayout avi = dvr::test::inspectAvi(temp / "01.AVI");
    ASSERT_TRUE(avi.parsed) << avi.toolOutput;
    EXPECT_EQ(avi.width, 704u);
    EXPECT_EQ(avi.height, 480u);
    // The frame rectangle is left, top, right, bottom, so its last two numbers must follow the
    // changed size as well.
    EXPECT_EQ(avi.frameRect, (std::vector<int>{0, 0, 704, 480}));
}

TEST(AviConversion, NothingToConvertWritesNothing)
{
    TempDir temp;
    // A download whose data does not start with a frame.
    Bytes noFrame = dvr::test::makeRecordingFileHeader({});
    // Fills up to 2000 bytes, which leaves 976 bytes of 0x11 behind the 1024 where the data
    // starts: something to read, but no frame header.
    noFrame.resize(2000, 0x11);
    struct Case {
        const char* what;
        Bytes bytes;
    };
    for (const Case& c : {Case{"header only", dvr::test::makeRecordingFileHeader({})},
                          Case{"no frame behind the header", noFrame}, Case{"empty file", {}}}) {
        SCOPED_TRACE(c.what);
        dvr::test::writeFile(temp / "01.H264", c.bytes);
        const AviConversionOutcome outcome =
            convert(temp / "01.H264", temp / "01.AVI", 352, 240, 30, false);
        EXPECT_EQ(outcome.result, AviConversionResult::NoFrame);
        EXPECT_EQ(outcome.message, "ERROR : No Frame");
        // The missing frame is reported without leaving an empty AVI that a player would then fail
        // to open.
        EXPECT_FALSE(fs::exists(temp / "01.AVI"));
    }
}

TEST(AviConversion, SizeLimitAndWriteFailuresAreReported)
{
    TempDir temp;
    const std::vector<dvr::test::FixtureBlock> blocks =
        dvr::test::makeChannelBlocks(spec(352, 240, 10, 1, 1));
    const fs::path source = temp / "01.H264";
    dvr::test::makeDownloadRecording(blocks, false, source);
    const std::vector<Bytes> payloads = payloadsOf(blocks);

    // Room for the first four frames only.
    uint64_t limit = 6156 + 8 + ((parameterSets(352, 240).size() + payloads[0].size() + 1) & ~1ull);
    for (int k = 1; k < 4; ++k)
        limit += 8 + ((payloads[k].size() + 1) & ~size_t{1});
    // Each frame also needs its 16-byte entry in the index at the end of the file. The limit is
    // thus met exactly by four frames, and the fifth has no room left.
    limit += 4 * 16;
    AviConversionOutcome outcome = convert(source, temp / "cut.AVI", 352, 240, 25, false, limit);
    EXPECT_EQ(outcome.result, AviConversionResult::SizeLimit);
    EXPECT_EQ(outcome.message, "ERROR : AVI File Size Limit (4 GB), 4 of 10 Frames Written");
    // Reaching the limit is reported as an error, yet the AVI is finished and kept: ffprobe
    // decodes the four frames that fitted.
    EXPECT_EQ(probe(temp / "cut.AVI"), "h264,352,240,25/1,4");

    // A full disk: the old output stays, and no temporary file is left.
    dvr::test::writeText(temp / "full.AVI", "old");
    {
        // Held in a block of its own so that the limit covers this one conversion and not the file
        // access that follows.
        dvr::test::FileSizeLimit full(4096);
        // If the limit were not in force, the conversion would succeed and the checks below would
        // fail for a misleading reason.
        ASSERT_TRUE(full.active());
        outcome = convert(source, temp / "full.AVI", 352, 240, 25, false);
    }
    EXPECT_EQ(outcome.result, AviConversionResult::WriteFailed);
    EXPECT_EQ(outcome.message, "ERROR : AVI File Write Fail");
    EXPECT_EQ(dvr::test::readText(temp / "full.AVI"), "old");

    // The output's folder does not exist and is not created; the failure comes when the file is
    // opened, so it has a result and message of its own.
    outcome = convert(source, temp / "missing/x.AVI", 352, 240, 25, false);
    EXPECT_EQ(outcome.result, AviConversionResult::CreateFailed);
    EXPECT_EQ(outcome.message, "ERROR : AVI File Create Fail");

    // Lists the folder after all three conversions, so a temporary file left by any of them would
    // show up as an extra name. The names are sorted because directory_iterator gives them in no
    // fixed order.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(temp.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"01.H264", "cut.AVI", "full.AVI"}));
}

TEST(AviConversion, AbortLeavesNoFile)
{
    TempDir temp;
    const fs::path source = temp / "01.H264";
    dvr::test::makeDownloadRecording(dvr::test::makeChannelBlocks(spec(352, 240, 5, 1, 1)), false,
                                     source);
    // Built by hand because convert() passes an abort flag that is never set. The members not
    // named here keep the job's defaults.
    dvr::player::AviConversionJob job;
    job.source = dvr::FileHandle::openForReading(source);
    job.output = temp / "01.AVI";
    job.width = 352;
    job.height = 240;
    dvr::player::AviConversionProgress progress;
    // Set before the start, so the conversion must see it without help from another thread and the
    // outcome does not depend on timing.
    const std::atomic<bool> abort{true};
    const AviConversionOutcome outcome = dvr::player::RunAviConversion(job, progress, abort);
    EXPECT_EQ(outcome.result, AviConversionResult::Aborted);
    // Unlike the failures, an abort carries no message.
    EXPECT_TRUE(outcome.message.empty());
    EXPECT_FALSE(fs::exists(temp / "01.AVI"));
}

TEST(AviConversion, FieldRules)
{
    struct Rate {
        int field, used;
    };
    // A rate outside 1 to 1000 is moved to the nearer bound and not refused: -5 becomes 1 and 1001
    // becomes 1000.
    for (const Rate& r : {Rate{30, 30}, Rate{0, 1}, Rate{-5, 1}, Rate{1000, 1000}, Rate{1001, 1000}})
        EXPECT_EQ(dvr::player::AviFramesPerSecond(r.field), r.used) << r.field;
    struct Size {
        int width, height;
        bool valid;
    };
    // A size, by contrast, is accepted or refused as it stands. 16 x 16 and 1920 x 1088 still
    // pass, while a width of 15 or 1921 or a height of 1089, one step beyond, does not.
    for (const Size& s : {Size{352, 240, true}, Size{16, 16, true}, Size{1920, 1088, true},
                          Size{0, 240, false}, Size{-352, 240, false}, Size{15, 240, false},
                          Size{1921, 240, false}, Size{352, 1089, false}})
        EXPECT_EQ(dvr::player::IsValidAviPictureSize(s.width, s.height), s.valid)
            << s.width << " x " << s.height;
}

} // namespace
