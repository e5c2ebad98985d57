// Opening a recording, a sound file or an index for reading or writing must not
// hang on, or pretend to have opened, something that is not a regular file: a
// named pipe left in a recording folder used to block the opening thread for
// good, and a folder of a recording's name opened as an empty "file".

#include "media/FileHandle.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using dvr::FileHandle;

namespace {

// Opens `path` on a thread; when the open is still blocked after a generous
// bound, a writer end is opened so that the thread returns and the test fails
// instead of hanging.
bool opensWithoutBlocking(const std::filesystem::path& path, bool forWriting, bool& opened)
{
    std::atomic<bool> done{false};
    std::thread t([&] {
        const FileHandle f =
            forWriting ? FileHandle::openForWriting(path) : FileHandle::openForReading(path);
        opened = f.isOpen();
        done = true;
    });
    const bool returned = dvr::test::waitFor([&] { return done.load(); }, std::chrono::seconds(10));
    if (!returned) {
        // Unblocks a reader waiting for a writer (and the other way round).
        const int fd = ::open(path.c_str(), (forWriting ? O_RDONLY : O_WRONLY) | O_NONBLOCK);
        t.join();
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    t.join();
    return true;
}

} // namespace

TEST(FileHandle, OnlyRegularFilesOpen)
{
    dvr::test::TempDir dir;
    dvr::test::writeFile(dir / "01.H264", std::vector<uint8_t>{1, 2, 3});
    ASSERT_EQ(::mkfifo((dir / "02.H264").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "03.H264");

    struct Case {
        const char* name;
        bool forWriting;
        bool opens;
    };
    const Case cases[] = {
        {"01.H264", false, true},  {"01.H264", true, true},   {"02.H264", false, false},
        {"02.H264", true, false},  {"03.H264", false, false}, {"03.H264", true, false},
        {"04.H264", false, false},
    };
    for (const Case& c : cases) {
        bool opened = false;
        ASSERT_TRUE(opensWithoutBlocking(dir / c.name, c.forWriting, opened))
            << c.name << " blocked, writing " << c.forWriting;
        EXPECT_EQ(opened, c.opens) << c.name << " writing " << c.forWriting;
    }

    // A regular file still reads and writes as before (no non-blocking mode left on).
    FileHandle w = FileHandle::openForWriting(dir / "01.H264");
    ASSERT_TRUE(w.writeAt("\x09", 1, 3));
    ASSERT_TRUE(w.close());
    const FileHandle r = FileHandle::openForReading(dir / "01.H264");
    uint8_t bytes[8] = {};
    EXPECT_EQ(r.readAt(bytes, sizeof bytes, 0), std::optional<std::size_t>(4));
    EXPECT_EQ(bytes[3], 9);
}
