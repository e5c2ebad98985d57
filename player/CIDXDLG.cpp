/*
 * Drives a modal dialog over an indexing source that it borrows for the length of DoModal. One
 * timer id serves twice: its first tick starts the scans, later ones poll the progress until the
 * source reports the end. CLOSE raises the abort flag and sets a second timer as a deadline, so
 * the dialog ends at whichever comes first. The tick handlers and reject() all close through
 * EndDialog, which stops both timers.
 */
#include "player/CIDXDLG.h"

#include "player/core/FolderIndexing.h"
#include "player/core/IndexingSource.h"
#include "player/core/PlayerTexts.h"
#include "player/core/PlayerWindowIds.h"
#include "player/core/ProgressBarValues.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

namespace control = dvr::player::control;

// The range 0..1 at value 0 draws an empty bar while no totals are known yet.
QProgressBar* makeBar(const QString& name, QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setAccessibleName(name);
    bar->setTextVisible(false);
    bar->setRange(0, 1);
    bar->setValue(0);
    bar->setFixedHeight(16);
    return bar;
}

} // namespace

CIDXDLG::CIDXDLG(QWidget* parent) : QDialog(parent), m_timers([this](int id) { OnTimer(id); }, this)
{
    setWindowTitle(QString::fromLatin1(dvr::player::INDEXING_DIALOG_TITLE));
    setModal(true);
    QFont face;
    face.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    face.setPointSize(10);
    setFont(face);

    auto* nameLabel = new QLabel(QStringLiteral("FILE NAME"), this);
    m_fileName = new QLineEdit(this);
    m_fileName->setReadOnly(true);
    m_fileName->setAccessibleName(QStringLiteral("FILE NAME"));
    m_fileName->setMinimumWidth(300);
    nameLabel->setBuddy(m_fileName);
    m_counterText = new QLabel(this);
    m_counterText->setAccessibleName(QStringLiteral("Files indexed"));
    m_fileProgress = makeBar(QStringLiteral("File progress"), this);
    m_filesProgress = makeBar(QStringLiteral("Files progress"), this);
    m_closeButton = new QPushButton(QStringLiteral("CLOSE"), this);
    // Dialog buttons are auto-default in Qt; left so, Enter could press CLOSE and abort the scans.
    m_closeButton->setAutoDefault(false);
    m_indexingButton = new QPushButton(QStringLiteral("INDEXING"), this);
    m_indexingButton->setAutoDefault(false);
    // The button is in no layout and stays hidden, but a click made from code still runs IndexAll.
    m_indexingButton->hide();

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(m_fileName, 1);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(m_closeButton);
    buttonRow->addStretch(1);
    auto* column = new QVBoxLayout(this);
    column->addLayout(nameRow);
    column->addWidget(m_counterText);
    column->addWidget(m_fileProgress);
    column->addWidget(m_filesProgress);
    column->addSpacing(6);
    column->addLayout(buttonRow);
    column->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_closeButton, &QPushButton::clicked, this, &CIDXDLG::OnCloseButton);
    connect(m_indexingButton, &QPushButton::clicked, this, &CIDXDLG::IndexAll);
}

CIDXDLG::~CIDXDLG() = default;

int CIDXDLG::DoModal(dvr::player::IndexingSource& source)
{
    m_source = &source;
    // This arms the start timer before exec(), yet its tick needs the event loop, so it arrives
    // with the dialog already running.
    OnInitDialog();
    const int result = exec();
    m_timers.KillTimer(dvr::player::kIndexStartTimerId);
    m_timers.KillTimer(dvr::player::kIndexCloseTimerId);
    // Outside DoModal the pointer is null, which is what the guards in IndexAll, OnCloseButton and
    // OnTimer test.
    m_source = nullptr;
    return result;
}

void CIDXDLG::OnInitDialog()
{
    m_abort = false;
    m_indexing = false;
    m_fileName->clear();
    m_counterText->clear();
    m_fileProgress->setRange(0, 1);
    m_fileProgress->setValue(0);
    m_filesProgress->setRange(0, 1);
    m_filesProgress->setValue(0);
    m_timers.SetTimer(dvr::player::kIndexStartTimerId, dvr::player::kIndexStartDelay);
}

void CIDXDLG::IndexAll()
{
    // m_indexing stays set until the next OnInitDialog, so a run starts its scans at most once.
    if (!m_source || m_indexing)
        return;
    m_indexing = true;
    // After an early CLOSE no scan is started, but the polling below still begins and can end the
    // dialog before the close timer does.
    if (!m_abort)
        m_source->StartScan();
    // From now on the same timer shows the progress until the scans end.
    m_timers.SetTimer(dvr::player::kIndexStartTimerId, dvr::player::kIndexProgressPeriod);
    ShowProgress();
}

// Only asks the source to stop; the progress timer notices when it has. Pressing CLOSE again
// restarts the delay.
void CIDXDLG::OnCloseButton()
{
    if (!m_source)
        return;
    m_abort = true;
    m_source->AbortScan();
    m_timers.SetTimer(dvr::player::kIndexCloseTimerId, dvr::player::kIndexCloseDelay);
}

void CIDXDLG::reject()
{
    OnCloseButton();
    // Also kills the close timer that OnCloseButton has just set, so only the abort request is
    // left of that call.
    EndDialog(QDialog::Rejected);
}

void CIDXDLG::OnTimer(int id)
{
    if (id == dvr::player::kIndexCloseTimerId) {
        m_timers.KillTimer(id);
        EndDialog(QDialog::Rejected);
        return;
    }
    if (id != dvr::player::kIndexStartTimerId || !m_source)
        return;
    if (!m_indexing) {
        IndexAll();
        return;
    }
    ShowProgress();
}

void CIDXDLG::ShowProgress()
{
    const dvr::player::IndexingProgress::Snapshot p = m_source->Progress();
    const bool finished = m_source->IsScanFinished();
    m_fileName->setText(QString::fromStdString(p.fileName));
    if (p.filesDone > 0)
        m_counterText->setText(
            QString::fromStdString(dvr::player::IndexCounterText(p.filesDone, p.filesTotal)));
    // A range of 0..0 would turn the bar into a busy indicator.
    m_filesProgress->setRange(0, std::max(p.filesTotal, 1));
    // With 3 of 5 files done the bar stands at 3 in 0..5; with no files at all it stands at 0 in
    // 0..1.
    m_filesProgress->setValue(std::clamp(p.filesDone, 0, std::max(p.filesTotal, 1)));
    const dvr::player::ProgressBarValues bytes =
        dvr::player::ProgressBarOf(p.bytesDone, p.bytesTotal);
    m_fileProgress->setRange(0, std::max(bytes.maximum, 1));
    m_fileProgress->setValue(bytes.value);
    // Once CLOSE was pressed the result is Rejected, even if the last scan ran to its end.
    if (finished)
        EndDialog(m_abort ? QDialog::Rejected : QDialog::Accepted);
}

void CIDXDLG::EndDialog(int result)
{
    m_timers.KillTimer(dvr::player::kIndexStartTimerId);
    m_timers.KillTimer(dvr::player::kIndexCloseTimerId);
    // A hidden dialog has ended already, so a second call cannot set another result.
    if (isVisible())
        done(result);
}
