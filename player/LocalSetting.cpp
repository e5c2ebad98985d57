/*
 * Builds a modal settings dialog and runs a file check from it on a worker. DoModal fills the
 * controls from what m_file.Open returns, and OK hands their values back through Accept. A check
 * goes from CheckWatermark to the worker, which writes m_blocksDone and m_verdict; a UI timer
 * polls the job and ends it in FinishCheck. Only m_blocksDone is atomic, so m_verdict may be read
 * only after the job is joined. Closing the dialog goes through done, which stops a running check
 * first.
 */
#include "player/LocalSetting.h"

#include "media/IniSettings.h"
#include "platform/paths/DrivePath.h"
#include "platform/ui/MessageBoxes.h"
#include "player/core/PlayerDialogIds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

namespace control = dvr::player::control;

QPushButton* makeButton(const char* text, int id, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::number(id));
    // Enter presses no button: the dialog ends only through OK and CANCEL.
    button->setAutoDefault(false);
    return button;
}

// QProgressBar counts in int, so a larger count is capped: 3000000000 becomes 2147483647 instead
// of turning negative.
int toBarValue(uint64_t value)
{
    return static_cast<int>(std::min<uint64_t>(value, std::numeric_limits<int>::max()));
}

} // namespace

// Builds the controls without values; OnInitDialog supplies those at each opening. The widgets
// belong to their Qt parents, so the raw member pointers are not deleted by hand.
LocalSetting::LocalSetting(QWidget* parent, IniSettings& settings,
                           std::filesystem::path settingsFile, Hooks hooks)
    : QDialog(parent), m_settings(settings), m_file(std::move(settingsFile)),
      m_hooks(std::move(hooks)), m_timers([this](int id) { OnTimer(id); }, this)
{
    setWindowTitle(QString::fromLatin1(dvr::player::LOCAL_SETTING_TITLE));
    setModal(true);

    auto* osd = new QGroupBox(QStringLiteral("OSD"), this);
    m_channel = new QCheckBox(QStringLiteral("CHANNEL"), osd);
    m_channel->setObjectName(QString::number(control::kSettingChannel));
    m_dateTime = new QCheckBox(QStringLiteral("DATE-TIME"), osd);
    m_dateTime->setObjectName(QString::number(control::kSettingDateTime));
    m_camId = new QCheckBox(QStringLiteral("CAM_ID"), osd);
    m_camId->setObjectName(QString::number(control::kSettingCamId));
    // Hidden but still in use: OnInitDialog stores the bit in the box and ControlValues reads it
    // back, so OK passes it on unchanged.
    m_camId->hide();
    auto* fontLabel = new QLabel(QStringLiteral("Font Color"), osd);
    m_fontColor = new QComboBox(osd);
    m_fontColor->setObjectName(QString::number(control::kSettingFontColor));
    m_fontColor->setAccessibleName(QStringLiteral("Font Color"));
    for (const char* name : dvr::kFontColorNames)
        m_fontColor->addItem(QString::fromLatin1(name));
    fontLabel->setBuddy(m_fontColor);
    auto* osdGrid = new QGridLayout(osd);
    osdGrid->addWidget(m_channel, 0, 0);
    osdGrid->addWidget(m_dateTime, 0, 1);
    osdGrid->addWidget(m_camId, 0, 2);
    osdGrid->addWidget(fontLabel, 1, 0);
    osdGrid->addWidget(m_fontColor, 1, 1, 1, 2);

    auto* folder = new QGroupBox(QStringLiteral("RECORD DIRECTORY"), this);
    m_recordDir = new QLineEdit(folder);
    m_recordDir->setObjectName(QString::number(control::kSettingRecordDir));
    m_recordDir->setAccessibleName(QStringLiteral("RECORD DIRECTORY"));
    m_recordDir->setReadOnly(true);
    m_recordDir->setMinimumWidth(260);
    m_select = makeButton("SELECT", control::kSettingSelect, folder);
    auto* folderRow = new QHBoxLayout(folder);
    folderRow->addWidget(m_recordDir, 1);
    folderRow->addWidget(m_select);

    auto* version = new QGroupBox(QStringLiteral("VERSION"), this);
    m_version = new QLabel(version);
    m_version->setObjectName(QString::number(control::kSettingVersion));
    m_version->setAccessibleName(QStringLiteral("VERSION"));
    auto* versionRow = new QHBoxLayout(version);
    versionRow->addWidget(m_version);

    auto* watermark = new QGroupBox(QStringLiteral("WATERMARK"), this);
    m_check = makeButton("CHECK", control::kSettingCheck, watermark);
    m_check->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_progress = new QProgressBar(watermark);
    m_progress->setObjectName(QString::number(control::kSettingProgress));
    m_progress->setAccessibleName(QStringLiteral("Integrity check progress"));
    m_progress->setTextVisible(false);
    m_progress->hide();
    auto* watermarkRow = new QHBoxLayout(watermark);
    watermarkRow->addWidget(m_check);
    watermarkRow->addWidget(m_progress, 1);

    m_ok = makeButton("OK", control::kSettingOk, this);
    m_cancel = makeButton("CANCEL", control::kSettingCancel, this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto* column = new QVBoxLayout(this);
    column->addWidget(osd);
    column->addWidget(folder);
    column->addWidget(version);
    column->addWidget(watermark);
    column->addLayout(buttons);
    // Ties the dialog to its size hint: the user cannot resize it, and it adapts when the progress
    // bar appears or goes.
    column->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_select, &QPushButton::clicked, this, &LocalSetting::OnSelect);
    connect(m_ok, &QPushButton::clicked, this, &LocalSetting::OnOkButton);
    connect(m_cancel, &QPushButton::clicked, this, &LocalSetting::OnCancel);
    connect(m_check, &QPushButton::clicked, this, &LocalSetting::CheckWatermark);
    // activated fires only when the user picks an entry. currentIndexChanged would also fire for
    // setCurrentIndex in OnInitDialog and report a colour nobody chose.
    connect(m_fontColor, &QComboBox::activated, this, &LocalSetting::OnFontColorChange);
}

