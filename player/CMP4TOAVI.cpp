/*
 * Collects the settings of an H.264 to AVI conversion and runs it on a worker while the dialog
 * stays responsive. TakeFields and ShowFields carry values between the controls and m_fields;
 * Convert checks them, fills m_conversion and starts m_job, whose worker leaves its result in
 * m_workerOutcome. A repeating timer polls the job, and once it is finished FinishConversion joins
 * the worker, reports the outcome and enables the controls again. Closing during a run only sets
 * m_closePending, which FinishConversion acts on last.
 */
#include "player/CMP4TOAVI.h"

#include "media/IniSettings.h"
#include "platform/ui/MessageBoxes.h"
#include "player/core/PlayerDialogIds.h"
#include "player/core/PlayerTexts.h"

#include <QCheckBox>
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

QLineEdit* makeEdit(int id, const QString& name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    // The control's number becomes its object name, so findChild can look it up by id.
    edit->setObjectName(QString::number(id));
    edit->setAccessibleName(name);
    return edit;
}

QPushButton* makeButton(const char* text, int id, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::number(id));
    // Keeps Enter in one of the edits from pressing a button, which Qt's auto-default would do.
    button->setAutoDefault(false);
    return button;
}

QString pathText(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// Progress bars count in int, so larger values are held at its maximum: 3,000,000,000 becomes
// 2,147,483,647 instead of turning negative.
int toBarValue(uint64_t value)
{
    return static_cast<int>(std::min<uint64_t>(value, std::numeric_limits<int>::max()));
}

} // namespace

CMP4TOAVI::CMP4TOAVI(QWidget* parent) : CMP4TOAVI(parent, Hooks{}) {}

CMP4TOAVI::CMP4TOAVI(QWidget* parent, Hooks hooks)
    : QDialog(parent), m_hooks(std::move(hooks)), m_timers([this](int id) { OnTimer(id); }, this)
{
    setWindowTitle(QString::fromLatin1(dvr::player::AVI_DIALOG_TITLE));
    setModal(true);

    auto* sourceGroup = new QGroupBox(QStringLiteral("H264 File Path"), this);
    m_source = makeEdit(control::kAviSource, QStringLiteral("H264 File Path"), sourceGroup);
    m_source->setMinimumWidth(340);
    m_choose = makeButton("..", control::kAviChooseSource, sourceGroup);
    m_choose->setAccessibleName(QStringLiteral("Choose the H264 file"));
    auto* sourceRow = new QHBoxLayout(sourceGroup);
    sourceRow->addWidget(m_source, 1);
    sourceRow->addWidget(m_choose);

    auto* outputGroup = new QGroupBox(QStringLiteral("Output AVI File Path"), this);
    m_output = makeEdit(control::kAviOutput, QStringLiteral("Output AVI File Path"), outputGroup);
    auto* outputRow = new QHBoxLayout(outputGroup);
    outputRow->addWidget(m_output);

    auto* property = new QGroupBox(QStringLiteral("H264 Property"), this);
    auto* grid = new QGridLayout(property);
    const auto field = [&](int row, const char* label, int id) {
        auto* text = new QLabel(QString::fromLatin1(label), property);
        // The accessible name drops the blank that each label starts with.
        QLineEdit* edit = makeEdit(id, QString::fromLatin1(label).trimmed(), property);
        edit->setMaximumWidth(90);
        text->setBuddy(edit);
        grid->addWidget(text, row, 0);
        grid->addWidget(edit, row, 1);
        return edit;
    };
    m_width = field(0, " Image Hor. Size", control::kAviWidth);
    m_height = field(1, " Image Ver. Size", control::kAviHeight);
    m_frameRate = field(2, " Frame / Sec", control::kAviFrameRate);
    m_interlace = new QCheckBox(QStringLiteral("Is Interlace?"), property);
    m_interlace->setObjectName(QString::number(control::kAviInterlace));
    // Though hidden, the box still carries m_fields.interlaced through ShowFields and TakeFields.
    m_interlace->hide();
    grid->addWidget(m_interlace, 3, 0, 1, 2);

    m_convert = makeButton("Convert H264 to AVI", control::kAviConvert, this);
    m_close = makeButton("Close", control::kAviClose, this);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QString::number(control::kAviProgress));
    m_progress->setAccessibleName(QStringLiteral("Frames written"));
    m_progress->setTextVisible(false);
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_status = new QLabel(this);
    m_status->setObjectName(QString::number(control::kAviStatus));
    m_status->setAccessibleName(QStringLiteral("Conversion status"));
    m_status->setAlignment(Qt::AlignCenter);
    // Reserves a line of text while the label is empty, so the fixed-size dialog does not change
    // height when a status appears.
    m_status->setMinimumHeight(m_status->fontMetrics().height() + 4);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_convert);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    auto* column = new QVBoxLayout(this);
    column->addWidget(sourceGroup);
    column->addWidget(outputGroup);
    column->addWidget(property);
    column->addLayout(buttons);
    column->addWidget(m_progress);
    column->addWidget(m_status);
    column->setSizeConstraint(QLayout::SetFixedSize);

    ShowFields();
    connect(m_choose, &QPushButton::clicked, this, &CMP4TOAVI::SelectSource);
    connect(m_convert, &QPushButton::clicked, this, &CMP4TOAVI::Convert);
    connect(m_close, &QPushButton::clicked, this, &CMP4TOAVI::OnCloseButton);
}

