// FOLDER and FILE of the player's main window.

#include "player/CRV_Pylo_FilePlayerDlg.h"

#include "media/widgets/CChildWindow.h"
#include "platform/paths/DrivePath.h"
#include "platform/ui/CSkinButton.h"
#include "platform/ui/MessageBoxes.h"
#include "player/CIDXDLG.h"
#include "player/core/PlayerTexts.h"
#include "player/core/PlayerWindowIds.h"
#include "player/core/ProgressBarValues.h"

#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>

namespace {

namespace control = dvr::player::control;
namespace fs = std::filesystem;

fs::path toPath(const QString& text)
{
    return fs::path(text.toStdString());
}

} // namespace

// --- choosing ---

QString CRV_Pylo_FilePlayerDlg::PickPath(PickKind kind, const QString& startFolder)
{
    // A picker given in the options replaces both system dialogs. Either way an empty string means
    // the user cancelled, and the callers return on it.
    if (m_options.pickPath)
        return m_options.pickPath(kind, startFolder);
    if (kind == PickKind::Folder)
        return QFileDialog::getExistingDirectory(
            this, QString::fromLatin1(dvr::player::SELECT_FOLDER_TITLE), startFolder,
            QFileDialog::ShowDirsOnly);
    return QFileDialog::getOpenFileName(this);
}

// Goes by the engine's hold state at the moment of the call, so it has to run after the opener has
// held the channels; a channel that is not held keeps its picture.
void CRV_Pylo_FilePlayerDlg::ShowNoSignalWhereHeld()
{
    for (int ch = 1; ch <= dvr::player::CHANNEL_COUNT; ++ch) {
        if (!m_engine->IsHeld(ch))
            continue;
        CChildWindow* window = ChannelWindow(ch);
        window->ShowNoSignal();
        window->Present(ChildOsd{});
    }
}

void CRV_Pylo_FilePlayerDlg::ShowMessages(const std::vector<std::string>& messages)
{
    for (const std::string& text : messages)
        dvr::ui::ShowMessage(QString::fromStdString(text), this);
}

// Joins the lines into one box, where ShowMessages opens a box for each text. An empty list opens
// none.
void CRV_Pylo_FilePlayerDlg::ShowReports(const std::vector<std::string>& reports)
{
    if (reports.empty())
        return;
    QStringList lines;
    for (const std::string& line : reports)
        lines << QString::fromStdString(line);
    dvr::ui::ShowMessage(lines.join(QLatin1Char('\n')), this);
}

// LS is locked together with FILE and FOLDER because it closes every channel file, which must not
// happen during a scan.
void CRV_Pylo_FilePlayerDlg::EnableOpenControls(bool enable)
{
    for (const int id : {control::kFile, control::kFolder, control::kConvertAvi})
        Button(id)->setEnabled(enable);
}

// --- FOLDER ---

void CRV_Pylo_FilePlayerDlg::OnFolder()
{
    if (m_shutDown || m_opener->ScanRunning())
        return;
    // Playback stops before the picker opens, so cancelling the choice still leaves the earlier
    // recording stopped and without sound.
    m_singleFile = false;
    OnStop();
    // After FOLDER there is no sound.
    m_playerAudio->SetAudioFile(std::nullopt);

    const QString start =
        QString::fromStdString(dvr::paths::mapWindowsPath(m_settings.recordDir).string());
    const QString chosen = PickPath(PickKind::Folder, start);
    if (chosen.isEmpty())
        return;
    m_folderPath = toPath(chosen);

    const dvr::player::FolderStart prepared = m_opener->PrepareFolder(m_folderPath);
    if (prepared.stage == dvr::player::OpenStage::Refused)
        return;
    ShowNoSignalWhereHeld();
    // The status line belongs to this opening from here on.
    SetStatusText({});
    // Messages are shown for every stage but Refused, which has already returned; only Ready goes
    // on to the indexing dialog.
    ShowMessages(prepared.messages);
    if (prepared.stage != dvr::player::OpenStage::Ready)
        return;

    // The dialog's result is only recorded. FinishFolder runs whichever way the dialog ended, and
    // its aborted flag decides whether the opening goes on.
    m_folderIndexed = m_indexDialog->DoModal(*m_opener) == QDialog::Accepted;
    dvr::player::FolderOutcome outcome = m_opener->FinishFolder();
    if (outcome.aborted)
        return;

    // Files skipped by name come first, then those reported by the scan, so that one box covers
    // both.
    std::vector<std::string> reports;
    for (const dvr::player::SkippedFile& skipped : prepared.names.skipped)
        reports.push_back(dvr::player::SkippedFileText(skipped));
    reports.insert(reports.end(), outcome.reports.begin(), outcome.reports.end());
    ShowReports(reports);
    ShowMessages(outcome.messages);
    SetStatusText(QString::fromStdString(outcome.status));
    if (outcome.opened.empty())
        return;

    ResetTimeBar(outcome.timeBarMax, false);
    // Selected before the split, because OnSplit applies the layout at once from the model's
    // current state.
    m_layout.SelectChannel(outcome.lastChannel);
    OnSplit(outcome.oneChannelLayout ? 1 : dvr::player::CHANNEL_COUNT);
    m_timers.SetTimer(dvr::player::kStopTimerId, dvr::player::kStopTimerPeriod);
}

