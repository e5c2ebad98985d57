#pragma once
// Whole-file rewrite that never leaves a half-written file behind: the bytes go
// to a temporary file in the same folder, which is flushed to disk and then
// renamed over the target. A reader sees either the old file or the new one.
//
// The new file gets `mode` when given (e.g. 0600 for a file with passwords);
// otherwise it keeps the permission bits of the file it replaces, and a new
// file gets 0666 less the process's umask, as an ordinary create would.
// A symbolic link at `path` is replaced by the regular file.
//
// Any thread may call it; two writers of the same path at once end with one of
// the two contents whole.

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <sys/types.h>

namespace dvr::paths {

enum class AtomicWriteResult {
    ok,
    cannotCreate, // the temporary file could not be created (missing or read-only folder)
    writeFailed,  // writing, flushing or setting the mode failed (disk full...)
    renameFailed, // the temporary file could not replace the target
};

AtomicWriteResult writeFileAtomically(const std::filesystem::path& path,
                                      std::span<const unsigned char> bytes,
                                      std::optional<mode_t> mode = std::nullopt);

AtomicWriteResult writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                      std::optional<mode_t> mode = std::nullopt);

} // namespace dvr::paths
