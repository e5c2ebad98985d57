/*
 * Appends event lines to one text file whose folder and name create() fixes from the local start
 * time. Each write opens the file, appends and closes it under the mutex that also guards the two
 * names. The same helper, given no bytes, tests whether the file can be opened. Until create() has
 * run the file name is empty, and write() and canAppend() return false.
 */
#include "viewer/connection/EventLog.h"

#include "platform/paths/ProgramDir.h"
#include "viewer/connection/ClockTexts.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace dvr {

namespace {

// Pads but never cuts, so a text longer than its column pushes the rest of the line to the right.
void padTo(std::string& out, std::string_view text, std::size_t width)
{
    out.append(text);
    if (text.size() < width)
        out.append(width - text.size(), ' ');
}

// Appends `bytes` to `path` with one write() on a file opened for appending
// (created when missing). False when it cannot be opened or written whole.
bool appendToFile(const std::filesystem::path& path, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    bool ok = true;
    // A short write continues at the first byte not yet written. With empty `bytes` the loop is
    // skipped, and the call just opens the file or creates it.
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            // Interrupted before a byte was written: the same range is tried again.
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(written);
    }
    // close() can report a delayed write error, so its failure counts as a lost line.
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

} // namespace

EventLog::EventLog(std::filesystem::path root) : m_root(std::move(root)) {}

std::filesystem::path EventLog::defaultRoot()
{
    return paths::besideProgram("EventLog");
}

bool EventLog::create(std::chrono::system_clock::time_point start)
{
    const std::tm local = localTimeOf(start);
    char day[32];
    std::snprintf(day, sizeof day, "%4d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    char name[48];
    std::snprintf(name, sizeof name, "NET%4d%02d%02d%02d%02d%02d.log", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);

    std::lock_guard lock(m_mutex);
    // The names are kept even when the file cannot be made, so later writes try the same path
    // again.
    m_logDir = m_root / day;
    m_logFileName = name;
    // The error_code form does not throw; a folder that could not be made shows up as a failed
    // open below.
    std::error_code error;
    std::filesystem::create_directories(m_logDir, error);
    return appendToFile(m_logDir / m_logFileName, {});
}

bool EventLog::write(std::string_view address, std::string_view text)
{
    return write(address, text, std::chrono::system_clock::now());
}

bool EventLog::write(std::string_view address, std::string_view text,
                     std::chrono::system_clock::time_point when)
{
    // Formatted before locking, so the mutex is held for the file work alone.
    const std::string line = formatLine(address, text, localTimeOf(when));
    std::lock_guard lock(m_mutex);
    if (m_logFileName.empty())
        return false;
    return appendToFile(m_logDir / m_logFileName, line);
}

bool EventLog::canAppend() const
{
    std::lock_guard lock(m_mutex);
    if (m_logFileName.empty())
        return false;
    return appendToFile(m_logDir / m_logFileName, {});
}

std::filesystem::path EventLog::logDir() const
{
    std::lock_guard lock(m_mutex);
    return m_logDir;
}

std::string EventLog::logFileName() const
{
    std::lock_guard lock(m_mutex);
    return m_logFileName;
}

std::filesystem::path EventLog::filePath() const
{
    std::lock_guard lock(m_mutex);
    return m_logFileName.empty() ? std::filesystem::path() : m_logDir / m_logFileName;
}

std::string EventLog::formatLine(std::string_view address, std::string_view text,
                                 const std::tm& local)
{
    char time[64];
    std::snprintf(time, sizeof time, "%4d/%02d/%02d %02d-%02d-%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::string line;
    line.reserve(address.size() + text.size() + 64);
    padTo(line, address, 16);
    line += " : ";
    // "Motion Event CH1" has 16 characters and gets 14 spaces.
    padTo(line, text, 30);
    line += '\t';
    line += time;
    line += "\r\n";
    return line;
}

} // namespace dvr
