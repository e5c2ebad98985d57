// The address book dialog: loading address.dat, Add, Modify, Delete and their
// messages, the click that loads an entry, and Connect handing it over.

#include "tests/e2e/ViewerTestEnvironment.h"

#include "viewer/CAddressList.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using dvr::test::readBytes;
using dvr::test::record;
using dvr::test::ViewerTestEnvironment;

// Each test gets a fresh environment and dialog. The dialog already exists when the test body
// starts, so writeBook has to run before dialog.show(), where the book is read; records written
// later would not appear until the next show().
class AddressListTest : public ::testing::Test {
protected:
    // Joins whole records into the book file. `extra` adds that many 0x5A bytes as an incomplete
    // tail: two records of 120 bytes and an extra of 10 give 2 * 120 + 10 = 250 bytes.
    void writeBook(const std::vector<std::vector<uint8_t>>& records, std::size_t extra = 0)
    {
        std::vector<uint8_t> bytes;
        for (const auto& r : records)
            bytes.insert(bytes.end(), r.begin(), r.end());
        bytes.insert(bytes.end(), extra, 0x5A);
        dvr::test::writeFile(bookFile(), {bytes.begin(), bytes.end()});
    }

    std::filesystem::path bookFile() const { return env.programDir() / "address.dat"; }

    // Looks a field up by its accessible name, so the tests don't depend on the order of the
    // widgets. A miss is recorded with that name before null is returned, which puts the wanted
    // field in the log.
    QLineEdit* edit(const char* name)
    {
        for (QLineEdit* e : dialog.findChildren<QLineEdit*>())
            if (e->accessibleName() == name)
                return e;
        ADD_FAILURE() << "no field " << name;
        return nullptr;
    }

    QPushButton* button(const char* text)
    {
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        ADD_FAILURE() << "no button " << text;
        return nullptr;
    }

    QTableWidget* list() { return dialog.findChild<QTableWidget*>(); }

    // setText bypasses the keyboard but still cuts the text to the field's maxLength, so test
    // values must fit: a password of more than 8 characters would be shortened.
    void fill(const char* name, const char* address, const char* port, const char* user,
              const char* password)
    {
        edit("Name")->setText(name);
        edit("Address")->setText(address);
        edit("Port")->setText(port);
        edit("User")->setText(user);
        edit("Password")->setText(password);
    }

    QStringList names()
    {
        QStringList out;
        for (int row = 0; row < list()->rowCount(); ++row)
            out << list()->item(row, 0)->text();
        return out;
    }

    // Sends a mouse click to the Address column of the row. visualRect answers in viewport
    // coordinates, so the event has to go to the viewport and not to the table itself. The dialog
    // must be shown and the row must exist.
    void clickRow(int row)
    {
        QTableWidget* table = list();
        const QRect cell = table->visualRect(table->model()->index(row, 1));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // Declared before the dialog, so it is set up first and destroyed last; the dialog lives
    // entirely within the test environment.
    ViewerTestEnvironment env;
    CAddressList dialog;
};

TEST_F(AddressListTest, OpensWithTheBooksEntriesAndEmptyFields)
{
    // 250 bytes: two whole records and a tail that is ignored.
    writeBook({record("Shop", "192.168.0.10", "9000", "admin", "1234"),
               record("Home", "dvr.example.net", "7000", "guest", "abc")},
              10);
    dialog.show();

    EXPECT_EQ(dialog.windowTitle(), "CONNECT ADDRESS");
    QTableWidget* table = list();
    ASSERT_NE(table, nullptr);
    // ASSERT ends the test on a wrong count, since item() and horizontalHeaderItem() return null
    // outside the table and the checks below dereference them.
    ASSERT_EQ(table->rowCount(), 2);
    ASSERT_EQ(table->columnCount(), 4);
    const QStringList headers = {"Name", "Address", "Port", "User"};
    const int widths[] = {120, 180, 50, 100};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(table->horizontalHeaderItem(c)->text(), headers[c]);
        if (c < 3) {
            EXPECT_EQ(table->columnWidth(c), widths[c]);
        }
    }
    EXPECT_EQ(table->item(1, 0)->text(), "Home");
    EXPECT_EQ(table->item(1, 1)->text(), "dvr.example.net");
    EXPECT_EQ(table->item(1, 2)->text(), "7000");
    EXPECT_EQ(table->item(1, 3)->text(), "guest");
    EXPECT_TRUE(table->showGrid());
    EXPECT_EQ(table->selectionBehavior(), QAbstractItemView::SelectRows);
    for (const char* name : {"Name", "Address", "Port", "User", "Password"})
        EXPECT_TRUE(edit(name)->text().isEmpty()) << name;
    EXPECT_EQ(edit("Password")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit("Name")->maxLength(), 49);
    EXPECT_EQ(edit("Address")->maxLength(), 29);
    EXPECT_EQ(edit("Port")->maxLength(), 5);
    EXPECT_EQ(edit("User")->maxLength(), 13);
    EXPECT_EQ(edit("Password")->maxLength(), 8);
    for (const char* text : {"Connect", "Add", "Delete", "Modify"})
        EXPECT_NE(button(text), nullptr);
}