CMP4TOAVI::~CMP4TOAVI() = default;

int CMP4TOAVI::DoModal()
{
    // A close left pending by an earlier run would otherwise end this one after its first
    // conversion.
    m_closePending = false;
    return exec();
}

void CMP4TOAVI::ShowFields()
{
    m_source->setText(pathText(m_fields.source));
    m_output->setText(pathText(m_fields.output));
    m_width->setText(QString::number(m_fields.width));
    m_height->setText(QString::number(m_fields.height));
    m_frameRate->setText(QString::number(m_fields.framesPerSecond));
    m_interlace->setChecked(m_fields.interlaced);
}

// Reads every control back, since all of them can be edited by hand. m_fields.headerless has no
// control and keeps its value.
void CMP4TOAVI::TakeFields()
{
    m_fields.source = m_source->text().toStdString();
    m_fields.output = m_output->text().toStdString();
    m_fields.width = dvr::parseDecimal(m_width->text().toStdString());
    m_fields.height = dvr::parseDecimal(m_height->text().toStdString());
    m_fields.framesPerSecond = dvr::parseDecimal(m_frameRate->text().toStdString());
    m_fields.interlaced = m_interlace->isChecked();
}

void CMP4TOAVI::EnableControls(bool enable)
{
    m_choose->setEnabled(enable);
    m_convert->setEnabled(enable);
}

void CMP4TOAVI::ProposeRateOf(const std::filesystem::path& recording)
{
    if (Converting() || recording.empty() || !m_source->text().isEmpty())
        return;
    // Reading into a local copy lets the rate alone through; size, paths and the rest of m_fields
    // stay as they are.
    dvr::player::AviFields read;
    // Stands in for the fixed-disk hook and accepts every folder.
    const auto anyDisk = [](const std::filesystem::path&) { return true; };
    if (dvr::player::ReadAviSource(recording, read, anyDisk) != dvr::player::AviSourceResult::Read)
        return;
    m_fields.framesPerSecond = read.framesPerSecond;
    m_frameRate->setText(QString::number(m_fields.framesPerSecond));
}

void CMP4TOAVI::SelectSource()
{
    if (Converting())
        return;
    const QString chosen = m_hooks.pickSource ? m_hooks.pickSource()
                                              : QFileDialog::getOpenFileName(this);
    if (chosen.isEmpty())
        return;
    // Saves what the user has typed first; ShowFields rewrites every control from m_fields and
    // would undo any edit that the read leaves alone.
    TakeFields();
    const dvr::player::AviSourceResult result =
        dvr::player::ReadAviSource(chosen.toStdString(), m_fields, m_hooks.isFixedDisk);
    if (result == dvr::player::AviSourceResult::AudioFile) {
        dvr::ui::ShowMessage(QString::fromLatin1(dvr::player::CANNOT_OPEN_G723_TEXT), this);
        return;
    }
    // Results other than Read and AudioFile pass without a message, and the controls keep their
    // text.
    if (result == dvr::player::AviSourceResult::Read)
        ShowFields();
}

