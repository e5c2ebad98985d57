#pragma once
// Name and content rules of the channel files the player opens: extensions
// (case-sensitive), the two-digit channel number at the start of a name, the
// download suffix, the audio companion of a video file, and whether a file's
// first bytes look like a recording at all (so that nothing else is renamed or
// gets an index appended).
//
// Any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace dvr::player {

// The extension from the last dot, dot included; empty when there is none.
std::string ExtensionOf(std::string_view fileName);

// The channel 1..16 when the name starts with two digits "01".."16".
std::optional<int> ChannelOfName(std::string_view fileName);

bool EndsWith(std::string_view text, std::string_view suffix);

// The ".g723" file that belongs to a video file: the name with ".H264"
// replaced, or ".g723" appended when the name has another ending.
std::filesystem::path AudioCompanionOf(const std::filesystem::path& video);

// The name of channel `channel`'s video file in a folder: "%02d.H264".
std::filesystem::path ChannelFilePath(const std::filesystem::path& folder, int channel);

// True when the file begins like a channel file: a recording header
// (D4 D4 D4 D4) followed at 1024 by a frame or a VolPrefix, or nothing (a
// download without frames); or, without header, a frame header (FF FF) or a
// VolPrefix with a frame header behind it.
bool LooksLikeRecording(const std::filesystem::path& path);

// Whether a file is taken for a recording before it is renamed: it looks like
// one, or a whole frame begins in its first RECORDING_SEARCH_BYTES (a file
// whose start is damaged, e.g. a download whose header magic is). The index
// scan itself reads the whole file.
inline constexpr uint64_t RECORDING_SEARCH_BYTES = 16u << 20;
bool MayBeRecording(const std::filesystem::path& path);

// The message for a chosen path that cannot be opened as a channel file: a
// folder (also one named like a channel file), a named pipe or another
// special file, or a file the system does not let us read.
std::string CannotOpenFileText(const std::filesystem::path& path);

} // namespace dvr::player
