#pragma once
// Rewrites a whole file safely: the new contents go to a temporary file in the
// same folder, which is flushed and then renamed over the old one, so a crash or
// a full disk never leaves a half-written file behind.

#include <cstdint>
#include <filesystem>
#include <span>
#include <sys/types.h>

namespace dvr {

enum class FileWriteResult { Ok, CannotCreate, WriteFailed, RenameFailed };

// Replaces `path` with `bytes`; the file gets `mode` (owner read/write by default).
FileWriteResult replaceFile(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                            mode_t mode = 0600);

} // namespace dvr
