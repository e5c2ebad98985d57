/*
 * Builds a file's new contents in a temporary beside the target and swaps it in by rename, and
 * also provides unnamed scratch storage. A ReplacementFile goes from create() through append() and
 * writeAt() to commit(); if commit() is not reached, discard() or the destructor drops the
 * temporary. An empty m_temporary marks a file that has no name yet, and m_fd at -1 marks an
 * object with nothing open. Both classes write at explicit offsets, so the descriptor's own file
 * position plays no part.
 */
#include "platform/paths/ReplacementFile.h"

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace dvr::paths {

namespace {

// The process's umask without changing it (umask() would, for every thread).
mode_t currentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The value is octal text after a tab, which strtoul() skips. "0022" leaves 0666 & ~022 =
        // 0644 for a new file.
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
    }
    return 022;
}

mode_t modeForNewFile(const std::filesystem::path& path, std::optional<mode_t> mode)
{
    if (mode)
        return *mode & 07777;
    struct stat existing {};
    // Only a regular file passes on its permission bits. stat() follows a symbolic link, so the
    // bits are those of the file it leads to.
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        return existing.st_mode & 07777;
    return 0666 & ~currentUmask();
}

std::filesystem::path folderOf(const std::filesystem::path& path)
{
    // A bare file name has an empty parent, which open() would reject.
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

void syncFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd); // best effort: the rename itself has already happened
        ::close(fd);
    }
}

// A new file of a unique name from `pattern` (ending in XXXXXX), open for
// reading and writing; -1 when it cannot be made.
int createUnique(std::string& pattern)
{
    return ::mkostemp(pattern.data(), O_CLOEXEC);
}

// A new file without a name in `folder`, open for reading and writing; -1
// where the file system cannot make one.
int createNameless(const std::filesystem::path& folder)
{
#ifdef O_TMPFILE
    // O_EXCL is left out on purpose of linkNameless(): with it the file could never be given a
    // name.
    return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#else
    (void)folder;
    errno = EOPNOTSUPP;
    return -1;
#endif
}

constexpr std::string_view kTemporaryTag = ".tmp-";
constexpr std::size_t kUniqueChars = 6;

// The temporary name of `target`'s replacement, its last six characters
// `unique` (XXXXXX for mkostemp).
std::string temporaryNameOf(const std::filesystem::path& target, std::string_view unique)
{
    std::string name = "." + target.filename().string();
    name.append(kTemporaryTag);
    name.append(unique);
    return (folderOf(target) / name).string();
}

