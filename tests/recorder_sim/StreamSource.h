#pragma once
// The video of one channel as the simulated recorder streams it: blocks of a
// VolPrefix and frames whose H.264 data carries the channel's own picture
// (makeChannelPicture of the channel, from 0): a key frame every keyInterval
// frames, P_Skip frames between them, time stamps advancing by the frame
// interval. Without full frames every block holds one key frame. With camera
// streams in the settings the frames are the channel's camera stream instead,
// looped.
// One source per stream connection; one thread uses it.

#include "tests/fixtures/H264Writer.h"
#include "tests/fixtures/StreamFixtures.h"
#include "tests/recorder_sim/SimWire.h"
#include "tests/recorder_sim/StreamSettings.h"

#include <chrono>
#include <cstdint>

namespace dvr::sim {

class StreamSource {
public:
    StreamSource(int channel, const StreamSettings& settings);

    // The next block (without its 8-digit length).
    Bytes nextBlock(bool fullFrame);
    // How long the frames of the last block last.
    std::chrono::microseconds lastBlockDuration() const { return m_lastDuration; }

    // Block `number` (from 0) of a playback whose blocks start at `firstSeconds`:
    // framesPerBlock frames, the first a key frame, showing the picture of
    // channel (c - 1 + number) mod 16, stamped from firstSeconds on. With
    // camera streams: the channel's camera frames from one of its key frames
    // on (block n from key frame n, looped).
    Bytes playbackBlock(uint32_t firstSeconds, uint64_t number);

    // A block spoiled as the fault says (BadLengthText, OversizeLength and
    // DropMidBlock spoil the framing instead: see StreamConnection).
    Bytes faultBlock(StreamFault::Kind kind, bool fullFrame);

private:
    test::FixtureFrame frame(uint64_t number, bool key);
    test::FixtureFrame stampedFrame(uint32_t seconds, uint32_t microseconds, Bytes payload) const;
    int64_t baseRate() const; // frames per second of the video standard
    int64_t divisor() const;  // of the frame rate, at least 1
    uint64_t keyInterval() const;
    // How long `frames` frames last (exact to the microsecond from the start).
    std::chrono::microseconds duration(uint64_t frames) const;

    const int m_channel; // 1..16
    const StreamSettings m_settings;
    test::H264Writer m_writer;
    test::YuvPicture m_picture;
    int m_playbackPicture = -1; // channel index of m_playbackKeyFrame's picture
    Bytes m_playbackKeyFrame;
    uint64_t m_next = 0; // number of the next frame
    std::chrono::microseconds m_lastDuration{0};
};

} // namespace dvr::sim
