/*
 * Checks typed connection entries, keeps them as fixed-format records and writes the whole list to
 * a file on each change. Text fields enter through checkFields() and recordFromFields(), and come
 * back out through fieldsOf(). Adding, modifying and removing each edit a copy of the list and
 * pass it to commit(), which saves first and only then replaces the list in memory. Indexes are
 * positions in that list, so removing an entry shifts those after it. connectInfoFromFields() is
 * separate: it turns fields straight into connection data without touching the book.
 */
#include "viewer/address/AddressBook.h"

#include "viewer/protocol/PasswordBlock.h"
#include "viewer/protocol/WireRecord.h"

#include <algorithm>
#include <utility>

namespace dvr {

std::string deleteQuestion(std::string_view name)
{
    return "Are You Delete " + std::string(name) + "?";
}

std::string tooLongText(std::size_t limit)
{
    return "Enter no more than " + std::to_string(limit) + " characters.";
}

const char* addressCheckText(AddressCheck check)
{
    // There is no default case, so a compiler that warns about unhandled enumerators will point
    // here when a new check result is added.
    switch (check) {
    case AddressCheck::EmptyName:
        return addresstext::kTypeInName;
    case AddressCheck::EmptyAddress:
        return addresstext::kTypeInAddress;
    case AddressCheck::EmptyPort:
        return addresstext::kTypeInPort;
    case AddressCheck::EmptyUser:
        return addresstext::kTypeInUser;
    case AddressCheck::EmptyPassword:
        return addresstext::kTypeInPassword;
    case AddressCheck::DuplicateName:
        return addresstext::kDuplicateName;
    case AddressCheck::BadPort:
        return addresstext::kPortRange;
    case AddressCheck::BookFull:
        return addresstext::kBookFull;
    case AddressCheck::SaveFailed:
        return addresstext::kSaveFailed;
    case AddressCheck::Ok:
    case AddressCheck::TooLong:
    case AddressCheck::NoEntry:
        break;
    }
    return nullptr;
}

// Reads up to the first character that isn't a digit: "8000x" gives 8000, while "" and " 80" give
// 0. "70000" passes 7000, reaches 70000 and returns 0.
int32_t basePortFromText(std::string_view port)
{
    int32_t value = 0;
    for (const char c : port) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        // Testing after each digit also prevents overflow: the value is at most 65516 before the
        // next step, so it never exceeds 655169.
        if (value > kMaxBasePort)
            return 0;
    }
    return value >= kMinBasePort ? value : 0;
}

// Does no checking of its own: a port text that can't be used simply becomes base port 0. Callers
// that need valid fields run checkFields() first.
ConnectInfo connectInfoFromFields(const AddressFields& fields)
{
    ConnectInfo info;
    info.entryName = fields.name;
    info.host = fields.address;
    setFieldText(info.userId, fields.user);
    info.basePort = basePortFromText(fields.port);
    info.passwordBlock = loginPasswordBlock(fields.password);
    return info;
}

// Only stores the path; the book is empty until load() is called.
AddressBook::AddressBook(std::filesystem::path file) : m_file(std::move(file)) {}

void AddressBook::load()
{
    m_records = loadAddressFile(m_file);
}

// The first failure wins, so an overlong address is reported even when the name is empty. Lengths
// are counted in bytes, as std::string::size() does.
AddressCheck AddressBook::checkFields(const AddressFields& fields)
{
    if (fields.name.size() > kNameLimit || fields.address.size() > kAddressLimit ||
        fields.port.size() > kPortLimit || fields.user.size() > kUserLimit ||
        fields.password.size() > kPasswordLimit)
        return AddressCheck::TooLong;
    if (fields.name.empty())
        return AddressCheck::EmptyName;
    if (fields.address.empty())
        return AddressCheck::EmptyAddress;
    if (fields.port.empty())
        return AddressCheck::EmptyPort;
    if (fields.user.empty())
        return AddressCheck::EmptyUser;
    if (fields.password.empty())
        return AddressCheck::EmptyPassword;
    // Needed beside the range test because basePortFromText() ignores what follows the leading
    // digits: "80a" would pass as 80. "0" and "65517" are all digits and fail on the range.
    const bool digitsOnly = std::all_of(fields.port.begin(), fields.port.end(),
                                        [](char c) { return c >= '0' && c <= '9'; });
    if (!digitsOnly || basePortFromText(fields.port) == 0)
        return AddressCheck::BadPort;
    return AddressCheck::Ok;
}

AddressRecord AddressBook::recordFromFields(const AddressFields& fields)
{
    AddressRecord r;
    setFieldText(r.name, fields.name);
    setFieldText(r.address, fields.address);
    setFieldText(r.port, fields.port);
    setFieldText(r.user, fields.user);
    r.password = addressPasswordBlock(fields.password);
    return r;
}

AddressCheck AddressBook::add(const AddressFields& fields)
{
    if (const AddressCheck check = checkFields(fields); check != AddressCheck::Ok)
        return check;
    // Names are compared exactly, so "Door" and "door" are two entries. This test comes before the
    // size test, so a full book still reports a duplicate name as such.
    const bool duplicate = std::any_of(m_records.begin(), m_records.end(), [&](const auto& r) {
        return fieldText(r.name) == fields.name;
    });
    if (duplicate)
        return AddressCheck::DuplicateName;
    if (m_records.size() >= kMaxAddressEntries)
        return AddressCheck::BookFull;
    std::vector<AddressRecord> records = m_records;
    records.push_back(recordFromFields(fields));
    return commit(std::move(records));
}

AddressCheck AddressBook::modify(std::size_t index, const AddressFields& fields)
{
    // The index is tested before the fields, so a missing entry gives NoEntry whatever was typed.
    if (index >= m_records.size())
        return AddressCheck::NoEntry;
    if (const AddressCheck check = checkFields(fields); check != AddressCheck::Ok)
        return check;
    std::vector<AddressRecord> records = m_records;
    records[index] = recordFromFields(fields);
    return commit(std::move(records));
}

AddressCheck AddressBook::remove(std::size_t index)
{
    if (index >= m_records.size())
        return AddressCheck::NoEntry;
    std::vector<AddressRecord> records = m_records;
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(index));
    return commit(std::move(records));
}

// Saving before the assignment keeps memory and file in step: when the write fails, m_records
// still holds the old entries and the caller's copy is discarded.
AddressCheck AddressBook::commit(std::vector<AddressRecord> records)
{
    if (saveAddressFile(m_file, records) != paths::AtomicWriteResult::ok)
        return AddressCheck::SaveFailed;
    m_records = std::move(records);
    return AddressCheck::Ok;
}

// An index past the end gives five empty texts. The values are returned by position, so their
// order must follow the members of AddressFields.
AddressFields AddressBook::fieldsOf(std::size_t index) const
{
    if (index >= m_records.size())
        return {};
    const AddressRecord& r = m_records[index];
    return {fieldText(r.name), fieldText(r.address), fieldText(r.port), fieldText(r.user),
            decipherPassword(r.password)};
}

} // namespace dvr