TEST_F(AddressListTest, AddChecksEachFieldInTurnThenAppendsAndRewritesTheFile)
{
    writeBook({record("Shop", "192.168.0.10", "9000", "admin", "1234")});
    dialog.show();

    struct Case {
        const char* name;
        const char* address;
        const char* port;
        const char* user;
        const char* password;
        const char* message;
    };
    // From row to row one more field is filled, so the first empty field is the one the message
    // must name. The last row fills everything and reuses Shop, which leaves the duplicate check
    // as the sole reason to refuse.
    const Case cases[] = {
        {"", "", "", "", "", "Type In NAME"},
        {"Lab", "", "", "", "", "Type In ADDR"},
        {"Lab", "10.0.0.5", "", "", "", "Type In PORT"},
        {"Lab", "10.0.0.5", "8000", "", "", "Type In USER "},
        {"Lab", "10.0.0.5", "8000", "user", "", "Type In PASSWORD"},
        {"Shop", "10.0.0.5", "8000", "user", "pw", "Duplicate Name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Cleared for each case so that the comparison below proves exactly one message: the
        // checks stop at the first failure.
        env.clearMessages();
        fill(c.name, c.address, c.port, c.user, c.password);
        QTest::mouseClick(button("Add"), Qt::LeftButton);
        EXPECT_EQ(env.messages(), QStringList{c.message});
        EXPECT_EQ(env.captions(), QStringList{"RV_PYLO_NetViewer"});
        EXPECT_EQ(list()->rowCount(), 1);
        EXPECT_EQ(readBytes(bookFile()).size(), 120u);
        // A refused Add leaves the fields as typed.
        EXPECT_EQ(edit("Name")->text(), c.name);
    }

    // A name that differs only in letter case is another entry.
    env.clearMessages();
    fill("shop", "10.0.0.5", "8000", "user", "pw3");
    QTest::mouseClick(button("Add"), Qt::LeftButton);
    EXPECT_TRUE(env.messages().isEmpty());
    EXPECT_EQ(names(), (QStringList{"Shop", "shop"}));
    for (const char* name : {"Name", "Address", "Port", "User", "Password"})
        EXPECT_TRUE(edit(name)->text().isEmpty()) << name;
    const auto bytes = readBytes(bookFile());
    ASSERT_EQ(bytes.size(), 240u);
    const auto expected = record("shop", "10.0.0.5", "8000", "user", "pw3");
    // The first record takes bytes 0 to 119, so the new one starts at 120, which shows that Add
    // writes it behind the existing entry.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 120, bytes.end()), expected);
}

TEST_F(AddressListTest, ClickLoadsTheEntryWithItsPasswordAndConnectHandsItOver)
{
    writeBook({record("Shop", "192.168.0.10", "9000", "admin", "1234"),
               record("Lab", "10.1.2.3", "7000", "operator13ch", "abc")});
    dialog.show();
    QSignalSpy selected(&dialog, &CAddressList::entrySelected);

    // Connect before any click does nothing; the dialog stays open.
    QTest::mouseClick(button("Connect"), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.chosen().has_value());

    clickRow(1);
    ASSERT_EQ(dialog.selectedEntry(), std::optional<std::size_t>(1));
    EXPECT_EQ(edit("Name")->text(), "Lab");
    EXPECT_EQ(edit("Address")->text(), "10.1.2.3");
    EXPECT_EQ(edit("Port")->text(), "7000");
    EXPECT_EQ(edit("User")->text(), "operator13ch");
    EXPECT_EQ(edit("Password")->text(), "abc");
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toString(), "operator13ch");
    EXPECT_EQ(selected.at(0).at(1).toString(), "abc");

    QTest::mouseClick(button("Connect"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(dialog.chosen().has_value());
    const ConnectInfo& info = *dialog.chosen();
    EXPECT_EQ(info.entryName, "Lab");
    EXPECT_EQ(info.host, "10.1.2.3");
    EXPECT_EQ(info.basePort, 7000);
    // The user id zero-padded to 16 bytes.
    std::array<char, 16> user{};
    // The 12 characters are copied without a terminator, and the last 4 bytes stay zero from the
    // braces above. The comparison covers all 16, so stray bytes after the name would fail.
    std::memcpy(user.data(), "operator13ch", 12);
    EXPECT_EQ(info.userId, user);
    // 8 enciphered bytes, then 24 zeros.
    const auto block = dvr::sim::encipherPassword("abc", dvr::sim::kDefaultCipherKey);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), info.passwordBlock.begin()));
    EXPECT_TRUE(std::all_of(info.passwordBlock.begin() + 8, info.passwordBlock.end(),
                            [](uint8_t b) { return b == 0; }));
}