void CMP4TOAVI::Convert()
{
    if (Converting())
        return;
    TakeFields();
    if (!dvr::player::IsValidAviPictureSize(m_fields.width, m_fields.height)) {
        dvr::ui::ShowMessage(QString::fromLatin1(dvr::player::INVALID_IMAGE_SIZE_TEXT), this);
        return;
    }
    // A rate of 0 or less is taken as 1, one above 1000 as 1000, in its field too.
    m_fields.framesPerSecond = dvr::player::AviFramesPerSecond(m_fields.framesPerSecond);
    m_frameRate->setText(QString::number(m_fields.framesPerSecond));

    // Opening the file here, before the controls are disabled and the worker starts, lets a
    // failure be reported at once and leaves the dialog ready for another try.
    dvr::FileHandle source = dvr::FileHandle::openForReading(m_fields.source);
    if (!source.isOpen()) {
        dvr::ui::ShowMessage(QString::fromLatin1(dvr::player::H264_OPEN_FAIL_TEXT), this);
        return;
    }
    m_conversion = {};
    m_conversion.source = std::move(source);
    m_conversion.output = m_fields.output;
    m_conversion.width = m_fields.width;
    m_conversion.height = m_fields.height;
    m_conversion.framesPerSecond = m_fields.framesPerSecond;
    m_conversion.headerless = m_fields.headerless;
    m_conversion.maxRiffSize = m_hooks.maxRiffSize;
    // If the worker left no outcome, the previous conversion's would otherwise be reported again.
    m_workerOutcome.reset();
    // After an earlier conversion this may still say 2, and a tick before the worker's first
    // update would then show the second pass.
    m_progressValues.pass = 1;

    m_status->setText(QString::fromLatin1(dvr::player::AVI_PASS1_TEXT));
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    EnableControls(false);
    // The worker uses m_conversion and m_workerOutcome without a lock, so the UI thread must leave
    // both alone until Join has returned.
    m_job.Start([this](const std::atomic<bool>& abort) {
        m_workerOutcome = dvr::player::RunAviConversion(m_conversion, m_progressValues, abort);
    });
    m_timers.SetTimer(dvr::player::kAviProgressTimerId, dvr::player::kAviProgressPeriod);
}

void CMP4TOAVI::ShowProgress()
{
    // During the first pass the text and the empty bar set by Convert stay as they are.
    if (m_progressValues.pass >= 2) {
        m_status->setText(QString::fromLatin1(dvr::player::AVI_PASS2_TEXT));
        // Frames 1 .. found - 1, as the frames after the first are written.
        const uint64_t found = m_progressValues.framesFound;
        // With 101 frames found the range is 1..100, and 51 written put the bar at 50. With none
        // found it is 1..2 at value 1, an empty bar; the test for 0 keeps the unsigned subtraction
        // from wrapping.
        m_progress->setRange(1, std::max(2, toBarValue(found > 0 ? found - 1 : 0)));
        m_progress->setValue(std::max(1, toBarValue(m_progressValues.framesWritten) - 1));
    }
}

void CMP4TOAVI::OnTimer(int id)
{
    if (id == dvr::player::kAviProgressTimerId) {
        ShowProgress();
        if (m_job.IsFinished())
            FinishConversion();
        return;
    }
    if (id == dvr::player::kAviCloseTimerId) {
        // Timers in the table repeat, so this one is stopped by hand at its first tick.
        m_timers.KillTimer(id);
        // A running conversion ends first; the dialog then closes.
        if (Converting())
            m_closePending = true;
        else
            done(QDialog::Accepted);
    }
}

void CMP4TOAVI::FinishConversion()
{
    // Must come before the message box: the box runs its own event loop, where another tick could
    // enter this method again.
    m_timers.KillTimer(dvr::player::kAviProgressTimerId);
    // Only after the join is the worker's write to m_workerOutcome complete and fit to be copied.
    m_job.Join();
    m_outcome = m_workerOutcome;
    // Drops the source file's handle now instead of holding it until the next conversion.
    m_conversion = {};
    // The dialog shows the end before the box does: the bar back at 0, the
    // outcome in place of the pass.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    if (m_outcome && !m_outcome->message.empty()) {
        const QString message = QString::fromStdString(m_outcome->message);
        m_status->setText(message);
        if (m_outcome->result == dvr::player::AviConversionResult::Finished)
            dvr::ui::ShowInformation(message, this);
        else
            dvr::ui::ShowMessage(message, this);
    }
    m_status->clear();
    // The box above blocks until it is dismissed, so ".." and Convert stay disabled while it is
    // open.
    EnableControls(true);
    // The result is Accepted here, even when it was reject() that asked for the close.
    if (m_closePending)
        done(QDialog::Accepted);
}

// Only sets the timer, and OnTimer decides when it fires; pressing Close again restarts the delay.
void CMP4TOAVI::OnCloseButton()
{
    m_timers.SetTimer(dvr::player::kAviCloseTimerId, dvr::player::kAviCloseDelay);
}

// Skips the delay of OnCloseButton: an idle dialog ends at once as Rejected. A running conversion
// is not aborted but finishes first.
void CMP4TOAVI::reject()
{
    if (Converting())
        m_closePending = true;
    else
        done(QDialog::Rejected);
}
