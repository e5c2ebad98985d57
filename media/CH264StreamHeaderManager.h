#pragma once
// Builds the fixed pair of H.264 parameter sets (sequence and picture
// parameter set, Annex B with start codes) that every decoder of the programs
// gets before the first frame of a channel and again whenever the picture size
// changes. The recorder's streams carry no parameter sets of their own.

#include "media/CH264BitStream.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class CH264StreamHeaderManager {
public:
    // Picture sizes the programs accept from the recorder and from files.
    static constexpr int kMinPictureSize = 16;
    static constexpr int kMaxPictureWidth = 1920;
    static constexpr int kMaxPictureHeight = 1088;
    // Room the destination of MakeHeader needs for every accepted size.
    static constexpr size_t kMaxHeaderBytes = CH264BitStream::kBufferBytes;

    CH264StreamHeaderManager();
    virtual ~CH264StreamHeaderManager();
    CH264StreamHeaderManager(const CH264StreamHeaderManager&) = delete;
    CH264StreamHeaderManager& operator=(const CH264StreamHeaderManager&) = delete;

    static bool IsValidPictureSize(int width, int height);

    // Writes SPS and PPS for the picture size into `destination` and sets
    // `length`. Sizes outside 16..1920 x 16..1088 and a destination smaller than
    // the result are refused: false and length 0. Width and height are rounded
    // down to whole macroblocks; no cropping is signalled.
    bool MakeHeader(int width, int height, uint8_t* destination, size_t capacity, size_t& length);

    // The steps of MakeHeader, writing into the owned bit stream.
    bool WriteSps(int width, int height);
    bool WritePps();
    // Exp-Golomb codes ue(v) and se(v); exact for every value whose code fits
    // the buffer (ue up to 0xFFFFFFFE, se down to -0x7FFFFFFF).
    bool WriteUe(uint32_t value);
    bool WriteSe(int32_t value);

    CH264BitStream& BitStream() { return *m_stream; }

private:
    std::unique_ptr<CH264BitStream> m_stream;
};