// Gives the nameless file `fd` a unique temporary name beside `target`.
std::optional<std::string> linkNameless(int fd, const std::filesystem::path& target)
{
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    const std::string source = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string unique(kUniqueChars, 'X');
        // The - 1 leaves out the array's closing NUL, so the index runs over the 62 characters.
        for (char& c : unique)
            c = kChars[random() % (sizeof kChars - 1)];
        std::string name = temporaryNameOf(target, unique);
        // linkat() follows the /proc link to the open file and never replaces an existing name; a
        // clash gives EEXIST and a new draw, up to 100 times.
        if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return name;
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

// Goes on after a short write from where it stopped. A write of 0 bytes counts as a failure, or
// the loop might never end; a length of 0 succeeds at once.
bool writeAllAt(int fd, const void* data, std::size_t length, uint64_t offset)
{
    const auto* in = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t n = ::pwrite(fd, in, length, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        in += n;
        offset += static_cast<uint64_t>(n);
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

void closeQuietly(int& fd)
{
    if (fd >= 0)
        ::close(std::exchange(fd, -1));
}

} // namespace

// --- ReplacementFile ---

ReplacementFile ReplacementFile::create(const std::filesystem::path& target,
                                        std::optional<mode_t> mode, Temporary temporary)
{
    ReplacementFile file;
    int fd = temporary == Temporary::Nameless ? createNameless(folderOf(target)) : -1;
    std::string name;
    if (fd < 0) {
        // Also reached when a nameless file was asked for but could not be made. mkostemp()
        // overwrites the X's in place, so name then holds the real file name.
        name = temporaryNameOf(target, std::string(kUniqueChars, 'X'));
        fd = createUnique(name);
        if (fd < 0)
            return file;
        // Held while the writer lives: a file whose lock is free is stale.
        ::flock(fd, LOCK_EX | LOCK_NB);
    }
    file.m_fd = fd;
    file.m_target = target;
    file.m_temporary = name;
    // Set on the open file because the umask does not apply to fchmod(). On failure the caller
    // gets a closed object, on which append() and commit() refuse to work.
    if (::fchmod(fd, modeForNewFile(target, mode)) != 0)
        file.discard();
    return file;
}

int ReplacementFile::removeStaleTemporaries(const std::filesystem::path& folder,
                                            std::string_view extension)
{
    int removed = 0;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The tag and the unique part take 5 + 6 = 11 characters. ".clip.idx.tmp-Ab12Cd" has 20,
        // so the tag is at 9 and the stem is ".clip.idx". std::min keeps a shorter name from
        // wrapping below zero.
        const std::size_t tagAt = name.size() - std::min(name.size(), kTemporaryTag.size() + kUniqueChars);
        const std::string_view stem = std::string_view(name).substr(0, tagAt);
        // The 1 stands for the added leading dot, which must not pass for the dot of the extension
        // itself.
        if (name.size() < 1 + extension.size() + kTemporaryTag.size() + kUniqueChars ||
            name[0] != '.' || name.compare(tagAt, kTemporaryTag.size(), kTemporaryTag) != 0 ||
            !stem.ends_with(extension))
            continue;
        // O_NOFOLLOW passes over symbolic links, and O_NONBLOCK keeps a FIFO of a matching name
        // from blocking the scan.
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        // The order matters: unlink() runs only once the lock has been won, so a file whose writer
        // holds the lock stays.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::unlink(it->path().c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

ReplacementFile::~ReplacementFile()
{
    discard();
}

// The source's descriptor becomes -1, or its destructor would close the file that now belongs
// here.
ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_target(std::move(other.m_target)),
      m_temporary(std::move(other.m_temporary)), m_appended(std::exchange(other.m_appended, 0)),
      m_failed(std::exchange(other.m_failed, false))
{
}

ReplacementFile& ReplacementFile::operator=(ReplacementFile&& other) noexcept
{
    if (this != &other) {
        // An unfinished replacement held here is dropped first, and its target stays untouched.
        discard();
        m_fd = std::exchange(other.m_fd, -1);
        m_target = std::move(other.m_target);
        m_temporary = std::move(other.m_temporary);
        m_appended = std::exchange(other.m_appended, 0);
        m_failed = std::exchange(other.m_failed, false);
    }
    return *this;
}

bool ReplacementFile::append(const void* data, std::size_t length)
{
    if (m_fd < 0 || m_failed)
        return false;
    if (!writeAllAt(m_fd, data, length, m_appended)) {
        // The failure sticks: later writes are refused and commit() discards the file, so contents
        // with a gap never reach the target.
        m_failed = true;
        return false;
    }
    m_appended += length;
    return true;
}

// Leaves m_appended alone. After 100 appended bytes, patching 16 bytes at offset 0 still lets the
// next append() start at 100.
bool ReplacementFile::writeAt(const void* data, std::size_t length, uint64_t offset)
{
    if (m_fd < 0 || m_failed)
        return false;
    if (!writeAllAt(m_fd, data, length, offset)) {
        m_failed = true;
        return false;
    }
    return true;
}

AtomicWriteResult ReplacementFile::commit()
{
    if (m_fd < 0)
        return AtomicWriteResult::cannotCreate;
    // The data must be on disk before the rename, or a crash could leave the target's name on
    // incomplete contents.
    if (m_failed || ::fsync(m_fd) != 0) {
        discard();
        return AtomicWriteResult::writeFailed;
    }
    // A nameless file gets its name only now, and needs the rename as well because linkat() cannot
    // replace an existing target.
    if (m_temporary.empty()) {
        const std::optional<std::string> name = linkNameless(m_fd, m_target);
        if (!name) {
            discard();
            return AtomicWriteResult::renameFailed;
        }
        // Recorded so that discard() removes the name if the rename fails.
        m_temporary = *name;
    }
    // Renamed while still open (and locked), then closed: the data is on
    // disk already.
    if (std::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        discard();
        return AtomicWriteResult::renameFailed;
    }
    // The name is gone after the rename; clearing it keeps the destructor from unlinking a later
    // file of that name.
    m_temporary.clear();
    closeQuietly(m_fd);
    syncFolder(folderOf(m_target));
    return AtomicWriteResult::ok;
}

// May be called repeatedly: the first call resets both members. A nameless file disappears with
// the close.
void ReplacementFile::discard()
{
    closeQuietly(m_fd);
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}

// --- ScratchFile ---

ScratchFile ScratchFile::create(const std::filesystem::path& folder)
{
    ScratchFile file;
    int fd = createNameless(folder);
    if (fd < 0) {
        // Where nameless files are not supported, a named one is unlinked right after its
        // creation; its storage lasts until the descriptor is closed.
        std::string temporary = (folder / ".scratch-XXXXXX").string();
        fd = createUnique(temporary);
        if (fd < 0)
            return file;
        ::unlink(temporary.c_str());
    }
    file.m_fd = fd;
    return file;
}

ScratchFile::~ScratchFile()
{
    closeQuietly(m_fd);
}

ScratchFile::ScratchFile(ScratchFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_appended(std::exchange(other.m_appended, 0))
{
}

ScratchFile& ScratchFile::operator=(ScratchFile&& other) noexcept
{
    if (this != &other) {
        closeQuietly(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_appended = std::exchange(other.m_appended, 0);
    }
    return *this;
}

// A failed append leaves m_appended where it was, and unlike in ReplacementFile the next call may
// try again at the same offset.
bool ScratchFile::append(const void* data, std::size_t length)
{
    if (m_fd < 0 || !writeAllAt(m_fd, data, length, m_appended))
        return false;
    m_appended += length;
    return true;
}

// A count below length means the end of the file, and nullopt a read error. Asking for 80 bytes at
// offset 60 of a 100-byte file gives 40: the second pread() returns 0 and ends the loop.
std::optional<std::size_t> readFullyAt(int fd, void* buffer, std::size_t length, uint64_t offset)
{
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, out + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::optional<std::size_t> ScratchFile::readAt(void* buffer, std::size_t length,
                                               uint64_t offset) const
{
    if (m_fd < 0)
        return std::nullopt;
    return readFullyAt(m_fd, buffer, length, offset);
}

} // namespace dvr::paths
