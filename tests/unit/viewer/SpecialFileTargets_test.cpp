// A named pipe or a device standing at the path of a download or a local
// recording: the stream thread's write is refused at once as a failed write
// (the usual write-failure report), never left waiting for a reader.

#include "media/CMPEG4FileIdx.h"
#include "tests/fixtures/StreamFixtures.h"
#include "tests/fixtures/TestSupport.h"
#include "viewer/live/LiveRecorder.h"
#include "viewer/search/core/DownloadNames.h"
#include "viewer/search/core/DownloadWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace dvr;
namespace fs = std::filesystem;

// The maker runs after the test knows the exact path the writer will use, since that path comes
// from the writer or the recorder.
struct SpecialFile {
    const char* name;
    std::function<void(const fs::path&)> make;
};

// The two kinds fail in different ways if they are let through. Opening a pipe for writing waits
// until a reader comes, whereas /dev/null accepts every byte and would report success while the
// data is lost. A refusal therefore has to look at the kind of file.
std::vector<SpecialFile> specialFiles()
{
    return {
        {"named pipe without reader", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"device (a link to /dev/null)",
         [](const fs::path& p) { fs::create_symlink("/dev/null", p); }},
    };
}

// Runs `write` on a thread of its own and returns its result; a write that
// waits for a pipe's reader is freed by opening the pipe for reading, and
// fails the test.
template <typename Result>
Result withoutBlocking(const fs::path& path, std::function<Result()> write)
{
    // The launch policy forces a real thread; a deferred call would run only inside get() and
    // could block the test itself.
    auto result = std::async(std::launch::async, std::move(write));
    if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // A non-fatal failure, because the function must still return a result and let the waiting
        // thread go.
        ADD_FAILURE() << "the write waits on " << path;
        // With O_NONBLOCK this open returns at once even without a writer, and its arrival
        // releases a writer stuck in open(). Without it get() would wait forever, and so would the
        // future's destructor.
        const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
        // The result is fetched before the reader is closed: a writer whose last reader is gone
        // gets SIGPIPE, which by default ends the process.
        const Result r = result.get();
        if (reader >= 0)
            ::close(reader);
        return r;
    }
    return result.get();
}

// The smallest useful input: one key frame with a 16-byte payload, laid out as a stream block.
std::vector<uint8_t> oneBlock()
{
    dvr::test::FixtureFrame frame;
    frame.header.frameType = dvr::test::kKeyFrameType;
    frame.payload.assign(16, 0x42);
    return dvr::test::makeStreamBlock({frame});
}

TEST(SpecialFileTargets, ADownloadIntoAPipeOrDeviceFailsAtOnce)
{
    for (const SpecialFile& special : specialFiles()) {
        SCOPED_TRACE(special.name);
        dvr::test::TempDir folder;
        DownloadWriter writer(folder.path(), 200);
        const fs::path path = writer.filePath(2);
        special.make(path);
        // A fatal assertion inside the maker leaves only its lambda, so the test has to ask here
        // whether the pipe really was created.
        ASSERT_FALSE(HasFailure());
        const std::vector<uint8_t> block = oneBlock();
        // Starts as true so that the check below proves the failed write cleared it.
        bool firstWrite = true;
        const DownloadWrite result = withoutBlocking<DownloadWrite>(path, [&] {
            return writer.write(2, block, RecordedFrameHeader{}, firstWrite);
        });
        EXPECT_EQ(result, DownloadWrite::Failed);
        EXPECT_FALSE(firstWrite);
        // The check follows links, so it also shows that the writer did not replace the pipe or
        // the link with a file of its own.
        EXPECT_FALSE(fs::is_regular_file(path));
        // The other channels go on being written.
        EXPECT_EQ(writer.write(3, block, RecordedFrameHeader{}, firstWrite),
                  DownloadWrite::Written);
        EXPECT_TRUE(firstWrite);
        // The good channel's file is 1024 bytes longer than its one block.
        EXPECT_EQ(fs::file_size(writer.filePath(3)), 1024 + block.size());
    }
}

// A check made only when a channel's file is created would miss this case. The first block makes a
// regular file, which is then swapped for a pipe under the same name. A writer that held on to the
// removed file would report success here.
TEST(SpecialFileTargets, ADownloadWhosePipeAppearsAfterItsFirstBlockFailsAtOnce)
{
    dvr::test::TempDir folder;
    DownloadWriter writer(folder.path(), 200);
    const std::vector<uint8_t> block = oneBlock();
    bool firstWrite = false;
    ASSERT_EQ(writer.write(1, block, RecordedFrameHeader{}, firstWrite), DownloadWrite::Written);
    const fs::path path = writer.filePath(1);
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(withoutBlocking<DownloadWrite>(
                  path, [&] { return writer.write(1, block, RecordedFrameHeader{}, firstWrite); }),
              DownloadWrite::Failed);
}

TEST(SpecialFileTargets, ARecordingIntoAPipeOrDeviceFailsAtOnce)
{
    for (const SpecialFile& special : specialFiles()) {
        SCOPED_TRACE(special.name);
        dvr::test::TempDir dir;
        std::vector<std::string> lines;
        // The lines are declared before the recorder, so the callback's reference stays valid for
        // as long as the recorder lives.
        LiveRecorder recorder([&lines](const std::string& line) { lines.push_back(line); });
        ASSERT_EQ(recorder.OnRecord(true, true, dir.path().string() + "/",
                                    std::chrono::system_clock::now())
                      .result,
                  RecordResult::Started);
        // The recording has to be started first, because the folder is asked of the running
        // recorder. The pipe then takes the place of channel 3's file before its first block
        // arrives.
        const fs::path path = recorder.recordFolder() / "03.H264";
        special.make(path);
        ASSERT_FALSE(HasFailure());
        const std::vector<uint8_t> block = oneBlock();
        CMPEG4FileIdx index;
        index.BuildFromBuffer(block.data(), block.size());
        const std::vector<FrameIndexEntry> entries = index.GetEntries();
        // The refusal comes at the opening, so not a byte of the block has gone out.
        EXPECT_EQ(withoutBlocking<RecordWrite>(
                      path, [&] { return recorder.WriteBlock(3, block, entries); }),
                  RecordWrite::OpenFailed);
        // One channel's failure doesn't end the recording: channel 4 is still written and the stop
        // is reported as a normal one.
        EXPECT_EQ(recorder.WriteBlock(4, block, entries), RecordWrite::Written);
        EXPECT_EQ(recorder.StopRecording().result, RecordResult::Stopped);
        EXPECT_FALSE(fs::is_regular_file(path));
    }
}

} // namespace
