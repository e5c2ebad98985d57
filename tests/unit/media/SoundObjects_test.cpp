// What CSoundIn and CSoundOut share: Start refuses without a callback or user
// pointer and when already started (changing nothing); Stop when not started
// does nothing; Start after Stop works and start/stop cycles, also from two
// threads at once, leave no thread and no callback behind; the destructor
// stops; a format given to Start replaces the object's (its derived fields
// recomputed); a format the device cannot take fails Start and is reported
// only when the owner asked for reports.

#include "media/CSoundIn.h"
#include "media/CSoundOut.h"
#include "tests/fixtures/AlsaTestFiles.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/unit/media/SoundTestSupport.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>

using namespace dvr::soundtest;
using dvr::test::waitFor;

namespace {

// A callback that keeps either object busy at about a device's pace: playback
// gets 256 bytes of silence each time, capture's buffers are counted.
struct Busy {
    std::atomic<int> calls{0};
    std::atomic<int32_t> lastOffered{0};

    static int Callback(CBuffer* buffer, void* user)
    {
        auto* self = static_cast<Busy*>(user);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        self->lastOffered = buffer->GetLength();
        if (buffer->GetLength() >= 256) {
            std::memset(buffer->GetData(), 0, 256);
            buffer->SetLength(256);
        }
        ++self->calls;
        return 1;
    }
};

template <typename T> struct Traits;
template <> struct Traits<CSoundIn> {
    static constexpr const char* thread = "sound-in";
    static constexpr const char* startPlace = "WAVEIN:16:Invalid argument in Start()";
};
template <> struct Traits<CSoundOut> {
    static constexpr const char* thread = "sound-out";
    static constexpr const char* startPlace = "WAVEOUT:16:Invalid argument in start()";
};

template <typename T> class SoundObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Capture needs something to read.
        dvr::test::writeFile(files.captureFile(), std::vector<uint8_t>(64000, 0));
        warmThreads();
        threadsBefore = threadCount();
    }

    bool threadRuns() const
    {
        const auto names = threadNames();
        return std::find(names.begin(), names.end(), Traits<T>::thread) != names.end();
    }

    dvr::test::AlsaTestFiles files;
    size_t threadsBefore = 0;
    Busy busy;
};

using SoundObjects = ::testing::Types<CSoundIn, CSoundOut>;
TYPED_TEST_SUITE(SoundObject, SoundObjects);

TYPED_TEST(SoundObject, RefusesToStartWithoutCallbackOrUserOrTwice)
{
    TypeParam sound;
    WAVEFORMATEX stereo;
    stereo.nChannels = 2;
    EXPECT_FALSE(sound.Start(&stereo)); // nothing set
    sound.SetCallback(&Busy::Callback, nullptr);
    EXPECT_FALSE(sound.Start(&stereo));
    sound.SetCallback(nullptr, &this->busy);
    EXPECT_FALSE(sound.Start(&stereo));
    // Refused starts leave the format alone and start nothing.
    EXPECT_EQ(sound.GetChannels(), 1);
    EXPECT_FALSE(sound.IsStarted());
    EXPECT_EQ(threadCount(), this->threadsBefore);

    sound.SetCallback(&Busy::Callback, &this->busy);
    ASSERT_TRUE(sound.Start());
    EXPECT_FALSE(sound.Start(&stereo));
    EXPECT_EQ(sound.GetChannels(), 1);
    EXPECT_TRUE(sound.IsStarted());
    sound.Stop();
    sound.Stop(); // not started: nothing
    EXPECT_FALSE(sound.IsStarted());
}

TYPED_TEST(SoundObject, StartStopCyclesLeaveNoThreadAndNoCallback)
{
    TypeParam sound;
    sound.SetBufferSamples(256);
    sound.SetCallback(&Busy::Callback, &this->busy);
    for (int cycle = 0; cycle < 10; ++cycle) {
        ASSERT_TRUE(sound.Start()) << cycle;
        EXPECT_TRUE(sound.IsStarted());
        const int before = this->busy.calls;
        ASSERT_TRUE(waitFor([&] { return this->busy.calls > before; })) << cycle;
        EXPECT_TRUE(this->threadRuns());
        sound.Stop();
        const int stopped = this->busy.calls;
        EXPECT_FALSE(sound.IsStarted());
        EXPECT_EQ(threadCount(), this->threadsBefore) << cycle;
        EXPECT_FALSE(this->threadRuns());
        EXPECT_EQ(this->busy.calls, stopped);
    }
}

