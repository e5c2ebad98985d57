/*
 * Decides whether a folder lies on a local, writable, permanently mounted file system.
 * isFixedDisk() makes the path canonical, reads the kernel's mount table, lets parseMountInfo()
 * split it and findMount() choose the holding mount, and isFixedDiskMount() then judges that
 * entry. An error on the way, or no matching mount, counts as "not fixed", so the callers hold
 * back when in doubt.
 */
#include "platform/paths/FixedDisk.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <system_error>

namespace dvr::paths {

namespace {

// File system types that reach another machine. FUSE mounts show as
// "fuse.<program>"; these programs talk to a remote host.
constexpr std::array kNetworkTypes = {
    "nfs",
    "nfs4",
    "cifs",
    "smb3",
    "smbfs",
    "ncpfs",
    "afs",
    "coda",
    "9p",
    "ceph",
    "glusterfs",
    "lustre",
    "davfs",
    "fuse.sshfs",
    "fuse.rclone",
    "fuse.s3fs",
    "fuse.gcsfuse",
    "fuse.curlftpfs",
    "fuse.glusterfs",
    "fuse.ceph-fuse",
    "fuse.gvfsd-fuse",
    "fuse.smbnetfs",
    "fuse.davfs2",
    "fuse.afpfs",
};

constexpr std::array kRemovableRoots = {"/media", "/run/media", "/mnt"};

// mountinfo escapes space, tab, newline and backslash as a backslash and three
// octal digits.
std::string unescape(std::string_view field)
{
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        // All three digits must be present, otherwise the backslash is kept as it stands. "\040"
        // gives 0 * 64 + 4 * 8 + 0 = 32, a space.
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) &&
            isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                            (field[i + 3] - '0')));
            i += 3;
            continue;
        }
        out.push_back(field[i]);
    }
    return out;
}

// Compares whole comma-separated items, so that "ro" is not found inside "errors=remount-ro".
bool hasOption(std::string_view options, std::string_view wanted)
{
    size_t start = 0;
    while (start <= options.size()) {
        size_t end = options.find(',', start);
        if (end == std::string_view::npos)
            end = options.size();
        if (options.substr(start, end - start) == wanted)
            return true;
        start = end + 1;
    }
    return false;
}

// Whether `path` is `root` itself or lies inside it (whole components only).
bool isAtOrUnder(std::string_view path, std::string_view root)
{
    // The root needs its own case: for "/data" the character after the prefix "/" is 'd', which
    // the component test below would reject.
    if (root == "/")
        return !path.empty() && path[0] == '/';
    if (path.size() < root.size() || path.substr(0, root.size()) != root)
        return false;
    // With root "/mnt", "/mnt/usb" passes because a slash follows the prefix, while "/mntdata"
    // does not.
    return path.size() == root.size() || path[root.size()] == '/';
}

} // namespace

std::vector<MountEntry> parseMountInfo(std::string_view text)
{
    std::vector<MountEntry> mounts;
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos)
            lineEnd = text.size();
        std::istringstream line{std::string(text.substr(lineStart, lineEnd - lineStart))};
        lineStart = lineEnd + 1;

        // Split before the escapes are undone, or a mount point holding a space would fall into
        // two fields.
        std::vector<std::string> fields;
        for (std::string field; line >> field;)
            fields.push_back(field);
        // id, parent, major:minor, root, mount point, options, [optional...], "-",
        // type, source, super options
        const auto dash = std::find(fields.begin(), fields.end(), "-");
        // Six fields come before the optional ones, so the dash is at index 6 or later, and three
        // must follow it. With no dash, find() gives end(), the last distance is 0 and the line is
        // skipped.
        if (fields.size() < 10 || dash - fields.begin() < 6 || fields.end() - dash < 4)
            continue;
        MountEntry entry;
        entry.mountPoint = unescape(fields[4]);
        entry.mountOptions = fields[5];
        entry.fsType = unescape(dash[1]);
        entry.source = unescape(dash[2]);
        entry.superOptions = dash[3];
        mounts.push_back(std::move(entry));
    }
    return mounts;
}

const MountEntry* findMount(const std::vector<MountEntry>& mounts,
                            const std::filesystem::path& canonicalPath)
{
    const std::string path = canonicalPath.string();
    const MountEntry* best = nullptr;
    for (const MountEntry& mount : mounts) {
        if (!isAtOrUnder(path, mount.mountPoint))
            continue;
        // Every candidate is a prefix of the same path, so equal lengths mean the same mount
        // point, and >= lets the later mount win. For "/data/rec/a", "/data" beats "/".
        if (!best || mount.mountPoint.size() >= best->mountPoint.size())
            best = &mount;
    }
    return best;
}

bool isFixedDiskMount(const MountEntry& mount)
{
    // Either level can forbid writing: a mount may say "rw" while its file system is "ro".
    if (hasOption(mount.mountOptions, "ro") || hasOption(mount.superOptions, "ro"))
        return false;
    for (const char* type : kNetworkTypes) {
        if (mount.fsType == type)
            return false;
    }
    for (const char* root : kRemovableRoots) {
        if (isAtOrUnder(mount.mountPoint, root))
            return false;
    }
    return true;
}

bool isFixedDisk(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error)
        return false;
    // Resolves links in the part that exists and appends the rest, so a link into /mnt is judged
    // by its goal. The path is made absolute first because findMount() compares from the root.
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, error);
    if (error)
        return false;

    std::ifstream in("/proc/self/mountinfo");
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    const std::vector<MountEntry> mounts = parseMountInfo(text.str());
    const MountEntry* mount = findMount(mounts, canonical);
    return mount && isFixedDiskMount(*mount);
}

} // namespace dvr::paths
