// Drive-letter mapping, the program folder, the fixed-disk test and the atomic
// whole-file rewrite.

#include "platform/paths/AtomicFile.h"
#include "platform/paths/DrivePath.h"
#include "platform/paths/FixedDisk.h"
#include "platform/paths/ProgramDir.h"
#include "platform/paths/ReplacementFile.h"
#include "tests/fixtures/FileHelpers.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/TestSupport.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using dvr::test::readText;
using dvr::test::ScopedEnv;
using dvr::test::TempDir;

namespace {

// Directory iteration has no defined order, so the names are sorted to let callers compare against
// a fixed list. The order is by character code: capitals come before small letters, which is why
// "Setting.ini" is expected ahead of "folder". Subfolders are listed by name but not entered.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The mask drops the file type and keeps the permission, setuid, setgid and sticky bits. A failed
// stat is recorded as a test failure but does not stop the function. It then returns 0 from the
// zeroed struct.
mode_t modeOf(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

} // namespace

TEST(DrivePath, MapsWindowsFormsAndLeavesLinuxPaths)
{
    ScopedEnv driveC("DVR_DRIVE_C", "/data/c");
    // With no folder given for D, its paths are expected below drive C's folder, as drive_d.
    ScopedEnv driveD("DVR_DRIVE_D", std::nullopt);
    ScopedEnv driveE("DVR_DRIVE_E", "/srv/e");
    struct Case {
        const char* in;
        const char* out;
    };
    // A path starting with "/" must come back untouched, even with a backslash inside it. A
    // relative Windows path gets its separators turned but no root. Doubled separators collapse
    // and a trailing one stays, except on a bare drive, where "C:\" gives "/data/c". "C:rel\x" is
    // taken from the drive's root, as there is no current folder per drive.
    const Case cases[] = {
        {"C:\\DVRBACKUP\\", "/data/c/DVRBACKUP/"},
        {"C:\\Capture.bmp", "/data/c/Capture.bmp"},
        {"c:\\DVRBACKUP\\20260305140709\\01.H264", "/data/c/DVRBACKUP/20260305140709/01.H264"},
        {"C:\\DVRBACKUP\\\\01.H264", "/data/c/DVRBACKUP/01.H264"},
        {"C:/mixed\\seps/", "/data/c/mixed/seps/"},
        {"C:\\", "/data/c"},
        {"C:", "/data/c"},
        {"C:rel\\x", "/data/c/rel/x"},
        {"\\DVRBACKUP", "/data/c/DVRBACKUP"},
        {"D:\\REC\\", "/data/c/drive_d/REC/"},
        {"d:\\REC", "/data/c/drive_d/REC"},
        {"E:\\REC", "/srv/e/REC"},
        {"EventLog\\20240101", "EventLog/20240101"},
        {"/home/user/rec\\odd name", "/home/user/rec\\odd name"},
        {"/home/user/DVRBACKUP/", "/home/user/DVRBACKUP/"},
        {"Setting.ini", "Setting.ini"},
        {"", ""},
    };
    // Compared as strings because fs::path equality goes element by element and would accept a
    // doubled separator.
    for (const Case& c : cases)
        EXPECT_EQ(dvr::paths::mapWindowsPath(c.in).string(), c.out) << c.in;
}

TEST(DrivePath, DriveCIsHomeUnlessNamed)
{
    ScopedEnv home("HOME", "/home/tester");
    {
        ScopedEnv driveC("DVR_DRIVE_C", std::nullopt);
        EXPECT_EQ(dvr::paths::mapWindowsPath("C:\\DVRBACKUP").string(), "/home/tester/DVRBACKUP");
        // The drive letter is accepted in either case, but the fallback folder's name uses the
        // small letter.
        EXPECT_EQ(dvr::paths::driveRoot('F').string(), "/home/tester/drive_f");
    }
    {
        ScopedEnv driveC("DVR_DRIVE_C", "");
        EXPECT_EQ(dvr::paths::driveRoot('c').string(), "/home/tester");
    }
}

TEST(ProgramDir, IsTheExecutablesFolderUnlessNamed)
{
    {
        ScopedEnv named("DVR_PROGRAM_DIR", std::nullopt);
        // argv[0]'s name, found independently of /proc/self/exe.
        const fs::path dir = dvr::paths::programDir();
        EXPECT_TRUE(dir.is_absolute()) << dir;
        // This holds as long as the test binary is started under its own file name.
        EXPECT_TRUE(fs::is_regular_file(dir / program_invocation_short_name)) << dir;
    }
    TempDir temp;
    // Declared after the temporary folder, so the variable's scope ends before the folder's does.
    ScopedEnv named("DVR_PROGRAM_DIR", temp.path().string());
    EXPECT_EQ(dvr::paths::programDir(), temp.path());
    EXPECT_EQ(dvr::paths::besideProgram("Setting.ini"), temp.path() / "Setting.ini");
}

TEST(FixedDisk, PicksTheLongestMountAndJudgesIt)
{
    // Fields: id parent major:minor root mount-point options [optional...] - type source super
    const std::string mountinfo =
        "27 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
        "30 27 0:40 / /home rw,relatime - ext4 /dev/vdb1 rw\n"
        "31 30 0:41 / /home/shared rw - nfs4 server:/export rw,vers=4.2\n"
        "32 27 0:42 / /media/usb\\040stick rw,nosuid - vfat /dev/sdb1 rw\n"
        "33 27 0:43 / /run/media/u/CARD rw - exfat /dev/sdc1 rw\n"
        "34 27 0:44 / /mnt rw - ext4 /dev/vdc rw\n"
        "35 27 0:45 / /mntdata rw - ext4 /dev/vdd rw\n"
        "36 30 0:46 / /home/u/remote rw,nosuid - fuse.sshfs u@host:/ rw\n"
        "37 27 0:47 / /srv/ro ro,relatime - ext4 /dev/vde ro\n"
        "38 27 0:48 / /srv/win rw - cifs //nas/share rw\n"
        "39 27 0:49 / /srv/over rw - ext4 /dev/vdf rw\n"
        "40 27 0:50 / /srv/over rw - nfs server:/x rw\n"
        "41 27 0:51 / /tmp rw,nosuid - tmpfs tmpfs rw\n"
        "garbage line\n";
    // Fourteen lines go in and thirteen mounts come out: the malformed last line is skipped
    // without spoiling the rest. Order is kept, so index 3 is the fourth line, whose \040 is the
    // octal escape for a space.
    const auto mounts = dvr::paths::parseMountInfo(mountinfo);
    ASSERT_EQ(mounts.size(), 13u);
    EXPECT_EQ(mounts[3].mountPoint, "/media/usb stick");

    struct Case {
        const char* path;
        const char* mountPoint;
        bool fixed;
    };
    // Matching goes by whole path components: "/home/sharedx" belongs to "/home", not
    // "/home/shared", and "/mntdata" is not below "/mnt". The file system type alone does not
    // decide: ext4 on "/mnt" is refused for its place and on "/srv/ro" for being read-only, while
    // tmpfs on "/tmp" passes.
    const Case cases[] = {
        {"/", "/", true},
        {"/var/lib/x", "/", true},
        {"/home/u/DVRBACKUP", "/home", true},
        {"/home/shared/rec", "/home/shared", false},
        {"/home/sharedx", "/home", true},
        {"/media/usb stick/rec", "/media/usb stick", false},
        {"/run/media/u/CARD", "/run/media/u/CARD", false},
        {"/mnt/disk", "/mnt", false},
        {"/mntdata/rec", "/mntdata", true},
        {"/home/u/remote/a", "/home/u/remote", false},
        {"/srv/ro/a", "/srv/ro", false},
        {"/srv/win", "/srv/win", false},
        {"/srv/over/a", "/srv/over", false}, // the later mount hides the earlier
        {"/tmp/dvr", "/tmp", true},
    };
    for (const Case& c : cases) {
        const auto* mount = dvr::paths::findMount(mounts, c.path);
        // Must stop the test here, since the next two checks dereference the pointer.
        ASSERT_NE(mount, nullptr) << c.path;
        EXPECT_EQ(mount->mountPoint, c.mountPoint) << c.path;
        EXPECT_EQ(dvr::paths::isFixedDiskMount(*mount), c.fixed) << c.path;
    }
    // A relative path matches nothing, not even the root mount.
    EXPECT_EQ(dvr::paths::findMount(mounts, "relative/path"), nullptr);
}

TEST(FixedDisk, MissingFolderIsJudgedByItsParent)
{
    TempDir temp;
    // Whether the temporary folder is on a fixed disk depends on the machine, so the test only
    // demands that both answers agree.
    const bool tempFixed = dvr::paths::isFixedDisk(temp.path());
    EXPECT_EQ(dvr::paths::isFixedDisk(temp / "not/yet/made"), tempFixed);
}

TEST(AtomicFile, WritesReplacesAndLeavesNoTemporary)
{
    TempDir temp;
    const fs::path file = temp / "address.dat";
    ASSERT_EQ(dvr::paths::writeFileAtomically(file, "first"), dvr::paths::AtomicWriteResult::ok);
    EXPECT_EQ(readText(file), "first");
    ASSERT_EQ(dvr::paths::writeFileAtomically(file, std::string(100000, 'x')),
              dvr::paths::AtomicWriteResult::ok);
    EXPECT_EQ(readText(file), std::string(100000, 'x'));
    ASSERT_EQ(dvr::paths::writeFileAtomically(file, ""), dvr::paths::AtomicWriteResult::ok);
    EXPECT_EQ(fs::file_size(file), 0u);
    EXPECT_EQ(namesIn(temp.path()), std::vector<std::string>{"address.dat"});
}

TEST(AtomicFile, ModeIsGivenKeptOrFromUmask)
{
    TempDir temp;
    const fs::path secret = temp / "secret";
    ASSERT_EQ(dvr::paths::writeFileAtomically(secret, "a", 0600),
              dvr::paths::AtomicWriteResult::ok);
    EXPECT_EQ(modeOf(secret), 0600u);

    const fs::path kept = temp / "kept";
    dvr::test::writeFile(kept, {'o', 'l', 'd'});
    // Set by chmod because, unlike a mode given at creation, it is not reduced by the umask.
    ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
    ASSERT_EQ(dvr::paths::writeFileAtomically(kept, "new"), dvr::paths::AtomicWriteResult::ok);
    // No mode was passed, so the replacement has to take over the mode of the file it replaces.
    EXPECT_EQ(modeOf(kept), 0640u);

    // The umask belongs to the whole process, so it is put back before the assertions, which could
    // leave the test early. A new file gets 0666 without the bits of 027, which is 0640.
    const mode_t old = ::umask(027);
    const auto result = dvr::paths::writeFileAtomically(temp / "fresh", "b");
    ::umask(old);
    ASSERT_EQ(result, dvr::paths::AtomicWriteResult::ok);
    EXPECT_EQ(modeOf(temp / "fresh"), 0640u);
}

TEST(AtomicFile, FailuresAreReportedAndKeepTheOldFile)
{
    TempDir temp;
    EXPECT_EQ(dvr::paths::writeFileAtomically(temp / "missing/file", "x"),
              dvr::paths::AtomicWriteResult::cannotCreate);

    fs::create_directory(temp / "folder");
    dvr::test::writeFile(temp / "folder/inside", {'1'});
    // The temporary can be created beside the folder, so the failure only shows at the last step:
    // a file cannot be renamed over a directory.
    EXPECT_EQ(dvr::paths::writeFileAtomically(temp / "folder", "x"),
              dvr::paths::AtomicWriteResult::renameFailed);

    // A disk that fills up while writing: the file size limit makes write() fail.
    const fs::path file = temp / "Setting.ini";
    dvr::test::writeFile(file, {'o', 'l', 'd'});
    // Declared outside the block so that the result outlives the size limit, which must be gone
    // before the checks below run.
    auto result = dvr::paths::AtomicWriteResult::ok;
    {
        dvr::test::FileSizeLimit limit(64);
        ASSERT_TRUE(limit.active());
        result = dvr::paths::writeFileAtomically(file, std::string(4096, 'n'));
    }

    EXPECT_EQ(result, dvr::paths::AtomicWriteResult::writeFailed);
    EXPECT_EQ(readText(file), "old");
    // Covers all three failures above: none may leave a temporary behind.
    EXPECT_EQ(namesIn(temp.path()), (std::vector<std::string>{"Setting.ini", "folder"}));
    EXPECT_EQ(namesIn(temp / "folder"), std::vector<std::string>{"inside"});
}

TEST(ReplacementFile, TheTargetChangesOnlyOnCommit)
{
    using Temporary = dvr::paths::ReplacementFile::Temporary;
    // Both kinds must behave alike to the caller; only what is visible in the folder before the
    // commit may differ.
    for (const Temporary kind : {Temporary::Nameless, Temporary::Named}) {
        SCOPED_TRACE(kind == Temporary::Named ? "named" : "nameless");
        TempDir temp;
        const fs::path target = temp / "out.AVI";
        dvr::test::writeText(target, "old");
        {
            auto file = dvr::paths::ReplacementFile::create(target, std::nullopt, kind);
            ASSERT_TRUE(file.isOpen());
            // Nameless where the file system allows it.
            if (kind == Temporary::Named || !file.temporaryPath().empty()) {
                // The temporary has to share the target's folder, because a rename cannot cross
                // file systems.
                EXPECT_EQ(file.temporaryPath().parent_path(), temp.path());
                EXPECT_EQ(namesIn(temp.path()).size(), 2u);
            } else {
                EXPECT_EQ(namesIn(temp.path()), std::vector<std::string>{"out.AVI"});
            }
            ASSERT_TRUE(file.append("header..", 8));
            ASSERT_TRUE(file.append("body", 4));
            // Overwrites bytes 0 to 5 of the 12 already appended, turning "header.." into
            // "HEADER..". The appended count stays at 8 + 4 = 12, because writing in place adds
            // nothing to it.
            ASSERT_TRUE(file.writeAt("HEADER", 6, 0));
            EXPECT_EQ(file.appended(), 12u);
            EXPECT_EQ(readText(target), "old");
            ASSERT_EQ(file.commit(), dvr::paths::AtomicWriteResult::ok);
            EXPECT_FALSE(file.isOpen());
        }
        EXPECT_EQ(readText(target), "HEADER..body");
        EXPECT_EQ(namesIn(temp.path()), std::vector<std::string>{"out.AVI"});
        {
            // Given up, or dropped before the commit: the target stays, nothing is left.
            auto dropped = dvr::paths::ReplacementFile::create(target, std::nullopt, kind);
            // This writer stays open to the end of the block and is never committed, so its
            // destructor has to do the cleaning up.
            ASSERT_TRUE(dropped.append("x", 1));
            auto discarded = dvr::paths::ReplacementFile::create(target, std::nullopt, kind);
            ASSERT_TRUE(discarded.append("y", 1));
            discarded.discard();
            EXPECT_FALSE(discarded.append("z", 1));
            // The discarded writer's temporary must be gone at once, while both objects still
            // exist. Besides the target, only the other writer's temporary may show, and only if
            // it has a name.
            EXPECT_EQ(namesIn(temp.path()).size(), dropped.temporaryPath().empty() ? 1u : 2u);
            // A living writer's temporary is no stale one.
            EXPECT_EQ(dvr::paths::ReplacementFile::removeStaleTemporaries(temp.path(), ".AVI"), 0);
        }
        EXPECT_EQ(readText(target), "HEADER..body");
        EXPECT_EQ(namesIn(temp.path()), std::vector<std::string>{"out.AVI"});
        EXPECT_FALSE(
            dvr::paths::ReplacementFile::create(temp / "missing/out.AVI", std::nullopt, kind)
                .isOpen());
    }
}

TEST(ReplacementFile, StaleTemporariesOfTheExtensionAreRemoved)
{
    TempDir temp;
    // Left by writers that are gone (no lock held), and files that are not ours.
    const std::vector<std::string> stale = {".a.AVI.tmp-Ab3dE9", ".b c.AVI.tmp-000000"};
    // Each name misses in one way: a five-character suffix, another extension, no leading dot, and
    // an ordinary finished file.
    const std::vector<std::string> others = {".a.AVI.tmp-short", ".x.ini.tmp-Ab3dE9",
                                             "a.AVI.tmp-Ab3dE9", "plain.AVI"};
    for (const auto& name : stale)
        dvr::test::writeText(temp / name, "stale");
    for (const auto& name : others)
        dvr::test::writeText(temp / name, "other");
    // The name fits the pattern, but it is a directory, so it must be neither removed nor counted.
    fs::create_directory(temp / ".dir.AVI.tmp-Ab3dE9");
    EXPECT_EQ(dvr::paths::ReplacementFile::removeStaleTemporaries(temp.path(), ".AVI"), 2);
    std::vector<std::string> left = others;
    left.push_back(".dir.AVI.tmp-Ab3dE9");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(namesIn(temp.path()), left);
}

TEST(ScratchFile, HasNoNameAndReadsBackWhatWasAppended)
{
    TempDir temp;
    auto scratch = dvr::paths::ScratchFile::create(temp.path());
    ASSERT_TRUE(scratch.isOpen());
    // Checked while the file is open: it takes up space but has no entry in the folder.
    EXPECT_TRUE(namesIn(temp.path()).empty());
    ASSERT_TRUE(scratch.append("0123456789", 10));
    char back[8] = {};
    // Only 4 of the 10 bytes lie beyond offset 6, so asking for 8 gives a short count, not a
    // failure.
    EXPECT_EQ(scratch.readAt(back, 8, 6), std::optional<std::size_t>(4));
    EXPECT_EQ(std::string(back, 4), "6789");
    // Reading back does not change the appended count.
    EXPECT_EQ(scratch.appended(), 10u);
    EXPECT_FALSE(dvr::paths::ScratchFile::create(temp / "missing").isOpen());
}
