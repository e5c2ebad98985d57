/*
 * Exercises the viewer's stored address list at two levels: loading and saving whole files of
 * 120-byte records, and the AddressBook class on top of them. A book takes entered texts, checks
 * them in a fixed order, enciphers the password and rewrites its file on each accepted add, modify
 * or remove. The tests therefore look both at the returned check and at the bytes on disk, often
 * through a second load. Books work in temporary folders, and one input comes from Python so that
 * the record layout is not judged by the code that writes it.
 */
#include "viewer/address/AddressBook.h"
#include "viewer/protocol/PasswordBlock.h"
#include "viewer/protocol/WireRecord.h"

#include "tests/fixtures/TestSupport.h"
#include "tests/unit/viewer/PythonBytes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using dvr::AddressCheck;
using dvr::AddressFields;

// Three entries written by Python's struct; the second fills its name, address,
// port and user fields to the last byte (no NUL anywhere).
const char* kPythonBook =
    "import struct, sys\n"
    "def rec(name, addr, port, user, pw):\n"
    "    return struct.pack('<50s30s6s14s20s', name, addr, port, user, pw)\n"
    "out = sys.stdout.buffer\n"
    "out.write(rec(b'Shop', b'192.168.0.10', b'9000', b'admin', bytes(range(1, 9)) + bytes(12)))\n"
    "out.write(rec(b'N' * 50, b'A' * 30, b'123456', b'U' * 14, b'\\xff' * 20))\n"
    "out.write(rec(b'Home', b'dvr.example.net', b'65516', b'guest', bytes(20)))\n";

