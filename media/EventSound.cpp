#include "media/EventSound.h"

#include "platform/bytes/Bytes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace dvr {

namespace {

// The ids the viewer's event code plays.
constexpr int kAlarmSoundId = 223;
constexpr int kMotionSoundId = 224;

struct WaveLayout {
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
};

// A canonical 44-byte RIFF/WAVE PCM header followed by `data`.
std::vector<uint8_t> makeWave(const WaveLayout& layout, const std::vector<uint8_t>& data)
{
    const uint16_t blockAlign = static_cast<uint16_t>(layout.channels * layout.bits / 8);
    std::vector<uint8_t> wave(44 + data.size());
    uint8_t* p = wave.data();
    std::copy_n("RIFF", 4, p);
    putLE32(p + 4, static_cast<uint32_t>(36 + data.size()));
    std::copy_n("WAVEfmt ", 8, p + 8);
    putLE32(p + 16, 16);
    putLE16(p + 20, 1); // PCM
    putLE16(p + 22, layout.channels);
    putLE32(p + 24, layout.rate);
    putLE32(p + 28, layout.rate * blockAlign);
    putLE16(p + 32, blockAlign);
    putLE16(p + 34, layout.bits);
    std::copy_n("data", 4, p + 36);
    putLE32(p + 40, static_cast<uint32_t>(data.size()));
    std::copy(data.begin(), data.end(), p + 44);
    return wave;
}

// A sine note with a little third harmonic for edge, between `start` and `end`
// seconds, with 5 ms ramps so that it starts and stops without a click.
double beep(double t, double start, double end, double frequency)
{
    if (t < start || t >= end)
        return 0.0;
    constexpr double ramp = 0.005;
    const double envelope = std::min({1.0, (t - start) / ramp, (end - t) / ramp});
    const double phase = 2 * std::numbers::pi * frequency * (t - start);
    return envelope * (std::sin(phase) + 0.3 * std::sin(3 * phase)) / 1.3;
}

// Alarm: three beeps of 0.25 s, high-low-high, 0.08 s apart.
std::vector<uint8_t> makeAlarm()
{
    const WaveLayout layout{1, 11025, 8};
    const size_t frames = static_cast<size_t>(0.91 * layout.rate);
    std::vector<uint8_t> data(frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / layout.rate;
        const double v =
            beep(t, 0.0, 0.25, 988.0) + beep(t, 0.33, 0.58, 784.0) + beep(t, 0.66, 0.91, 988.0);
        data[i] = static_cast<uint8_t>(std::lround(128 + 100 * v));
    }
    return makeWave(layout, data);
}

// A 16-bit sample of `v` (-1..1) at about 60% of full scale.
uint16_t sample16(double v)
{
    return static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 20000)));
}

// Motion: two struck notes (E6, then C6) that die away, the first to the
// left, the second to the right.
std::vector<uint8_t> makeMotion()
{
    const WaveLayout layout{2, 22050, 16};
    const size_t frames = static_cast<size_t>(0.63 * layout.rate);
    std::vector<uint8_t> data(frames * 4);
    auto note = [](double t, double start, double frequency) {
        if (t < start)
            return 0.0;
        const double since = t - start;
        const double attack = std::min(1.0, since / 0.01);
        return attack * std::exp(-since * 7.0) * std::sin(2 * std::numbers::pi * frequency * since);
    };
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / layout.rate;
        const double first = note(t, 0.0, 1318.5);
        const double second = note(t, 0.28, 1046.5);
        // Both ramp to silence over the last 20 ms.
        const double tail = std::min(1.0, (0.63 - t) / 0.02);
        const double left = tail * (0.9 * first + 0.35 * second);
        const double right = tail * (0.35 * first + 0.9 * second);
        putLE16(data.data() + 4 * i, sample16(left));
        putLE16(data.data() + 4 * i + 2, sample16(right));
    }
    return makeWave(layout, data);
}

} // namespace

std::span<const uint8_t> eventSound(int id)
{
    static const std::vector<uint8_t> alarm = makeAlarm();
    static const std::vector<uint8_t> motion = makeMotion();
    if (id == kAlarmSoundId)
        return alarm;
    if (id == kMotionSoundId)
        return motion;
    return {};
}

} // namespace dvr
