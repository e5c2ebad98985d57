// The event log: folder and file names, the line format, a second start in
// the same second, writers on several threads.

#include "tests/fixtures/FileHelpers.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/TestSupport.h"
#include "viewer/connection/EventLog.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <set>
#include <thread>

namespace {

using dvr::EventLog;
using dvr::test::localTime;
using dvr::test::localTm;

// Splits on CR LF. Text that ends with CR LF gives no extra empty line, and empty text gives no
// lines at all.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            // The marker makes an unfinished last line fail the comparisons in the tests instead
            // of passing as a complete one.
            lines.push_back(text.substr(at) + "<no CR LF>");
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

TEST(EventLog, LineFormat)
{
    const std::tm when = localTm(2026, 3, 5, 14, 7, 31);
    const struct {
        const char* address;
        const char* text;
        const char* line;
    } cases[] = {
        {"192.168.0.20", "Connect Success.",
         "192.168.0.20     : Connect Success.              \t2026/03/05 14-07-31\r\n"},
        {"10.1.2.3", "Alarm Event CH2,4",
         "10.1.2.3         : Alarm Event CH2,4             \t2026/03/05 14-07-31\r\n"},
        // Longer texts are not cut; a percent sign is data.
        {"a.very.long.host.name", "100% %s %n of the thirty-character column",
         "a.very.long.host.name : 100% %s %n of the thirty-character column\t2026/03/05 "
         "14-07-31\r\n"},
        {"", "", "                 :                               \t2026/03/05 14-07-31\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EventLog::formatLine(c.address, c.text, when), c.line);
}

TEST(EventLog, FoldersAndFileOfTheStartTime)
{
    dvr::test::TempDir dir;
    EventLog log(dir / "EventLog");
    // The folder is named after the day and the file after the second of the start time. Creating
    // the log already makes the file, still empty.
    ASSERT_TRUE(log.create(localTime(2026, 3, 5, 14, 7, 9)));
    EXPECT_EQ(log.logDir(), dir / "EventLog" / "20260305");
    EXPECT_EQ(log.logFileName(), "NET20260305140709.log");
    EXPECT_EQ(log.filePath(), dir / "EventLog" / "20260305" / "NET20260305140709.log");
    ASSERT_TRUE(std::filesystem::is_regular_file(log.filePath()));
    EXPECT_EQ(std::filesystem::file_size(log.filePath()), 0u);

    // Written with the local time of the write.
    ASSERT_TRUE(log.write("192.168.0.20", "Disconnect."));
    const auto lines = linesOf(dvr::test::readText(log.filePath()));
    ASSERT_EQ(lines.size(), 1u);
    // The time of this write comes from the clock, so only its shape is matched; the text column
    // is exact, 11 characters plus 19 spaces.
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(R"(192\.168\.0\.20     : Disconnect\. {19}\t\d{4}/\d{2}/\d{2} \d{2}-\d{2}-\d{2})")))
        << lines[0];
}

TEST(EventLog, BesideTheProgram)
{
    dvr::test::TempDir dir;
    dvr::test::ScopedEnv programDir("DVR_PROGRAM_DIR", dir.path().string());
    EXPECT_EQ(EventLog::defaultRoot(), dir / "EventLog");
    EventLog log;
    ASSERT_TRUE(log.create());
    // Only the parent is compared, because the day folder carries the date on which the test runs.
    EXPECT_EQ(log.logDir().parent_path(), dir / "EventLog");
}

TEST(EventLog, ASecondStartInTheSameSecondKeepsTheFirstOnesLines)
{
    dvr::test::TempDir dir;
    const auto start = localTime(2026, 3, 5, 14, 7, 9);
    EventLog first(dir / "EventLog");
    ASSERT_TRUE(first.create(start));
    ASSERT_TRUE(first.write("10.0.0.1", "Connect Success.", start));
    EventLog second(dir / "EventLog");
    // The same second gives the same file name, so this create must open the existing file without
    // emptying it, or the first log's line would be lost.
    ASSERT_TRUE(second.create(start));
    ASSERT_EQ(second.filePath(), first.filePath());
    ASSERT_TRUE(second.write("10.0.0.2", "Disconnect.", start));
    const auto lines = linesOf(dvr::test::readText(first.filePath()));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 8), "10.0.0.1");
    EXPECT_EQ(lines[1].substr(0, 8), "10.0.0.2");
}

// Two log objects share one file, so a lock held inside each object would not be enough to keep
// lines whole; threads 2 and 5 write through the second object, the other four through the first.
TEST(EventLog, ConcurrentWritersNeverInterleave)
{
    dvr::test::TempDir dir;
    // Taken once and given to both logs: two separate clock readings could fall in different
    // seconds and name different files.
    const auto start = std::chrono::system_clock::now();
    EventLog log(dir / "EventLog");
    ASSERT_TRUE(log.create(start));
    EventLog searchWindow(dir / "EventLog"); // another writer of the same file
    ASSERT_TRUE(searchWindow.create(start));
    ASSERT_EQ(searchWindow.filePath(), log.filePath());

    constexpr int kThreads = 6;
    constexpr int kLines = 300;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop changes it while threads run.
        // The rest is captured by reference and stays alive until the joins below.
        writers.emplace_back([&, t] {
            EventLog& target = t % 3 == 2 ? searchWindow : log;
            for (int i = 0; i < kLines; ++i) {
                std::string text(1, 'T');
                text.append(std::to_string(t)).append(" line ").append(std::to_string(i));
                // A run of 200 letters, 'a' for thread 0 to 'f' for thread 5, makes each line long
                // and marks its writer, so a mixed line breaks the pattern below.
                text.append(1, ' ').append(200, static_cast<char>('a' + t));
                EXPECT_TRUE(target.write("192.168.100.200", text));
            }
        });
    }
    for (auto& writer : writers)
        writer.join();

    const auto lines = linesOf(dvr::test::readText(log.filePath()));
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    const std::regex line(
        R"(192\.168\.100\.200  : T(\d) line (\d+) ([a-f])\3{199}\t\d{4}/\d{2}/\d{2} \d{2}-\d{2}-\d{2})");
    std::set<std::string> seen;
    for (const std::string& l : lines) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(l, match, line)) << l.substr(0, 60);
        // The letter has to belong to the thread number on the same line; this catches a line
        // joined from two writers that still has the right shape.
        EXPECT_EQ(match[3].str()[0], 'a' + std::stoi(match[1].str()));
        seen.insert(match[1].str() + "/" + match[2].str());
    }
    // All thread and line pairs differ, so with the count of 6 * 300 = 1800 checked above, no line
    // is doubled in place of a lost one.
    EXPECT_EQ(seen.size(), lines.size());
}

TEST(EventLog, UnwritableFolderReportsFailure)
{
    dvr::test::TempDir dir;
    // A plain file takes the place of the root folder, so the folders below it cannot be made
    // whatever rights the test runs with.
    dvr::test::writeText(dir / "EventLog", "a file, not a folder");
    EventLog log(dir / "EventLog");
    EXPECT_FALSE(log.create());
    EXPECT_FALSE(log.write("10.0.0.1", "Connect Fail."));
    EventLog never(dir / "other");
    EXPECT_FALSE(never.write("10.0.0.1", "before create"));
}

} // namespace
