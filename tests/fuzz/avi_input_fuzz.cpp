// The H.264 to AVI conversion on any input file: the dialog's fields read from
// it, then the conversion to a scratch file. A conversion that does not finish
// leaves no file; one that does leaves a RIFF AVI.

#include "player/core/AviConversion.h"
#include "tests/fuzz/FuzzSupport.h"

using dvr::fuzz::require;
namespace player = dvr::player;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path dir = dvr::fuzz::freshDir("avi");
    const std::filesystem::path source = dir / "01.H264";
    dvr::fuzz::writeFile(source, data, size);

    player::AviFields fields;
    const player::AviSourceResult read =
        player::ReadAviSource(source, fields, [](const std::filesystem::path&) { return true; });
    require(read == player::AviSourceResult::Read, "a regular file is read");
    if (!player::IsValidAviPictureSize(fields.width, fields.height))
        return 0;

    player::AviConversionJob job;
    job.source = dvr::FileHandle::openForReading(source);
    job.output = dir / "out.AVI";
    job.width = fields.width;
    job.height = fields.height;
    job.framesPerSecond = player::AviFramesPerSecond(fields.framesPerSecond);
    job.headerless = fields.headerless;
    // A small limit, so that the end of the RIFF size is reached too.
    job.maxRiffSize = 1 << 20;
    player::AviConversionProgress progress;
    const std::atomic<bool> abort{false};
    const player::AviConversionOutcome out = player::RunAviConversion(job, progress, abort);
    const bool written = out.result == player::AviConversionResult::Finished ||
                         out.result == player::AviConversionResult::SizeLimit;
    require(std::filesystem::exists(job.output) == written, "only a conversion leaves a file");
    if (written) {
        const std::string avi = dvr::fuzz::readFile(job.output);
        require(avi.size() >= 12 && avi.compare(0, 4, "RIFF") == 0 && avi.compare(8, 4, "AVI ") == 0,
                "the output is a RIFF AVI");
    }
    return 0;
}
