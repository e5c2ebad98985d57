/*
 * Appends the blocks of up to 16 channels to one file per channel and ends each started file with
 * an index gathered in memory along the way. OnRecord prepares the folder and the channel slots
 * and then sets m_recording; WriteBlock tests that flag, then the slot's active flag under its
 * mutex, before it touches the file. StopRecording clears the flag first and then locks the slots
 * in turn, so it waits for a write in progress before appendIndex runs. Until that moment the
 * index exists in memory alone.
 */
#include "viewer/live/LiveRecorder.h"

#include "media/FileHandle.h"
#include "media/FrameIndexTrailer.h"
#include "media/RecordingFormat.h"
#include "platform/paths/DrivePath.h"

#include <cstdio>
#include <limits>
#include <system_error>

namespace dvr {

namespace {

// Entry offsets and the trailer's data length are stored in 32 bits, so a longer file could not be
// described by them.
constexpr uint64_t kMaxFileLength = std::numeric_limits<uint32_t>::max();

} // namespace

// 5 March 2024, 09:07:02 gives "20240305090702": tm_year counts from 1900 and tm_mon from 0.
std::string recordFolderName(const std::tm& local)
{
    char text[64];
    std::snprintf(text, sizeof text, "%4d%02d%02d%02d%02d%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::string recordFileName(int channel)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02d.H264", channel);
    return text;
}

LiveRecorder::LiveRecorder(EventLogWriter eventLog) : m_eventLog(std::move(eventLog)) {}

LiveRecorder::~LiveRecorder()
{
    StopRecording();
}

std::filesystem::path LiveRecorder::recordFolder() const
{
    std::lock_guard lock(m_folderMutex);
    return m_folder;
}

void LiveRecorder::log(const std::string& text) const
{
    // Calling an empty std::function throws, and the constructor's default writer is empty.
    if (m_eventLog)
        m_eventLog(text);
}

RecordOutcome LiveRecorder::OnRecord(bool ticked, bool connected, std::string_view recordDir,
                                     std::chrono::system_clock::time_point now)
{
    if (!connected)
        return {RecordResult::NotConnected, recording(), {}};
    if (ticked == recording())
        return {RecordResult::Unchanged, recording(), {}};
    if (!ticked)
        return StopRecording();

    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // No separator is added between the two parts, so recordDir has to end with one for the folder
    // to lie inside it.
    const std::filesystem::path folder =
        paths::mapWindowsPath(std::string(recordDir) + recordFolderName(local));
    std::error_code error;
    std::filesystem::create_directory(folder, error);
    // create_directory also returns false for a folder that already exists, so what counts is
    // whether a directory is there now.
    if (!std::filesystem::is_directory(folder, error)) {
        log(kRecordFolderErrorText);
        return {RecordResult::FolderFailed, false, kRecordFolderErrorText};
    }
    {
        std::lock_guard lock(m_folderMutex);
        m_folder = folder;
    }
    for (int c = 1; c <= 16; ++c) {
        ChannelFile& file = m_channels[static_cast<size_t>(c)];
        std::lock_guard lock(file.mutex);
        file.active = true;
        file.started = false;
        file.path = folder / recordFileName(c);
        file.index.clear();
    }
    m_recording.store(true);
    log(kRecordingText);
    return {RecordResult::Started, true, kRecordingText};
}

RecordOutcome LiveRecorder::StopRecording()
{
    // The exchange lets one caller through when two threads stop at once; the other gets
    // Unchanged, and no index is appended twice.
    if (!m_recording.exchange(false))
        return {RecordResult::Unchanged, false, {}};
    for (int c = 1; c <= 16; ++c) {
        ChannelFile& file = m_channels[static_cast<size_t>(c)];
        std::lock_guard lock(file.mutex);
        if (file.active && file.started)
            appendIndex(file);
        file.active = false;
        file.started = false;
        file.index.clear();
        file.index.shrink_to_fit();
    }
    log(kRecordingStopText);
    return {RecordResult::Stopped, false, kRecordingStopText};
}

// The caller holds file.mutex. With 1000 bytes of data the index goes to offset 1000 and the
// trailer records 1000, the point where the data ends.
bool LiveRecorder::appendIndex(ChannelFile& file)
{
    FileHandle handle = FileHandle::openForWriting(file.path);
    const auto length = handle.size();
    if (!length || *length > kMaxFileLength)
        return false;
    const FrameIndexTrailer trailer{static_cast<uint32_t>(*length),
                                    static_cast<uint32_t>(file.index.size()), FRAME_INDEX_MAGIC};
    std::vector<uint8_t> bytes(FrameIndexTrailer::GAP +
                               file.index.size() * FrameIndexEntry::SIZE +
                               FrameIndexTrailer::SIZE);
    uint8_t* p = bytes.data() + FrameIndexTrailer::GAP; // the gap byte stays 0
    for (const FrameIndexEntry& entry : file.index) {
        entry.serialise(p);
        p += FrameIndexEntry::SIZE;
    }
    trailer.serialise(p);
    const bool written = handle.writeAt(bytes.data(), bytes.size(), *length);
    // close stands first so that it also runs after a failed write.
    return handle.close() && written;
}

RecordWrite LiveRecorder::WriteBlock(int channel, std::span<const uint8_t> block,
                                     const std::vector<FrameIndexEntry>& entries)
{
    if (channel < 1 || channel > 16 || !m_recording.load())
        return RecordWrite::NotRecording;
    ChannelFile& file = m_channels[static_cast<size_t>(channel)];
    std::lock_guard lock(file.mutex);
    // The recording may have stopped between the flag test above and the lock; a block let through
    // here would land behind the index.
    if (!file.active)
        return RecordWrite::NotRecording;
    if (!file.started && entries.empty())
        return RecordWrite::NotStarted;

    // started is set only after a successful write, so when a first write fails the next block
    // with a frame truncates the file and begins again.
    FileHandle handle = file.started ? FileHandle::openForWriting(file.path)
                                     : FileHandle::createTruncated(file.path);
    if (!handle.isOpen())
        return RecordWrite::OpenFailed;
    const auto length = handle.size();
    if (!length)
        return RecordWrite::WriteFailed;
    if (*length + block.size() > kMaxFileLength)
        return RecordWrite::FileFull;
    const bool written = handle.writeAt(block.data(), block.size(), *length);
    if (!handle.close() || !written)
        return RecordWrite::WriteFailed;
    file.started = true;
    // With 5000 bytes in the file, an entry at 120 in the block is stored as 5120. The loop
    // changes copies, because the caller goes on using its table with offsets within the block.
    for (FrameIndexEntry entry : entries) {
        entry.offset = static_cast<uint32_t>(*length + entry.offset);
        entry.reserved = 0;
        file.index.push_back(entry);
    }
    return RecordWrite::Written;
}

} // namespace dvr