// --- FILE ---

void CRV_Pylo_FilePlayerDlg::OnFile()
{
    if (m_shutDown || m_opener->ScanRunning())
        return;
    m_singleFile = true;
    OnStop();

    const QString chosen = PickPath(PickKind::File, {});
    if (chosen.isEmpty())
        return;
    m_filePath = toPath(chosen);

    dvr::player::FileOutcome outcome = m_opener->BeginFile(m_filePath);
    if (outcome.stage == dvr::player::OpenStage::Refused)
        return;
    // The file was opened: the channels are held (channel 1 is released
    // again when it already holds the file).
    if (!outcome.videoPath.empty())
        ShowNoSignalWhereHeld();
    ShowMessages(outcome.messages);
    ShowReports(outcome.reports);
    // The status line belongs to this opening: an opening with nothing to
    // report clears it.
    SetStatusText(QString::fromStdString(outcome.status));
    // The scan goes on while this method returns to the event loop. Until it ends, the timer polls
    // it and the open buttons stay locked; OnFileIndexTimer then does the remaining steps.
    if (outcome.stage == dvr::player::OpenStage::Scanning) {
        EnableOpenControls(false);
        m_timers.SetTimer(dvr::player::kFileIndexTimerId, dvr::player::kFileIndexTimerPeriod);
        return;
    }
    FinishFileOpen(outcome);
}

void CRV_Pylo_FilePlayerDlg::OnFileIndexTimer()
{
    if (!m_opener)
        return;
    if (!m_opener->IsScanFinished()) {
        const dvr::player::IndexingProgress::Snapshot p = m_opener->Progress();
        const dvr::player::ProgressBarValues bar =
            dvr::player::ProgressBarOf(p.bytesDone, p.bytesTotal);
        // The maximum is kept at 1 or more because QProgressBar shows a busy animation for the
        // range 0..0.
        m_progressBar->setRange(0, std::max(bar.maximum, 1));
        m_progressBar->setValue(bar.value);
        m_statusLabel->hide();
        m_progressBar->show();
        return;
    }
    // Stopped first, since a message box below can run its own event loop, in which another tick
    // would finish the same scan again.
    m_timers.KillTimer(dvr::player::kFileIndexTimerId);
    m_progressBar->hide();
    m_statusLabel->show();
    dvr::player::FileOutcome outcome = m_opener->FinishFile();
    EnableOpenControls(true);
    ShowMessages(outcome.messages);
    ShowReports(outcome.reports);
    SetStatusText(QString::fromStdString(outcome.status));
    FinishFileOpen(outcome);
}

// Reached straight from OnFile when no scan is needed, otherwise from the timer. An outcome that
// is not opened changes nothing here. The sound information is moved out, so the caller must not
// read outcome.audio afterwards.
void CRV_Pylo_FilePlayerDlg::FinishFileOpen(dvr::player::FileOutcome& outcome)
{
    if (!outcome.opened)
        return;
    m_playerAudio->SetAudioFile(std::move(outcome.audio));
    m_layout.SelectChannel(1);
    OnSplit(1);
    // Positions count from 0, so 300 frames give a bar of 0..299. Unlike after FOLDER, the bar is
    // enabled.
    ResetTimeBar(outcome.frameCount - 1, true);
    m_timers.SetTimer(dvr::player::kStopTimerId, dvr::player::kStopTimerPeriod);
}
