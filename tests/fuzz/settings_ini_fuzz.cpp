// Setting.ini: any file loads; what is saved loads back to the same entries
// (the second save writes the same bytes as the first).

#include "media/CMyConfig.h"
#include "tests/fuzz/FuzzSupport.h"

using dvr::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path dir = dvr::fuzz::scratchDir();
    const std::string input = (dir / "Setting.ini").string();
    const std::string first = (dir / "first.ini").string();
    const std::string second = (dir / "second.ini").string();
    dvr::fuzz::writeFile(input, data, size);

    CMyConfig config;
    require(config.LoadFrom(input) == 1, "a regular file loads");
    require(config.SaveAs(first) == 1, "saving");
    CMyConfig again;
    require(again.LoadFrom(first) == 1, "the saved file loads");
    require(again.SaveAs(second) == 1, "saving again");
    require(dvr::fuzz::readFile(first) == dvr::fuzz::readFile(second),
            "a saved file loads back to the same entries");
    return 0;
}
