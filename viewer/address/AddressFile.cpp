/*
 * Keeps the address book as a flat run of fixed-size records, so a record's place in the file is
 * its index in the book.
 */
#include "viewer/address/AddressFile.h"

#include <fstream>

namespace dvr {

std::vector<AddressRecord> loadAddressFile(const std::filesystem::path& path)
{
    std::vector<AddressRecord> records;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return records;
    std::array<uint8_t, AddressRecord::kSize> bytes;
    // The count is tested first, so a full book ends the loop without another read. A read of
    // fewer than 120 bytes fails, and its partial record is dropped.
    while (records.size() < kMaxAddressEntries &&
           in.read(reinterpret_cast<char*>(bytes.data()), bytes.size()))
        records.push_back(AddressRecord::decode(bytes));
    return records;
}

paths::AtomicWriteResult saveAddressFile(const std::filesystem::path& path,
                                std::span<const AddressRecord> records)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(records.size() * AddressRecord::kSize);
    for (const AddressRecord& r : records) {
        const auto one = r.encode();
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    return paths::writeFileAtomically(path, bytes, 0600);
}

} // namespace dvr
