#include "media/FileHandle.h"

#include "platform/paths/ReplacementFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace dvr {

FileHandle::~FileHandle()
{
    close();
}

FileHandle::FileHandle(FileHandle&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

FileHandle FileHandle::openExisting(const std::filesystem::path& path, int access)
{
    // Non-blocking, so that a named pipe of a recording's name does not stop the
    // caller until some writer turns up; anything but a regular file is refused.
    FileHandle file(::open(path.c_str(), access | O_NONBLOCK | O_CLOEXEC, 0666));
    struct stat st {};
    if (!file.isOpen() || ::fstat(file.m_fd, &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    const int flags = ::fcntl(file.m_fd, F_GETFL);
    if (flags < 0 || ::fcntl(file.m_fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return {};
    return file;
}

FileHandle FileHandle::openForReading(const std::filesystem::path& path)
{
    return openExisting(path, O_RDONLY);
}

FileHandle FileHandle::openForWriting(const std::filesystem::path& path)
{
    return openExisting(path, O_WRONLY);
}

FileHandle FileHandle::createTruncated(const std::filesystem::path& path)
{
    // As openExisting: a named pipe or device of that name is refused at once
    // (a pipe without reader fails the non-blocking open), and only a regular
    // file is emptied.
    FileHandle file = openExisting(path, O_WRONLY | O_CREAT);
    if (!file.isOpen() || ::ftruncate(file.m_fd, 0) != 0)
        return {};
    return file;
}

int FileHandle::release()
{
    return std::exchange(m_fd, -1);
}

std::optional<uint64_t> FileHandle::size() const
{
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || st.st_size < 0)
        return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

std::optional<std::size_t> FileHandle::readAt(void* buffer, std::size_t length,
                                              uint64_t offset) const
{
    if (m_fd < 0)
        return std::nullopt;
    return paths::readFullyAt(m_fd, buffer, length, offset);
}

bool FileHandle::writeAt(const void* buffer, std::size_t length, uint64_t offset)
{
    if (m_fd < 0)
        return false;
    const auto* in = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n =
            ::pwrite(m_fd, in + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool FileHandle::truncate(uint64_t length)
{
    return m_fd >= 0 && ::ftruncate(m_fd, static_cast<off_t>(length)) == 0;
}

bool FileHandle::close()
{
    if (m_fd < 0)
        return true;
    const int fd = std::exchange(m_fd, -1);
    return ::close(fd) == 0;
}

} // namespace dvr
