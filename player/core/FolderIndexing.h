#pragma once
// What the indexing dialog does to a folder before FOLDER opens it:
// 1. names: every file is brought to the form of its two-digit channel and
//    ".H264" (video) or ".g723" (audio); ".H264", ".AVI" and files already so
//    named stay (extensions compared case-sensitively);
// 2. indexes: every ".H264" file keeps its index when it has one, and gets one
//    built and appended when it has none.
// Safe renaming: only names that start with a channel 01..16 are renamed,
// video only when its content may be a recording (MayBeRecording), never over
// an existing file; every file left alone is reported. The index scan decides
// what is a recording: an index is appended only to a file that holds a whole
// frame (or is a download's header alone). A file whose index cannot be
// written keeps the table built in memory, so it still plays.
//
// PrepareFolderNames runs on the UI thread (it is quick); IndexFolderFiles is
// the long job for an IndexingWorker.

#include "media/CMPEG4FileIdx.h"
#include "player/core/IndexingWorker.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dvr::player {

enum class SkipReason {
    NotChannelName, // the name does not start with 01..16
    NotRecording,   // the content does not look like a channel file
    TargetExists,   // a file of the new name is there already
    RenameFailed,   // the system refused the rename
    NoWholeFrame,   // not one whole frame in it: no index is appended
    IndexFailed,    // the index could not be written
};

struct RenamedFile {
    std::filesystem::path from;
    std::filesystem::path to;
};

struct SkippedFile {
    std::filesystem::path file;
    SkipReason reason = SkipReason::NotChannelName;
};

// The report line of a file left alone: "<path> not renamed: <reason>" or,
// for a file without index that is no recording, "<path> not indexed: <reason>".
std::string SkippedFileText(const SkippedFile& skipped, bool indexing = false);

// Renames `from` to `to` unless a file of that name exists. Nothing when done,
// else why not.
std::optional<SkipReason> RenameSafely(const std::filesystem::path& from,
                                       const std::filesystem::path& to);

struct FolderNames {
    bool listed = false; // false: the folder cannot be read
    int videoFiles = 0;  // ".H264" files after the renames
    std::vector<RenamedFile> renamed;
    std::vector<SkippedFile> skipped;
};

FolderNames PrepareFolderNames(const std::filesystem::path& folder);

// A file whose index scan passed over damaged bytes.
struct DamagedFile {
    std::filesystem::path file;
    uint64_t skippedBytes = 0;
};

// A file whose index was built but cannot be written (a read-only medium, a
// file that cannot grow): the table built in memory.
struct UnsavedIndex {
    std::filesystem::path file;
    std::shared_ptr<CMPEG4FileIdx> index;
};

// The report line of such a file: "<path> index not saved: ...".
std::string UnsavedIndexText(const std::filesystem::path& file);

struct FolderIndexResult {
    bool aborted = false;
    int filesDone = 0;
    std::vector<std::filesystem::path> built;  // index built and appended
    std::vector<std::filesystem::path> loaded; // index present
    std::vector<SkippedFile> skipped;          // no index: not a recording, no frame, failed
    std::vector<DamagedFile> damaged;          // built over damaged bytes
    std::vector<UnsavedIndex> unsaved;         // built, not written
};

// The status line after damaged bytes were passed over: "N damaged bytes
// skipped" and, given names, " in 02.H264, 05.H264". Empty for no damage.
std::string DamagedBytesText(const std::vector<DamagedFile>& damaged, bool withNames);

// Why a file whose scan found no frame keeps no index: no recording at all
// (its first bytes are not those of one), not one whole frame in it, or a
// file that cannot be read or written.
SkipReason FailedIndexReason(const std::filesystem::path& file, const CMPEG4FileIdx& index);

// The "H264 FILE %d / %d" counter.
std::string IndexCounterText(int done, int total);

// Indexes every ".H264" file of the folder in name order, writing `progress`
// (file name, files done of `totalFiles`, bytes of the current file) and
// stopping at `abort` (a scan in progress stops too and appends nothing). A
// file that cannot be indexed is reported and the next one goes on.
FolderIndexResult IndexFolderFiles(const std::filesystem::path& folder, int totalFiles,
                                   IndexingProgress& progress, const std::atomic<bool>& abort);

} // namespace dvr::player
