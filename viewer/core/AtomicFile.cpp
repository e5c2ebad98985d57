/*
 * Writes through a mkstemp file beside the target, which keeps the final rename within one folder;
 * a failure before that rename leaves the old file untouched.
 */
#include "viewer/core/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace dvr {
namespace {

bool writeAll(int fd, std::span<const uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than offered: with 100 due and 60 taken, done becomes 60 and
        // the next call offers the remaining 40.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

FileWriteResult replaceFile(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                            mode_t mode)
{
    // A bare file name has an empty parent path, so the current folder stands in.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    std::string name = ".";
    name += path.filename().string();
    name += ".XXXXXX";
    std::string temp = (folder / name).string();
    // mkstemp fills in the six X in place, so temp then holds the name that unlink and rename
    // need.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return FileWriteResult::CannotCreate;
    const bool written = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    // The descriptor is closed even after a failed write, and the result counts because close can
    // still report a write error.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(temp.c_str());
        return FileWriteResult::WriteFailed;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return FileWriteResult::RenameFailed;
    }
    return FileWriteResult::Ok;
}

} // namespace dvr
