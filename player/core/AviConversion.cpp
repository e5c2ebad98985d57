/*
 * Turns a recorded channel file into an AVI file in two stages that share only AviFields and the
 * job built from them. Choosing a source reads the headers, decides whether the file has a file
 * header, and corrects the frame rate from the first and last frame's time stamps. Converting
 * walks the same frames with ScanAviFrames to list their offsets and lengths, then copies the
 * listed payloads through a CH264AviWriter. The walk serves both stages, so the proposed rate
 * rests on the frames that would be copied. Failures come back as outcomes carrying the counts
 * reached and a message text.
 */
#include "player/core/AviConversion.h"

#include "media/CH264StreamHeaderManager.h"
#include "media/ChunkedFileReader.h"
#include "media/RecordedFrameHeader.h"
#include "media/RecordingFileHeader.h"
#include "media/VolPrefix.h"
#include "platform/paths/DrivePath.h"
#include "platform/paths/FixedDisk.h"
#include "player/core/PlayerTexts.h"
#include "player/core/RecordingNames.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace dvr::player {

namespace {

namespace fs = std::filesystem;

// Widths that mark a file with a header (CIF and D1).
constexpr uint32_t kHeaderWidthCif = 352;
constexpr uint32_t kHeaderWidthD1 = 704;
// The first frame header of a headerless file, behind the first VolPrefix.
constexpr uint64_t kFirstFrameHeaderAt = VolPrefix::SIZE;
constexpr int kVariableRateFramesPerSecond = 6;
constexpr int kDefaultFramesPerSecond = 30;
// PASS1 reads headers through ScanAviFrames' 1 MiB pieces; PASS2 reads payloads (at most
// 0xFFFFF bytes each) through 4 MiB pieces.
constexpr std::size_t kCopyChunk = 4u << 20;
// Choosing a source walks the frames for their time stamps in small pieces,
// so that it reads little more than the frame headers.
constexpr std::size_t kStampScanChunk = 4096;
// The time stamps propose a rate when they span this long at least and the
// rate they give differs from the rate field by more than a tenth.
constexpr uint64_t kMinStampSpanMicroseconds = 2'000'000;
constexpr double kRateTolerance = 0.1;
constexpr uint32_t kMicrosecondsPerSecond = 1'000'000;

// Converting a float outside the range of int is undefined in C++, so NaN and infinities become 0
// and the rest is clamped first; 29.97 gives 29.
int truncatedRate(float rate)
{
    if (!std::isfinite(rate))
        return 0;
    return static_cast<int>(std::clamp(rate, -1.0e9f, 1.0e9f));
}

// The buffer holds the format with both numbers at their longest (10 and 20 digits); snprintf
// would cut a longer text instead of overrunning.
std::string sizeLimitText(uint32_t written, uint64_t found)
{
    char text[160];
    std::snprintf(text, sizeof text, AVI_SIZE_LIMIT_FORMAT, written,
                  static_cast<unsigned long long>(found));
    return text;
}

// The counts are taken from the progress at the moment of the call, so a caller must have updated
// it before.
AviConversionOutcome ended(AviConversionResult result, const AviConversionProgress& progress,
                           std::string message)
{
    AviConversionOutcome outcome;
    outcome.result = result;
    outcome.framesWritten = static_cast<uint32_t>(progress.framesWritten.load());
    outcome.framesFound = progress.framesFound.load();
    outcome.message = std::move(message);
    return outcome;
}

// The sum is made in 64 bits, since seconds times a million does not fit in 32. A microsecond
// field of a million or more counts as 999999, so it cannot carry the stamp into the next second.
uint64_t stampMicroseconds(AviFrameStamp stamp)
{
    return uint64_t{stamp.seconds} * kMicrosecondsPerSecond +
           std::min(stamp.microseconds, kMicrosecondsPerSecond - 1);
}

// A header that cannot be read in full gives a stamp of 0 seconds, which FramesPerSecondFromStamps
// takes as not set and so keeps the rate field.
AviFrameStamp stampAt(const FileHandle& file, uint64_t headerOffset)
{
    std::array<uint8_t, RecordedFrameHeader::SIZE> bytes{};
    if (file.readAt(bytes.data(), bytes.size(), headerOffset).value_or(0) != bytes.size())
        return {};
    const RecordedFrameHeader header = RecordedFrameHeader::parse(bytes.data());
    return {header.seconds, header.microseconds};
}

// The rate field corrected by the time stamps of the frames the conversion
// would copy.
int rateOfStamps(const FileHandle& file, bool headerless, int field)
{
    const std::optional<uint64_t> size = file.size();
    if (!size)
        return field;
    const std::vector<AviSourceFrame> frames = ScanAviFrames(
        file, *size, headerless ? 0 : RecordingFileHeader::SIZE, nullptr, nullptr, kStampScanChunk);
    // One frame gives no interval, and an empty list has no front() or back().
    if (frames.size() < 2)
        return field;
    // The walk records where payloads start; the header with the stamp lies directly before each.
    return FramesPerSecondFromStamps(
        field, frames.size(),
        stampAt(file, frames.front().payloadOffset - RecordedFrameHeader::SIZE),
        stampAt(file, frames.back().payloadOffset - RecordedFrameHeader::SIZE));
}

// Call this only after a writer call returned false. Statuses without a case of their own, such as
// TooLarge from a first frame that does not fit, are reported as a write failure.
AviConversionOutcome writerFailure(const CH264AviWriter& writer,
                                   const AviConversionProgress& progress)
{
    switch (writer.LastStatus()) {
    case CH264AviWriter::Status::CannotCreate:
        return ended(AviConversionResult::CreateFailed, progress, AVI_CREATE_FAIL_TEXT);
    case CH264AviWriter::Status::RenameFailed:
        return ended(AviConversionResult::MoveFailed, progress, AVI_MOVE_FAIL_TEXT);
    default:
        return ended(AviConversionResult::WriteFailed, progress, AVI_WRITE_FAIL_TEXT);
    }
}

} // namespace

