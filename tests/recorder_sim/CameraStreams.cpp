/*
 * Hands out one encoded stream per channel, taken from a cache file when that holds exactly the
 * requested set and encoded afresh otherwise. makeCameraStreams first settles the channel and
 * frame counts, because these and the picture size make up both the file name and the header that
 * readCache compares. Whatever its source, a stream must pass the same wellFormed test before it
 * is returned. After encoding, writeCache stores the result; a failure there is dropped, so the
 * caller still gets its streams.
 */
#include "tests/recorder_sim/CameraStreams.h"

#include "tests/recorder_sim/SimWire.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

namespace dvr::sim {

namespace {

// Bump when the pictures, the encoder settings or the file layout change.
constexpr int kCacheVersion = 1;
constexpr char kMagic[8] = {'D', 'V', 'R', 'C', 'A', 'M', 'S', '\n'};
// 1 MiB. Bounds a length field read from a cache file; wellFormed holds fresh frames to the same
// limit, so whatever gets written can also be read back.
constexpr uint32_t kMaxFrameBytes = 1u << 20;

// Two channels of 704x576 with 50 frames give "camera-704x576-50f-2ch-v1.cache". Sets of different
// shape therefore live side by side instead of replacing each other.
std::filesystem::path cachePath(const std::filesystem::path& folder, int channels, int width,
                                int height, int frames)
{
    char name[96];
    std::snprintf(name, sizeof name, "camera-%dx%d-%df-%dch-v%d.cache", width, height, frames,
                  channels, kCacheVersion);
    return folder / name;
}

// Keys exactly at the starts of the key frame intervals, nothing empty.
bool wellFormed(const std::vector<test::EncodedFrame>& frames, int count)
{
    if (frames.size() != static_cast<size_t>(count))
        return false;
    // With 50 frames, 0 and 25 must be keys and the other 48 must not; an extra key frame fails
    // the stream as much as a lacking one.
    for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i].payload.empty() || frames[i].payload.size() > kMaxFrameBytes ||
            frames[i].key != (i % CameraStreams::kKeyInterval == 0))
            return false;
    return true;
}

// Layout: the magic, then width, height, channels, frames (u32 each), then per
// frame a key byte, the length (u32) and the payload.
bool readCache(const std::filesystem::path& path, CameraStreams& streams, int channels, int frames)
{
    std::ifstream in(path, std::ios::binary);
    std::error_code noSize;
    // For an absent file this reports an error and no usable size, so the test below has to come
    // before the buffer is made.
    const auto size = std::filesystem::file_size(path, noSize);
    if (!in || noSize)
        return false;
    Bytes bytes(size);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (static_cast<size_t>(in.gcount()) != bytes.size())
        return false;
    // The header takes 24 bytes: 8 of magic, then values at offsets 8, 12, 16 and 20. The size is
    // tested first in the condition, which keeps those reads inside the buffer.
    size_t at = sizeof kMagic + 16;
    if (bytes.size() < at || !std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin()) ||
        readU32(&bytes[8]) != static_cast<uint32_t>(streams.width) ||
        readU32(&bytes[12]) != static_cast<uint32_t>(streams.height) ||
        readU32(&bytes[16]) != static_cast<uint32_t>(channels) ||
        readU32(&bytes[20]) != static_cast<uint32_t>(frames))
        return false;
    streams.channels.assign(static_cast<size_t>(channels), {});
    for (auto& channel : streams.channels) {
        for (int i = 0; i < frames; ++i) {
            // `at` never passes the end, so the subtraction cannot wrap; adding to `at` and
            // comparing would need more care. Five bytes are the key byte and the length.
            if (bytes.size() - at < 5)
                return false;
            test::EncodedFrame frame;
            frame.key = bytes[at] != 0;
            const uint32_t length = readU32(&bytes[at + 1]);
            at += 5;
            if (length > kMaxFrameBytes || bytes.size() - at < length)
                return false;
            frame.payload.assign(bytes.begin() + static_cast<ptrdiff_t>(at),
                                 bytes.begin() + static_cast<ptrdiff_t>(at + length));
            at += length;
            channel.push_back(std::move(frame));
        }
        if (!wellFormed(channel, frames))
            return false;
    }
    // Bytes left over after the last frame also make the file invalid. On failure `streams` may be
    // partly filled; the caller resets its channels before encoding.
    return at == bytes.size();
}

