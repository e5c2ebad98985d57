#pragma once
// Owner of a POSIX file descriptor with positioned reads and writes that retry
// short transfers and interrupted calls. Move-only; closes on destruction.
// One thread uses a handle at a time.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace dvr {

class FileHandle {
public:
    FileHandle() = default;
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    // Opens an existing regular file for reading. Anything else (a folder, a
    // named pipe, a device) gives a closed handle, without waiting.
    static FileHandle openForReading(const std::filesystem::path& path);
    // Opens an existing regular file for writing, without truncating or
    // creating it; anything else as openForReading.
    static FileHandle openForWriting(const std::filesystem::path& path);
    // Creates a file for writing, emptying an existing regular file of that
    // name; a named pipe, device or folder there gives a closed handle,
    // without waiting.
    static FileHandle createTruncated(const std::filesystem::path& path);

    bool isOpen() const { return m_fd >= 0; }
    // Current length of the file, or nothing when it cannot be taken.
    std::optional<uint64_t> size() const;
    // Reads up to `length` bytes at `offset`. Returns the number read (fewer
    // only at the end of the file), or nothing on a read error.
    std::optional<std::size_t> readAt(void* buffer, std::size_t length, uint64_t offset) const;
    // Writes all `length` bytes at `offset`; false on any failure.
    bool writeAt(const void* buffer, std::size_t length, uint64_t offset);
    // Cuts the file to `length` bytes.
    bool truncate(uint64_t length);
    // Closes the file; false when the system reports an error (a write that
    // did not reach the file). Closing a closed handle succeeds.
    bool close();
    // Gives up ownership: the descriptor (-1 when closed), which the caller
    // closes.
    int release();

private:
    explicit FileHandle(int fd) : m_fd(fd) {}
    static FileHandle openExisting(const std::filesystem::path& path, int access);

    int m_fd = -1;
};

} // namespace dvr
