#include "viewer/CRV_PYLO_NetViewerDlg.h"

#include "media/widgets/CChildWindow.h"
#include "platform/sound/SpeakerVolume.h"
#include "platform/ui/BitmapSlider.h"
#include "platform/ui/CSkinButton.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/SkinCheckBox.h"
#include "platform/ui/SkinnedWindow.h"
#include "resources/ResourceIds.h"
#include "resources/SkinLayout.h"
#include "resources/SkinPictures.h"
#include "viewer/FixedDrawing.h"
#include "viewer/core/ClientCommands.h"
#include "viewer/core/ClockTexts.h"
#include "viewer/core/MainWindowControls.h"
#include "viewer/core/MainWindowTexts.h"
#include "viewer/core/MainWindowTimers.h"

#include <QIcon>

#include <algorithm>

namespace {

using dvr::ui::SkinSet;
namespace ids = dvr::res::viewer;
namespace layout = dvr::skin::viewer;
namespace control = dvr::control;

constexpr const char* kCaption = "H264 Net Viewer";

QPixmap picture(int id)
{
    return QPixmap::fromImage(dvr::ui::skinPicture(SkinSet::Viewer, id));
}

QRect toQRect(const dvr::skin::Rect& r)
{
    return {r.x, r.y, r.width, r.height};
}

// Picture-only buttons get a short name for assistive tools.
QString accessibleNameOf(const dvr::skin::ButtonPlace& place)
{
    if (place.controlId == control::kMinimise)
        return QStringLiteral("Minimize");
    return QString::fromLatin1(place.text);
}

} // namespace

CRV_PYLO_NetViewerDlg::CRV_PYLO_NetViewerDlg(QWidget* parent, dvr::ViewerTiming timing)
    : QDialog(parent),
      m_timers([this](int id) { OnTimer(id); }, this),
      m_addressList(this),
      m_connection(std::make_unique<dvr::RecorderConnection>(
          static_cast<dvr::ConnectionView&>(*this), timing))
{
    m_connection->setDisconnectSteps(this);
    connect(&m_addressList, &CAddressList::entrySelected, this,
            [this](const QString& user, const QString& password) {
                m_loginUser = user;
                m_loginPassword = password;
            });
    OnInitDialog();
}

CRV_PYLO_NetViewerDlg::~CRV_PYLO_NetViewerDlg()
{
    Shutdown();
}

CSkinButton* CRV_PYLO_NetViewerDlg::Button(int controlId) const
{
    const auto found = m_buttons.find(controlId);
    return found == m_buttons.end() ? nullptr : found->second;
}

CChildWindow* CRV_PYLO_NetViewerDlg::VideoWindow(int k) const
{
    return k >= 0 && k < static_cast<int>(m_videoWindows.size()) ? m_videoWindows[k] : nullptr;
}

dvr::ui::SkinCheckBox* CRV_PYLO_NetViewerDlg::CheckBox(int controlId) const
{
    const auto found = m_checkBoxes.find(controlId);
    return found == m_checkBoxes.end() ? nullptr : found->second;
}

// --- start-up ---

void CRV_PYLO_NetViewerDlg::OnInitDialog()
{
    setWindowFlag(Qt::WindowMinimizeButtonHint);
    setWindowTitle(QString::fromLatin1(kCaption));
    setWindowIcon(QIcon(picture(ids::AppIcon)));

    ApplySkin();
    PlaceSkinButtons();
    PlaceCheckBoxes();
    PlaceDrawings();
    ConnectButtons();

    m_volumeSlider =
        new dvr::ui::BitmapSlider(control::kVolumeSlider, QStringLiteral("Volume"), this);
    m_volumeSlider->SetBitmapChannel(picture(ids::VolumeChannel), picture(ids::VolumeChannelActive));
    m_volumeSlider->SetRange(0, 65535);
    m_volumeSlider->SetPos(std::max(0, static_cast<int>(GetSpeakerVolume())));
    m_volumeSlider->setGeometry(toQRect(layout::VolumeSlider));

    DrawPresetNumber();
    UpdateClock();
    CreateVideoWindows();

    m_timers.SetTimer(dvr::kPollTimerId, dvr::kPollPeriod);
    m_timers.SetTimer(dvr::kClockTimerId, dvr::kClockPeriod);

    // The record folder exists whatever RECDIR names; then Setting.ini,
    // written with the defaults when it is missing.
    dvr::createStartupFolder(m_settings, dvr::SettingsOwner::viewer);
    m_settings = dvr::loadStartupSettings(m_config, dvr::settingsFilePath(),
                                          dvr::SettingsOwner::viewer);
    m_connection->setLocalSettings(m_settings);

    CreateEventLog();
    m_timers.SetTimer(dvr::kRepaintTimerId, m_connection->timing().repaintDelay);
}