std::filesystem::path writeBook(const dvr::test::TempDir& dir, const Bytes& bytes)
{
    // The name is the same for every call, so a second call in one folder replaces the earlier
    // file; load the first before writing the next.
    const auto path = dir / "address.dat";
    dvr::test::writeFile(path, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    return path;
}

TEST(AddressFile, ReadsAFileMadeElsewhereAndRewritesItByteExact)
{
    const Bytes original = dvr::test::pythonBytes(kPythonBook);
    // One record is 50 + 30 + 6 + 14 + 20 = 120 bytes, and there are three.
    ASSERT_EQ(original.size(), 360u);
    dvr::test::TempDir dir;
    const auto path = writeBook(dir, original);

    const auto records = dvr::loadAddressFile(path);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(dvr::fieldText(records[0].name), "Shop");
    EXPECT_EQ(dvr::fieldText(records[0].address), "192.168.0.10");
    EXPECT_EQ(dvr::fieldText(records[0].port), "9000");
    EXPECT_EQ(dvr::fieldText(records[0].user), "admin");
    // Python's range(1, 9) gives the bytes 1 to 8, so index 7 holds 8.
    EXPECT_EQ(records[0].password[7], 8);
    // Fields without a terminator end at their field.
    EXPECT_EQ(dvr::fieldText(records[1].name), std::string(50, 'N'));
    EXPECT_EQ(dvr::fieldText(records[1].address), std::string(30, 'A'));
    EXPECT_EQ(dvr::fieldText(records[1].port), "123456");
    EXPECT_EQ(dvr::fieldText(records[1].user), std::string(14, 'U'));
    EXPECT_EQ(dvr::fieldText(records[2].address), "dvr.example.net");

    const auto copy = dir / "copy.dat";
    ASSERT_EQ(dvr::saveAddressFile(copy, records), dvr::paths::AtomicWriteResult::ok);
    const auto written = dvr::test::readFile(copy);
    // Comparing the complete file also covers the password bytes, including the twenty 0xFF ones,
    // and the padding. Loading must keep the fields raw, since any tidying of them would show up
    // here.
    EXPECT_EQ(Bytes(written.begin(), written.end()), original);
    struct stat st {};
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);
    // The mask strips the file type bits from st_mode. Mode 0600 keeps the stored passwords from
    // other users of the machine.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(AddressFile, WholeRecordsOnlyAndAtMost256)
{
    dvr::test::TempDir dir;
    Bytes bytes = dvr::test::pythonBytes(kPythonBook);
    // 250 bytes are two records of 120 and ten bytes over; the incomplete tail is dropped without
    // losing the records before it.
    bytes.resize(250);
    EXPECT_EQ(dvr::loadAddressFile(writeBook(dir, bytes)).size(), 2u);

    EXPECT_EQ(dvr::loadAddressFile(writeBook(dir, Bytes(119, 'x'))).size(), 0u);
    // The file holds 300 whole records and five stray bytes, so both rules apply: the tail is
    // ignored and reading stops at 256.
    EXPECT_EQ(dvr::loadAddressFile(writeBook(dir, Bytes(300 * 120 + 5, 'x'))).size(), 256u);
    // A missing file counts as an empty book, not as an error.
    EXPECT_TRUE(dvr::loadAddressFile(dir / "missing.dat").empty());
}

AddressFields fields(const std::string& name, const std::string& port = "9000",
                     const std::string& password = "abc")
{
    // The defaults pass every check, so a test only has to name the field it is about.
    return {name, "10.0.0.1", port, "user", password};
}

TEST(AddressBook, AddChecksInOrderWithTheirTexts)
{
    dvr::test::TempDir dir;
    dvr::AddressBook book(dir / "address.dat");
    struct Case {
        AddressFields f;
        AddressCheck check;
        const char* text;
    };
    // The first five rows fill in one more field each time, which pins the order of the empty
    // checks. The TooLong rows are one character over the limit: a text field keeps a byte for its
    // terminator, so a 50-byte name takes 49 characters, and a password takes eight. "123456" is
    // also out of range as a port, yet it reports TooLong, so length is tested before the number.
    const Case cases[] = {
        {{"", "", "", "", ""}, AddressCheck::EmptyName, "Type In NAME"},
        {{"n", "", "", "", ""}, AddressCheck::EmptyAddress, "Type In ADDR"},
        {{"n", "a", "", "", ""}, AddressCheck::EmptyPort, "Type In PORT"},
        {{"n", "a", "1", "", ""}, AddressCheck::EmptyUser, "Type In USER "},
        {{"n", "a", "1", "u", ""}, AddressCheck::EmptyPassword, "Type In PASSWORD"},
        {{std::string(50, 'n'), "a", "1", "u", "p"}, AddressCheck::TooLong, nullptr},
        {{"n", std::string(30, 'a'), "1", "u", "p"}, AddressCheck::TooLong, nullptr},
        {{"n", "a", "123456", "u", "p"}, AddressCheck::TooLong, nullptr},
        {{"n", "a", "1", std::string(14, 'u'), "p"}, AddressCheck::TooLong, nullptr},
        {{"n", "a", "1", "u", "123456789"}, AddressCheck::TooLong, nullptr},
        {fields("n", "0"), AddressCheck::BadPort, "PORT 1 - 65516"},
        {fields("n", "65517"), AddressCheck::BadPort, "PORT 1 - 65516"},
        {fields("n", "99999"), AddressCheck::BadPort, "PORT 1 - 65516"},
        {fields("n", "80a"), AddressCheck::BadPort, "PORT 1 - 65516"},
        {fields("n", "-1"), AddressCheck::BadPort, "PORT 1 - 65516"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f.name + "/" + c.f.port);
        // All the cases share one book, so an entry wrongly accepted here would still be there for
        // the empty check after the loop.
        EXPECT_EQ(book.add(c.f), c.check);
        const char* text = dvr::addressCheckText(c.check);
        if (c.text) {
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, c.text);
        } else {
            // TooLong has no fixed text because the limit differs by field; tooLongText() builds
            // the sentence from the number.
            EXPECT_EQ(text, nullptr);
        }
    }
    EXPECT_TRUE(book.records().empty());
    // A refused add must not even create the file.
    EXPECT_FALSE(std::filesystem::exists(book.file()));

    // Both ends of the range are accepted, and so are leading zeros. The port is made part of the
    // name because a repeated name would be refused.
    for (const char* port : {"1", "65516", "00080"})
        EXPECT_EQ(book.add(fields(std::string("p") + port, port)), AddressCheck::Ok) << port;
    EXPECT_EQ(dvr::tooLongText(49), "Enter no more than 49 characters.");
}

