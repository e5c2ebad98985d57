// address.dat: any file loads to at most the book's entries; what is saved
// loads back to the same records.

#include "tests/fuzz/FuzzSupport.h"
#include "viewer/address/AddressFile.h"

using dvr::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path dir = dvr::fuzz::scratchDir();
    const std::filesystem::path input = dir / "address.dat";
    const std::filesystem::path saved = dir / "saved.dat";
    dvr::fuzz::writeFile(input, data, size);

    const std::vector<AddressRecord> records = dvr::loadAddressFile(input);
    require(records.size() <= dvr::kMaxAddressEntries, "the book's size is bounded");
    (void)dvr::saveAddressFile(saved, records);
    const std::vector<AddressRecord> back = dvr::loadAddressFile(saved);
    require(back.size() == records.size(), "the saved book loads back whole");
    for (std::size_t i = 0; i < back.size(); ++i)
        require(back[i].encode() == records[i].encode(), "records load back unchanged");
    return 0;
}
