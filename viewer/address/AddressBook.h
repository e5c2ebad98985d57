#pragma once
// The address book's rules without its dialog: the entries of address.dat, the
// checks of Add and Modify, Delete, the texts the dialog shows, and the
// ConnectInfo that Connect hands to the main window.

#include "viewer/address/AddressFile.h"
#include "viewer/address/AddressRecord.h"
#include "viewer/protocol/ConnectInfo.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dvr {

namespace addresstext {
inline constexpr const char* kCaption = "CONNECT ADDRESS";
inline constexpr const char* kName = "Name";
inline constexpr const char* kAddress = "Address";
inline constexpr const char* kPort = "Port";
inline constexpr const char* kUser = "User";
inline constexpr const char* kPassword = "Password";
inline constexpr const char* kConnect = "Connect";
inline constexpr const char* kAdd = "Add";
inline constexpr const char* kDelete = "Delete";
inline constexpr const char* kModify = "Modify";
inline constexpr const char* kTypeInName = "Type In NAME";
inline constexpr const char* kTypeInAddress = "Type In ADDR";
inline constexpr const char* kTypeInPort = "Type In PORT";
inline constexpr const char* kTypeInUser = "Type In USER "; // with its final blank
inline constexpr const char* kTypeInPassword = "Type In PASSWORD";
inline constexpr const char* kDuplicateName = "Duplicate Name";
inline constexpr const char* kDeleteCaption = "Delete"; // caption of the delete question
// Refusals for which the book has no text of its own.
inline constexpr const char* kPortRange = "PORT 1 - 65516";
inline constexpr const char* kBookFull = "Address Book Full (256)";
inline constexpr const char* kSaveFailed = "Cannot Save address.dat";
} // namespace addresstext

// "Are You Delete " + name + "?"
std::string deleteQuestion(std::string_view name);

// "Enter no more than N characters." for a text longer than its field allows.
std::string tooLongText(std::size_t limit);

// Column widths of the list in pixels: Name, Address, Port, User.
inline constexpr int kAddressColumnWidths[4] = {120, 180, 50, 100};

// The most characters each edit field takes.
inline constexpr std::size_t kNameLimit = 49;
inline constexpr std::size_t kAddressLimit = 29;
inline constexpr std::size_t kPortLimit = 5;
inline constexpr std::size_t kUserLimit = 13;
inline constexpr std::size_t kPasswordLimit = 8;

// Base ports the viewer accepts: the recorder uses the base port up to base + 19.
inline constexpr int32_t kMinBasePort = 1;
inline constexpr int32_t kMaxBasePort = 65516;

// The five texts of the dialog's edit fields; the password in plain text.
struct AddressFields {
    std::string name;
    std::string address;
    std::string port;
    std::string user;
    std::string password;
};

enum class AddressCheck {
    Ok,
    EmptyName,
    EmptyAddress,
    EmptyPort,
    EmptyUser,
    EmptyPassword,
    DuplicateName,
    TooLong,   // a text longer than its field's limit
    BadPort,   // not a number in kMinBasePort..kMaxBasePort
    BookFull,  // Add with kMaxAddressEntries entries
    NoEntry,   // Modify or Delete of an index that does not exist: nothing happens
    SaveFailed // address.dat could not be rewritten; the book is left as it was
};

// The message box text of a check, or nullptr for Ok and NoEntry. TooLong gives
// no text here: its message names the limit (tooLongText).
const char* addressCheckText(AddressCheck check);

// The port text's decimal value from its leading digits, or 0 when it is not a
// number or lies outside kMinBasePort..kMaxBasePort (0 means no entry chosen).
int32_t basePortFromText(std::string_view port);

// What Connect hands to the main window: entry name, host, user id (16 bytes,
// zero-padded), base port and the 32-byte password block.
ConnectInfo connectInfoFromFields(const AddressFields& fields);

class AddressBook {
public:
    explicit AddressBook(std::filesystem::path file);

    // Reads address.dat again (a missing file gives an empty book).
    void load();

    const std::vector<AddressRecord>& records() const { return m_records; }
    const std::filesystem::path& file() const { return m_file; }

    // The checks of Add and Modify in the order the dialog reports them: lengths,
    // empty fields, port range (the duplicate and full tests are Add's own).
    static AddressCheck checkFields(const AddressFields& fields);

    // Appends an entry and rewrites the file.
    AddressCheck add(const AddressFields& fields);
    // Overwrites entry `index` and rewrites the file.
    AddressCheck modify(std::size_t index, const AddressFields& fields);
    // Removes entry `index`, keeping the others in order, and rewrites the file.
    AddressCheck remove(std::size_t index);

    // The texts of an entry as the dialog shows them, the password deciphered.
    AddressFields fieldsOf(std::size_t index) const;

    static AddressRecord recordFromFields(const AddressFields& fields);

private:
    AddressCheck commit(std::vector<AddressRecord> records);

    std::filesystem::path m_file;
    std::vector<AddressRecord> m_records;
};

} // namespace dvr
