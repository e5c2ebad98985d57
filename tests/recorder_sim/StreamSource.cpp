/*
 * Produces the blocks a channel sends, with time stamps calculated from frame numbers, not read
 * from a clock. Live blocks come from nextBlock(), which moves m_next along one continuous frame
 * sequence; faultBlock() takes such a block and damages its headers. Playback blocks depend on the
 * caller's start second and block number and leave m_next alone. Each of these calls updates
 * m_lastDuration, which the caller reads after the call to pace or time the next block. Payloads
 * come from camera streams if set, otherwise from generated pictures.
 */
#include "tests/recorder_sim/StreamSource.h"

#include "tests/fixtures/YuvPicture.h"
#include "tests/recorder_sim/CameraStreams.h"

#include <algorithm>

namespace dvr::sim {

namespace {

constexpr uint8_t kVariableRate = 100;
constexpr uint16_t kHugeSize = 4000;
constexpr uint32_t kOverrunBytes = 1000;

} // namespace

StreamSource::StreamSource(int channel, const StreamSettings& settings)
    : m_channel(channel), m_settings(settings), m_writer(settings.width, settings.height),
      m_picture(test::makeChannelPicture(channel - 1, settings.width, settings.height))
{
}

int64_t StreamSource::baseRate() const
{
    return m_settings.videoStandard == 1 ? 25 : 30;
}

// Kind 9 adds one: at PAL with divisor 1 the result is 2, so a frame lasts 80 ms instead of 40. A
// rate of 100 gives 1 even for kind 9, and 0 becomes 1, which keeps frame durations above zero.
int64_t StreamSource::divisor() const
{
    const int divisor = m_settings.rateDivisor + (m_settings.kind == 9 ? 1 : 0);
    return divisor == 0 || m_settings.rateDivisor == kVariableRate ? 1 : divisor;
}

uint64_t StreamSource::keyInterval() const
{
    if (m_settings.camera)
        return CameraStreams::kKeyInterval;
    // At least 1, because nextBlock() divides by it.
    return static_cast<uint64_t>(std::max(1, m_settings.keyInterval));
}

std::chrono::microseconds StreamSource::duration(uint64_t frames) const
{
    // Multiplies before dividing, and callers pass a total frame count, so rounding doesn't add
    // up: at 30 frames per second one frame gives 33333 µs, but three give exactly 100000.
    return std::chrono::microseconds(static_cast<int64_t>(frames) * divisor() * 1000000 /
                                     baseRate());
}

// Fills everything but the frame type, which each caller must set. Channel numbers go into the
// header from zero: channel 1 as 0, channel 16 as 15.
test::FixtureFrame StreamSource::stampedFrame(uint32_t seconds, uint32_t microseconds,
                                              Bytes payload) const
{
    test::FixtureFrame f;
    f.header.videoStandard = m_settings.videoStandard;
    f.header.rateDivisor = m_settings.rateDivisor;
    f.header.channel = static_cast<uint8_t>((m_channel - 1) & 15);
    f.header.kind = m_settings.kind;
    f.header.width = static_cast<uint16_t>(m_settings.width);
    f.header.height = static_cast<uint16_t>(m_settings.height);
    f.header.seconds = seconds;
    f.header.microseconds = microseconds;
    f.payload = std::move(payload);
    return f;
}

test::FixtureFrame StreamSource::frame(uint64_t number, bool key)
{
    const int64_t micros = duration(number).count();
    Bytes payload;
    if (m_settings.camera) {
        const auto& frames = m_settings.camera->of(m_channel);
        // The recording repeats when it runs out, while the time stamps keep rising with `number`.
        // Here `key` affects just the header's type, not the payload.
        payload = frames[number % frames.size()].payload;
    } else {
        payload = key ? m_writer.keyFrame(m_picture) : m_writer.skipFrame();
    }
    // At PAL with divisor 1, frame 30 lies 1200000 µs after the start: one second and 200000 µs.
    test::FixtureFrame f =
        stampedFrame(m_settings.startSeconds + static_cast<uint32_t>(micros / 1000000),
                     static_cast<uint32_t>(micros % 1000000), std::move(payload));
    f.header.frameType = key ? test::kKeyFrameType : test::kNonKeyFrameType;
    return f;
}

Bytes StreamSource::playbackBlock(uint32_t firstSeconds, uint64_t number)
{
    const int count = std::max(1, m_settings.framesPerBlock);
    test::FixtureBlock frames;
    if (m_settings.camera) {
        // The channel's camera stream, each block from one of its key frames on.
        const auto& camera = m_settings.camera->of(m_channel);
        // Block numbers cycle through the key frames: with 100 frames and an interval of 25 there
        // are four, so block 5 starts at frame 25. A recording shorter than one interval counts as
        // having one.
        const uint64_t keyFrames = std::max<uint64_t>(1, camera.size() / keyInterval());
        const uint64_t from = (number % keyFrames) * keyInterval();
        for (int i = 0; i < count; ++i) {
            const uint64_t at = (from + static_cast<uint64_t>(i)) % camera.size();
            const int64_t micros = duration(static_cast<uint64_t>(i)).count();
            test::FixtureFrame f = stampedFrame(firstSeconds + static_cast<uint32_t>(micros / 1000000),
                                                static_cast<uint32_t>(micros % 1000000),
                                                camera[at].payload);
            // Taken from the recorded frame, since a block longer than the key interval contains
            // further key frames.
            f.header.frameType =
                camera[at].key ? test::kKeyFrameType : test::kNonKeyFrameType;
            frames.push_back(std::move(f));
        }
        m_lastDuration = duration(static_cast<uint64_t>(count));
        return test::makeStreamBlock(frames);
    }
    // The picture changes with each block and repeats after 16: channel 3 shows picture 2 in block
    // 0 and picture 1 in block 15.
    const int picture = static_cast<int>((static_cast<uint64_t>(m_channel - 1) + number) % 16);
    // Encodes a key frame when the picture differs from the last one, so asking for the same
    // picture again reuses the stored bytes.
    if (picture != m_playbackPicture) {
        m_playbackKeyFrame = m_writer.keyFrame(
            test::makeChannelPicture(picture, m_settings.width, m_settings.height));
        m_playbackPicture = picture;
    }
    for (int i = 0; i < count; ++i) {
        const int64_t micros = duration(static_cast<uint64_t>(i)).count();
        test::FixtureFrame f =
            stampedFrame(firstSeconds + static_cast<uint32_t>(micros / 1000000),
                         static_cast<uint32_t>(micros % 1000000),
                         i == 0 ? m_playbackKeyFrame : m_writer.skipFrame());
        f.header.frameType = i == 0 ? test::kKeyFrameType : test::kNonKeyFrameType;
        frames.push_back(std::move(f));
    }
    m_lastDuration = duration(static_cast<uint64_t>(count));
    return test::makeStreamBlock(frames);
}

Bytes StreamSource::nextBlock(bool fullFrame)
{
    const uint64_t keyInterval = this->keyInterval();
    test::FixtureBlock frames;
    if (fullFrame) {
        const int count = std::max(1, m_settings.framesPerBlock);
        // m_next carries on across blocks, so key frames fall on multiples of the interval even if
        // a block's frame count doesn't divide it.
        for (int i = 0; i < count; ++i, ++m_next)
            frames.push_back(frame(m_next, m_next % keyInterval == 0));
        m_lastDuration = duration(static_cast<uint64_t>(count));
    } else {
        // Key frames only: the next one, and the time up to the one after it.
        m_next = (m_next + keyInterval - 1) / keyInterval * keyInterval;
        // m_next has been rounded up to a multiple of the interval: with 25, frame 7 becomes 25,
        // while 25 stays. Switching over from full frames thus doesn't step back in time.
        frames.push_back(frame(m_next, true));
        m_next += keyInterval;
        m_lastDuration = duration(keyInterval);
    }
    return test::makeStreamBlock(frames);
}

// Uses up a regular block, so numbering and duration continue as if no fault had occurred. Kinds
// other than HugePicture and FrameOverrun come back unchanged; StreamConnection applies those
// while sending.
Bytes StreamSource::faultBlock(StreamFault::Kind kind, bool fullFrame)
{
    Bytes block = nextBlock(fullFrame);
    // Frame headers sit behind the VolPrefix, each followed by its payload.
    size_t position = test::kVolPrefixBytes;
    size_t last = position;
    while (position + test::kFrameHeaderBytes <= block.size()) {
        last = position;
        // The low 20 bits of this word hold the payload length, which leads to the next header;
        // the upper 12 bits are left out of the step.
        const uint32_t info = readU32(block.data() + position + 4);
        if (kind == StreamFault::Kind::HugePicture) {
            // Low byte first: 4000 is 0x0FA0, so A0 0F goes into width and height.
            block[position + 8] = kHugeSize & 0xFF;
            block[position + 9] = kHugeSize >> 8;
            block[position + 10] = kHugeSize & 0xFF;
            block[position + 11] = kHugeSize >> 8;
        }
        position += test::kFrameHeaderBytes + (info & 0xFFFFF);
    }
    if (kind == StreamFault::Kind::FrameOverrun) {
        const uint32_t info = readU32(block.data() + last + 4);
        // A payload of 5000 bytes is declared as 6000 while the block keeps its size. The cap
        // stops a large sum from spilling into the upper 12 bits, which are written back as they
        // were.
        const uint32_t length = std::min<uint32_t>((info & 0xFFFFF) + kOverrunBytes, 0xFFFFF);
        writeU32(block.data() + last + 4, (info & ~0xFFFFFu) | length);
    }
    return block;
}

} // namespace dvr::sim
