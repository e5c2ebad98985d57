#pragma once
// Local recording of the live streams: while the record box is ticked every
// stream thread of a shown channel appends the blocks it receives to the
// channel's file "%02d.H264" in a folder named by the start time
// ("%4d%02d%02d%02d%02d%02d", local time) under the record folder RECDIR, and
// keeps a running frame index; unticking the box or Disconnect appends the
// index (a gap byte 0, the entries, the trailer) to every file that was
// started, so that the file player can load and play the recording.
//
// Files are opened, appended to and closed for every block. Each entry takes
// its offset from the file's real length before the block is written, and the
// trailer's data length is the file's length when the index is appended, so a
// block that carries no frame or bytes behind its last frame never shifts the
// entries of later blocks. The index grows with the recording.
//
// Threads:
//  - OnRecord and StopRecording: the UI thread (StopRecording also from
//    Disconnect, wherever that runs).
//  - WriteBlock: the stream thread of the channel, one per channel.
// Each channel's file and index sit behind the channel's own mutex: a block is
// either written before the index is appended or not at all, and the folder
// of a new recording is made and every channel reset before the recording is
// published, so no thread writes a new recording's block into the last one's
// folder.

#include "media/FrameIndexEntry.h"

#include <array>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dvr {

// Status and event log texts.
inline constexpr const char* kRecordingText = "Recording !!!";
inline constexpr const char* kRecordingStopText = "Recording Stop.";
// The record folder could not be made (RECDIR missing or read-only).
inline constexpr const char* kRecordFolderErrorText = "Record Folder Error";

enum class RecordResult {
    Started,      // the folder is ready; the stream threads write from now on
    Stopped,      // every started file got its index
    NotConnected, // the box goes back: nothing is recorded without a recorder
    FolderFailed, // the record folder could not be made: the box goes back
    Unchanged,    // the box already had that value
};

struct RecordOutcome {
    RecordResult result = RecordResult::Unchanged;
    bool recording = false;   // the record box's value afterwards
    std::string statusText;   // the main window's status text; empty: unchanged
};

enum class RecordWrite {
    Written,      // the block is in the file and its frames in the index
    NotRecording, // no recording, or this channel's part of it has ended
    NotStarted,   // the channel's file starts with a block that holds a frame
    OpenFailed,   // the file could not be created or opened: nothing written
    WriteFailed,  // the write failed; the block's frames are not indexed
    FileFull,     // the file would pass 4 GiB, which the index cannot address
};

// "%4d%02d%02d%02d%02d%02d" of a local time.
std::string recordFolderName(const std::tm& local);
// "%02d.H264" of a channel number.
std::string recordFileName(int channel);

class LiveRecorder {
public:
    using EventLogWriter = std::function<void(const std::string& text)>;

    explicit LiveRecorder(EventLogWriter eventLog = {});
    // Appends the index of a recording still running.
    ~LiveRecorder();
    LiveRecorder(const LiveRecorder&) = delete;
    LiveRecorder& operator=(const LiveRecorder&) = delete;

    // The record box was clicked; `ticked` is its new value. Ticked while
    // connected: the folder `recordDir` + the start time is made (one level:
    // RECDIR must exist; Windows-form paths are mapped) and the recording
    // starts ("Recording !!!" as status text and event log line). Unticked:
    // StopRecording. Not connected: the box goes back.
    RecordOutcome OnRecord(bool ticked, bool connected, std::string_view recordDir,
                           std::chrono::system_clock::time_point now =
                               std::chrono::system_clock::now());

    // Ends a running recording: the index of every started file is appended;
    // "Recording Stop." as status text and event log line. Unchanged when no
    // recording runs.
    RecordOutcome StopRecording();

    bool recording() const { return m_recording.load(); }
    // The folder of the current (or last) recording.
    std::filesystem::path recordFolder() const;

    // Stream thread of `channel` (1..16): appends one received block (its
    // frame headers already as they are to be recorded) with its frame table
    // (offsets within the block). The caller asks only for channels that are
    // shown and not hidden from the user. A channel's file is created by the
    // first block that holds a frame.
    RecordWrite WriteBlock(int channel, std::span<const uint8_t> block,
                           const std::vector<FrameIndexEntry>& entries);

private:
    struct ChannelFile {
        std::mutex mutex; // guards the fields below
        bool active = false;  // part of the running recording
        bool started = false; // the file exists and holds indexed data
        std::filesystem::path path;
        std::vector<FrameIndexEntry> index;
    };

    bool appendIndex(ChannelFile& file);
    void log(const std::string& text) const;

    EventLogWriter m_eventLog;
    std::array<ChannelFile, 17> m_channels; // [1..16]
    std::atomic<bool> m_recording{false};
    mutable std::mutex m_folderMutex; // guards m_folder; OnRecord runs on one thread
    std::filesystem::path m_folder;
};

} // namespace dvr
