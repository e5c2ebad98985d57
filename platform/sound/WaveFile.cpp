/*
 * Walks the chunks of a RIFF/WAVE file held in memory and remembers the first format chunk and the
 * first data chunk, in whichever order they come. The format fields are checked after the walk,
 * and the sound is filled in last, so a failure leaves it cleared.
 */
#include "platform/sound/WaveFile.h"

#include "platform/bytes/Bytes.h"

#include <cstring>

namespace dvr::sound {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint32_t kMaxRate = 384000;

bool hasTag(const uint8_t* p, const char* tag)
{
    return std::memcmp(p, tag, 4) == 0;
}

} // namespace

const char* toString(WaveResult result)
{
    switch (result) {
    case WaveResult::ok:
        return "ok";
    case WaveResult::truncated:
        return "truncated";
    case WaveResult::notRiffWave:
        return "not a RIFF/WAVE file";
    case WaveResult::badChunkSize:
        return "chunk size past the end";
    case WaveResult::noFormat:
        return "no format chunk";
    case WaveResult::noData:
        return "no data chunk";
    case WaveResult::notPcm:
        return "not PCM";
    case WaveResult::unsupportedFormat:
        return "unsupported PCM format";
    }
    return "unknown";
}

WaveResult parseWave(std::span<const uint8_t> bytes, WaveSound& sound)
{
    sound = {};
    if (bytes.size() < 12)
        return WaveResult::truncated;
    if (!hasTag(bytes.data(), "RIFF") || !hasTag(bytes.data() + 8, "WAVE"))
        return WaveResult::notRiffWave;
    // Sizes are taken in 64 bits so that no sum of them can wrap.
    const uint64_t riffEnd = 8 + static_cast<uint64_t>(getLE32(bytes.data() + 4));
    if (riffEnd > bytes.size())
        return WaveResult::truncated;
    if (riffEnd < 12)
        return WaveResult::badChunkSize;

    const uint8_t* format = nullptr;
    std::span<const uint8_t> data;
    bool haveData = false;
    uint64_t at = 12;
    // Stops once both chunks are found, so whatever follows them is not examined.
    while (at < riffEnd && !(format && haveData)) {
        if (riffEnd - at < 8)
            return WaveResult::truncated;
        const uint8_t* chunk = bytes.data() + at;
        const uint64_t size = getLE32(chunk + 4);
        // The check above guarantees 8 bytes for the chunk header, so this subtraction cannot
        // wrap.
        if (size > riffEnd - at - 8)
            return WaveResult::badChunkSize;
        if (hasTag(chunk, "fmt ") && !format) {
            // The fields read below reach up to byte 16 of the chunk.
            if (size < 16)
                return WaveResult::noFormat;
            format = chunk + 8;
        } else if (hasTag(chunk, "data") && !haveData) {
            data = bytes.subspan(static_cast<size_t>(at + 8), static_cast<size_t>(size));
            haveData = true;
        }
        // A chunk of 5 bytes at 12 puts the next at 26. The padding can step one past riffEnd,
        // which ends the loop.
        at += 8 + size + (size & 1); // chunks are padded to an even length
    }
    if (!format)
        return WaveResult::noFormat;
    if (!haveData)
        return WaveResult::noData;

    const uint16_t tag = getLE16(format);
    const uint16_t channels = getLE16(format + 2);
    const uint32_t rate = getLE32(format + 4);
    const uint16_t blockAlign = getLE16(format + 12);
    const uint16_t bits = getLE16(format + 14);
    if (tag != kFormatPcm)
        return WaveResult::notPcm;
    // Requiring a matching blockAlign (4 for 16-bit stereo) also rules out zero, by which the
    // remainder below would divide.
    if ((bits != 8 && bits != 16) || (channels != 1 && channels != 2) || rate == 0 ||
        rate > kMaxRate || blockAlign != channels * (bits / 8))
        return WaveResult::unsupportedFormat;

    sound.format.sample = bits == 8 ? SampleFormat::u8 : SampleFormat::s16le;
    sound.format.channels = channels;
    sound.format.rate = rate;
    // Drops an incomplete last frame: 10 bytes with a blockAlign of 4 leave 8.
    sound.samples = data.first(data.size() - data.size() % blockAlign);
    return WaveResult::ok;
}

} // namespace dvr::sound