void CRV_PYLO_NetViewerDlg::ApplySkin()
{
    m_skinNormal = picture(ids::SkinNormal);
    m_skinPressed = picture(ids::SkinPressed);
    m_skinLit = picture(ids::SkinLit);
    delete m_skin;
    m_skin = new dvr::ui::SkinnedWindow(this, QString::fromLatin1(kCaption), m_skinNormal,
                                        dvr::ui::skinPicture(SkinSet::Viewer, ids::SkinMask));
    m_skin->SwallowEnterAndEscape(true);
    // The end of a drag repaints the window.
    connect(m_skin, &dvr::ui::SkinnedWindow::dragFinished, this, [this] {
        PresentPanes();
        update();
    });
}

void CRV_PYLO_NetViewerDlg::PlaceSkinButtons()
{
    for (const dvr::skin::ButtonPlace& place : layout::MainButtons) {
        auto*& button = m_buttons[place.controlId];
        if (!button) {
            button = new CSkinButton(QString::fromLatin1(place.text), this);
            button->setAccessibleName(accessibleNameOf(place));
        }
        button->SetBitmaps(m_skinNormal, m_skinPressed, m_skinLit);
        button->SetPlacement(place.rect.x, place.rect.y, place.rect.width, place.rect.height);
    }
}

void CRV_PYLO_NetViewerDlg::PlaceCheckBoxes()
{
    struct BoxPlace {
        int id;
        const char* text;
        dvr::skin::Rect rect;
        int normal;
        int pressed;
        int mask;
    };
    const BoxPlace boxes[] = {
        {control::kRecordBox, "REC", layout::RecordBox, ids::RecordNormal, ids::RecordPressed,
         ids::RecordMask},
        {control::kTalkBox, "TALK", layout::TalkBox, ids::TalkNormal, ids::TalkPressed,
         ids::TalkMask},
        {control::kMuteBox, "MUTE", layout::MuteBox, ids::MuteNormal, ids::MutePressed,
         ids::MuteMask},
    };
    const auto place = [this](int id, const QString& text, const dvr::skin::Rect& rect,
                              int normal, int pressed, int mask) {
        auto* box = new dvr::ui::SkinCheckBox(text, this);
        const QPixmap face = picture(normal);
        // Normal, pressed, hover, disabled, focus, mask.
        box->SetBitmaps(face, picture(pressed), face, face, face,
                        dvr::ui::skinPicture(SkinSet::Viewer, mask));
        box->setGeometry(toQRect(rect));
        m_checkBoxes[id] = box;
        return box;
    };
    for (const BoxPlace& b : boxes)
        place(b.id, QString::fromLatin1(b.text), b.rect, b.normal, b.pressed, b.mask);
    for (int k = 0; k < 16; ++k) {
        auto* box = place(control::channelBox(k), QString::number(k + 1), layout::channelBox(k),
                          ids::channelBoxNormal(k), ids::channelBoxPressed(k),
                          ids::ChannelBoxMask);
        box->setAccessibleName(QStringLiteral("Channel %1").arg(k + 1));
        // After start-up every channel's pane is on screen.
        box->setChecked(true);
    }
}