TEST(AddressBook, NamesAreUniqueCaseSensitively)
{
    dvr::test::TempDir dir;
    dvr::AddressBook book(dir / "address.dat");
    EXPECT_EQ(book.add(fields("Office")), AddressCheck::Ok);
    EXPECT_EQ(book.add(fields("office")), AddressCheck::Ok);
    EXPECT_EQ(book.add(fields("Office")), AddressCheck::DuplicateName);
    EXPECT_EQ(book.records().size(), 2u);
    // Modify makes no duplicate test.
    EXPECT_EQ(book.modify(1, fields("Office")), AddressCheck::Ok);
}

TEST(AddressBook, StoresEnteredTextsAndTheEncipheredPassword)
{
    dvr::test::TempDir dir;
    dvr::AddressBook book(dir / "address.dat");
    // "thirteenchars" is the longest user name that still leaves room for a terminator in the
    // 14-byte field.
    ASSERT_EQ(book.add({"Shop", "shop.example", "9000", "thirteenchars", "abc"}), AddressCheck::Ok);

    const auto file = dvr::test::readFile(book.file());
    ASSERT_EQ(file.size(), 120u);
    const std::string text(file.begin(), file.end());
    EXPECT_EQ(text.substr(0, 5), std::string("Shop\0", 5));
    // The fields start at offsets 0, 50, 80, 86 and 100, each being the sum of the field sizes
    // before it.
    EXPECT_EQ(text.substr(50, 13), std::string("shop.example\0", 13));
    EXPECT_EQ(text.substr(80, 6), std::string("9000\0\0", 6));
    EXPECT_EQ(text.substr(86, 14), std::string("thirteenchars\0", 14));
    const DesBlock enciphered = dvr::encipherPassword("abc");
    EXPECT_TRUE(std::equal(enciphered.begin(), enciphered.end(), file.begin() + 100));
    // The enciphered block takes 8 of the 20 password bytes, and the remaining 12 must be written
    // as zeros.
    EXPECT_TRUE(std::all_of(file.begin() + 108, file.end(), [](auto b) { return b == 0; }));

    // A second book on the same file shows that the values come from disk and not from the first
    // book's memory. It has to be loaded explicitly.
    dvr::AddressBook reread(book.file());
    reread.load();
    const AddressFields back = reread.fieldsOf(0);
    EXPECT_EQ(back.name, "Shop");
    EXPECT_EQ(back.user, "thirteenchars");
    // fieldsOf() hands back the plain password, so its result can go straight into
    // connectInfoFromFields().
    EXPECT_EQ(back.password, "abc");

    const ConnectInfo info = dvr::connectInfoFromFields(back);
    EXPECT_EQ(info.entryName, "Shop");
    EXPECT_EQ(info.host, "shop.example");
    EXPECT_EQ(info.basePort, 9000);
    EXPECT_EQ(dvr::fieldText(info.userId), "thirteenchars");
    // The connection's user id is wider than the 14-byte field in the file. The 13 characters
    // occupy indexes 0 to 12, and the bytes after them have to be zero.
    EXPECT_EQ(info.userId[13], '\0');
    EXPECT_EQ(info.userId[15], '\0');
    // The login block is made anew from the plain text and is not the record's 20-byte field.
    EXPECT_EQ(info.passwordBlock, dvr::loginPasswordBlock("abc"));
}

