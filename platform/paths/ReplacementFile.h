#pragma once
// A file written in pieces that replaces its target only when it is whole: it
// is created in the target's folder, written, and on Commit() flushed to disk
// and renamed over the target. Until then the target keeps its old contents; a
// file that is never committed (an error, an abandoned job) is removed when the
// object goes. writeFileAtomically is the same for a file held whole in memory.
//
// The file is made without a name (O_TMPFILE) where the file system allows,
// so that a process killed while writing leaves nothing behind; Commit() gives
// it a temporary name and renames that over the target. Elsewhere it is made
// under a unique temporary name ".NAME.tmp-XXXXXX", locked (flock) while its
// writer lives: removeStaleTemporaries() deletes those whose writer is gone.
//
// The new file gets `mode` when given; otherwise the permission bits of the
// file it replaces, and a new file 0666 less the process's umask.
//
// ScratchFile is a file with no name at all in a given folder (created under
// a unique name and unlinked at once): room for data a job needs to set aside
// on the same disk, gone when the object goes, also after a crash.
//
// One thread uses an object at a time.

#include "platform/paths/AtomicFile.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <sys/types.h>

namespace dvr::paths {

class ReplacementFile {
public:
    enum class Temporary {
        Nameless, // without a name until the commit where possible, else Named
        Named,    // under a locked temporary name from the start
    };

    // Creates the temporary file beside `target`; a closed object (isOpen()
    // false) when it cannot be created.
    static ReplacementFile create(const std::filesystem::path& target,
                                  std::optional<mode_t> mode = std::nullopt,
                                  Temporary temporary = Temporary::Nameless);

    // Deletes the named temporaries ".*EXTENSION.tmp-XXXXXX" in `folder` that no
    // living writer holds (left by a process that was killed while writing).
    // Returns how many it deleted.
    static int removeStaleTemporaries(const std::filesystem::path& folder,
                                      std::string_view extension);

    ReplacementFile() = default;
    ~ReplacementFile();
    ReplacementFile(ReplacementFile&& other) noexcept;
    ReplacementFile& operator=(ReplacementFile&& other) noexcept;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    const std::filesystem::path& target() const { return m_target; }
    // The temporary's name; empty while the file has none.
    const std::filesystem::path& temporaryPath() const { return m_temporary; }

    // Appends at the end of what was appended so far; false on any failure.
    bool append(const void* data, std::size_t length);
    // Writes at `offset`, leaving the append position alone.
    bool writeAt(const void* data, std::size_t length, uint64_t offset);
    uint64_t appended() const { return m_appended; }

    // Flushes the file to disk, closes it and renames it over the target.
    // Any result but ok removes the temporary file and leaves the target as
    // it was. The object is closed afterwards.
    AtomicWriteResult commit();
    // Closes and removes the temporary file (the destructor's job, earlier).
    void discard();

private:
    int m_fd = -1;
    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    uint64_t m_appended = 0;
    bool m_failed = false;
};

// Reads up to `length` bytes at `offset` of `fd`, retrying interrupted and
// short reads; the count read (short only at the end of the file), or nullopt
// on an error.
std::optional<std::size_t> readFullyAt(int fd, void* buffer, std::size_t length, uint64_t offset);

class ScratchFile {
public:
    // A nameless file in `folder`; a closed object when none can be made there.
    static ScratchFile create(const std::filesystem::path& folder);

    ScratchFile() = default;
    ~ScratchFile();
    ScratchFile(ScratchFile&& other) noexcept;
    ScratchFile& operator=(ScratchFile&& other) noexcept;
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    bool append(const void* data, std::size_t length);
    uint64_t appended() const { return m_appended; }
    // Reads up to `length` bytes at `offset`; the number read, or nothing on
    // an error.
    std::optional<std::size_t> readAt(void* buffer, std::size_t length, uint64_t offset) const;

private:
    int m_fd = -1;
    uint64_t m_appended = 0;
};

} // namespace dvr::paths