void CRV_PYLO_NetViewerDlg::PlaceDrawings()
{
    m_statusDrawing = new FixedDrawing(QStringLiteral("Status"), 16, this);
    m_statusDrawing->setGeometry(toQRect(layout::StatusText));
    m_clockDrawing = new FixedDrawing(QStringLiteral("Time"), 18, this);
    m_clockDrawing->setGeometry(toQRect(layout::Clock));
    m_presetDrawing = new FixedDrawing(QStringLiteral("Preset"), 32, this);
    m_presetDrawing->setGeometry(toQRect(layout::PresetNumber));
}

void CRV_PYLO_NetViewerDlg::ConnectButtons()
{
    const auto on = [this](int id, void (CRV_PYLO_NetViewerDlg::*handler)()) {
        connect(Button(id), &CSkinButton::clicked, this, handler);
    };
    on(control::kConnect, &CRV_PYLO_NetViewerDlg::OnConnect);
    on(control::kDisconnect, &CRV_PYLO_NetViewerDlg::Disconnect);
    on(control::kPower, &CRV_PYLO_NetViewerDlg::OnPower);
    on(control::kMinimise, &CRV_PYLO_NetViewerDlg::OnMinimise);
    on(control::kRemoteSetup, &CRV_PYLO_NetViewerDlg::OnRemoteSetup);
    on(control::kRemoteSearch, &CRV_PYLO_NetViewerDlg::OnRemoteSearch);
}

void CRV_PYLO_NetViewerDlg::CreateVideoWindows()
{
    // A 4 x 4 grid of 189 x 141 panes, 191 x 143 apart, from (20, 20).
    for (int k = 0; k < 16; ++k) {
        auto* window = new CChildWindow(CChildWindow::kViewerSurfaceWidth,
                                        CChildWindow::kViewerSurfaceHeight,
                                        ChildWindowMode::Viewer, this);
        window->setObjectName(QStringLiteral("video%1").arg(control::videoWindow(k)));
        window->setAccessibleName(QStringLiteral("Video %1").arg(k + 1));
        window->SetChannelIndex(k);
        const int column = k % 4;
        const int row = k / 4;
        window->setGeometry(20 + 191 * column, 20 + 143 * row, 189, 141);
        window->UpdateScreenRect();
        window->show();
        m_videoWindows[k] = window;
    }
    PresentPanes();
}

void CRV_PYLO_NetViewerDlg::PresentPanes()
{
    if (m_skin && m_skin->IsDragging())
        return;
    for (CChildWindow* window : m_videoWindows)
        window->Present(ChildOsd{});
}

void CRV_PYLO_NetViewerDlg::ShowNoSignalPanes()
{
    for (CChildWindow* window : m_videoWindows) {
        window->ShowNoSignal();
        window->Present(ChildOsd{});
    }
}

void CRV_PYLO_NetViewerDlg::CreateEventLog()
{
    if (!m_eventLog.create())
        dvr::ui::ShowMessage(QString::fromLatin1(dvr::kNotCreateLogFile), this);
}

// --- fixed drawings ---

void CRV_PYLO_NetViewerDlg::SetStatusText(const QString& text)
{
    m_statusText = text;
    m_statusDrawing->setText(text);
    emit statusTextChanged(text);
}

void CRV_PYLO_NetViewerDlg::DrawPresetNumber()
{
    m_presetDrawing->setText(QString::number(m_presetNumber));
}

void CRV_PYLO_NetViewerDlg::UpdateClock()
{
    const std::tm local = dvr::localTimeOf(std::chrono::system_clock::now());
    m_clockText = QString::fromStdString(dvr::clockText(local));
    m_dateTimeText = QString::fromStdString(dvr::dateTimeText(local));
    m_clockDrawing->setText(m_clockText);
}

// --- timers ---