// Only the last extension is replaced: "ch1.264" becomes "ch1.AVI" and "a.b.264" becomes
// "a.b.AVI".
fs::path AviOutputPath(const fs::path& source, bool onFixedDisk)
{
    fs::path name = source.filename();
    name.replace_extension(AVI_EXTENSION);
    if (!onFixedDisk)
        return dvr::paths::mapWindowsPath("C:\\") / name;
    return source.parent_path() / name;
}

AviSourceResult ReadAviSource(const fs::path& source, AviFields& fields,
                              const FixedDiskTest& isFixedDisk)
{
    // Both refusals come before the first assignment to the fields, so a refused source leaves the
    // previous choice intact.
    if (ExtensionOf(source.filename().string()) == AUDIO_EXTENSION)
        return AviSourceResult::AudioFile;
    const FileHandle file = FileHandle::openForReading(source);
    if (!file.isOpen())
        return AviSourceResult::CannotOpen;

    fields.source = source;
    fields.headerless = false;
    // Zero-filled, so that fields beyond the end of a short file parse as 0 and not as stray
    // memory.
    std::array<uint8_t, RecordingFileHeader::DEFINED_SIZE> bytes{};
    const std::size_t read = file.readAt(bytes.data(), bytes.size(), 0).value_or(0);
    if (read > 0) {
        const RecordingFileHeader header = RecordingFileHeader::parse(bytes.data());
        // The stored sizes are unsigned; capping them keeps a huge value from turning negative in
        // the int field.
        fields.width = static_cast<int>(std::min<uint32_t>(header.width, INT32_MAX));
        fields.height = static_cast<int>(std::min<uint32_t>(header.height, INT32_MAX));
        fields.interlaced = header.isInterlaced();
        fields.framesPerSecond = truncatedRate(header.frameRate);
    }

    // A bare file name has an empty parent path, which names no folder to test, so the current one
    // is used.
    const fs::path folder = source.has_parent_path() ? source.parent_path() : fs::path(".");
    const bool fixed = isFixedDisk ? isFixedDisk(folder) : dvr::paths::isFixedDisk(folder);
    fields.output = AviOutputPath(source, fixed);

    const bool knownWidth = fields.width == static_cast<int>(kHeaderWidthCif) ||
                            fields.width == static_cast<int>(kHeaderWidthD1);
    // Either sign is enough for a file header: a width of 352 or 704 passes without the magic, any
    // other width needs it.
    if (!knownWidth && !RecordingFileHeader::hasMagicAt(bytes.data(), read)) {
        std::array<uint8_t, RecordedFrameHeader::SIZE> first{};
        file.readAt(first.data(), first.size(), kFirstFrameHeaderAt);
        const RecordedFrameHeader frame = RecordedFrameHeader::parse(first.data());
        fields.width = frame.width;
        fields.height = frame.height;
        fields.framesPerSecond =
            frame.isVariableRate() ? kVariableRateFramesPerSecond : kDefaultFramesPerSecond;
        fields.headerless = true;
    }
    // This comes last because the walk needs the final headerless decision to know where to start,
    // and the stamps are compared with whichever rate was chosen above.
    fields.framesPerSecond = rateOfStamps(file, fields.headerless, fields.framesPerSecond);
    return AviSourceResult::Read;
}

