#pragma once
// The address book ("CONNECT ADDRESS"): the list of recorders kept in
// address.dat beside the program. CONNECT runs it modally; Connect hands the
// entry loaded by the last click to the main window as a ConnectInfo.
//
// The dialog is a member of the main window and lives as long as it: the
// selected entry stays from one run to the next, while every run reads
// address.dat again and starts with empty fields.
//
// Threads: UI thread only.

#include "viewer/address/AddressBook.h"
#include "viewer/protocol/ConnectInfo.h"

#include <QDialog>

#include <cstddef>
#include <filesystem>
#include <optional>

class QLineEdit;
class QPushButton;
class QTableWidget;

class CAddressList : public QDialog {
    Q_OBJECT

public:
    // `file`: the book; address.dat beside the program when empty.
    explicit CAddressList(QWidget* parent = nullptr, std::filesystem::path file = {});
    ~CAddressList() override;

    // The entry that Connect handed over during the current run, if any.
    const std::optional<ConnectInfo>& chosen() const { return m_chosen; }

    // The row of the selected entry, if any (kept from one run to the next).
    std::optional<std::size_t> selectedEntry() const { return m_selected; }

    const dvr::AddressBook& book() const { return m_book; }

    // The handlers of the dialog's controls (also driven by the tests).
    void OnListClick(int row); // row -1: a click that hit no row
    void OnConnect();
    void OnAdd();
    void OnDelete();
    void OnModify();

signals:
    // An entry was clicked: its user id and plain password (the main window
    // keeps them for the system settings page).
    void entrySelected(const QString& user, const QString& password);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnInitDialog();
    // The five texts of the fields as the user typed them.
    dvr::AddressFields TakeFields() const;
    // After Add, Modify or Delete: the message box of a failed check, or the
    // list rebuilt and the fields emptied.
    void Settle(dvr::AddressCheck check, const dvr::AddressFields& fields);
    void Report(dvr::AddressCheck check, const dvr::AddressFields& fields);
    void RebuildList();
    void ClearTexts();
    void ShowTexts();

    dvr::AddressBook m_book;
    std::optional<std::size_t> m_selected;
    // The texts bound to the edit fields: loaded by a click, cleared by Add,
    // Modify and Delete; Connect hands these over, not what the fields show.
    dvr::AddressFields m_texts;
    std::optional<ConnectInfo> m_chosen;

    QLineEdit* m_nameEdit = nullptr;
    QLineEdit* m_addressEdit = nullptr;
    QLineEdit* m_portEdit = nullptr;
    QLineEdit* m_userEdit = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    QTableWidget* m_list = nullptr;
    QPushButton* m_connectButton = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPushButton* m_modifyButton = nullptr;
};
