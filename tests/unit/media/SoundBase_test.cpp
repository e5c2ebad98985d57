// CBuffer's two ways of being made and what it frees; the sound objects'
// format setters and the derived fields they recompute.

#include "media/CBuffer.h"
#include "media/CSoundOut.h"

#include <gtest/gtest.h>

TEST(CBuffer, AllocatesOwnsOrLends)
{
    {
        CBuffer owned(1000, true);
        ASSERT_NE(owned.GetData(), nullptr);
        EXPECT_EQ(owned.GetLength(), 1000);
        EXPECT_TRUE(owned.OwnsData());
        owned.GetData()[999] = 1; // the whole size is there (the sanitizer checks)
    }                             // freed here, or the leak checker says so
    uint8_t* taken = nullptr;
    {
        CBuffer handedOver(64, false);
        taken = handedOver.GetData();
        ASSERT_NE(taken, nullptr);
    }
    taken[63] = 1; // still ours after the buffer went
    delete[] taken;

    uint8_t memory[16] = {};
    {
        CBuffer lent(memory, 16);
        EXPECT_EQ(lent.GetData(), memory);
        EXPECT_EQ(lent.GetLength(), 16);
        EXPECT_FALSE(lent.OwnsData());
        lent.SetLength(3);
        EXPECT_EQ(lent.GetLength(), 3);
    } // frees nothing: memory is on the stack

    CBuffer nothing(nullptr, 500);
    EXPECT_EQ(nothing.GetData(), nullptr);
    EXPECT_EQ(nothing.GetLength(), 0);
    for (const int32_t size : {0, -1, -100000}) {
        CBuffer empty(size, true);
        EXPECT_EQ(empty.GetData(), nullptr) << size;
        EXPECT_EQ(empty.GetLength(), 0) << size;
    }
}

TEST(CSoundBase, DefaultsAndDerivedFields)
{
    CSoundOut sound;
    const WAVEFORMATEX defaults = sound.GetFormat();
    EXPECT_EQ(defaults.wFormatTag, 1);
    EXPECT_EQ(defaults.nChannels, 1);
    EXPECT_EQ(defaults.nSamplesPerSec, 8000u);
    EXPECT_EQ(defaults.wBitsPerSample, 16);
    EXPECT_EQ(defaults.nBlockAlign, 2);
    EXPECT_EQ(defaults.nAvgBytesPerSec, 16000u);
    EXPECT_EQ(defaults.cbSize, 0);
    EXPECT_EQ(sound.GetBufferSamples(), 20);

    struct Case {
        int32_t bits;
        int32_t channels;
        int32_t rate;
        uint16_t blockAlign;
        uint32_t bytesPerSec;
    };
    for (const Case c : {Case{8, 1, 11025, 1, 11025}, Case{16, 2, 22050, 4, 88200},
                         Case{8, 2, 8000, 2, 16000}, Case{16, 1, 8000, 2, 16000}}) {
        // Every setter recomputes, whatever the order.
        sound.SetBitsPerSample(c.bits);
        sound.SetChannels(c.channels);
        sound.SetSamplesPerSec(c.rate);
        WAVEFORMATEX f = sound.GetFormat();
        EXPECT_EQ(f.nBlockAlign, c.blockAlign);
        EXPECT_EQ(f.nAvgBytesPerSec, c.bytesPerSec);
        sound.SetSamplesPerSec(c.rate);
        sound.SetChannels(c.channels);
        sound.SetBitsPerSample(c.bits);
        f = sound.GetFormat();
        EXPECT_EQ(f.nBlockAlign, c.blockAlign);
        EXPECT_EQ(f.nAvgBytesPerSec, c.bytesPerSec);
        EXPECT_EQ(sound.GetBitsPerSample(), c.bits);
        EXPECT_EQ(sound.GetChannels(), c.channels);
        EXPECT_EQ(sound.GetSamplesPerSec(), c.rate);
    }
    sound.SetBufferSamples(80000);
    EXPECT_EQ(sound.GetBufferSamples(), 80000);
}
