/*
 * Takes a chosen folder or file through holding the engine's channels, renaming, an index scan on
 * a worker and the handover of the opened files to the channels. m_job records which kind of
 * opening is under way: it is set once a scan is prepared, makes ScanRunning true so that a second
 * opening is refused, and is cleared by the matching Finish call. The scan leaves its results in
 * members, which the Finish calls read after joining the worker. A folder fills channels 1 to 16,
 * a single file fills channel 1 and may bring a sound file.
 */
#include "player/core/RecordingOpener.h"

#include "platform/paths/FixedDisk.h"
#include "player/core/PlayerTexts.h"
#include "player/core/RecordingNames.h"

#include <algorithm>

namespace dvr::player {

namespace fs = std::filesystem;

namespace {

constexpr uint64_t AUDIO_RECORD_BYTES = 64;

bool fileExists(const fs::path& path)
{
    // With the error code a failed query counts as a missing file instead of throwing.
    std::error_code ec;
    return fs::exists(path, ec);
}

std::vector<int> busyOf(const std::array<HoldResult, CHANNEL_COUNT + 1>& holds)
{
    std::vector<int> busy;
    // The array is indexed by channel number, so entry 0 is unused.
    for (int ch = 1; ch <= CHANNEL_COUNT; ++ch) {
        if (holds[ch] == HoldResult::Busy)
            busy.push_back(ch);
    }
    return busy;
}

// A channel file opened for playback with its header flags; nullptr when it
// cannot be opened.
std::unique_ptr<ChannelMedia> openMedia(const fs::path& path)
{
    auto media = std::make_unique<ChannelMedia>();
    media->path = path;
    media->file = FileHandle::openForReading(path);
    if (!media->file.isOpen())
        return nullptr;
    media->flags = ReadRecordingHeaderFlags(media->file);
    return media;
}

// The sound file: nothing when it does not exist (no sound), an error when it
// exists and cannot be opened.
struct AudioOpen {
    bool failed = false;
    std::optional<AudioCompanion> audio;
};

AudioOpen openAudio(const fs::path& path)
{
    AudioOpen r;
    // An empty path is how a caller asks for no sound; it is not a failure.
    if (path.empty() || !fileExists(path))
        return r;
    AudioCompanion a;
    a.path = path;
    a.file = FileHandle::openForReading(path);
    const auto size = a.file.size();
    if (!size) {
        r.failed = true;
        return r;
    }
    // An incomplete record at the end is not counted: 200 bytes give 3 records.
    a.recordCount = *size / AUDIO_RECORD_BYTES;
    r.audio = std::move(a);
    return r;
}

// A status text followed by what the scan of `index` passed over.
std::string withDamage(const char* status, const CMPEG4FileIdx& index)
{
    const std::string damage = DamagedBytesText({{{}, index.GetSkippedBytes()}}, false);
    return damage.empty() ? std::string(status) : std::string(status) + " " + damage + ".";
}

// `path` less `count` trailing characters followed by `suffix`.
fs::path replaceTail(const fs::path& path, std::size_t count, const char* suffix)
{
    // `count` must not exceed the length of the path, or the subtraction wraps around; BeginFile
    // checks the suffix with EndsWith before it cuts.
    std::string s = path.string();
    s.resize(s.size() - count);
    return s + suffix;
}

} // namespace

RecordingOpener::RecordingOpener(PlaybackEngine& engine, FixedDiskTest isFixedDisk)
    : m_engine(engine),
      m_isFixedDisk(isFixedDisk ? std::move(isFixedDisk) : FixedDiskTest(&paths::isFixedDisk))
{
}

RecordingOpener::~RecordingOpener()
{
    // Abort comes before Join so that closing does not wait for a whole scan; the join is needed
    // because the job uses this object.
    m_worker.Abort();
    m_worker.Join();
}

// Replaces what a held channel plays. The release comes last, so the hold covers the new file, the
// position and the state together.
void RecordingOpener::OpenChannel(int channel, std::unique_ptr<ChannelMedia> media)
{
    m_engine.AttachChannel(channel, std::move(media));
    m_engine.ResetChannelPosition(channel);
    m_engine.SetChannelState(channel, ChannelState::Stop);
    m_engine.ReleaseChannel(channel);
}

void RecordingOpener::DetachUnused(const std::vector<int>& opened)
{
    for (int ch = 1; ch <= CHANNEL_COUNT; ++ch) {
        if (std::find(opened.begin(), opened.end(), ch) == opened.end())
            m_engine.DetachChannel(ch); // does nothing unless held
    }
}

FolderStart RecordingOpener::PrepareFolder(const fs::path& folder)
{
    FolderStart start;
    // The result still says Refused here, and neither the engine nor the state of the running job
    // has been touched.
    if (ScanRunning())
        return start;
    m_engine.SetSingleFile(false);
    start.busyChannels = busyOf(m_engine.HoldAllChannels());
    m_folder = folder;
    if (!m_isFixedDisk(folder)) {
        // m_job is not set on this path, so there is nothing to finish and the user can choose
        // again at once.
        start.stage = OpenStage::Stopped;
        start.messages.push_back(NON_HARD_DISK_TEXT);
        return start;
    }
    start.names = PrepareFolderNames(folder);
    m_busyChannels = start.busyChannels;
    // Clears the previous folder's result: if the scans never start, FinishFolder would otherwise
    // report that folder's files again.
    m_folderResult = {};
    m_folderTotal = start.names.videoFiles;
    // From here on ScanRunning is true, so FinishFolder must be called even when the scans are
    // aborted before they start.
    m_job = Job::Folder;
    m_scanPending = true;
    m_abortedEarly = false;
    start.stage = OpenStage::Ready;
    return start;
}

FolderStart RecordingOpener::BeginFolder(const fs::path& folder)
{
    FolderStart start = PrepareFolder(folder);
    if (start.stage == OpenStage::Ready && StartScan())
        start.stage = OpenStage::Scanning;
    return start;
}

bool RecordingOpener::StartScan()
{
    // One preparation allows one start: a second call, or a call after an early abort, returns
    // false and starts nothing.
    if (m_job != Job::Folder || !m_scanPending || m_abortedEarly)
        return false;
    m_scanPending = false;
    const fs::path folder = m_folder;
    const int total = m_folderTotal;
    return m_worker.Start(
        [this, folder, total](IndexingProgress& progress, const std::atomic<bool>& abort) {
            m_folderResult = IndexFolderFiles(folder, total, progress, abort);
        });
}

void RecordingOpener::AbortScan()
{
    // m_scanPending stays set here, which is how FinishFolder later tells that no scan ran.
    if (m_scanPending)
        m_abortedEarly = true;
    m_worker.Abort();
}

FolderOutcome RecordingOpener::FinishFolder()
{
    FolderOutcome out;
    if (m_job != Job::Folder)
        return out;
    // The join must come before m_folderResult is read, since the worker fills it without a lock.
    m_worker.Join();
    m_job = Job::None;
    // Scans that never started (CLOSE came first) count as aborted.
    const bool neverStarted = m_scanPending;
    m_scanPending = false;
    m_abortedEarly = false;
    out.busyChannels = m_busyChannels;
    // Reports are gathered ahead of the abort test, so files left alone are named after an abort
    // too.
    for (const SkippedFile& s : m_folderResult.skipped)
        out.reports.push_back(SkippedFileText(s, true));
    for (const UnsavedIndex& u : m_folderResult.unsaved)
        out.reports.push_back(UnsavedIndexText(u.file));
    // The user's CLOSE counts even when the last scan ended before it was seen.
    if (neverStarted || m_folderResult.aborted || m_worker.AbortRequested()) {
        out.aborted = true;
        return out;
    }

    // One channel file that cannot be opened or has no index costs that
    // channel alone: it is named in a message and the others open.
    std::vector<DamagedFile> damaged = m_folderResult.damaged;
    bool anyChannelFile = false;
    for (int ch = 1; ch <= CHANNEL_COUNT; ++ch) {
        const fs::path path = ChannelFilePath(m_folder, ch);
        if (!fileExists(path))
            continue;
        // Set for a busy channel's file as well, so the message about an empty folder appears only
        // when none of the sixteen names exists.
        anyChannelFile = true;
        if (!m_engine.IsHeld(ch))
            continue; // busy: left as it was (reported above)
        // Emptied before the new file is tried: if that fails, the channel stays empty instead of
        // keeping the previous recording.
        m_engine.DetachChannel(ch);
        std::unique_ptr<ChannelMedia> media = openMedia(path);
        if (!media) {
            out.messages.push_back(CannotOpenFileText(path));
            continue;
        }
        if (CMPEG4FileIdx* unsaved = unsavedIndexOf(path)) {
            // Its index could not be written: the table the scan built.
            media->index.TakeTableOf(*unsaved);
        } else if (media->index.Load(path) != IndexLoadResult::Loaded) {
            // A file the indexing left alone is named in its report already.
            if (!skippedByIndexing(path))
                out.messages.push_back(std::string(NOT_EXISTS_INDEX_TEXT) + "\n" + path.string());
            continue;
        }
        // A table without frames is rebuilt in memory, on this thread and without progress or
        // abort. The channel is opened even when the table stays empty.
        if (media->index.GetFrameCount() == 0) {
            media->index.Build(path);
            if (media->index.GetSkippedBytes() > 0)
                damaged.push_back({path, media->index.GetSkippedBytes()});
        }
        OpenChannel(ch, std::move(media));
        out.opened.push_back(ch);
        // The loop ascends, so this ends as the highest channel opened: with 01 and 03 it is 3.
        out.lastChannel = ch;
    }
    // Empties the held channels whose file is missing from the folder, so no recording of the
    // previous opening remains in them.
    DetachUnused(out.opened);
    out.status = DamagedBytesText(damaged, true);
    if (out.opened.empty()) {
        if (!anyChannelFile)
            out.messages.push_back(FOLDER_EMPTY_TEXT);
        return out;
    }
    out.oneChannelLayout = out.opened.size() == 1;
    // Positions count from 0: 300 frames give a maximum of 299.
    out.timeBarMax = m_engine.FrameCount(out.lastChannel) - 1;
    m_engine.SetFilesOpened(true);
    return out;
}

// The pointer leads into m_folderResult, which keeps ownership; it is valid until the next
// PrepareFolder clears that result.
CMPEG4FileIdx* RecordingOpener::unsavedIndexOf(const fs::path& path) const
{
    for (const UnsavedIndex& u : m_folderResult.unsaved)
        if (u.file == path && u.index)
            return u.index.get();
    return nullptr;
}

bool RecordingOpener::skippedByIndexing(const fs::path& path) const
{
    return std::any_of(m_folderResult.skipped.begin(), m_folderResult.skipped.end(),
                       [&path](const SkippedFile& s) { return s.file == path; });
}

// Ends in one of three ways: Done when the file's index loads, Scanning when the worker has to
// build one (FinishFile must follow), or Stopped with the reason in the messages, reports, status
// or channelBusy.
FileOutcome RecordingOpener::BeginFile(const fs::path& file)
{
    FileOutcome out;
    if (ScanRunning())
        return out;
    out.stage = OpenStage::Stopped;
    m_engine.SetSingleFile(true);
    // Tested before the hold, so choosing a sound file leaves the channels' recordings in place.
    if (ExtensionOf(file.filename().string()) == AUDIO_EXTENSION) {
        out.messages.push_back(CANNOT_OPEN_G723_TEXT);
        return out;
    }
    const bool fixed = m_isFixedDisk(file.parent_path());
    const auto holds = m_engine.HoldAllChannels();
    m_busyChannels = busyOf(holds);
    // Only channel 1 has to be held. Another busy channel does not stop the opening and keeps its
    // file, because DetachUnused passes over channels that are not held.
    if (holds[1] == HoldResult::Busy) {
        out.channelBusy = true;
        return out;
    }
    m_engine.DetachChannel(1);
    std::unique_ptr<ChannelMedia> media = openMedia(file);
    if (!media) {
        out.messages.push_back(CannotOpenFileText(file));
        return out;
    }
    out.videoPath = file;

    if (!fixed) {
        // A CD or a network drive: the index is built in memory, the file stays as it is.
        if (!fileExists(file)) {
            out.status = INDEX_FAIL_TEXT;
            return out;
        }
        out.status = NOW_INDEXING_TEXT;
        m_audioPath = AudioCompanionOf(file);
        m_fileMedia = std::move(media);
        m_job = Job::FileInMemory;
        // The job works on m_fileMedia through this object, so nothing else may touch that member
        // until FinishFile has joined the worker.
        m_worker.Start([this, file](IndexingProgress& progress, const std::atomic<bool>& abort) {
            progress.BeginFile(file.filename().string(), 1);
            m_fileBuilt = m_fileMedia->index.Build(
                file,
                [&progress](uint64_t done, uint64_t total) { progress.SetBytes(done, total); },
                &abort);
        });
        out.stage = OpenStage::Scanning;
        return out;
    }

    // The quick way: no job is set, so FinishFile has nothing to do for this file.
    if (media->index.Load(file) == IndexLoadResult::Loaded) {
        FinishFileChannel(out, std::move(media), AudioCompanionOf(file));
        return out;
    }
    out.messages.push_back(NOT_EXISTS_INDEX_TEXT);
    // Gives up the reading handle before the file is renamed or gets its index appended.
    media.reset();

    // A download gets the name of its channel file (unless it is plainly no
    // recording); any other file is indexed where it is, under its own name.
    // The scan decides what is a recording.
    fs::path video = file;
    fs::path audio = AudioCompanionOf(file);
    const std::string name = file.filename().string();
    const bool download = EndsWith(name, DOWNLOAD_SUFFIX);
    // The content is checked before the rename, so a foreign file that merely carries the suffix
    // keeps its name.
    if (download && !MayBeRecording(file)) {
        out.reports.push_back(SkippedFileText({file, SkipReason::NotRecording}, true));
        out.status = INDEX_FAIL_TEXT;
        return out;
    }
    if (download) {
        const std::size_t cut = sizeof DOWNLOAD_SUFFIX - 1;
        const fs::path renamed = replaceTail(file, cut, VIDEO_EXTENSION);
        // A value means the rename was refused, with the reason. `video` then stays the old name
        // and the scan runs on that.
        if (const auto skipped = RenameSafely(file, renamed)) {
            out.reports.push_back(SkippedFileText({file, *skipped}));
        } else {
            video = renamed;
            out.messages.push_back(file.string() + RENAME_ARROW + renamed.string() + RENAME_DONE);
        }
        // The download's sound: P + ".g723" becomes the channel's sound file.
        const fs::path downloadAudio = file.string() + AUDIO_EXTENSION;
        // Left empty unless the download has a sound file, which openAudio later takes as no
        // sound.
        audio.clear();
        if (fileExists(downloadAudio)) {
            const fs::path audioRenamed = replaceTail(file, cut, AUDIO_EXTENSION);
            const auto skipped = RenameSafely(downloadAudio, audioRenamed);
            if (skipped)
                out.reports.push_back(SkippedFileText({downloadAudio, *skipped}));
            // A refused rename does not cost the sound: it is opened under the name it still has.
            audio = skipped ? downloadAudio : audioRenamed;
        }
    }
    out.videoPath = video;
    out.status = NOW_INDEXING_TEXT;
    m_audioPath = audio;
    // Carries only the path and the table, with no open file; FinishFile opens the video once the
    // index has been written.
    m_fileMedia = std::make_unique<ChannelMedia>();
    m_fileMedia->path = video;
    m_fileBuilt = 0;
    m_job = Job::FileAppend;
    m_worker.Start([this, video](IndexingProgress& progress, const std::atomic<bool>& abort) {
        progress.BeginFile(video.filename().string(), 1);
        m_fileBuilt = m_fileMedia->index.BuildAndAppend(
            video, [&progress](uint64_t done, uint64_t total) { progress.SetBytes(done, total); },
            &abort);
    });
    out.stage = OpenStage::Scanning;
    return out;
}

FileOutcome RecordingOpener::FinishFile()
{
    FileOutcome out;
    out.stage = OpenStage::Stopped;
    if (m_job != Job::FileAppend && m_job != Job::FileInMemory)
        return out;
    m_worker.Join();
    // The kind is kept in a local and m_job cleared at once, so each return below leaves the
    // opener ready for another choice.
    const Job job = m_job;
    m_job = Job::None;
    std::unique_ptr<ChannelMedia> built = std::move(m_fileMedia);
    const fs::path video = built->path;
    out.videoPath = video;
    // BeginFile has already emptied channel 1, so after an abort it stays empty.
    if (m_worker.AbortRequested())
        return out;

    if (job == Job::FileInMemory) {
        // The channel opens also when the scan failed (an empty table keeps it
        // paused on its no-signal picture).
        if (m_fileBuilt == 1)
            out.status = withDamage(INDEX_SUCCESS_TEXT, built->index);
        if (!built->file.isOpen())
            return out;
        // After a failed scan the empty path opens the channel without sound.
        FinishFileChannel(out, std::move(built), m_fileBuilt == 1 ? m_audioPath : fs::path());
        return out;
    }

    // A failed build has two meanings, told apart by the table: without frames there is nothing to
    // play, with frames only the writing failed and the table is still usable.
    if (m_fileBuilt != 1 && built->index.GetFrameCount() == 0) {
        out.reports.push_back(
            SkippedFileText({video, FailedIndexReason(video, built->index)}, true));
        out.status = INDEX_FAIL_TEXT;
        return out;
    }
    std::unique_ptr<ChannelMedia> media = openMedia(video);
    if (m_fileBuilt != 1) {
        // Scanned, but the file cannot take its index: played from the table
        // in memory.
        out.reports.push_back(UnsavedIndexText(video));
        out.status = withDamage(INDEX_NOT_SAVED_STATUS, built->index);
        if (!media)
            return out;
        media->index.TakeTableOf(built->index);
        FinishFileChannel(out, std::move(media), m_audioPath);
        return out;
    }
    out.status = withDamage(INDEX_SUCCESS_TEXT, built->index);
    if (!media)
        return out;
    // The index as written; the table the scan made when it does not load back.
    if (media->index.Load(video) != IndexLoadResult::Loaded) {
        // `built` has the table but no open file, so it takes over the handle and the flags. Both
        // must be moved before the next assignment destroys the media they come from.
        built->file = std::move(media->file);
        built->flags = media->flags;
        media = std::move(built);
    }
    FinishFileChannel(out, std::move(media), m_audioPath);
    return out;
}

// The last step of each way to open a single file. The sound is opened first: if it exists but
// cannot be opened, the video is not attached and `opened` stays false.
void RecordingOpener::FinishFileChannel(FileOutcome& out, std::unique_ptr<ChannelMedia> media,
                                        const fs::path& audioPath)
{
    AudioOpen audio = openAudio(audioPath);
    if (audio.failed)
        return;
    out.audio = std::move(audio.audio);
    // Read before the media is moved into the engine on the next line.
    out.frameCount = static_cast<int64_t>(media->index.GetFrameCount());
    OpenChannel(1, std::move(media));
    DetachUnused({1});
    out.opened = true;
    out.stage = OpenStage::Done;
    m_engine.SetFilesOpened(true);
}

} // namespace dvr::player
