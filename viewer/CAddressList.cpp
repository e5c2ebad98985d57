/*
 * Lets the user pick, add, change and delete the entries of an address book file in a modal
 * dialog, and leaves the chosen connection in m_chosen. Each programmatic show reloads the book
 * and refills the table; a click on a row then copies that entry into m_texts and from there into
 * the edits. Add and Modify read the edits, while Connect and the delete question use m_texts.
 * m_selected is an index into the book's records, which works because table row and record number
 * are the same. Changes to the book end in Settle, which either refreshes everything or reports
 * the failure.
 */
#include "viewer/CAddressList.h"

#include "platform/paths/ProgramDir.h"
#include "platform/ui/MessageBoxes.h"
#include "viewer/protocol/WireRecord.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace {

using namespace dvr::addresstext;

// Used when the constructor gets an empty path.
constexpr const char* kAddressFileName = "address.dat";

// Book texts are bytes in the local 8-bit encoding; this and toText are the one crossing point to
// and from Qt's Unicode strings.
QString fromText(const std::string& text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toText(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

// setMaxLength counts UTF-16 units, while firstExceededLimit counts encoded bytes. Under UTF-8 an
// "é" is one unit but two bytes, so a text that fits the edit can still be too long for its field.
QLineEdit* makeEdit(const char* name, std::size_t limit)
{
    auto* edit = new QLineEdit;
    edit->setMaxLength(static_cast<int>(limit));
    edit->setAccessibleName(QString::fromLatin1(name));
    return edit;
}

QPushButton* makeButton(const char* text)
{
    auto* button = new QPushButton(QString::fromLatin1(text));
    // Enter closes the dialog (below) instead of pressing a button.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// The limit of the first text that is too long for its field.
std::size_t firstExceededLimit(const dvr::AddressFields& fields)
{
    // The order decides which limit is reported: if both name and port are too long, it is the
    // name's.
    const std::array<std::pair<const std::string*, std::size_t>, 5> limits{{
        {&fields.name, dvr::kNameLimit},
        {&fields.address, dvr::kAddressLimit},
        {&fields.port, dvr::kPortLimit},
        {&fields.user, dvr::kUserLimit},
        {&fields.password, dvr::kPasswordLimit},
    }};
    for (const auto& [text, limit] : limits)
        if (text->size() > limit)
            return limit;
    return 0;
}

} // namespace

// Only builds the widgets; the book is loaded when the dialog is shown. Widgets made without a
// parent get one when the layouts are installed on the dialog.
CAddressList::CAddressList(QWidget* parent, std::filesystem::path file)
    : QDialog(parent),
      m_book(file.empty() ? dvr::paths::besideProgram(kAddressFileName) : std::move(file))
{
    setWindowTitle(QString::fromLatin1(kCaption));
    setModal(true);

    m_nameEdit = makeEdit(kName, dvr::kNameLimit);
    m_addressEdit = makeEdit(kAddress, dvr::kAddressLimit);
    m_portEdit = makeEdit(kPort, dvr::kPortLimit);
    m_userEdit = makeEdit(kUser, dvr::kUserLimit);
    m_passwordEdit = makeEdit(kPassword, dvr::kPasswordLimit);
    // Changes only what is drawn: text() still returns the real password, which TakeFields needs.
    m_passwordEdit->setEchoMode(QLineEdit::Password);

    auto* fields = new QGridLayout;
    const std::array<std::pair<const char*, QLineEdit*>, 5> rows{{
        {kName, m_nameEdit},
        {kAddress, m_addressEdit},
        {kPort, m_portEdit},
        {kUser, m_userEdit},
        {kPassword, m_passwordEdit},
    }};
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        auto* label = new QLabel(QString::fromLatin1(rows[i].first));
        label->setBuddy(rows[i].second);
        fields->addWidget(label, i, 0);
        fields->addWidget(rows[i].second, i, 1);
    }

    m_connectButton = makeButton(kConnect);
    m_addButton = makeButton(kAdd);
    m_deleteButton = makeButton(kDelete);
    m_modifyButton = makeButton(kModify);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {m_connectButton, m_addButton, m_deleteButton, m_modifyButton})
        buttons->addWidget(button);
    buttons->addStretch();
    connect(m_connectButton, &QPushButton::clicked, this, &CAddressList::OnConnect);
    connect(m_addButton, &QPushButton::clicked, this, &CAddressList::OnAdd);
    connect(m_deleteButton, &QPushButton::clicked, this, &CAddressList::OnDelete);
    connect(m_modifyButton, &QPushButton::clicked, this, &CAddressList::OnModify);

    // Four columns for five fields: the password is not listed. RebuildList fills the columns in
    // this same order.
    m_list = new QTableWidget(0, 4);
    m_list->setAccessibleName(QStringLiteral("Address list"));
    m_list->setHorizontalHeaderLabels({QString::fromLatin1(kName), QString::fromLatin1(kAddress),
                                       QString::fromLatin1(kPort), QString::fromLatin1(kUser)});
    for (int column = 0; column < 4; ++column)
        m_list->setColumnWidth(column, dvr::kAddressColumnWidths[column]);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->verticalHeader()->hide();
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One row at most, to match m_selected, which holds a single index.
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(true);
    m_list->setWordWrap(false);
    // In a scroll area the mouse events go to the viewport, so a filter on the table itself would
    // not see the clicks.
    m_list->viewport()->installEventFilter(this);

    auto* top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    resize(500, 420);
}

CAddressList::~CAddressList() = default;

void CAddressList::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window. Reloading then would wipe what the user has typed.
    if (!event->spontaneous())
        OnInitDialog();
    QDialog::showEvent(event);
}

