#pragma once
// The viewer's event log: plain-text lines of connections, stream failures,
// recordings and the recorder's alarm and motion events, in the folder
// "EventLog" beside the program, one sub-folder per local day
// ("%4d%02d%02d") and one file per program start
// ("NET%4d%02d%02d%02d%02d%02d.log", local start time). Each line is
//
//     "%-16s : %-30s\t%s\r\n"  (address, event text, "%4d/%02d/%02d %02d-%02d-%02d")
//
// written with one open-append-close, so the file is complete on disk after
// every event and other writers can append between two lines. The event text
// is data, written unchanged. A run that passes midnight keeps its start day's
// file.
//
// Threads: create() on the UI thread before any write; write() from any thread
// (the UI thread, the control receiver, the remote search's receiver). Lines
// never interleave: a mutex covers each append, and each line is a single
// write() to a file opened for appending.

#include <chrono>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace dvr {

inline constexpr const char* kNotCreateLogFile = "Not Create Log File";
inline constexpr const char* kCantWriteLogFile = "Can't Write Log File.";

class EventLog {
public:
    // `root`: the log root; the default is "EventLog" beside the program.
    explicit EventLog(std::filesystem::path root = defaultRoot());

    static std::filesystem::path defaultRoot();

    // Start-up: makes the root and the day folder of `start` and opens the
    // file of `start` for appending (a second start within the same second
    // adds to the first one's file instead of emptying it). False: the window
    // shows kNotCreateLogFile; later writes still try.
    bool create(std::chrono::system_clock::time_point start = std::chrono::system_clock::now());

    // Appends one line stamped with the local time of the call (or `when`).
    // False: the line is lost; the window shows kCantWriteLogFile.
    bool write(std::string_view address, std::string_view text);
    bool write(std::string_view address, std::string_view text,
               std::chrono::system_clock::time_point when);

    // Whether the log file opens for appending (made when missing, never
    // emptied); nothing is written. False before create().
    bool canAppend() const;

    // The day folder (m_logDir), the file name (m_logFileName) and the whole
    // path; empty before create(). The remote search writes to the same file.
    std::filesystem::path logDir() const;
    std::string logFileName() const;
    std::filesystem::path filePath() const;

    // One line with its CR LF, for a local time.
    static std::string formatLine(std::string_view address, std::string_view text,
                                  const std::tm& local);

private:
    const std::filesystem::path m_root;
    mutable std::mutex m_mutex; // guards the names and serialises the appends
    std::filesystem::path m_logDir;
    std::string m_logFileName;
};

} // namespace dvr
