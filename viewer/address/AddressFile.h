#pragma once
// address.dat: the address book's records one after another, no header.

#include "viewer/address/AddressRecord.h"
#include "platform/paths/AtomicFile.h"

#include <cstddef>
#include <filesystem>
#include <span>
#include <vector>

namespace dvr {

inline constexpr std::size_t kMaxAddressEntries = 256;

// Reads the whole records of the file, at most kMaxAddressEntries; a shorter tail
// is ignored. A missing or unreadable file gives an empty book.
std::vector<AddressRecord> loadAddressFile(const std::filesystem::path& path);

// Rewrites the file with the records in order, through a temporary file and a
// rename; the file is readable by its owner only.
paths::AtomicWriteResult saveAddressFile(const std::filesystem::path& path,
                                std::span<const AddressRecord> records);

} // namespace dvr