// Out-of-range values are moved to the nearest limit, not refused: 0 becomes 1 and 5000 becomes
// 1000.
int AviFramesPerSecond(int field)
{
    return std::clamp(field, static_cast<int>(CH264AviWriter::kMinFramesPerSecond),
                      static_cast<int>(CH264AviWriter::kMaxFramesPerSecond));
}

// Example: 61 frames over 60 seconds with a field of 30 give 60 / 60 = 1 frame per second; the
// difference of 29 exceeds the tolerance of 3, so 1 is returned. A measured 28 would keep 30.
int FramesPerSecondFromStamps(int field, uint64_t frames, AviFrameStamp first, AviFrameStamp last)
{
    if (frames < 2 || first.seconds == 0 || last.seconds == 0)
        return field;
    const uint64_t from = stampMicroseconds(first);
    const uint64_t to = stampMicroseconds(last);
    // The order test must come first, because the unsigned difference would wrap to a huge span
    // for stamps running backwards.
    if (to < from || to - from < kMinStampSpanMicroseconds)
        return field;
    // N frames enclose N - 1 intervals, hence one less than the count.
    const double rate =
        static_cast<double>(frames - 1) * kMicrosecondsPerSecond / static_cast<double>(to - from);
    // With a field of 0 or less the tolerance is not positive, so a measured rate always replaces
    // it.
    if (std::abs(rate - field) <= kRateTolerance * field)
        return field;
    // The cap keeps lround and the cast to int in range when many frames share a short span. A
    // rate such as 0.2 rounds to 0 and is then raised to 1.
    return AviFramesPerSecond(static_cast<int>(std::lround(std::min(rate, 1.0e6))));
}

bool IsValidAviPictureSize(int width, int height)
{
    return CH264StreamHeaderManager::IsValidPictureSize(width, height);
}

// Each round handles one frame: an optional VolPrefix, the frame header, then a jump over the
// payload by its stated length. The payload itself is not examined, so a small readChunk is
// enough.
std::vector<AviSourceFrame> ScanAviFrames(const FileHandle& file, uint64_t size, uint64_t start,
                                          AviConversionProgress* progress,
                                          const std::atomic<bool>* abort, std::size_t readChunk)
{
    std::vector<AviSourceFrame> frames;
    dvr::ChunkedFileReader reader(file, size,
                                  std::max(readChunk, VolPrefix::SIZE + RecordedFrameHeader::SIZE));
    uint64_t position = start;
    while (position < size && !(abort && *abort)) {
        dvr::ChunkedFileReader::View view = reader.at(position, RecordedFrameHeader::SIZE);
        if (!view.ok)
            break;
        if (VolPrefix::isAt(view.data, view.size)) {
            position += VolPrefix::SIZE;
            view = reader.at(position, RecordedFrameHeader::SIZE);
            if (!view.ok)
                break;
        }
        // The size is tested before the sync bytes and the parse, since near the end of the file
        // the view can be shorter than a header.
        if (view.size < RecordedFrameHeader::SIZE || !RecordedFrameHeader::hasSyncAt(view.data))
            break;
        const uint32_t length = RecordedFrameHeader::parse(view.data).payloadLength();
        const uint64_t payload = position + RecordedFrameHeader::SIZE;
        // A frame cut off by the end of the file is not one.
        if (payload + length > size)
            break;
        frames.push_back({payload, length});
        if (progress)
            progress->framesFound = frames.size();
        // Even a frame of length 0 moves the position on by its header, so the walk ends.
        position = payload + length;
    }
    return frames;
}

