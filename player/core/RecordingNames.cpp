/*
 * Maps file names to channel numbers and back, derives the names of related files and judges from
 * a file's bytes whether it may be a recording. The name functions work on text alone, while the
 * content checks read the disk. The cheap check looks at a few bytes at the start and, for a file
 * with a header, just behind it; the search for a whole frame runs only when that fails.
 */
#include "player/core/RecordingNames.h"

#include "media/CMPEG4FileIdx.h"
#include "media/FileHandle.h"
#include "media/RecordedFrameHeader.h"
#include "media/RecordingFileHeader.h"
#include "media/VolPrefix.h"
#include "player/core/PlayerTexts.h"

#include <array>
#include <cstdio>

namespace dvr::player {

namespace {

// A frame header, or a VolPrefix with a frame header behind it, at p.
bool frameStartsAt(const uint8_t* p, std::size_t available)
{
    // Two bytes are enough for the sync test, so a file cut off inside its first header still
    // passes.
    if (available >= 2 && RecordedFrameHeader::hasSyncAt(p))
        return true;
    return VolPrefix::isAt(p, available) && available >= VolPrefix::SIZE + 2 &&
           RecordedFrameHeader::hasSyncAt(p + VolPrefix::SIZE);
}

} // namespace

std::string ExtensionOf(std::string_view fileName)
{
    const auto dot = fileName.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(fileName.substr(dot));
}

std::optional<int> ChannelOfName(std::string_view fileName)
{
    // Only the first two characters count: "07_x.H264" gives 7 and "0123" gives 1, while "00" and
    // "17" fail the range test below.
    if (fileName.size() < 2 || fileName[0] < '0' || fileName[0] > '9' || fileName[1] < '0' ||
        fileName[1] > '9')
        return std::nullopt;
    const int channel = (fileName[0] - '0') * 10 + (fileName[1] - '0');
    if (channel < 1 || channel > 16)
        return std::nullopt;
    return channel;
}

bool EndsWith(std::string_view text, std::string_view suffix)
{
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // the suffix.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::filesystem::path AudioCompanionOf(const std::filesystem::path& video)
{
    std::string s = video.string();
    if (EndsWith(s, VIDEO_EXTENSION))
        s.resize(s.size() - (sizeof VIDEO_EXTENSION - 1));
    return s + AUDIO_EXTENSION;
}

std::filesystem::path ChannelFilePath(const std::filesystem::path& folder, int channel)
{
    char name[16];
    std::snprintf(name, sizeof name, "%02d%s", channel, VIDEO_EXTENSION);
    return folder / name;
}

bool LooksLikeRecording(const std::filesystem::path& path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    const FileHandle file = FileHandle::openForReading(path);
    const auto size = file.size();
    if (!size)
        return false;
    std::array<uint8_t, VolPrefix::SIZE + RecordedFrameHeader::SIZE> head{};
    const auto got = file.readAt(head.data(), head.size(), 0);
    if (!got)
        return false;
    if (!RecordingFileHeader::hasMagicAt(head.data(), *got))
        return frameStartsAt(head.data(), *got);
    if (*size == RecordingFileHeader::SIZE)
        return true;
    // The buffer is reused, so the new byte count must limit the test; otherwise bytes left from
    // the first read could pass for a frame.
    const auto behind = file.readAt(head.data(), head.size(), RecordingFileHeader::SIZE);
    return behind && frameStartsAt(head.data(), *behind);
}

bool MayBeRecording(const std::filesystem::path& path)
{
    return LooksLikeRecording(path) ||
           CMPEG4FileIdx::HoldsWholeFrame(path, RECORDING_SEARCH_BYTES);
}

std::string CannotOpenFileText(const std::filesystem::path& path)
{
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (std::filesystem::is_directory(status))
        return path.string() + " is a folder, not a recording file.";
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return path.string() + " is not a regular file.";
    // A path that does not exist passes both tests above and ends here.
    return path.string() + " cannot be opened.";
}

} // namespace dvr::player
