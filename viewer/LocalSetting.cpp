/*
 * Shows the viewer's local settings in a modal dialog and hands the edited values back for saving.
 * The constructor only builds and connects the controls; DoModal() fills them from what
 * ViewerLocalSettings::Open() returns and then runs the dialog. OK collects the controls with
 * ControlValues() and passes them to Accept(), whose result decides whether the dialog closes.
 * SetControls() and ControlValues() are mirror images, so a new setting needs a line in both. The
 * font colour takes a shorter way: it is written to the shared settings as soon as it is picked.
 */
#include "viewer/LocalSetting.h"

#include "platform/paths/DrivePath.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/ShadeButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace dvr::viewer {

namespace {

QCheckBox* makeCheckBox(const char* text, int id, QWidget* parent)
{
    auto* box = new QCheckBox(QString::fromLatin1(text), parent);
    box->setObjectName(QString::number(id));
    return box;
}

ShadeButton* makeButton(const char* text, int id, QWidget* parent)
{
    auto* button = new ShadeButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::number(id));
    return button;
}

// "Cannot Save /path/Setting.ini"
QString saveFailedText(const std::filesystem::path& file)
{
    return QStringLiteral("Cannot Save ") + QString::fromStdString(file.string());
}

} // namespace

// Keeps a reference to `settings` but reads nothing from it here. Until DoModal() runs, the check
// boxes are clear and the folder and version are empty.
LocalSetting::LocalSetting(QWidget* parent, IniSettings& settings,
                           std::filesystem::path settingsFile, Hooks hooks)
    : QDialog(parent), m_settings(settings), m_file(std::move(settingsFile)),
      m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("159"));
    setWindowTitle(QString::fromLatin1(kLocalSettingTitle));
    setModal(true);

    auto* osd = new QGroupBox(QStringLiteral("OSD"), this);
    m_channel = makeCheckBox("Channel", kChannelId, osd);
    m_dateTime = makeCheckBox("Date-Time", kDateTimeId, osd);
    m_camId = makeCheckBox("CAM_ID", kCamIdId, osd);
    auto* fontLabel = new QLabel(QStringLiteral("Font Color"), osd);
    fontLabel->setObjectName(QStringLiteral("1212"));
    m_fontColor = new QComboBox(osd);
    m_fontColor->setObjectName(QString::number(kFontColorId));
    fontLabel->setBuddy(m_fontColor);
    auto* osdGrid = new QGridLayout(osd);
    osdGrid->addWidget(m_channel, 0, 0);
    osdGrid->addWidget(m_dateTime, 0, 1);
    osdGrid->addWidget(m_camId, 0, 2);
    osdGrid->addWidget(fontLabel, 1, 0);
    // The list spans columns 1 and 2, below the date-time and CAM_ID boxes.
    osdGrid->addWidget(m_fontColor, 1, 1, 1, 2);

    auto* popups = new QGroupBox(QStringLiteral("Motion - Alarm Window"), this);
    m_motionWindow = makeCheckBox("Motion Window Visible", kMotionWindowId, popups);
    m_alarmWindow = makeCheckBox("Alarm Window Visible", kAlarmWindowId, popups);
    auto* popupRow = new QHBoxLayout(popups);
    popupRow->addWidget(m_motionWindow);
    popupRow->addWidget(m_alarmWindow);

    auto* folder = new QGroupBox(QStringLiteral("Record Directroy"), this);
    m_recordDir = new QLineEdit(folder);
    m_recordDir->setObjectName(QString::number(kRecordDirId));
    // The folder can't be typed: its text comes from SetControls() or from the folder picker, so
    // it always has the form that one of them gives it.
    m_recordDir->setReadOnly(true);
    m_recordDir->setMinimumWidth(300);
    m_select = makeButton("Select", kSelectId, folder);
    auto* folderRow = new QHBoxLayout(folder);
    folderRow->addWidget(m_recordDir, 1);
    folderRow->addWidget(m_select);

    auto* version = new QGroupBox(QStringLiteral("Version"), this);
    m_version = new QLabel(version);
    m_version->setObjectName(QString::number(kVersionId));
    m_version->setAlignment(Qt::AlignCenter);
    auto* versionRow = new QHBoxLayout(version);
    versionRow->addWidget(m_version);

    auto* fullFrame = new QGroupBox(QStringLiteral("View Full Frame"), this);
    m_viewFullFrame = makeCheckBox("View Full Frame", kViewFullFrameId, fullFrame);
    auto* fullFrameRow = new QHBoxLayout(fullFrame);
    fullFrameRow->addWidget(m_viewFullFrame);

    m_ok = makeButton("OK", kOkId, this);
    m_cancel = makeButton("Cancel", kCancelId, this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto* column = new QVBoxLayout(this);
    column->addWidget(osd);
    column->addWidget(popups);
    column->addWidget(folder);
    auto* lower = new QHBoxLayout;
    lower->addWidget(version, 1);
    lower->addWidget(fullFrame, 1);
    column->addLayout(lower);
    column->addLayout(buttons);
    column->setSizeConstraint(QLayout::SetFixedSize);

    // The texts, tool tips, shading and list that the opening gives the template.
    for (ShadeButton* button : {m_select, m_ok, m_cancel})
        button->SetShade(ShadeButton::kSoftBump, 8, 10);
    m_select->SetTooltipText(QStringLiteral("SAVE DIRECTORY SELECT"));
    m_ok->SetTooltipText(QStringLiteral("SAVE"));
    m_cancel->SetTooltipText(QStringLiteral("CANCEL"));
    m_channel->setText(QStringLiteral("CHANNEL"));
    m_dateTime->setText(QStringLiteral("DATE-TIME"));
    fontLabel->setText(QStringLiteral("FONT COLOR"));
    // Items are added in the order of kFontColorNames, so a list position is the same number as
    // the `fontColor` setting. Reordering the names would change the meaning of stored values.
    for (const char* name : kFontColorNames)
        m_fontColor->addItem(QString::fromLatin1(name));
    popups->setTitle(QStringLiteral("Motion-Alarm Window"));
    folder->setTitle(QStringLiteral("RECORD DIRECTORY"));
    m_select->setText(QStringLiteral("SELECT"));
    version->setTitle(QStringLiteral("VERSION"));
    m_cancel->setText(QStringLiteral("CANCEL"));

    connect(m_select, &QPushButton::clicked, this, &LocalSetting::OnSelectFolder);
    connect(m_ok, &QPushButton::clicked, this, &LocalSetting::OnOkButton);
    connect(m_cancel, &QPushButton::clicked, this, &LocalSetting::OnCancel);
    // activated() is emitted for a user's choice only. With currentIndexChanged(), filling the
    // controls in SetControls() would also write the setting and call the hook.
    connect(m_fontColor, &QComboBox::activated, this, &LocalSetting::OnFontColorChange);
}