// Expects a job whose source is open. Until Close commits the writer's file, each early return
// leaves the output path unreplaced.
AviConversionOutcome RunAviConversion(const AviConversionJob& job,
                                      AviConversionProgress& progress,
                                      const std::atomic<bool>& abort)
{
    progress.framesFound = 0;
    progress.framesWritten = 0;
    progress.pass = 1;
    const std::optional<uint64_t> size = job.source.size();
    if (!size)
        return ended(AviConversionResult::ReadFailed, progress, H264_READ_FAIL_TEXT);
    const uint64_t start = job.headerless ? 0 : RecordingFileHeader::SIZE;
    const std::vector<AviSourceFrame> frames =
        ScanAviFrames(job.source, *size, start, &progress, &abort);
    // An aborted walk returns a shortened list that looks like a complete one, so the flag is
    // checked before the list is used.
    if (abort)
        return ended(AviConversionResult::Aborted, progress, {});

    progress.pass = 2;
    if (frames.empty())
        return ended(AviConversionResult::NoFrame, progress, AVI_NO_FRAME_TEXT);

    dvr::ChunkedFileReader reader(job.source, *size, kCopyChunk);
    // Yields a span that does not own its bytes; each one is copied before the reader is asked for
    // the next. A view shorter than the listed length counts as a read failure, so no partial
    // frame is written.
    const auto payloadOf = [&reader](const AviSourceFrame& frame) {
        const dvr::ChunkedFileReader::View view = reader.at(frame.payloadOffset, frame.length);
        return view.ok && view.size == frame.length
                   ? std::optional(std::span<const uint8_t>(view.data, view.size))
                   : std::nullopt;
    };

    // The first frame behind the parameter sets for the picture size.
    std::vector<uint8_t> first(CH264StreamHeaderManager::kMaxHeaderBytes);
    std::size_t headerLength = 0;
    CH264StreamHeaderManager headers;
    // The header is made before the writer opens, so a size without parameter sets creates no
    // temporary file.
    if (!headers.MakeHeader(job.width, job.height, first.data(), first.size(), headerLength))
        return ended(AviConversionResult::InvalidSize, progress, INVALID_IMAGE_SIZE_TEXT);
    // The buffer was allocated at the largest header size; cutting it to the real length makes the
    // payload follow the parameter sets without a gap.
    first.resize(headerLength);
    const std::optional<std::span<const uint8_t>> firstPayload = payloadOf(frames.front());
    if (!firstPayload)
        return ended(AviConversionResult::ReadFailed, progress, H264_READ_FAIL_TEXT);
    first.insert(first.end(), firstPayload->begin(), firstPayload->end());

    CH264AviWriter writer(job.maxRiffSize);
    if (!writer.Open(job.output, static_cast<uint32_t>(job.width),
                     static_cast<uint32_t>(job.height), first))
        return writerFailure(writer, progress);
    progress.framesWritten = 1;

    bool cut = false;
    // Starts at 1 because Open has already written frame 0.
    for (std::size_t k = 1; k < frames.size(); ++k) {
        if (abort)
            return ended(AviConversionResult::Aborted, progress, {});
        const std::optional<std::span<const uint8_t>> payload = payloadOf(frames[k]);
        if (!payload)
            return ended(AviConversionResult::ReadFailed, progress, H264_READ_FAIL_TEXT);
        if (!writer.AddFrame(*payload)) {
            // TooLarge is the one failure that leaves the writer open: the refused frame has left
            // no trace, and the frames before it can still be closed into a complete file.
            if (writer.LastStatus() != CH264AviWriter::Status::TooLarge)
                return writerFailure(writer, progress);
            cut = true;
            break;
        }
        progress.framesWritten = k + 1;
    }

    // The writer takes hundredths of a frame per second: 25 is passed as 2500. The clamp keeps the
    // product within 100000.
    const uint32_t framesPerSecond = static_cast<uint32_t>(AviFramesPerSecond(job.framesPerSecond));
    if (!writer.Close(framesPerSecond * 100))
        return writerFailure(writer, progress);
    if (cut)
        return ended(AviConversionResult::SizeLimit, progress,
                     sizeLimitText(writer.Frames(), frames.size()));
    return ended(AviConversionResult::Finished, progress, AVI_FINISH_TEXT);
}

} // namespace dvr::player