LocalSetting::~LocalSetting()
{
    // Has to happen here, while the child widgets and the members the worker uses still exist.
    StopCheck();
}

int LocalSetting::DoModal()
{
    OnInitDialog();
    return exec();
}

void LocalSetting::OnInitDialog()
{
    // Open is given the folder text and CAM_ID state before they are overwritten below: empty and
    // unchecked at the first opening, later whatever the previous one left, even after CANCEL.
    const dvr::player::LocalSettingValues values =
        m_file.Open(m_settings, m_recordDir->text().toStdString(), m_camId->isChecked());
    m_channel->setChecked(values.checks.channel);
    m_dateTime->setChecked(values.checks.dateTime);
    m_camId->setChecked(values.checks.camId);
    // An index outside the list selects nothing.
    const bool listed = values.fontColor >= 0 && values.fontColor < m_fontColor->count();
    m_fontColor->setCurrentIndex(listed ? values.fontColor : -1);
    m_recordDir->setText(QString::fromStdString(values.recordDir));
    m_version->setText(QString::fromStdString(values.version));
    m_progress->hide();
    m_check->setEnabled(true);
}

dvr::player::LocalSettingValues LocalSetting::ControlValues() const
{
    dvr::player::LocalSettingValues values;
    values.checks = {.channel = m_channel->isChecked(),
                     .dateTime = m_dateTime->isChecked(),
                     .camId = m_camId->isChecked()};
    // -1 when no entry is selected; it is passed on as it stands.
    values.fontColor = m_fontColor->currentIndex();
    values.recordDir = m_recordDir->text().toStdString();
    values.version = m_version->text().toStdString();
    return values;
}

QString LocalSetting::PickPath(bool folder, const QString& start)
{
    // A given hook replaces both system dialogs. Of those, only the folder dialog uses `start`. An
    // empty result means cancelled, and the callers test for it.
    if (m_hooks.pickPath)
        return m_hooks.pickPath(folder, start);
    if (folder)
        return QFileDialog::getExistingDirectory(
            this, QString::fromLatin1(dvr::player::SELECT_RECORD_FOLDER_TITLE), start,
            QFileDialog::ShowDirsOnly);
    return QFileDialog::getOpenFileName(this);
}

void LocalSetting::OnSelect()
{
    // Browsing starts at the folder in m_settings, not at the edit's text, so a folder picked
    // earlier but not yet confirmed with OK is not the starting point.
    const QString start =
        QString::fromStdString(dvr::paths::mapWindowsPath(m_settings.recordDir).string());
    const QString chosen = PickPath(true, start);
    if (chosen.isEmpty()) {
        dvr::ui::ShowMessage(QString::fromLatin1(dvr::player::NO_FOLDER_SELECTED_TEXT), this);
        return;
    }
    // Only the edit changes here; the folder reaches Accept when OK is pressed.
    m_recordDir->setText(QString::fromStdString(
        dvr::player::PlayerLocalSettings::RecordFolderText(chosen.toStdString())));
}

