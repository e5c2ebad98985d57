/*
 * Shows the sub-user accounts as a table of edits, check boxes and timeout lists, one row for each
 * slot of a SubUserPageModel. OnInitDialog opens the model from the host's settings and ShowRows
 * fills the widgets. Nothing goes back to the model while the user types: OnUpdate reads the whole
 * table with TakeRows, lets the model check and store it, and sends the resulting messages unless
 * ids clash. Widgets and model rows are matched by position alone.
 */
#include "viewer/setup/CSubUser.h"

#include "platform/ui/MessageBoxes.h"
#include "viewer/setup/LimitedEdit.h"
#include "viewer/setup/SetupLists.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace dvr::setup {

namespace {

// The order must match the widget list in the constructor, which fills the columns from left to
// right.
constexpr std::array<const char*, 6> kColumnHeadings{"User ID", "Setup",   "Search",
                                                     "PTZ",     "Network", "Timeout"};

// The slot number makes the object name unique among the rows, for example "PTZ 3" for the third
// account.
QCheckBox* makeRightBox(const char* right, int slot, QWidget* parent)
{
    auto* box = new QCheckBox(QStringLiteral("On"), parent);
    box->setObjectName(QStringLiteral("%1 %2").arg(QString::fromLatin1(right)).arg(slot));
    return box;
}

} // namespace

CSubUser::CSubUser(SetupContext& context, QWidget* parent)
    : SetupPage(kSubUsersPage, context, parent)
{
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(22);
    grid->setVerticalSpacing(6);
    for (std::size_t c = 0; c < kColumnHeadings.size(); ++c) {
        auto* heading = new QLabel(QString::fromLatin1(kColumnHeadings[c]), this);
        QFont font = heading->font();
        font.setBold(true);
        heading->setFont(font);
        // Column 0 holds the slot numbers, so headings start one further: "User ID" in column 1,
        // "Timeout" in column 6.
        grid->addWidget(heading, 0, static_cast<int>(c) + 1);
    }
    for (int k = 0; k < kSubUserSlots; ++k) {
        Row& row = m_rows[static_cast<std::size_t>(k)];
        // Slots count from 1 on screen, which also leaves grid row 0 to the headings: k = 0 is
        // labelled 1 and sits in row 1.
        const int slot = k + 1;
        grid->addWidget(new QLabel(QString::number(slot), this), slot, 0, Qt::AlignRight);
        row.userId = new LimitedEdit(kSubUserIdLength, this);
        row.userId->setObjectName(QStringLiteral("User ID %1").arg(slot));
        row.userId->setFixedWidth(120);
        row.setup = makeRightBox("Setup", slot, this);
        row.search = makeRightBox("Search", slot, this);
        row.ptz = makeRightBox("PTZ", slot, this);
        row.network = makeRightBox("Network", slot, this);
        row.timeout = MakeList(listTexts(kSubUserTimeoutTexts));
        row.timeout->setParent(this);
        row.timeout->setObjectName(QStringLiteral("Timeout %1").arg(slot));
        row.timeout->setMinimumWidth(80);
        int column = 1;
        for (QWidget* w : {static_cast<QWidget*>(row.userId), static_cast<QWidget*>(row.setup),
                           static_cast<QWidget*>(row.search), static_cast<QWidget*>(row.ptz),
                           static_cast<QWidget*>(row.network), static_cast<QWidget*>(row.timeout)})
            grid->addWidget(w, slot, column++);
    }
    // An empty column 7, after the 6 headed ones, takes the spare width and keeps the table to the
    // left.
    grid->setColumnStretch(static_cast<int>(kColumnHeadings.size()) + 1, 1);
    Body()->addLayout(grid);
    Body()->addStretch(1);
}

void CSubUser::OnInitDialog()
{
    m_model.Open(Host().settings());
    ShowRows();
}

void CSubUser::OnUpdate()
{
    TakeRows();
    SubUserPageModel::UpdateResult result;
    Host().editSettings([&](DvrSettings& s) { result = m_model.OnUpdate(s); });
    // Returns without calling ShowRows, so the ids stay in the edits as typed and the user can
    // correct them and update again.
    if (result.duplicate) {
        ui::ShowMessage(QString::fromLatin1(kDuplicateUserIdText), this);
        return;
    }
    // The answer is waited for only once the ids have passed the check.
    SendGroup(result.group);
}

void CSubUser::TakeRows()
{
    for (std::size_t k = 0; k < m_rows.size(); ++k) {
        const Row& row = m_rows[k];
        SubUserRow& slot = m_model.rows()[k];
        // Read through Bytes, so the id goes to the model as Latin-1 bytes and not as Unicode
        // text.
        slot.userId = row.userId->Bytes();
        slot.setup = row.setup->isChecked();
        slot.search = row.search->isChecked();
        slot.ptz = row.ptz->isChecked();
        slot.network = row.network->isChecked();
        slot.timeout = listSelection(row.timeout);
    }
}

void CSubUser::ShowRows()
{
    for (std::size_t k = 0; k < m_rows.size(); ++k) {
        const Row& row = m_rows[k];
        const SubUserRow& slot = m_model.rows()[k];
        // A longer id the recorder reports is shown whole; what the user types
        // stays within the edit's limit.
        row.userId->ShowBytes(slot.userId);
        row.setup->setChecked(slot.setup);
        row.search->setChecked(slot.search);
        row.ptz->setChecked(slot.ptz);
        row.network->setChecked(slot.network);
        selectList(row.timeout, slot.timeout);
    }
}

} // namespace dvr::setup
