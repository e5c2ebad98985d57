// The settings file: byte-exact output, ordering, case rules, odd lines, long
// lines, and failures that leave the old file alone.

#include "media/CMyConfig.h"
#include "tests/fixtures/FileHelpers.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using dvr::test::readText;
using dvr::test::TempDir;
using dvr::test::writeText;

namespace {

// Loads `text` from a file and saves it again; returns what was saved.
std::string loadAndSave(const TempDir& temp, const std::string& text, CMyConfig& config)
{
    writeText(temp / "in.ini", text);
    // EXPECT rather than ASSERT: a fatal assertion needs a function returning void, and this one
    // returns the saved text. The caller passes in the config so that it can still query the
    // loaded entries afterwards.
    EXPECT_EQ(config.LoadFrom((temp / "in.ini").string()), 1);
    EXPECT_EQ(config.SaveAs((temp / "out.ini").string()), 1);
    return readText(temp / "out.ini");
}

} // namespace

TEST(CMyConfig, EmptyConfigSavesTwoEmptyLines)
{
    TempDir temp;
    CMyConfig config;
    ASSERT_EQ(config.SaveAs((temp / "Setting.ini").string()), 1);
    // The two line ends are the closing pair that ends the non-empty files in these tests too.
    EXPECT_EQ(readText(temp / "Setting.ini"), "\r\n\r\n");
}

TEST(CMyConfig, SectionsAndKeysAreSortedByLowerCasedBytes)
{
    TempDir temp;
    CMyConfig config;
    // Sections "b", "A" and "\xC3\xA9" (a UTF-8 letter, bytes above 0x7F sort
    // after ASCII when compared unsigned); keys "B", "_c", "a": lower-cased,
    // "_" (0x5F) sorts before "a" and "b", while unfolded "B" would come first.
    const std::string saved = loadAndSave(temp,
                                          "top=1\n"
                                          "[b]\nx=2\n"
                                          "[\xC3\xA9]\ne=5\n"
                                          "[A]\nB=3\n_c=4\na=6\n",
                                          config);
    // Keys read before any header belong to the section with the empty name, which sorts first and
    // is written without a header. A pair of empty lines stands before each later header, and one
    // more pair closes the file.
    EXPECT_EQ(saved, "top=1\r\n"
                     "\r\n\r\n[A]\r\n_c=4\r\na=6\r\nB=3\r\n"
                     "\r\n\r\n[b]\r\nx=2\r\n"
                     "\r\n\r\n[\xC3\xA9]\r\ne=5\r\n"
                     "\r\n\r\n");
}

TEST(CMyConfig, LookupIgnoresCaseAndTheFileKeepsTheLastWritersCase)
{
    TempDir temp;
    CMyConfig config;
    writeText(temp / "Setting.ini", "[setting]\nosd=5\n");
    ASSERT_EQ(config.LoadFrom((temp / "Setting.ini").string()), 1);
    EXPECT_EQ(config.GetString("SETTING", "OSD"), "5");
    EXPECT_EQ(config.GetString("Setting", "Osd"), "5");
    EXPECT_EQ(config.SetString("SETTING", "OSD", "6"), 1);
    // Save takes no path: it writes back to the file given to LoadFrom, which is read again below.
    ASSERT_EQ(config.Save(), 1);
    EXPECT_EQ(readText(temp / "Setting.ini"), "[SETTING]\r\nOSD=6\r\n\r\n\r\n");
}

TEST(CMyConfig, OddLinesFollowTheFileRules)
{
    TempDir temp;
    CMyConfig config;
    // A line without "=" that is not a header is dropped, and so is one with an empty key. A
    // leading ";" is not special: "; a comment" goes for lack of "=", while ";key=v" is kept as an
    // entry.
    const std::string saved = loadAndSave(temp,
                                          "; a comment\n"
                                          ";key=v\r\n"
                                          "=value\n"
                                          "no equals sign\n"
                                          "[\n"
                                          "\t \r\n"
                                          "   [SETTING]  \r\n"
                                          "KEY=first\n"
                                          "key=second\n"
                                          "OSD =3\n"
                                          "  OSD2 = 4  \n"
                                          "a=b=c\n"
                                          "empty=\n"
                                          "[a]=b\n"
                                          "[]\n"
                                          "late=1\n"
                                          "[ spaced ]\n"
                                          "x=1",
                                          config);
    // For a duplicate key the later line wins, in its value and in the case of its name:
    // KEY=first, then key=second, is saved as key=second.
    EXPECT_EQ(config.GetString("SETTING", "key"), "second");
    EXPECT_EQ(config.GetString("SETTING", "OSD"), "");
    // Blanks are trimmed at the ends of the line, not around "=". So "  OSD2 = 4  " gives the key
    // "OSD2 " and the value " 4".
    EXPECT_EQ(config.GetString("SETTING", "OSD "), "3");
    EXPECT_EQ(config.GetString("SETTING", "OSD2 "), " 4");
    // The split is at the first "=", so the rest of the line, further "=" included, is the value.
    EXPECT_EQ(config.GetString("SETTING", "a"), "b=c");
    EXPECT_EQ(config.GetString("", ";key"), "v");
    // "[]" switches back to the nameless section, so late=1 joins ;key=v at the top of the file.
    EXPECT_EQ(config.GetString("", "late"), "1");
    EXPECT_EQ(config.GetString(" spaced ", "x"), "1");
    EXPECT_EQ(config.GetString("spaced", "x"), "");
    // "[a]=b" is an entry, not a header, because the line does not end in "]"; its "[" (0x5B)
    // sorts before "a" (0x61). "OSD " precedes "OSD2 " because a space (0x20) sorts before "2"
    // (0x32).
    EXPECT_EQ(saved, ";key=v\r\nlate=1\r\n"
                     "\r\n\r\n[ spaced ]\r\nx=1\r\n"
                     "\r\n\r\n[SETTING]\r\n[a]=b\r\na=b=c\r\nempty=\r\nkey=second\r\n"
                     "OSD =3\r\nOSD2 = 4\r\n"
                     "\r\n\r\n");
}

