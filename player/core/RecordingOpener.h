#pragma once
// FOLDER and FILE without windows: what the main window's two open buttons do
// once the user has chosen a folder or a file, up to the engine's channels
// holding the new files and indexes, stopped at frame 0.
//
// FOLDER: PrepareFolder (holds every channel, checks the disk, renames), the
// indexing dialog starts the index scans on the worker (StartScan) and its
// timer reads Progress() until IsScanFinished(), CLOSE calls AbortScan(), then
// FinishFolder opens channels 01..16. BeginFolder prepares and starts at once.
// FILE: BeginFile opens an indexed file at once, or starts the index scan on
// the worker (the main window's timer reads Progress()), then FinishFile.
//
// Threads: every method on the UI thread, except Progress() and
// IsScanFinished() (any thread). The scans run on the worker; the tables they
// fill live until the worker has been joined. While a scan is prepared or
// runs, PrepareFolder, BeginFolder and BeginFile are refused.

#include "media/FileHandle.h"
#include "player/core/FolderIndexing.h"
#include "player/core/IndexingSource.h"
#include "player/core/IndexingWorker.h"
#include "player/core/PlaybackEngine.h"

#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dvr::player {

enum class OpenStage {
    Refused,  // a scan is prepared or running: nothing was done
    Stopped,  // the opening ended early (see messages and status)
    Ready,    // the folder's scans are prepared: StartScan() starts them
    Scanning, // the worker scans: poll Progress(), then Finish...
    Done,     // finished (FILE of an indexed file)
};

// The sound file of channel 1 (FILE only): 64-byte records.
struct AudioCompanion {
    std::filesystem::path path;
    FileHandle file; // open for reading
    uint64_t recordCount = 0;
};

struct FolderStart {
    OpenStage stage = OpenStage::Refused;
    std::vector<std::string> messages; // message boxes, in order
    FolderNames names;                 // renames and files left alone
    std::vector<int> busyChannels;     // channels whose hold was not acknowledged
};

struct FolderOutcome {
    bool aborted = false; // CLOSE: nothing opened, no message
    std::vector<int> opened;
    int lastChannel = 0; // becomes the current channel
    std::vector<std::string> messages;
    std::vector<std::string> reports; // files the scans left alone
    std::string status;               // the status line ("" clears it)
    std::vector<int> busyChannels;
    // With something opened: one channel opened shows the one-channel layout of
    // lastChannel, more the sixteen-channel layout; the time bar spans
    // 0..timeBarMax of lastChannel and is disabled.
    bool oneChannelLayout = false;
    int64_t timeBarMax = 0;
};

struct FileOutcome {
    OpenStage stage = OpenStage::Refused;
    std::vector<std::string> messages; // message boxes, in order
    std::vector<std::string> reports;  // files left alone (a rename that was skipped)
    std::string status;                // the status line ("" clears it)
    bool opened = false;               // channel 1 holds the file
    bool channelBusy = false;          // channel 1's hold was not acknowledged
    int64_t frameCount = 0;            // the time bar spans 0..frameCount - 1
    std::optional<AudioCompanion> audio;
    std::filesystem::path videoPath; // after a rename, the new name
};

class RecordingOpener final : public IndexingSource {
public:
    // Whether a folder is on a fixed disk (an index may be written there).
    using FixedDiskTest = std::function<bool(const std::filesystem::path&)>;

    // `isFixedDisk` defaults to the platform's test.
    explicit RecordingOpener(PlaybackEngine& engine, FixedDiskTest isFixedDisk = {});
    ~RecordingOpener() override;
    RecordingOpener(const RecordingOpener&) = delete;
    RecordingOpener& operator=(const RecordingOpener&) = delete;

    // A scan is prepared or runs (until Finish... has run).
    bool ScanRunning() const { return m_job != Job::None || m_worker.IsActive(); }

    // IndexingSource: the folder's scans (and the progress of FILE's scan).
    bool StartScan() override;
    IndexingProgress::Snapshot Progress() const override { return m_worker.Progress(); }
    bool IsScanFinished() const override { return m_worker.IsFinished() || m_abortedEarly; }
    void AbortScan() override;

    // Holds every channel, checks the disk and brings the names to their
    // channel form; Ready when the scans wait for StartScan().
    FolderStart PrepareFolder(const std::filesystem::path& folder);
    // PrepareFolder and StartScan at once (Scanning).
    FolderStart BeginFolder(const std::filesystem::path& folder);
    // Waits for the scans (they end soon after AbortScan) and opens the
    // channels. After an abort (also one that came when the last scan had
    // already ended) nothing is opened.
    FolderOutcome FinishFolder();

    FileOutcome BeginFile(const std::filesystem::path& file);
    FileOutcome FinishFile();

private:
    enum class Job { None, Folder, FileAppend, FileInMemory };

    void OpenChannel(int channel, std::unique_ptr<ChannelMedia> media);
    // Empties every held channel that the opening did not fill.
    void DetachUnused(const std::vector<int>& opened);
    // The folder's indexing reported this file as left without index.
    bool skippedByIndexing(const std::filesystem::path& path) const;
    // The table the folder's indexing built for a file that cannot take it.
    CMPEG4FileIdx* unsavedIndexOf(const std::filesystem::path& path) const;
    void FinishFileChannel(FileOutcome& out, std::unique_ptr<ChannelMedia> media,
                           const std::filesystem::path& audioPath);

    PlaybackEngine& m_engine;
    FixedDiskTest m_isFixedDisk;
    Job m_job = Job::None;
    bool m_scanPending = false; // the folder's scans wait for StartScan
    // AbortScan before StartScan: the scans never start. Read by IsScanFinished.
    std::atomic<bool> m_abortedEarly{false};
    std::filesystem::path m_folder;
    int m_folderTotal = 0;             // ".H264" files after the renames
    std::filesystem::path m_audioPath; // FILE: the sound file to open with the video
    std::vector<std::string> m_pendingMessages;
    std::vector<std::string> m_pendingReports;
    std::vector<int> m_busyChannels;

    // Written by the worker's job; read after Join.
    FolderIndexResult m_folderResult;
    std::unique_ptr<ChannelMedia> m_fileMedia;
    int m_fileBuilt = 0;

    IndexingWorker m_worker; // last: joined before what its job writes goes
};

} // namespace dvr::player