TEST(AddressBook, DeleteKeepsTheOrderAndModifyRewrites)
{
    dvr::test::TempDir dir;
    dvr::AddressBook book(dir / "address.dat");
    for (const char* name : {"one", "two", "three"})
        ASSERT_EQ(book.add(fields(name)), AddressCheck::Ok);
    EXPECT_EQ(book.remove(1), AddressCheck::Ok);
    // Removing "two" moved "three" down to index 1, so index 2 no longer exists. Indexes held from
    // before a removal must be looked up again.
    EXPECT_EQ(book.remove(2), AddressCheck::NoEntry);
    EXPECT_EQ(book.modify(5, fields("x")), AddressCheck::NoEntry);
    EXPECT_EQ(book.modify(1, fields("THREE", "7000", "12345678")), AddressCheck::Ok);

    // Reading the file directly shows that remove and modify save by themselves; no separate save
    // call is made.
    const auto records = dvr::loadAddressFile(book.file());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(dvr::fieldText(records[0].name), "one");
    EXPECT_EQ(dvr::fieldText(records[1].name), "THREE");
    EXPECT_EQ(dvr::fieldText(records[1].port), "7000");
    // Eight characters is the longest password, and it must survive even though its block has no
    // room for a terminator.
    EXPECT_EQ(dvr::decipherPassword(records[1].password), "12345678");
}

TEST(AddressBook, RefusesA257thEntry)
{
    dvr::test::TempDir dir;
    Bytes full;
    for (int i = 0; i < 256; ++i) {
        std::string name = "e"; // built in two steps: GCC 12 misreads "e" + to_string at -O3
        name += std::to_string(i);
        // The static conversion gives the same record form that add() stores, so the file can be
        // filled to the limit without 256 rewrites.
        AddressRecord r = dvr::AddressBook::recordFromFields(fields(name));
        const auto bytes = r.encode();
        full.insert(full.end(), bytes.begin(), bytes.end());
    }
    dvr::AddressBook book(writeBook(dir, full));
    book.load();
    ASSERT_EQ(book.records().size(), 256u);
    EXPECT_EQ(book.add(fields("one more")), AddressCheck::BookFull);
    EXPECT_STREQ(dvr::addressCheckText(AddressCheck::BookFull), "Address Book Full (256)");
    // The refused add leaves the file at 256 * 120 = 30720 bytes.
    EXPECT_EQ(dvr::test::readFile(book.file()).size(), 256u * 120u);
    // The limit is on the entries present, not on the number of adds, so one removal makes room
    // again.
    EXPECT_EQ(book.remove(0), AddressCheck::Ok);
    EXPECT_EQ(book.add(fields("one more")), AddressCheck::Ok);
}

TEST(AddressBook, AFailedRewriteChangesNothing)
{
    dvr::test::TempDir dir;
    // The parent folder does not exist, so the write must fail; the book does not create folders.
    dvr::AddressBook book(dir / "no-such-folder" / "address.dat");
    EXPECT_EQ(book.add(fields("Shop")), AddressCheck::SaveFailed);
    // The new entry must not stay in memory when it could not be saved, or the list would show
    // something the file lacks.
    EXPECT_TRUE(book.records().empty());
    EXPECT_STREQ(dvr::addressCheckText(AddressCheck::SaveFailed), "Cannot Save address.dat");
}

TEST(AddressBook, BasePortFromText)
{
    // Reading stops at the first character that is not a digit, so "80x" gives 80 here although
    // add() refuses "80a". A result outside 1 to 65516 becomes 0, as does text without leading
    // digits. "00021" is read as decimal, not octal.
    const std::pair<const char*, int32_t> cases[] = {
        {"9000", 9000}, {"1", 1},   {"65516", 65516}, {"65517", 0}, {"0", 0},
        {"", 0},        {"abc", 0}, {"80x", 80},      {"999999", 0}, {"00021", 21}};
    for (const auto& [text, port] : cases)
        EXPECT_EQ(dvr::basePortFromText(text), port) << text;
    EXPECT_EQ(dvr::deleteQuestion("Shop"), "Are You Delete Shop?");
}

} // namespace
