// CSoundIn on the test device (capture reads a file): known samples reach the
// callback in order, in whole buffers of the set size, with silence past the
// end of what the device delivers; a missing device is an error result with
// its report, not a running thread.

#include "media/CSoundIn.h"
#include "tests/fixtures/AlsaTestFiles.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/unit/media/SoundTestSupport.h"

#include <gtest/gtest.h>
#include <random>

using namespace dvr::soundtest;
using dvr::test::AlsaTestFiles;
using dvr::test::waitFor;

TEST(CSoundIn, KnownSamplesReachTheCallbackInOrder)
{
    AlsaTestFiles files;
    // Five and a half buffers of the viewer's size (2048 samples, 4096 bytes).
    std::mt19937 generator(5);
    std::vector<int16_t> samples(2048 * 5 + 1024);
    for (int16_t& s : samples)
        s = static_cast<int16_t>(generator() | 1); // never 0, so silence shows
    const std::vector<uint8_t> bytes = dvr::test::pcm16Bytes(samples);
    dvr::test::writeFile(files.captureFile(), bytes);

    CSoundIn in;
    in.SetBufferSamples(2048);
    CaptureSink sink;
    sink.keep = 8;
    in.SetCallback(&CaptureSink::Callback, &sink);
    ASSERT_TRUE(in.Start());
    ASSERT_TRUE(waitFor([&] {
        const std::lock_guard lock(sink.mutex);
        return sink.buffers.size() == sink.keep;
    }));
    in.Stop();

    std::vector<uint8_t> got;
    for (const auto& buffer : sink.buffers) {
        EXPECT_EQ(buffer.size(), 4096u);
        got.insert(got.end(), buffer.begin(), buffer.end());
    }
    ASSERT_EQ(got.size(), 8u * 4096u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), got.begin()));
    EXPECT_TRUE(std::all_of(got.begin() + static_cast<std::ptrdiff_t>(bytes.size()), got.end(),
                            [](uint8_t b) { return b == 0; }));
}

TEST(CSoundIn, MissingDeviceIsAnErrorNotAThread)
{
    warmThreads();
    const size_t threadsBefore = threadCount();
    AlsaTestFiles files; // no capture file: the device cannot open
    WarningCatcher warnings;
    CSoundIn in;
    CaptureSink sink;
    in.SetCallback(&CaptureSink::Callback, &sink);
    EXPECT_FALSE(in.Start());
    EXPECT_TRUE(warnings.texts().empty()); // the viewer's objects stay silent
    in.SetReportErrors(true);
    EXPECT_FALSE(in.Start());
    EXPECT_EQ(warnings.texts(),
              std::vector<std::string>{"WAVEIN:2:No such file or directory in Start()"});
    EXPECT_FALSE(in.IsStarted());
    EXPECT_EQ(threadCount(), threadsBefore);
    EXPECT_EQ(sink.callCount(), 0u);
    in.Stop(); // nothing to stop, never reports
    EXPECT_EQ(warnings.texts().size(), 1u);
}