TYPED_TEST(SoundObject, StartAndStopFromTwoThreadsAreSerialised)
{
    TypeParam sound;
    sound.SetBufferSamples(256);
    sound.SetCallback(&Busy::Callback, &this->busy);
    std::atomic<int> started{0};
    auto hammer = [&] {
        for (int i = 0; i < 20; ++i) {
            if (sound.Start())
                ++started;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sound.Stop();
        }
    };
    std::thread first(hammer);
    std::thread second(hammer);
    first.join();
    second.join();
    EXPECT_GE(started.load(), 20);
    EXPECT_FALSE(sound.IsStarted());
    EXPECT_EQ(threadCount(), this->threadsBefore);
}

TYPED_TEST(SoundObject, DestructorStops)
{
    {
        TypeParam sound;
        sound.SetBufferSamples(256);
        sound.SetCallback(&Busy::Callback, &this->busy);
        ASSERT_TRUE(sound.Start());
        ASSERT_TRUE(waitFor([&] { return this->busy.calls > 0; }));
    }
    EXPECT_EQ(threadCount(), this->threadsBefore);
    EXPECT_FALSE(holdsOpen(this->files.playbackFile()));
}

TYPED_TEST(SoundObject, FormatGivenToStartReplacesTheObjectsFormat)
{
    TypeParam sound;
    sound.SetBufferSamples(300);
    sound.SetCallback(&Busy::Callback, &this->busy);
    WAVEFORMATEX format;
    format.nChannels = 2;
    format.nSamplesPerSec = 11025;
    format.wBitsPerSample = 8;
    format.nBlockAlign = 99; // not trusted: recomputed
    format.nAvgBytesPerSec = 1;
    ASSERT_TRUE(sound.Start(&format));
    ASSERT_TRUE(waitFor([&] { return this->busy.calls > 0; }));
    sound.Stop();
    EXPECT_EQ(this->busy.lastOffered, 2 * 300);
    const WAVEFORMATEX now = sound.GetFormat();
    EXPECT_EQ(now.nChannels, 2);
    EXPECT_EQ(now.nSamplesPerSec, 11025u);
    EXPECT_EQ(now.wBitsPerSample, 8);
    EXPECT_EQ(now.nBlockAlign, 2);
    EXPECT_EQ(now.nAvgBytesPerSec, 22050u);

    // A later Start without a format keeps it.
    this->busy.lastOffered = 0;
    const int before = this->busy.calls;
    ASSERT_TRUE(sound.Start());
    ASSERT_TRUE(waitFor([&] { return this->busy.calls > before; }));
    sound.Stop();
    EXPECT_EQ(this->busy.lastOffered, 2 * 300);
}

TYPED_TEST(SoundObject, UnplayableFormatFailsAndIsReportedOnlyWhenAsked)
{
    WarningCatcher warnings;
    TypeParam sound;
    sound.SetCallback(&Busy::Callback, &this->busy);
    sound.SetBitsPerSample(24);
    EXPECT_FALSE(sound.Start());
    EXPECT_TRUE(warnings.texts().empty());
    sound.SetReportErrors(true);
    EXPECT_FALSE(sound.Start());
    EXPECT_EQ(warnings.texts(), std::vector<std::string>{Traits<TypeParam>::startPlace});
    EXPECT_FALSE(sound.IsStarted());
    EXPECT_EQ(threadCount(), this->threadsBefore);

    // Buffer sizes of 0 or beyond what a buffer may hold fail the same way.
    sound.SetBitsPerSample(16);
    for (const int32_t samples : {0, -5, 0x7FFFFFFF}) {
        sound.SetBufferSamples(samples);
        EXPECT_FALSE(sound.Start()) << samples;
    }
    sound.SetBufferSamples(2048);
    EXPECT_TRUE(sound.Start());
}

} // namespace