void CRV_PYLO_NetViewerDlg::OnTimer(int id)
{
    switch (id) {
    case dvr::kPowerOffTimerId:
        m_timers.KillTimer(id);
        EndDialog();
        return;
    case dvr::kCleanupTimerId:
        m_timers.KillTimer(id);
        ShowNoSignalPanes();
        if (m_connection)
            m_connection->FinishDisconnect();
        update();
        break;
    case dvr::kRepaintTimerId:
        m_timers.KillTimer(id);
        PresentPanes();
        update();
        break;
    case dvr::kClockTimerId:
        UpdateClock();
        break;
    case dvr::kInactivityTimerId:
        m_timers.KillTimer(id);
        Disconnect();
        break;
    case dvr::kHealthPollTimerId:
        if (m_connection)
            m_connection->sendCommand(dvr::healthRequest());
        break;
    case dvr::kRemoteSearchTimerId:
        m_timers.KillTimer(id);
        break;
    default:
        break;
    }
    RunPollingTail();
}

void CRV_PYLO_NetViewerDlg::RunPollingTail()
{
    if (!m_connection)
        return;
    dvr::ConnectionState& state = m_connection->state();
    if (state.takeSetupComplete())
        emit remoteSetupDue();
    if (state.takePopupDue(dvr::EventKind::Motion))
        emit motionPopupDue();
    if (state.takePopupDue(dvr::EventKind::Alarm))
        emit alarmPopupDue();
}

// --- buttons ---

void CRV_PYLO_NetViewerDlg::OnConnect()
{
    if (!m_connection || !m_connection->canConnect())
        return;
    m_addressList.exec();
    const std::optional<ConnectInfo>& chosen = m_addressList.chosen();
    // Closed without Connect, or an entry without a base port: no choice.
    if (!chosen || chosen->basePort == 0)
        return;
    m_connection->Connect(*chosen);
}

void CRV_PYLO_NetViewerDlg::Disconnect()
{
    if (m_connection)
        m_connection->Disconnect();
}

void CRV_PYLO_NetViewerDlg::OnPower()
{
    if (!m_connection || !m_connection->state().connected()) {
        EndDialog();
        return;
    }
    Disconnect();
    m_timers.SetTimer(dvr::kPowerOffTimerId, dvr::kPowerOffDelay);
}

void CRV_PYLO_NetViewerDlg::OnRemoteSetup()
{
    if (!m_connection || !m_connection->state().connected())
        return;
    if (!m_connection->state().hasRight(dvr::UserRight::Setup)) {
        dvr::ui::ShowMessage(QString::fromLatin1(dvr::text::kUserNotAuthorized), this);
        return;
    }
    // The settings are asked for once the remote setup dialog is there to
    // show them.
}

void CRV_PYLO_NetViewerDlg::OnRemoteSearch()
{
    if (!m_connection || !m_connection->state().connected())
        return;
    const dvr::ConnectionState& state = m_connection->state();
    if (!state.hasRight(dvr::UserRight::Search)) {
        dvr::ui::ShowMessage(QString::fromLatin1(dvr::text::kUserNotAuthorized), this);
        return;
    }
    if (state.searching())
        return;
    if (Recording()) {
        dvr::ui::ShowMessage(QString::fromLatin1(dvr::text::kNotChangeChannelWhenRecording), this);
        return;
    }
    // The live connection is handed to the remote search dialog once it is
    // there to take it.
}

void CRV_PYLO_NetViewerDlg::OnMinimise()
{
    showMinimized();
}

bool CRV_PYLO_NetViewerDlg::Recording() const
{
    return CheckBox(control::kRecordBox)->isChecked();
}

void CRV_PYLO_NetViewerDlg::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    for (CChildWindow* window : m_videoWindows)
        if (window)
            window->UpdateScreenRect();
}

// --- the end ---

void CRV_PYLO_NetViewerDlg::EndDialog()
{
    done(QDialog::Accepted);
}

void CRV_PYLO_NetViewerDlg::done(int result)
{
    Shutdown();
    QDialog::done(result);
}

void CRV_PYLO_NetViewerDlg::Shutdown()
{
    if (!m_connection)
        return;
    // Orderly first (recording index, audio off), then the threads are joined
    // and the sockets freed before any window goes.
    m_connection->Disconnect();
    m_connection.reset();
}