// The controls are filled anew before each run, so edits left over from a cancelled run don't
// carry into the next when the same object is used again.
int LocalSetting::DoModal()
{
    OnInitDialog();
    return exec();
}

void LocalSetting::OnInitDialog()
{
    // Open() also gets what the controls hold now, and its result replaces all of them.
    SetControls(m_file.Open(m_settings, ControlValues()));
}

ViewerSettingValues LocalSetting::ControlValues() const
{
    ViewerSettingValues values;
    values.checks = {.channel = m_channel->isChecked(),
                     .dateTime = m_dateTime->isChecked(),
                     .camId = m_camId->isChecked()};
    values.motionWindow = m_motionWindow->isChecked();
    values.alarmWindow = m_alarmWindow->isChecked();
    values.viewFullFrame = m_viewFullFrame->isChecked();
    // This is -1 when no colour is selected, as after SetControls() was given an index outside the
    // list.
    values.fontColor = m_fontColor->currentIndex();
    values.recordDir = m_recordDir->text().toStdString();
    values.version = m_version->text().toStdString();
    return values;
}

void LocalSetting::SetControls(const ViewerSettingValues& values)
{
    m_channel->setChecked(values.checks.channel);
    m_dateTime->setChecked(values.checks.dateTime);
    m_camId->setChecked(values.checks.camId);
    m_motionWindow->setChecked(values.motionWindow);
    m_alarmWindow->setChecked(values.alarmWindow);
    m_viewFullFrame->setChecked(values.viewFullFrame);
    // An index outside the list selects nothing.
    const bool listed = values.fontColor >= 0 && values.fontColor < m_fontColor->count();
    m_fontColor->setCurrentIndex(listed ? values.fontColor : -1);
    m_recordDir->setText(QString::fromStdString(values.recordDir));
    m_version->setText(QString::fromStdString(values.version));
}

// Changes only the text field; the `recordDir` setting is left for Accept() to deal with when OK
// is pressed.
void LocalSetting::OnSelectFolder()
{
    const QString title = QString::fromUtf8(kSelectFolderTitle);
    // The picker starts at the folder in the settings, mapped from its Windows form to a path of
    // this platform. A folder picked earlier in the same run but not yet accepted is not used as
    // the start.
    const QString start =
        QString::fromStdString(paths::mapWindowsPath(m_settings.recordDir).string());
    const QString chosen =
        m_hooks.pickFolder
            ? m_hooks.pickFolder(title, start)
            : QFileDialog::getExistingDirectory(this, title, start, QFileDialog::ShowDirsOnly);
    // An empty answer means the picker was cancelled. The user is told to select a folder, and the
    // field keeps its previous text.
    if (chosen.isEmpty()) {
        ui::ShowMessage(QString::fromLatin1(kSelectFolderText), this);
        return;
    }
    // The chosen path is converted by recordFolderText() before it is shown, because
    // ControlValues() later hands this very text to Accept().
    m_recordDir->setText(QString::fromStdString(recordFolderText(chosen.toStdString())));
}

void LocalSetting::OnFontColorChange(int index)
{
    // The setting is written before the hook runs, so a listener that reads the settings finds the
    // new index.
    m_settings.fontColor = index;
    // The hook is optional, and calling an empty std::function would throw.
    if (m_hooks.fontColorChanged)
        m_hooks.fontColorChanged();
}

// Three outcomes, two of which close the dialog. Without a record folder it stays open, with the
// edits intact, so that one can be selected. A failed save shows its message and then goes on to
// done(), just like a successful one, so DoModal() returns Accepted in both cases.
void LocalSetting::OnOkButton()
{
    switch (m_file.Accept(m_settings, ControlValues())) {
    case ViewerLocalSettings::AcceptResult::NoRecordDir:
        ui::ShowMessage(QString::fromLatin1(kSelectRecordDirectoryText), this);
        return;
    case ViewerLocalSettings::AcceptResult::SaveFailed:
        ui::ShowMessage(saveFailedText(m_file.File()), this);
        break;
    case ViewerLocalSettings::AcceptResult::Saved:
        break;
    }
    done(QDialog::Accepted);
}

// Ends without calling Accept(), so the edits that exist only in the controls are dropped. Escape
// gives the same result through QDialog::reject().
void LocalSetting::OnCancel()
{
    done(QDialog::Rejected);
}

} // namespace dvr::viewer