void CAddressList::keyPressEvent(QKeyEvent* event)
{
    // Enter closes the dialog as OK; like Escape, it hands nothing over.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // m_chosen is still unset at this point, so an accepted result alone does not mean that
        // there is something to connect to.
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool CAddressList::eventFilter(QObject* watched, QEvent* event)
{
    const bool click = event->type() == QEvent::MouseButtonRelease;
    const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
    if (watched == m_list->viewport() && (click || doubleClick)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // rowAt gives -1 below the last row, which OnListClick treats as nothing hit.
        if (mouse->button() == Qt::LeftButton) {
            // A double-click is a click (which loads the row) and then Connect.
            OnListClick(m_list->rowAt(mouse->position().toPoint().y()));
            if (doubleClick)
                OnConnect();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CAddressList::OnInitDialog()
{
    // Drops the choice of an earlier showing, so that it cannot be taken for a new one.
    m_chosen.reset();
    ClearTexts();
    m_book.load();
    RebuildList();
    ShowTexts();
}

void CAddressList::OnListClick(int row)
{
    if (row < 0 || row >= static_cast<int>(m_book.records().size())) {
        // Nothing hit: the fields empty, the selected entry as it was.
        ClearTexts();
        ShowTexts();
        return;
    }
    // Safe to index only after the range check above; fieldsOf relies on it.
    m_selected = static_cast<std::size_t>(row);
    m_texts = m_book.fieldsOf(*m_selected);
    emit entrySelected(fromText(m_texts.user), fromText(m_texts.password));
    m_list->setFocus();
    m_list->selectRow(row);
    ShowTexts();
}

void CAddressList::OnConnect()
{
    // Without a selected entry the dialog simply stays open.
    if (!m_selected)
        return;
    // Takes the texts as loaded by the click; edits typed since then count only once Modify has
    // stored them and the row is clicked again.
    m_chosen = dvr::connectInfoFromFields(m_texts);
    accept();
}

// Typed texts survive a refused add, because Settle clears them only on success.
void CAddressList::OnAdd()
{
    const dvr::AddressFields fields = TakeFields();
    Settle(m_book.add(fields), fields);
}

void CAddressList::OnModify()
{
    if (!m_selected)
        return;
    const dvr::AddressFields fields = TakeFields();
    Settle(m_book.modify(*m_selected, fields), fields);
}

void CAddressList::OnDelete()
{
    // The name comes from the loaded entry, not from the edit, so retyping it does not change the
    // question.
    const QString question = fromText(dvr::deleteQuestion(m_texts.name));
    if (!dvr::ui::AskYesNo(question, QString::fromLatin1(kDeleteCaption), this))
        return;
    dvr::AddressCheck check = dvr::AddressCheck::Ok;
    // With nothing selected the check stays Ok and Settle just clears the fields. After a failed
    // save the selection is kept, so Delete can be tried again.
    if (m_selected) {
        // An entry that has gone from the file since (NoEntry) is as good as deleted.
        if (m_book.remove(*m_selected) == dvr::AddressCheck::SaveFailed)
            check = dvr::AddressCheck::SaveFailed;
        else
            m_selected.reset();
    }
    // Empty fields will do: Report reads them only for TooLong, and the check here is Ok or
    // SaveFailed.
    Settle(check, {});
}

void CAddressList::Settle(dvr::AddressCheck check, const dvr::AddressFields& fields)
{
    // On failure the table, m_texts and the edits are left alone, so the user can correct the
    // input and press the button again.
    if (check != dvr::AddressCheck::Ok) {
        Report(check, fields);
        return;
    }
    RebuildList();
    ClearTexts();
    ShowTexts();
}

dvr::AddressFields CAddressList::TakeFields() const
{
    // Filled by position, and all five are strings: a swapped pair would compile and store texts
    // in the wrong fields.
    return {toText(m_nameEdit->text()), toText(m_addressEdit->text()), toText(m_portEdit->text()),
            toText(m_userEdit->text()), toText(m_passwordEdit->text())};
}

void CAddressList::Report(dvr::AddressCheck check, const dvr::AddressFields& fields)
{
    // Handled apart because its message names the limit, which has to be found from the fields.
    if (check == dvr::AddressCheck::TooLong) {
        dvr::ui::ShowMessage(fromText(dvr::tooLongText(firstExceededLimit(fields))), this);
        return;
    }
    // A check without a text (null) shows no message.
    if (const char* text = dvr::addressCheckText(check))
        dvr::ui::ShowMessage(QString::fromLatin1(text), this);
}

void CAddressList::RebuildList()
{
    const auto& records = m_book.records();
    m_list->clearContents();
    // Row i must stay record i, since OnListClick uses the row as the record index; sorting the
    // table would break that.
    m_list->setRowCount(static_cast<int>(records.size()));
    for (std::size_t i = 0; i < records.size(); ++i) {
        const AddressRecord& r = records[i];
        const std::array<std::string, 4> columns{dvr::fieldText(r.name), dvr::fieldText(r.address),
                                                 dvr::fieldText(r.port), dvr::fieldText(r.user)};
        for (int column = 0; column < 4; ++column)
            m_list->setItem(static_cast<int>(i), column,
                            new QTableWidgetItem(fromText(columns[column])));
    }
}

// Empties only the working copy; the edits keep their text until ShowTexts runs.
void CAddressList::ClearTexts()
{
    m_texts = {};
}

// Overwrites whatever is in the edits, so unsaved typing must be read with TakeFields first.
void CAddressList::ShowTexts()
{
    m_nameEdit->setText(fromText(m_texts.name));
    m_addressEdit->setText(fromText(m_texts.address));
    m_portEdit->setText(fromText(m_texts.port));
    m_userEdit->setText(fromText(m_texts.user));
    m_passwordEdit->setText(fromText(m_texts.password));
}
