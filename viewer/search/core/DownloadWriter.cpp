#include "viewer/search/core/DownloadWriter.h"

#include "media/FileHandle.h"
#include "media/RecordingFileHeader.h"
#include "viewer/search/core/DownloadNames.h"

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace dvr {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A stream on a regular file only: a named pipe or device of the file's name
// is refused at once (it would stop the stream thread) as a failed write.
File streamOf(FileHandle handle)
{
    if (!handle.isOpen())
        return nullptr;
    const int fd = handle.release();
    File file(::fdopen(fd, "wb"));
    if (!file)
        ::close(fd);
    return file;
}

bool writeAll(std::FILE* file, std::span<const uint8_t> bytes)
{
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// Writes every byte and closes; false when either fails.
bool writeAndClose(File file, std::span<const uint8_t> first, std::span<const uint8_t> second)
{
    bool ok = writeAll(file.get(), first) && writeAll(file.get(), second);
    ok = std::fflush(file.get()) == 0 && ok;
    return std::fclose(file.release()) == 0 && ok;
}

} // namespace

DownloadWriter::DownloadWriter(std::filesystem::path folder, int32_t firmware)
    : m_folder(std::move(folder)), m_firmware(firmware)
{
}

std::filesystem::path DownloadWriter::filePath(int channel) const
{
    return m_folder / downloadFileName(channel);
}

bool DownloadWriter::writeFirst(const std::filesystem::path& path, std::span<const uint8_t> block,
                                const RecordedFrameHeader& first)
{
    File file = streamOf(FileHandle::createTruncated(path));
    if (!file)
        return false;
    std::array<uint8_t, RecordingFileHeader::SIZE> header{};
    RecordingFileHeader::derive(first, m_firmware).serialise(header.data());
    return writeAndClose(std::move(file), header, block);
}

DownloadWrite DownloadWriter::write(int channel, std::span<const uint8_t> block,
                                    const RecordedFrameHeader& first, bool& firstWrite)
{
    firstWrite = false;
    if (channel < 1 || channel > 16)
        return DownloadWrite::FailedReported;
    const auto index = static_cast<size_t>(channel);
    std::lock_guard lock(m_mutex);
    const std::filesystem::path path = filePath(channel);
    bool ok = false;
    if (!m_started[index]) {
        ok = writeFirst(path, block, first);
        if (ok) {
            m_started[index] = true;
            firstWrite = true;
        }
    } else {
        // The file must still be there: a file gone meanwhile is a failure, not
        // a new file without its header.
        File file = streamOf(FileHandle::openForWriting(path));
        ok = file && std::fseek(file.get(), 0, SEEK_END) == 0 &&
             writeAndClose(std::move(file), {}, block);
    }
    if (ok)
        return DownloadWrite::Written;
    if (m_reported[index])
        return DownloadWrite::FailedReported;
    m_reported[index] = true;
    return DownloadWrite::Failed;
}

} // namespace dvr