TEST_F(AddressListTest, ConnectUsesTheTextsOfTheLastClickNotWhatWasTypedSince)
{
    writeBook({record("Shop", "192.168.0.10", "9000", "admin", "1234")});
    dialog.show();
    clickRow(0);
    // Changed after the click and not stored with Modify: if Connect read the fields, the host
    // would be 10.9.9.9.
    edit("Address")->setText("10.9.9.9");
    dialog.OnConnect();
    ASSERT_TRUE(dialog.chosen().has_value());
    EXPECT_EQ(dialog.chosen()->host, "192.168.0.10");
}

TEST_F(AddressListTest, DoubleClickConnectsAndAClickBesideTheRowsEmptiesTheFields)
{
    writeBook({record("Shop", "192.168.0.10", "9000", "admin", "1234")});
    dialog.show();
    clickRow(0);
    EXPECT_EQ(edit("Name")->text(), "Shop");

    // Below the last row: the fields are emptied, the entry stays selected,
    // and Connect then hands over no base port (no choice).
    QTableWidget* table = list();
    // The spot is five pixels above the bottom edge of the viewport. It has to lie below the
    // single row, otherwise the click would load the entry instead of emptying the fields.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      QPoint(20, table->viewport()->height() - 5));
    EXPECT_TRUE(edit("Name")->text().isEmpty());
    EXPECT_EQ(dialog.selectedEntry(), std::optional<std::size_t>(0));
    dialog.OnConnect();
    ASSERT_TRUE(dialog.chosen().has_value());
    // A choice is handed over although the fields are empty: its port is 0, not the 9000 of the
    // entry that is still selected.
    EXPECT_EQ(dialog.chosen()->basePort, 0);

    // A new run starts empty and reads the file again; a double-click on a
    // row connects with it.
    dialog.show();
    // The same dialog object is used again, so show() has to drop the choice of the previous run.
    EXPECT_FALSE(dialog.chosen().has_value());
    const QRect cell = table->visualRect(table->model()->index(0, 0));
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_TRUE(dialog.chosen().has_value());
    EXPECT_EQ(dialog.chosen()->basePort, 9000);
    EXPECT_EQ(dialog.chosen()->entryName, "Shop");
}

