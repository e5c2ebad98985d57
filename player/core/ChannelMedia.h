#pragma once
// What a channel plays: its open channel file, the file's frame index and the
// two flags taken from the file's first 176 bytes. Made by the opening logic,
// handed to the engine while the channel is held, then read by the channel's
// decode thread only.

#include "media/CMPEG4FileIdx.h"
#include "media/FileHandle.h"
#include "player/core/CaptionText.h"

#include <filesystem>
#include <memory>

namespace dvr::player {

// The flags the player takes from the start of a channel file.
struct RecordingHeaderFlags {
    bool hasHeader = false;  // the file begins with a RecordingFileHeader (D4 D4 D4 D4)
    bool interlaced = false; // scanKind of that header is 1
    // UTC when the header carries the UTC marker or there is no header (a live
    // recording: the viewer's recorders stamp UTC); local time for a header
    // without the marker (older recorders).
    CaptionTimeZone timeZone = CaptionTimeZone::Utc;
};

// Reads the defined part of the header at the start of `file`. A file too short
// for it, or one without the header magic, gives the flags of a live recording.
RecordingHeaderFlags ReadRecordingHeaderFlags(const FileHandle& file);

struct ChannelMedia {
    std::filesystem::path path;
    FileHandle file; // open for reading
    CMPEG4FileIdx index;
    RecordingHeaderFlags flags;
};

} // namespace dvr::player
