/*
 * Prepares a folder for playback in two passes over the same sorted file listing.
 * PrepareFolderNames gives files their channel names, and IndexFolderFiles then loads or builds an
 * index for each video. The names must come first, because the index pass takes up only files that
 * already carry the video extension. Neither pass stops at a file it cannot handle: the file goes
 * into a result list with a reason, which the text functions turn into report lines. Only an abort
 * ends the index pass early.
 */
#include "player/core/FolderIndexing.h"

#include "player/core/PlayerTexts.h"
#include "player/core/RecordingNames.h"

#include <algorithm>
#include <cstdio>

namespace dvr::player {

namespace fs = std::filesystem;

namespace {

const char* reasonText(SkipReason reason)
{
    switch (reason) {
    case SkipReason::NotChannelName:
        return "the name does not start with a channel number 01 to 16";
    case SkipReason::NotRecording:
        return "not a recording";
    case SkipReason::TargetExists:
        return "a file of the new name exists";
    case SkipReason::RenameFailed:
        return "the file cannot be renamed";
    case SkipReason::NoWholeFrame:
        return "not one whole frame in it";
    case SkipReason::IndexFailed:
        return "the index cannot be written";
    }
    return "";
}

// The regular files of a folder, by name.
std::vector<fs::path> filesOf(const fs::path& folder, bool& listed)
{
    std::vector<fs::path> files;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // Tells only whether the folder could be opened; an error while stepping through it ends the
    // loop and keeps the files found so far.
    listed = !ec;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        // Kept apart from `ec`, which the loop condition tests: a file whose type cannot be read
        // is passed over without ending the listing.
        std::error_code typeError;
        if (it->is_regular_file(typeError) && !it->path().filename().empty())
            files.push_back(it->path());
    }
    // Directory order is unspecified. Sorting fixes which of two files gets a name both lead to:
    // the first by name is renamed and the second is reported as TargetExists.
    std::sort(files.begin(), files.end());
    return files;
}

// Renames `from` to `to` unless `to` exists. Reports into `names`.
bool renameInto(const fs::path& from, const fs::path& to, FolderNames& names)
{
    if (const auto skipped = RenameSafely(from, to)) {
        names.skipped.push_back({from, *skipped});
        return false;
    }
    names.renamed.push_back({from, to});
    return true;
}

} // namespace

std::optional<SkipReason> RenameSafely(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    // A rename may replace an existing file, so the target is tested first. When that test itself
    // fails, the answer counts as "exists" and the file stays as it is.
    if (fs::exists(to, ec) || ec)
        return SkipReason::TargetExists;
    fs::rename(from, to, ec);
    if (ec)
        return SkipReason::RenameFailed;
    return std::nullopt;
}

std::string SkippedFileText(const SkippedFile& skipped, bool indexing)
{
    return skipped.file.string() + (indexing ? " not indexed: " : " not renamed: ") +
           reasonText(skipped.reason);
}

FolderNames PrepareFolderNames(const fs::path& folder)
{
    FolderNames names;
    for (const fs::path& file : filesOf(folder, names.listed)) {
        const std::string name = file.filename().string();
        const std::string extension = ExtensionOf(name);
        if (extension == VIDEO_EXTENSION) {
            ++names.videoFiles;
            continue;
        }
        // These files stay without being counted or reported.
        if (extension == AVI_EXTENSION)
            continue;
        const bool audio = extension == AUDIO_EXTENSION;
        const auto channel = ChannelOfName(name);
        if (!channel) {
            names.skipped.push_back({file, SkipReason::NotChannelName});
            continue;
        }
        // The channel test above has passed, so the first two characters are the channel digits:
        // "05_front.g723" becomes "05.g723", and a recording "05_front.dat" becomes "05.H264".
        const fs::path target =
            folder / (name.substr(0, 2) + (audio ? AUDIO_EXTENSION : VIDEO_EXTENSION));
        if (audio) {
            // A file that already has its name would find itself as the existing target and be
            // reported as skipped. Video needs no such test, since files with its extension left
            // the loop earlier.
            if (target != file)
                renameInto(file, target, names);
            continue;
        }
        if (!MayBeRecording(file)) {
            names.skipped.push_back({file, SkipReason::NotRecording});
            continue;
        }
        // Counted only once renamed, because a file left under its old name is not seen by the
        // index pass.
        if (renameInto(file, target, names))
            ++names.videoFiles;
    }
    return names;
}