void LocalSetting::OnFontColorChange(int index)
{
    // Stored at once rather than at OK, and before the hook runs, so a hook that looks at the
    // settings finds the new index.
    m_settings.fontColor = index;
    if (m_hooks.fontColorChanged)
        m_hooks.fontColorChanged(index);
}

void LocalSetting::OnOkButton()
{
    const auto result = m_file.Accept(m_settings, ControlValues());
    // Without a record folder the dialog stays open so that one can be selected; any other result
    // closes it.
    if (result == dvr::player::PlayerLocalSettings::AcceptResult::NoRecordDir) {
        dvr::ui::ShowMessage(QString::fromLatin1(dvr::player::SELECT_RECORD_DIRECTORY_TEXT), this);
        return;
    }
    done(QDialog::Accepted);
}

void LocalSetting::OnCancel()
{
    done(QDialog::Rejected);
}

// Escape and the window's close button arrive here too, through QDialog::reject, so no way of
// closing leaves the worker running behind a hidden dialog.
void LocalSetting::done(int result)
{
    StopCheck();
    QDialog::done(result);
}

// --- the integrity check ---

void LocalSetting::CheckWatermark()
{
    // A second start would replace m_integrity while the worker is still reading from it.
    if (m_job.IsActive())
        return;
    const QString chosen = PickPath(false, {});
    if (chosen.isEmpty())
        return;
    auto check = std::make_unique<dvr::player::IntegrityCheck>(
        dvr::player::IntegrityCheck::Open(chosen.toStdString()));
    if (!check->Opened())
        return;
    // A verdict from the header settles the matter without a worker; `check` is still local, so
    // returning closes it and leaves the members untouched.
    if (const std::optional<dvr::player::IntegrityVerdict> verdict = check->HeaderVerdict()) {
        dvr::ui::ShowMessage(QString::fromLatin1(dvr::player::IntegrityVerdictText(*verdict)),
                             this);
        return;
    }

    // These members must be ready before Start, because from then on the worker uses m_integrity
    // and writes the other two.
    m_integrity = std::move(check);
    m_verdict.reset();
    m_blocksDone = 0;
    // A block count of 0 gives the range 0 to 0, which Qt draws as a busy indicator.
    m_progress->setRange(0, toBarValue(m_integrity->BlockCount()));
    m_progress->setValue(0);
    m_progress->show();
    m_check->setEnabled(false);
    m_job.Start([this](const std::atomic<bool>& abort) {
        m_verdict = m_integrity->SumData(m_blocksDone, abort);
    });
    m_timers.SetTimer(dvr::player::kIntegrityProgressTimerId,
                      dvr::player::kIntegrityProgressPeriod);
}

void LocalSetting::OnTimer(int id)
{
    if (id != dvr::player::kIntegrityProgressTimerId)
        return;
    // The worker never touches a widget; this tick carries its block count to the bar on the UI
    // thread.
    m_progress->setValue(toBarValue(m_blocksDone));
    if (m_job.IsFinished())
        FinishCheck();
}

void LocalSetting::FinishCheck()
{
    // Killed first, since a tick arriving while the message box is open would enter FinishCheck
    // again.
    m_timers.KillTimer(dvr::player::kIntegrityProgressTimerId);
    // The join makes the worker's write to m_verdict visible and ends its use of m_integrity, so
    // reading the one and freeing the other must come after it.
    m_job.Join();
    const std::optional<dvr::player::IntegrityVerdict> verdict = m_verdict;
    m_integrity.reset();
    m_progress->setValue(m_progress->maximum());
    // With no verdict the check ends without a message.
    if (verdict)
        dvr::ui::ShowMessage(QString::fromLatin1(dvr::player::IntegrityVerdictText(*verdict)),
                             this);
    m_progress->hide();
    m_check->setEnabled(true);
}

// Called from done and the destructor whether or not a check was started, so each step must also
// work with nothing to stop.
void LocalSetting::StopCheck()
{
    m_timers.KillTimer(dvr::player::kIntegrityProgressTimerId);
    // Requested before the join, which would otherwise wait for the whole sum.
    m_job.RequestAbort();
    m_job.Join();
    m_integrity.reset();
    m_progress->hide();
    m_check->setEnabled(true);
}
