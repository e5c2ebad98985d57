/*
 * Takes a ReplacementFile through create, append and commit. The target's name is touched in
 * commit() alone, so a failure before it leaves the old file as it was.
 */
#include "platform/paths/AtomicFile.h"

#include "platform/paths/ReplacementFile.h"

namespace dvr::paths {

AtomicWriteResult writeFileAtomically(const std::filesystem::path& path,
                                      std::span<const unsigned char> bytes,
                                      std::optional<mode_t> mode)
{
    ReplacementFile file = ReplacementFile::create(path, mode);
    if (!file.isOpen())
        return AtomicWriteResult::cannotCreate;
    // An empty span appends nothing and still goes on to commit(), which makes an empty file.
    if (!file.append(bytes.data(), bytes.size())) {
        file.discard();
        return AtomicWriteResult::writeFailed;
    }
    return file.commit();
}

AtomicWriteResult writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                      std::optional<mode_t> mode)
{
    return writeFileAtomically(
        path,
        std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(bytes.data()),
                                       bytes.size()),
        mode);
}

} // namespace dvr::paths