std::string UnsavedIndexText(const fs::path& file)
{
    return file.string() + INDEX_NOT_SAVED_TEXT;
}

// Meant for a scan that found no frame. The content is asked first; then skipped bytes show that
// the scan did pass over data without finding a frame, while none skipped points to a failed read
// or write.
SkipReason FailedIndexReason(const fs::path& file, const CMPEG4FileIdx& index)
{
    if (!LooksLikeRecording(file))
        return SkipReason::NotRecording;
    return index.GetSkippedBytes() > 0 ? SkipReason::NoWholeFrame : SkipReason::IndexFailed;
}

std::string IndexCounterText(int done, int total)
{
    char text[64];
    std::snprintf(text, sizeof text, INDEX_COUNTER_FORMAT, done, total);
    return text;
}

std::string DamagedBytesText(const std::vector<DamagedFile>& damaged, bool withNames)
{
    uint64_t total = 0;
    std::string names;
    // Sums of 100 and 28 bytes for 02.H264 and 05.H264 give 128, followed by " in 02.H264,
    // 05.H264" when names are wanted.
    for (const DamagedFile& d : damaged) {
        total += d.skippedBytes;
        names += (names.empty() ? "" : ", ") + d.file.filename().string();
    }
    if (total == 0)
        return {};
    std::string text = std::to_string(total) + DAMAGED_BYTES_TEXT;
    if (withNames)
        text += " in " + names;
    return text;
}

FolderIndexResult IndexFolderFiles(const fs::path& folder, int totalFiles,
                                   IndexingProgress& progress, const std::atomic<bool>& abort)
{
    FolderIndexResult result;
    progress.SetTotal(totalFiles);
    bool listed = false;
    for (const fs::path& file : filesOf(folder, listed)) {
        if (ExtensionOf(file.filename().string()) != VIDEO_EXTENSION)
            continue;
        // Counts the file before work on it starts, so the first of three shows as 1 of 3, and a
        // file whose scan is aborted is included.
        ++result.filesDone;
        progress.BeginFile(file.filename().string(), result.filesDone);
        // The table lives until the scan on it has returned.
        auto index = std::make_shared<CMPEG4FileIdx>();
        // A present index spares the scan of the whole file.
        if (index->Load(file) == IndexLoadResult::Loaded) {
            result.loaded.push_back(file);
        } else {
            const int built = index->BuildAndAppend(
                file,
                [&progress](uint64_t done, uint64_t total) { progress.SetBytes(done, total); },
                &abort);
            // The result is tested before the flag: an index appended just before the abort still
            // gets listed as built, and the check at the end of the loop then stops the run.
            if (built != 1 && abort) {
                result.aborted = true;
                break;
            }
            // Comes in addition to the built or unsaved entry below, so one file can stand in two
            // lists. Without any frame the damage shows only as a skip reason.
            if (index->GetSkippedBytes() > 0 && index->GetFrameCount() > 0)
                result.damaged.push_back({file, index->GetSkippedBytes()});
            if (built == 1) {
                result.built.push_back(file);
            } else if (index->GetFrameCount() > 0) {
                // Scanned, but the file cannot take its index: it plays from
                // the table in memory.
                result.unsaved.push_back({file, std::move(index)});
            } else {
                // One file that cannot be indexed does not keep the others
                // from their indexes.
                result.skipped.push_back({file, FailedIndexReason(file, *index)});
            }
        }
        // Also reached after the last file, so an abort that arrives then still marks the result
        // as aborted.
        if (abort) {
            result.aborted = true;
            break;
        }
    }
    return result;
}

} // namespace dvr::player
