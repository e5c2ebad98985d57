/*
 * Turns Windows-form path texts into local paths by looking at their first characters and
 * rewriting the separators. mapWindowsPath() picks the case, onDrive() joins the cleaned rest to
 * the folder from driveRoot(), and drives without a variable of their own hang below drive C,
 * which falls back to homeDir().
 */
#include "platform/paths/DrivePath.h"

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace dvr::paths {

namespace {

bool isAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char toUpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

char toLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

const char* nonEmptyEnv(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    return (value && *value) ? value : nullptr;
}

// Backslashes to slashes, repeated separators collapsed. Leading separators are
// dropped when `dropLeading` is set (the rest is appended to a drive folder).
std::string toSlashes(std::string_view text, bool dropLeading)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const bool separator = (c == '\\' || c == '/');
        if (separator) {
            // A leading separator must go before a join, because path's / operator lets an
            // absolute right side replace the left. A trailing one stays: "\DVRBACKUP\" gives
            // "DVRBACKUP/".
            if (out.empty() ? dropLeading : out.back() == '/')
                continue;
            out.push_back('/');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::filesystem::path onDrive(char letter, std::string_view rest)
{
    const std::string tail = toSlashes(rest, true);
    const std::filesystem::path root = driveRoot(letter);
    // Joining an empty tail would add a trailing slash, so "C:\" gives the bare root.
    return tail.empty() ? root : root / tail;
}

} // namespace

std::filesystem::path homeDir()
{
    if (const char* home = nonEmptyEnv("HOME"))
        return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf() returns -1 when it knows no limit. The entry's strings lie in this buffer, and the
    // returned path copies them before it is freed.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir)
        return found->pw_dir;
    return "/";
}

std::filesystem::path driveRoot(char letter)
{
    const char upper = toUpperAscii(letter);
    if (const char* named = nonEmptyEnv(std::string("DVR_DRIVE_") + upper))
        return named;
    if (upper == 'C')
        return homeDir();
    // The recursion is one level deep, since 'C' returns above in either case.
    return driveRoot('C') / (std::string("drive_") + toLowerAscii(upper));
}

std::filesystem::path mapWindowsPath(std::string_view path)
{
    if (path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == ':')
        return onDrive(path[0], path.substr(2));
    if (!path.empty() && path[0] == '\\')
        return onDrive('C', path);
    // A text starting with '/' is left alone even with backslashes in it, as they are legal in
    // Linux file names.
    if (!path.empty() && path[0] != '/' && path.find('\\') != std::string_view::npos)
        return toSlashes(path, false);
    return std::filesystem::path(path);
}

} // namespace dvr::paths