TEST(CMyConfig, OneSectionInTwoLetterCasesKeepsEachEntrysCase)
{
    TempDir temp;
    CMyConfig config;
    // Each entry keeps the section text it was stored with, so one section
    // (lower-cased) is written under two headers; loading finds both keys in it
    // and saves the same bytes again.
    config.SetString("Setting", "a", "1");
    config.SetString("SETTING", "b", "2");
    ASSERT_EQ(config.SaveAs((temp / "two.ini").string()), 1);
    // Entries are ordered by key within the one section, and a header is written again where the
    // stored section text changes.
    EXPECT_EQ(readText(temp / "two.ini"),
              "[Setting]\r\na=1\r\n\r\n\r\n[SETTING]\r\nb=2\r\n\r\n\r\n");
    CMyConfig again;
    const std::string saved = loadAndSave(temp, readText(temp / "two.ini"), again);
    EXPECT_EQ(again.GetString("setting", "A"), "1");
    EXPECT_EQ(again.GetString("setting", "B"), "2");
    EXPECT_EQ(saved, readText(temp / "two.ini"));
}

TEST(CMyConfig, LongLinesAreReadWhole)
{
    TempDir temp;
    CMyConfig config;
    const std::string longValue(3000, 'v');
    const std::string longKey(1100, 'k'); // "=" beyond the first 1023 characters
    const std::string saved =
        loadAndSave(temp, "[SETTING]\nRECDIR=" + longValue + "\n" + longKey + "=x\n", config);
    EXPECT_EQ(config.GetString("SETTING", "RECDIR"), longValue);
    EXPECT_EQ(config.GetString("SETTING", longKey), "x");
    // The long key comes first because "k" sorts before the "r" of the lower-cased RECDIR.
    EXPECT_EQ(saved, "[SETTING]\r\n" + longKey + "=x\r\nRECDIR=" + longValue + "\r\n\r\n\r\n");
}

TEST(CMyConfig, LoadFailuresLeaveNoEntries)
{
    TempDir temp;
    CMyConfig config;
    config.SetString("SETTING", "OSD", "3");
    EXPECT_EQ(config.LoadFrom((temp / "missing.ini").string()), 0);
    // The entry set before the call is gone: a failed load still empties the config.
    EXPECT_EQ(config.GetString("SETTING", "OSD"), "");

    config.SetString("SETTING", "OSD", "3");
    EXPECT_EQ(config.LoadFrom(""), 0);
    EXPECT_EQ(config.GetString("SETTING", "OSD"), "");
    // After LoadFrom("") there is no file to save to; the path of the earlier failed load is not
    // used instead.
    EXPECT_EQ(config.Save(), 0);
}

TEST(CMyConfig, FailedSaveReturnsZeroAndKeepsTheOldFile)
{
    TempDir temp;
    CMyConfig config;
    // The long value makes the output far larger than the 100-byte limit set below, so the write
    // cannot finish.
    config.SetString("SETTING", "RECDIR", std::string(4096, 'd'));
    EXPECT_EQ(config.SaveAs((temp / "no/such/folder/Setting.ini").string()), 0);

    // The disk fills up in the middle of the write.
    const fs::path file = temp / "Setting.ini";
    writeText(file, "[SETTING]\r\nOSD=3\r\n\r\n\r\n");
    // Starts as neither 0 nor 1, so the check below can only pass on a value SaveAs returned.
    int saved = -1;
    {
        dvr::test::FileSizeLimit limit(100);
        // Without a working limit the save could succeed and the checks below would mean nothing,
        // so the test stops here.
        ASSERT_TRUE(limit.active());
        saved = config.SaveAs(file.string());
    }

    EXPECT_EQ(saved, 0);
    EXPECT_EQ(readText(file), "[SETTING]\r\nOSD=3\r\n\r\n\r\n");
    // Setting.ini must be the only entry in the folder: neither failed save may leave a partial
    // file or a new folder behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1);
}
