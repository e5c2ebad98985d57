#pragma once
// The "fixed disk" test: may the programs treat a folder like a local hard disk
// (write an index into its recordings, put a conversion's output beside its
// source)? A folder is on a fixed disk when the file system that holds it is
//   - mounted read-write,
//   - not a network file system (NFS, SMB/CIFS, 9p, sshfs and the other FUSE
//     network mounts, ...), and
//   - not mounted at or under /media, /run/media or /mnt (removable media and
//     hand-made mounts).
// The file system is the mount of /proc/self/mountinfo whose mount point is the
// longest prefix of the folder's canonical path (the later of two equal mount
// points, which hides the earlier one). A path that does not exist yet is
// judged by its nearest existing parent.
//
// Any thread may call these functions.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dvr::paths {

// One line of /proc/self/mountinfo, with its escapes (\040 for a space...) undone.
struct MountEntry {
    std::string mountPoint;
    std::string mountOptions; // per-mount options ("rw,relatime")
    std::string fsType;       // "ext4", "nfs4", "fuse.sshfs"...
    std::string source;
    std::string superOptions; // the file system's own options
};

// Parses the text of a mountinfo file; lines it cannot read are left out.
std::vector<MountEntry> parseMountInfo(std::string_view text);

// The entry that holds `canonicalPath` (absolute, no symbolic links), or nullptr.
const MountEntry* findMount(const std::vector<MountEntry>& mounts,
                            const std::filesystem::path& canonicalPath);

// Whether a mount counts as a fixed disk by the rules above.
bool isFixedDiskMount(const MountEntry& mount);

// The whole test on this machine's mounts. False when the mounts cannot be read.
bool isFixedDisk(const std::filesystem::path& path);

} // namespace dvr::paths
