#pragma once
// Reads a file front to back in large chunks and hands out short views of it,
// so that a scan which looks at a few bytes per frame costs one read per chunk
// instead of a seek and a read per frame. A view that lies in the chunk held
// is served from memory; any other view starts a new chunk at its offset, so
// payloads longer than a chunk are skipped, not read. The buffer is no larger
// than the part of the file the reader may read, so a small file costs a small
// buffer.
// One thread uses a reader at a time; the FileHandle must outlive it.

#include "media/FileHandle.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dvr {

class ChunkedFileReader {
public:
    static constexpr std::size_t DEFAULT_CHUNK = 1 << 20;

    // Reads `file` up to offset `end` (bytes beyond it are never read).
    ChunkedFileReader(const FileHandle& file, uint64_t end, std::size_t chunk = DEFAULT_CHUNK);

    struct View {
        const uint8_t* data = nullptr;
        // min(want, end - offset), less when the file turned out shorter.
        std::size_t size = 0;
        // False on a read error.
        bool ok = false;
    };
    // The bytes at [offset, offset + want), cut at `end`. Valid until the next
    // call. `want` must not exceed the chunk size.
    View at(uint64_t offset, std::size_t want);
    // True when at(offset, want) would be served from the chunk held, without
    // reading the file.
    bool holds(uint64_t offset, std::size_t want) const;

private:
    const FileHandle& m_file;
    uint64_t m_end;
    std::vector<uint8_t> m_buffer;
    uint64_t m_bufferOffset = 0;
    std::size_t m_bufferLength = 0;
};

} // namespace dvr
