#pragma once
// The H.264 to AVI conversion without its dialog: what choosing a source
// fills in, the checks before converting, and the conversion itself, which
// copies every frame of a channel file, as it is, into an AVI file, with the
// parameter sets for the picture size in front of the first. Nothing is
// decoded; the source is read in pieces, never whole.
//
// Choosing a source (ReadAviSource): a ".g723" file is refused. The first
// 176 bytes are read as a RecordingFileHeader: its width, height, scan kind
// and frame rate (truncated). A file whose width is neither 352 nor 704 and
// that does not start with the header magic D4 D4 D4 D4 is headerless (a
// live recording): its first frame header at offset 30 (behind the first
// block's VolPrefix) gives width and height, and 6 frames per second when
// its rate divisor is 100, else 30. Either rate then gives way to the rate
// of the frames' time stamps (FramesPerSecondFromStamps): a live recording
// made without full frames holds about one frame a second whatever its rate
// field says. The output is the source with its
// extension replaced by ".AVI" (or ".AVI" appended when it has none); for a
// source that is not on a fixed disk, the same name in the folder of drive C.
//
// Converting (RunAviConversion), PASS1: the frame walk from offset 1024 (0
// when headerless): a VolPrefix is skipped once per position; a position
// without FF FF, or a frame that runs past the end of the file, ends the list
// before it. PASS2: the first frame behind the parameter sets, then every
// other frame once, through CH264AviWriter; Close with the frame rate.
//
// ReadAviSource and the checks on any thread; RunAviConversion on one thread
// (the worker), its progress readable from any thread.

#include "media/FileHandle.h"
#include "player/core/CH264AviWriter.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dvr::player {

inline constexpr char AVI_DIALOG_TITLE[] = "H264 -> AVI";
inline constexpr char INVALID_IMAGE_SIZE_TEXT[] = "ERROR : Invalid Image SIze";
inline constexpr char H264_OPEN_FAIL_TEXT[] = "ERROR: H264 File Open Fail";
inline constexpr char AVI_PASS1_TEXT[] = "Please Wait Now H264->AVI Converting.... PASS1";
inline constexpr char AVI_PASS2_TEXT[] = "Please Wait Now H264->AVI Converting.... PASS2";
inline constexpr char AVI_FINISH_TEXT[] = "FINISH";
inline constexpr char AVI_NO_FRAME_TEXT[] = "ERROR : No Frame";
inline constexpr char AVI_CREATE_FAIL_TEXT[] = "ERROR : AVI File Create Fail";
inline constexpr char AVI_WRITE_FAIL_TEXT[] = "ERROR : AVI File Write Fail";
inline constexpr char AVI_MOVE_FAIL_TEXT[] = "ERROR : AVI File Move Fail";
inline constexpr char H264_READ_FAIL_TEXT[] = "ERROR : H264 File Read Fail";
// With the frames written and the frames found.
inline constexpr char AVI_SIZE_LIMIT_FORMAT[] =
    "ERROR : AVI File Size Limit (4 GB), %u of %llu Frames Written";

// The fields of the conversion dialog.
struct AviFields {
    std::filesystem::path source;
    std::filesystem::path output;
    int width = 352;
    int height = 240;
    int framesPerSecond = 30;
    bool interlaced = false; // shown, not used by the conversion
    bool headerless = false; // the frame walk starts at 0 instead of 1024
};

enum class AviSourceResult {
    Read,       // the fields were filled in from the file
    AudioFile,  // a ".g723" file: CANNOT_OPEN_G723_TEXT, nothing changed
    CannotOpen, // the file cannot be opened: nothing changed, no message
};

using FixedDiskTest = std::function<bool(const std::filesystem::path&)>;

// Fills `fields` from the chosen source (the values it cannot read stay as
// they are). `isFixedDisk` defaults to the platform's test.
AviSourceResult ReadAviSource(const std::filesystem::path& source, AviFields& fields,
                              const FixedDiskTest& isFixedDisk = {});

// The output path proposed for `source`.
std::filesystem::path AviOutputPath(const std::filesystem::path& source, bool onFixedDisk);

// The frames per second a field value converts with: 1..1000.
int AviFramesPerSecond(int field);

// A time stamp of a frame header: seconds since 1970 and microseconds.
struct AviFrameStamp {
    uint32_t seconds = 0;
    uint32_t microseconds = 0;
};

// The rate to propose for `frames` frames stamped from `first` to `last`:
// when the stamps lie at least two seconds apart and the rate they give,
// (frames - 1) / span, differs from `field` by more than a tenth of `field`,
// that rate rounded (1..1000); otherwise `field`. Stamps with 0 seconds (not
// set) or running backwards leave `field`.
int FramesPerSecondFromStamps(int field, uint64_t frames, AviFrameStamp first, AviFrameStamp last);

// Picture sizes the conversion accepts: 16..1920 x 16..1088.
bool IsValidAviPictureSize(int width, int height);

// One frame of the source: where its payload starts and how long it is.
struct AviSourceFrame {
    uint64_t payloadOffset = 0;
    uint32_t length = 0;
    bool operator==(const AviSourceFrame&) const = default;
};

class AviConversionProgress {
public:
    // 0 before the start, then 1 (PASS1) and 2 (PASS2).
    std::atomic<int> pass{0};
    std::atomic<uint64_t> framesFound{0};
    std::atomic<uint64_t> framesWritten{0};
};

// PASS1 over `size` bytes of `file` from `start`; stops early (with what it
// found) when `abort` is set or the file cannot be read. `readChunk` is the
// size of the pieces read (a small one reads little more than the headers).
std::vector<AviSourceFrame> ScanAviFrames(const FileHandle& file, uint64_t size, uint64_t start,
                                          AviConversionProgress* progress = nullptr,
                                          const std::atomic<bool>* abort = nullptr,
                                          std::size_t readChunk = 1u << 20);

enum class AviConversionResult {
    Finished,
    NoFrame,      // nothing to convert; no file written
    InvalidSize,  // the picture size has no parameter sets; no file written
    CreateFailed, // the output's temporary files cannot be created
    WriteFailed,  // writing the output failed; the target is as it was
    MoveFailed,   // the finished file could not take the output's name
    ReadFailed,   // the source could not be read (it shrank, a read error)
    SizeLimit,    // the RIFF size limit was reached: the frames before it were written
    Aborted,      // the owner gave up (the program ends); no file written
};

struct AviConversionOutcome {
    AviConversionResult result = AviConversionResult::Aborted;
    uint32_t framesWritten = 0;
    uint64_t framesFound = 0;
    // The message box text that ends the conversion ("FINISH" or an error);
    // empty for Aborted.
    std::string message;
};

struct AviConversionJob {
    FileHandle source; // open for reading
    std::filesystem::path output;
    int width = 0;  // valid (IsValidAviPictureSize)
    int height = 0;
    int framesPerSecond = 30; // 1..1000
    bool headerless = false;
    // The writer's RIFF size limit (tests give a small one).
    uint64_t maxRiffSize = CH264AviWriter::kMaxRiffSize;
};

AviConversionOutcome RunAviConversion(const AviConversionJob& job,
                                      AviConversionProgress& progress,
                                      const std::atomic<bool>& abort);

} // namespace dvr::player