TEST_F(AddressListTest, ModifyRewritesTheSelectedEntryOnly)
{
    writeBook({record("A", "10.0.0.1", "1000", "u1", "p1"),
               record("B", "10.0.0.2", "2000", "u2", "p2")});
    dialog.show();

    // Nothing selected: nothing happens.
    fill("X", "10.0.0.9", "9000", "ux", "px");
    // The fields are all filled, so the missing selection is what has to stop Modify here.
    QTest::mouseClick(button("Modify"), Qt::LeftButton);
    EXPECT_EQ(names(), (QStringList{"A", "B"}));
    EXPECT_TRUE(env.messages().isEmpty());

    clickRow(1);
    // The checks of Add apply, but a name already in the book is accepted.
    fill("A", "10.0.0.9", "", "ux", "px");
    QTest::mouseClick(button("Modify"), Qt::LeftButton);
    EXPECT_EQ(env.messages(), QStringList{"Type In PORT"});
    fill("A", "10.0.0.9", "9000", "ux", "px");
    QTest::mouseClick(button("Modify"), Qt::LeftButton);
    EXPECT_EQ(names(), (QStringList{"A", "A"}));
    EXPECT_TRUE(edit("Name")->text().isEmpty());
    const auto bytes = readBytes(bookFile());
    // Two records before and two after: the entry was replaced where it stood. Appending it would
    // give 360 bytes.
    ASSERT_EQ(bytes.size(), 240u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 120),
              record("A", "10.0.0.1", "1000", "u1", "p1"));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 120, bytes.end()),
              record("A", "10.0.0.9", "9000", "ux", "px"));
}

TEST_F(AddressListTest, DeleteAsksFirstAndKeepsTheOthersInOrder)
{
    const auto a = record("A", "10.0.0.1", "1000", "u1", "p1");
    const auto c = record("C", "10.0.0.3", "3000", "u3", "p3");
    writeBook({a, record("B", "10.0.0.2", "2000", "u2", "p2"), c});
    dialog.show();
    clickRow(1);

    // Sets the answer No before the click, because the question is asked while the click is being
    // handled.
    env.answerYes(false);
    QTest::mouseClick(button("Delete"), Qt::LeftButton);
    EXPECT_EQ(env.messages(), QStringList{"Are You Delete B?"});
    EXPECT_EQ(env.captions(), QStringList{"Delete"});
    EXPECT_EQ(names(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(readBytes(bookFile()).size(), 360u);

    env.answerYes(true);
    // There is no new clickRow: the refusal must have left B selected for this second Delete to
    // work.
    QTest::mouseClick(button("Delete"), Qt::LeftButton);
    EXPECT_EQ(names(), (QStringList{"A", "C"}));
    // Index 1 would now mean C. A selection kept here would let the next Delete or Modify act on
    // an entry that nobody clicked.
    EXPECT_FALSE(dialog.selectedEntry().has_value());
    std::vector<uint8_t> expected = a;
    expected.insert(expected.end(), c.begin(), c.end());
    // Compares the whole file: C's record moves up from byte 240 to byte 120, and nothing of B
    // remains.
    EXPECT_EQ(readBytes(bookFile()), expected);
}

TEST_F(AddressListTest, EscapeAndEnterCloseWithoutHandingOver)
{
    writeBook({record("Shop", "192.168.0.10", "9000", "admin", "1234")});
    // An entry is clicked in each round, so there would be something to hand over. Return is the
    // delicate key: in a dialog it normally presses the default button, and here it must close the
    // dialog without connecting.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        dialog.show();
        clickRow(0);
        QTest::keyClick(edit("Name"), key);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_FALSE(dialog.chosen().has_value());
    }
}

} // namespace