void writeCache(const std::filesystem::path& path, const CameraStreams& streams, int frames)
{
    Bytes bytes(std::begin(kMagic), std::end(kMagic));
    appendU32(bytes, static_cast<uint32_t>(streams.width));
    appendU32(bytes, static_cast<uint32_t>(streams.height));
    appendU32(bytes, static_cast<uint32_t>(streams.channels.size()));
    appendU32(bytes, static_cast<uint32_t>(frames));
    for (const auto& channel : streams.channels) {
        for (const test::EncodedFrame& frame : channel) {
            bytes.push_back(frame.key ? 1 : 0);
            appendU32(bytes, static_cast<uint32_t>(frame.payload.size()));
            bytes.insert(bytes.end(), frame.payload.begin(), frame.payload.end());
        }
    }
    // Written aside and renamed, so that a simulator starting meanwhile reads
    // either no file or a whole one.
    std::filesystem::path temporary = path;
    // The process id keeps simulators that encode at the same time from writing into one temporary
    // file.
    temporary += "." + std::to_string(::getpid()) + ".tmp";
    std::error_code ignored;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Flushing brings out a late write error, such as a full disk, before the rename could put
        // a short file in place.
        if (!out.flush()) {
            out.close();
            std::filesystem::remove(temporary, ignored);
            return;
        }
    }
    std::filesystem::rename(temporary, path, ignored);
    if (ignored)
        std::filesystem::remove(temporary, ignored);
}

} // namespace

std::shared_ptr<const CameraStreams> makeCameraStreams(int channels, int width, int height,
                                                       int frames,
                                                       const std::filesystem::path& cacheFolder,
                                                       std::string& error)
{
    // Tested before the cache is looked at, so without the encoder even a good cache file is not
    // used.
    if (!test::haveCameraEncoder()) {
        error = test::missingCameraEncoderText();
        return nullptr;
    }
    channels = std::clamp(channels, 1, 16);
    const int k = CameraStreams::kKeyInterval;
    // Rounds up to whole intervals of 25: 26 becomes 50, 50 stays, and 0 or less becomes 25.
    frames = std::max(k, (frames + k - 1) / k * k);
    auto streams = std::make_shared<CameraStreams>();
    streams->width = width;
    streams->height = height;
    const std::filesystem::path path =
        cacheFolder.empty() ? std::filesystem::path() : cachePath(cacheFolder, channels, width, height, frames);
    if (!path.empty() && readCache(path, *streams, channels, frames))
        return streams;

    // One encoder per channel, as many at once as there are processors.
    streams->channels.assign(static_cast<size_t>(channels), {});
    // Each worker takes the next index until none is left, so no channel is encoded twice. The
    // vector already has its full size and a worker writes only the elements it took, hence no
    // lock.
    std::atomic<int> next{0};
    // hardware_concurrency may return 0 when the count is unknown; the clamp then leaves one
    // worker.
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < std::min(workers, static_cast<unsigned>(channels)); ++w) {
        threads.emplace_back([&] {
            for (int c = next++; c < channels; c = next++)
                streams->channels[static_cast<size_t>(c)] =
                    test::makeCameraStream(width, height, frames, 0, c);
        });
    }
    for (std::thread& t : threads)
        t.join();
    // Runs after the joins, when all results are in place. One bad stream fails the whole set, and
    // nothing is cached.
    for (int c = 0; c < channels; ++c) {
        if (!wellFormed(streams->channels[static_cast<size_t>(c)], frames)) {
            error = "the libx264 encoder did not make the camera stream of channel " +
                    std::to_string(c + 1) + " (" + std::to_string(width) + "x" +
                    std::to_string(height) + ", a key frame every " + std::to_string(k) + ")";
            return nullptr;
        }
    }
    if (!path.empty())
        writeCache(path, *streams, frames);
    return streams;
}

} // namespace dvr::sim
