/*
 * Looks up the program's folder, with the environment variable taking precedence over the
 * executable's link.
 */
#include "platform/paths/ProgramDir.h"

#include <cstdlib>
#include <system_error>

namespace dvr::paths {

std::filesystem::path programDir()
{
    const char* named = std::getenv("DVR_PROGRAM_DIR");
    if (named && *named)
        return named;
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || exe.empty())
        return ".";
    return exe.parent_path();
}

std::filesystem::path besideProgram(std::string_view name)
{
    // An absolute name would replace the folder, as path's / operator defines.
    return programDir() / name;
}

} // namespace dvr::paths
