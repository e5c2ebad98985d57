/*
 * Runs the main window: it builds the skinned controls and 16 video panes, then turns clicks and
 * timer ticks into calls on the live view, the connection and the audio. For layouts, PTZ and
 * recording, a handler passes the connection state to the live view, which returns an outcome that
 * the Apply methods carry out on the widgets. Delayed work goes through m_timers, and OnTimer
 * normally ends in a polling tail that opens what has become due. Controls must exist before they
 * are connected or filled, and Shutdown frees the connection before the audio and the live view.
 */
#include "viewer/CRV_PYLO_NetViewerDlg.h"

#include "media/widgets/CChildWindow.h"
#include "platform/ui/BitmapSlider.h"
#include "platform/ui/CSkinButton.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/SkinCheckBox.h"
#include "platform/ui/SkinnedWindow.h"
#include "resources/ResourceIds.h"
#include "resources/SkinLayout.h"
#include "resources/SkinPictures.h"
#include "viewer/CAlt_Alarm.h"
#include "viewer/CAlt_Motion.h"
#include "viewer/FixedDrawing.h"
#include "viewer/LocalSetting.h"
#include "viewer/protocol/ClientCommands.h"
#include "viewer/connection/ClockTexts.h"
#include "viewer/core/MainWindowControls.h"
#include "viewer/core/MainWindowTimers.h"
#include "viewer/search/RemoteSearchDlg.h"
#include "viewer/setup/CHealth.h"
#include "viewer/setup/RemoteDlg.h"
#include "viewer/setup/core/ConnectionSetupHost.h"

#include <QIcon>
#include <QPainter>

#include <algorithm>

namespace {

using dvr::ui::SkinSet;
namespace ids = dvr::res::viewer;
namespace layout = dvr::skin::viewer;
namespace control = dvr::control;

constexpr const char* kCaption = "H264 Net Viewer";

using dvr::ui::toQRect;
using dvr::ui::viewerPixmap;

// Picture-only buttons get a short name for assistive tools.
QString accessibleNameOf(const dvr::skin::ButtonPlace& place)
{
    if (place.controlId == control::kMinimise)
        return QStringLiteral("Minimize");
    return QString::fromLatin1(place.text);
}

} // namespace

// The live view and the connection receive this window as their ConnectionView while none of its
// controls exist yet; the body wires the two together before it builds any widget.
CRV_PYLO_NetViewerDlg::CRV_PYLO_NetViewerDlg(QWidget* parent, dvr::ViewerTiming timing,
                                             dvr::LiveTiming liveTiming, dvr::SpeakerMixer* mixer)
    : QDialog(parent),
      m_timers([this](int id) { OnTimer(id); }, this),
      m_addressList(this),
      m_popupLifetime(timing.popupLifetime),
      m_live(std::make_unique<dvr::LiveView>(static_cast<dvr::ConnectionView&>(*this), liveTiming)),
      m_connection(std::make_unique<dvr::RecorderConnection>(
          static_cast<dvr::ConnectionView&>(*this), timing))
{
    // The live view sends through the connection, which joins the live
    // view's threads before it goes.
    dvr::RecorderConnection* connection = m_connection.get();
    // The lambda holds a bare pointer, good only while the connection lives. Shutdown resets the
    // connection before m_live, so nothing may send through the live view after that point.
    m_live->setControlSender(
        [connection](const dvr::Message& message) { return connection->sendCommand(message); });
    m_connection->setChannelOpener(m_live.get());
    m_connection->setDisconnectSteps(this);
    // The sound uses the connection's sockets; the connection joins its
    // threads (DisconnectSteps::joinAudio) before it frees them.
    m_audio = std::make_unique<dvr::LiveAudio>(*m_connection, mixer);
    dvr::LiveAudio* audio = m_audio.get();
    m_live->setMicrophoneStart([audio] { audio->StartMicrophone(); });
    // A click on an entry is enough to store these two texts; Connect need not follow.
    connect(&m_addressList, &CAddressList::entrySelected, this,
            [this](const QString& user, const QString& password) {
                m_loginUser = user;
                m_loginPassword = password;
            });
    // Comes last because start-up already uses all three objects: the panes register with m_live,
    // the slider takes its position from m_audio, and the repaint delay is read from m_connection.
    OnInitDialog();
}

CRV_PYLO_NetViewerDlg::~CRV_PYLO_NetViewerDlg()
{
    Shutdown();
}

// Gives null for an id without a button. The start-up code connects to the result unchecked, so an
// id used there must appear in layout::MainButtons.
CSkinButton* CRV_PYLO_NetViewerDlg::Button(int controlId) const
{
    const auto found = m_buttons.find(controlId);
    return found == m_buttons.end() ? nullptr : found->second;
}

CChildWindow* CRV_PYLO_NetViewerDlg::VideoWindow(int k) const
{
    // k counts from 0 while channels count from 1: channel 16 is window 15, and k = 16 gives null.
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
    // Qt hides a visible window when its flags change, so this is done before the first show.
    setWindowFlag(Qt::WindowMinimizeButtonHint);
    setWindowTitle(QString::fromLatin1(kCaption));
    setWindowIcon(QIcon(viewerPixmap(ids::AppIcon)));

    // The order matters: the buttons take the three pictures loaded by ApplySkin, and the two
    // connect steps look up buttons and boxes that must already be in their maps.
    ApplySkin();
    PlaceSkinButtons();
    PlaceCheckBoxes();
    PlaceDrawings();
    ConnectButtons();
    ConnectLiveControls();

    m_volumeSlider =
        new dvr::ui::BitmapSlider(control::kVolumeSlider, QStringLiteral("Volume"), this);
    m_volumeSlider->SetBitmapChannel(viewerPixmap(ids::VolumeChannel), viewerPixmap(ids::VolumeChannelActive));
    // The limits come from the mute logic, so the slider and SpeakerMute count positions on the
    // same scale.
    m_volumeSlider->SetRange(dvr::SpeakerMute::kSliderMin, dvr::SpeakerMute::kSliderMax);
    m_volumeSlider->setGeometry(toQRect(layout::VolumeSlider));
    ApplyVolume(m_audio->volume().StartUp());
    ConnectAudioControls();

    DrawPresetNumber();
    UpdateClock();
    CreateVideoWindows();
    CreateRemoteSetup();
    CreateHealthWindow();
    CreateLogView();

    m_timers.SetTimer(dvr::kPollTimerId, dvr::kPollPeriod);
    m_timers.SetTimer(dvr::kClockTimerId, dvr::kClockPeriod);

    // The record folder exists whatever RECDIR names; then Setting.ini,
    // written with the defaults when it is missing.
    dvr::createStartupFolder(m_settings, dvr::SettingsOwner::viewer);
    m_settings = dvr::loadStartupSettings(m_config, dvr::settingsFilePath(),
                                          dvr::SettingsOwner::viewer);
    ApplyLocalSettings();

    CreateEventLog();
    CreateCaptureDialog();
    CreateLocalSettingDialog();
    // One repaint of panes and window after start-up; OnTimer kills this timer at its first tick.
    m_timers.SetTimer(dvr::kRepaintTimerId, m_connection->timing().repaintDelay);
}

void CRV_PYLO_NetViewerDlg::CreateLocalSettingDialog()
{
    dvr::viewer::LocalSetting::Hooks hooks;
    // A colour picked in the list reaches the captions at once.
    hooks.fontColorChanged = [this] { ApplyLocalSettings(); };
    // Created once the settings are loaded and then kept: OnSetting runs this same object each
    // time.
    m_localSetting = new dvr::viewer::LocalSetting(this, m_settings, dvr::settingsFilePath(),
                                                   std::move(hooks));
}

// Runs at start-up, at a colour change while the settings dialog is open, and after that dialog
// closes. The checks cover a call after Shutdown has emptied both pointers.
void CRV_PYLO_NetViewerDlg::ApplyLocalSettings()
{
    if (m_connection)
        m_connection->setLocalSettings(m_settings);
    if (m_live)
        m_live->setLocalSettings(m_settings);
}

void CRV_PYLO_NetViewerDlg::ApplySkin()
{
    m_skinNormal = viewerPixmap(ids::SkinNormal);
    m_skinPressed = viewerPixmap(ids::SkinPressed);
    m_skinLit = viewerPixmap(ids::SkinLit);
    // On a repeated call the old skin goes first, and its dragFinished connection with it, so one
    // drag does not trigger the repaint twice.
    delete m_skin;
    m_skin = new dvr::ui::SkinnedWindow(this, QString::fromLatin1(kCaption), m_skinNormal,
                                        dvr::ui::skinPicture(SkinSet::Viewer, ids::SkinMask));
    // Escape in a QDialog means reject, which would end the main window and with it the program.
    m_skin->SwallowEnterAndEscape(true);
    // The end of a drag repaints the window.
    connect(m_skin, &dvr::ui::SkinnedWindow::dragFinished, this, [this] {
        // Makes up for the calls that PresentPanes skipped while the window was being dragged.
        PresentPanes();
        update();
    });
}

void CRV_PYLO_NetViewerDlg::PlaceSkinButtons()
{
    for (const dvr::skin::ButtonPlace& place : layout::MainButtons) {
        // The reference points into the map, where a new id starts as null, so the assignment
        // below also registers the button. On a repeated call the existing button is kept with its
        // connections and only gets its pictures and place again.
        auto*& button = m_buttons[place.controlId];
        if (!button) {
            button = new CSkinButton(QString::fromLatin1(place.text), this);
            button->setAccessibleName(accessibleNameOf(place));
        }
        // Each button gets the same three whole-window pictures; only the placement tells them
        // apart.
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
        // One picture serves four of the five states, so only a press changes the look of a box.
        const QPixmap face = viewerPixmap(normal);
        // Normal, pressed, hover, disabled, focus, mask.
        box->SetBitmaps(face, viewerPixmap(pressed), face, face, face,
                        dvr::ui::skinPicture(SkinSet::Viewer, mask));
        box->setGeometry(toQRect(rect));
        m_checkBoxes[id] = box;
        return box;
    };
    for (const BoxPlace& b : boxes)
        place(b.id, QString::fromLatin1(b.text), b.rect, b.normal, b.pressed, b.mask);
    // k runs from 0 to 15 for ids, rectangles and pictures, while the caption shows the channel
    // number: k = 0 reads "1".
    for (int k = 0; k < 16; ++k) {
        auto* box = place(control::channelBox(k), QString::number(k + 1), layout::channelBox(k),
                          ids::channelBoxNormal(k), ids::channelBoxPressed(k),
                          ids::ChannelBoxMask);
        box->setAccessibleName(QStringLiteral("Channel %1").arg(k + 1));
        // After start-up every channel's pane is on screen.
        box->setChecked(true);
    }
}

// Must run before DrawPresetNumber, UpdateClock and SetStatusText, which use these drawings
// without a null check.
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
    // Takes handlers without arguments. Buttons that must pass a pane count or their own id are
    // connected in ConnectLiveControls.
    const auto on = [this](int id, void (CRV_PYLO_NetViewerDlg::*handler)()) {
        connect(Button(id), &CSkinButton::clicked, this, handler);
    };
    on(control::kConnect, &CRV_PYLO_NetViewerDlg::OnConnect);
    on(control::kDisconnect, &CRV_PYLO_NetViewerDlg::Disconnect);
    on(control::kPower, &CRV_PYLO_NetViewerDlg::OnPower);
    on(control::kMinimise, &CRV_PYLO_NetViewerDlg::OnMinimise);
    on(control::kRemoteSetup, &CRV_PYLO_NetViewerDlg::OnRemoteSetup);
    on(control::kRemoteSearch, &CRV_PYLO_NetViewerDlg::OnRemoteSearch);
    on(control::kSetting, &CRV_PYLO_NetViewerDlg::OnSetting);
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
        // Channel 7 has k = 6, so column 2 and row 1: its pane starts at x = 20 + 382 = 402 and y
        // = 20 + 143 = 163.
        window->setGeometry(20 + 191 * column, 20 + 143 * row, 189, 141);
        // Follows each change of geometry; moveEvent repeats it when the whole window moves.
        window->UpdateScreenRect();
        window->show();
        connect(window, &CChildWindow::childClicked, this,
                &CRV_PYLO_NetViewerDlg::OnSelectAudioChannel);
        connect(window, &CChildWindow::childDblClicked, this,
                &CRV_PYLO_NetViewerDlg::OnSelectChannel);
        m_videoWindows[k] = window;
        m_videoSinks[k] = VideoWindowSink(window);
        // The live view is given the address of the array element, which is therefore filled
        // first. It counts channels from 1, so pane 0 is registered as channel 1.
        m_live->setSink(k + 1, &m_videoSinks[k]);
    }
    PresentPanes();
}

// Does nothing during a drag; the dragFinished handler calls it again afterwards. The panes are
// used unchecked, so CreateVideoWindows must have filled the array.
void CRV_PYLO_NetViewerDlg::PresentPanes()
{
    if (m_skin && m_skin->IsDragging())
        return;
    for (CChildWindow* window : m_videoWindows)
        window->Present(ChildOsd{});
}

// Unlike PresentPanes this also draws during a drag, so the last pictures do not stay on screen
// after a disconnect.
void CRV_PYLO_NetViewerDlg::ShowNoSignalPanes()
{
    for (CChildWindow* window : m_videoWindows) {
        window->ShowNoSignal();
        window->Present(ChildOsd{});
    }
}

void CRV_PYLO_NetViewerDlg::ConnectLiveControls()
{
    const std::pair<int, int> splits[] = {
        {control::kOneChannel, 1},   {control::kFourChannels, 4},  {control::kSixChannels, 6},
        {control::kEightChannels, 8}, {control::kTenChannels, 10}, {control::kSixteenChannels, 16},
    };
    // The init capture gives each lambda its own copy of the pane count; before C++20 a structured
    // binding could not be captured by its name alone.
    for (const auto& [id, panes] : splits)
        connect(Button(id), &CSkinButton::clicked, this, [this, panes = panes] { OnSplit(panes); });
    for (const dvr::skin::ButtonPlace& place : layout::MainButtons) {
        const int id = place.controlId;
        // The first lookup that knows the id decides. Buttons such as CONNECT match none of the
        // three, keep the null handler and are left to the other connect steps.
        void (CRV_PYLO_NetViewerDlg::*handler)(int) = nullptr;
        if (dvr::ptzCommandForControl(id))
            handler = &CRV_PYLO_NetViewerDlg::OnPtzButton;
        else if (dvr::presetDigitForControl(id))
            handler = &CRV_PYLO_NetViewerDlg::OnPresetDigit;
        else if (dvr::presetCommandForControl(id))
            handler = &CRV_PYLO_NetViewerDlg::OnPresetButton;
        if (handler)
            connect(Button(id), &CSkinButton::clicked, this, [this, handler, id] { (this->*handler)(id); });
    }
    for (int k = 0; k < 16; ++k)
        connect(CheckBox(control::channelBox(k)), &dvr::ui::SkinCheckBox::clicked, this,
                [this, k] { OnChannelCheck(k + 1); });
    connect(CheckBox(control::kRecordBox), &dvr::ui::SkinCheckBox::clicked, this,
            &CRV_PYLO_NetViewerDlg::OnRecord);
}

void CRV_PYLO_NetViewerDlg::CreateEventLog()
{
    // A log that cannot be created costs one message; start-up goes on.
    if (!m_eventLog.create())
        dvr::ui::ShowMessage(QString::fromLatin1(dvr::kNotCreateLogFile), this);
}

// --- fixed drawings ---

void CRV_PYLO_NetViewerDlg::SetStatusText(const QString& text)
{
    // Text and drawing are both up to date before the signal goes out, so a listener never finds
    // the old status.
    m_statusText = text;
    m_statusDrawing->setText(text);
    emit statusTextChanged(text);
}

void CRV_PYLO_NetViewerDlg::DrawPresetNumber()
{
    // Shows 0 once Shutdown has freed the live view.
    m_presetDrawing->setText(QString::number(m_live ? m_live->preset().number() : 0));
}

void CRV_PYLO_NetViewerDlg::UpdateClock()
{
    // Both texts come from one reading of the clock, so they cannot differ by a second.
    const std::tm local = dvr::localTimeOf(std::chrono::system_clock::now());
    m_clockText = QString::fromStdString(dvr::clockText(local));
    m_dateTimeText = QString::fromStdString(dvr::dateTimeText(local));
    m_clockDrawing->setText(m_clockText);
}

// --- timers ---

void CRV_PYLO_NetViewerDlg::OnTimer(int id)
{
    // A timer runs on until it is killed. The one-shot cases therefore kill theirs before they
    // act, so that a dialog or message box opened by the work cannot let the same timer fire
    // again.
    switch (id) {
    case dvr::kPowerOffTimerId:
        m_timers.KillTimer(id);
        EndDialog();
        // Leaves without the polling tail: EndDialog has run Shutdown, and the connection is gone.
        return;
    case dvr::kCleanupTimerId:
        m_timers.KillTimer(id);
        ShowNoSignalPanes();
        if (m_connection)
            m_connection->FinishDisconnect();
        update();
        break;
    case dvr::kStreamLostTimerId:
        m_timers.KillTimer(id);
        if (m_connection)
            m_connection->ReportLostStreams();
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
        // This timer is not killed here: without a connection a tick sends nothing, and the next
        // tick checks again.
        if (m_connection && m_connection->state().connected())
            m_connection->sendCommand(dvr::healthRequest());
        break;
    case dvr::kRemoteSearchTimerId:
        m_timers.KillTimer(id);
        OpenRemoteSearch();
        break;
    // The poll timer has no case of its own; its whole work is the tail below.
    default:
        break;
    }
    RunPollingTail();
}

// Runs after each tick except power-off, so a due dialog opens at the next tick of whichever timer
// comes first. If both pop-ups are due in one tick, motion opens before alarm.
void CRV_PYLO_NetViewerDlg::RunPollingTail()
{
    if (!m_connection)
        return;
    dvr::ConnectionState& state = m_connection->state();
    if (state.takeSetupComplete())
        emit remoteSetupDue();
    if (m_popups.TakeDue(dvr::EventKind::Motion)) {
        emit motionPopupDue();
        ShowMotionPopup();
    }
    if (m_popups.TakeDue(dvr::EventKind::Alarm)) {
        emit alarmPopupDue();
        ShowAlarmPopup();
    }
}

// --- alarm and motion pop-ups ---

void CRV_PYLO_NetViewerDlg::ShowMotionPopup()
{
    ShowEventPopup(dvr::EventKind::Motion);
}

void CRV_PYLO_NetViewerDlg::ShowAlarmPopup()
{
    ShowEventPopup(dvr::EventKind::Alarm);
}

void CRV_PYLO_NetViewerDlg::ShowEventPopup(dvr::EventKind kind)
{
    // No text means that no pop-up is to open for this kind now.
    const std::optional<std::string> text = m_popups.Open(kind);
    if (!text)
        return;
    const QString shown = QString::fromStdString(*text);
    EventPopupDialog* popup = nullptr;
    if (kind == dvr::EventKind::Alarm)
        m_alarmPopup = popup = new CAlt_Alarm(shown, m_popupLifetime, this);
    else
        m_motionPopup = popup = new CAlt_Motion(shown, m_popupLifetime, this);
    connect(popup, &EventPopupDialog::viewRequested, this, [this, kind] { ViewEventChannel(kind); });
    // Both records of the open pop-up are cleared together: m_popups learns that it has closed,
    // and the member pointer is emptied so that it does not outlast the dialog.
    connect(popup, &EventPopupDialog::ended, this, [this, kind] {
        m_popups.Closed(kind);
        (kind == dvr::EventKind::Alarm ? m_alarmPopup : m_motionPopup) = nullptr;
    });
    // Shown without a modal loop, so polling goes on and an alarm and a motion pop-up can be open
    // side by side.
    popup->show();
}

void CRV_PYLO_NetViewerDlg::ViewEventChannel(dvr::EventKind kind)
{
    // A channel outside 1 to 16 leaves the layout as it is.
    const int channel = m_popups.Channel(kind);
    if (m_connection && channel >= 1 && channel <= 16)
        ApplyLayout(m_live->ViewEventChannel(channel, m_connection->state()));
}

// --- buttons ---

void CRV_PYLO_NetViewerDlg::OnConnect()
{
    // Asked before the address book opens, so the user does not pick an entry that could not be
    // connected.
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
    // Done first, so a muted speaker gets its volume back on both paths below, even before the
    // delayed one reaches Shutdown.
    RestoreMutedVolume();
    if (!m_connection || !m_connection->state().connected()) {
        EndDialog();
        return;
    }
    Disconnect();
    // With a connection the window stays open for the delay after Disconnect; the timer then ends
    // it.
    m_timers.SetTimer(dvr::kPowerOffTimerId, dvr::kPowerOffDelay);
}

void CRV_PYLO_NetViewerDlg::OnRemoteSetup()
{
    // Without a connection the click is ignored silently; only a missing right is worth a message.
    if (!m_connection || !m_connection->state().connected())
        return;
    if (!m_connection->state().hasRight(dvr::UserRight::Setup)) {
        dvr::ui::ShowMessage(QString::fromLatin1(dvr::kUserNotAuthorized), this);
        return;
    }
    // The dialog opens from the polling tail once the last setting is in.
    m_connection->RequestAllSettings();
}

void CRV_PYLO_NetViewerDlg::OnRemoteSearch()
{
    // All checks come before Disconnect, so a refused search leaves the live connection as it was.
    if (!m_connection || !m_connection->state().connected())
        return;
    const dvr::ConnectionState& state = m_connection->state();
    if (!state.hasRight(dvr::UserRight::Search)) {
        dvr::ui::ShowMessage(QString::fromLatin1(dvr::kUserNotAuthorized), this);
        return;
    }
    if (state.searching())
        return;
    if (Recording()) {
        dvr::ui::ShowMessage(QString::fromLatin1(dvr::kNotChangeChannelWhenRecording), this);
        return;
    }
    // The live connection goes; the search window logs in on its own.
    Disconnect();
    // The search window is not opened here but at the timer's tick, a fixed delay after Disconnect
    // has been called.
    m_timers.SetTimer(dvr::kRemoteSearchTimerId, dvr::kRemoteSearchDelay);
}

void CRV_PYLO_NetViewerDlg::OnSetting()
{
    if (Recording())
        return;
    // The logout must not disconnect while the user is in the settings dialog. Afterwards the
    // period starts again in full.
    m_timers.KillTimer(dvr::kInactivityTimerId);
    m_localSetting->DoModal();
    RestartInactivityTimer();
    // Whichever button closed it: the values as they are now.
    ApplyLocalSettings();
    if (m_connection && m_live)
        m_live->SendViewFrameFlag(m_connection->state().connected());
}

void CRV_PYLO_NetViewerDlg::OnMinimise()
{
    showMinimized();
}

bool CRV_PYLO_NetViewerDlg::Recording() const
{
    return m_live && m_live->recording();
}

// --- live view: layouts, PTZ, presets, recording ---

void CRV_PYLO_NetViewerDlg::OnSplit(int panes)
{
    // Checking m_connection is enough for m_live too: the live view is created before the
    // connection and freed after it.
    if (m_connection)
        ApplyLayout(m_live->OnSplit(panes, m_connection->state()));
}

void CRV_PYLO_NetViewerDlg::OnChannelCheck(int channel)
{
    if (m_connection)
        ApplyLayout(m_live->OnChannelCheck(channel, m_connection->state()));
    // The click ticked or unticked the box itself; the boxes show the panes.
    SyncChannelChecks();
}

void CRV_PYLO_NetViewerDlg::OnSelectAudioChannel(int index)
{
    // Not while Disconnect is closing (its sockets are gone).
    if (!m_connection || m_connection->stopRequested() ||
        !m_live->OnSelectAudioChannel(index, m_connection->state()))
        return;
    // The cell's frame turns green, and the recorder sends that channel's sound.
    update();
    // Reached only when the live view has accepted the choice, so the frame on screen and the
    // channel being heard stay the same.
    m_audio->OnSelectAudioChannel(index);
}

void CRV_PYLO_NetViewerDlg::OnSelectChannel(int index)
{
    if (m_connection)
        ApplyLayout(m_live->OnSelectChannel(index, m_connection->state()));
}

void CRV_PYLO_NetViewerDlg::OnPtzButton(int controlId)
{
    if (m_connection)
        ApplyPtz(m_live->OnPtzButton(controlId, m_connection->state()));
}

void CRV_PYLO_NetViewerDlg::OnPresetDigit(int controlId)
{
    // Digits only change the number being entered, so they work without a connection; the preset
    // commands do ask for one.
    if (!m_live)
        return;
    m_live->OnPresetDigit(controlId);
    DrawPresetNumber();
}

void CRV_PYLO_NetViewerDlg::OnPresetButton(int controlId)
{
    if (m_connection)
        ApplyPtz(m_live->OnPresetButton(controlId, m_connection->state()));
}

void CRV_PYLO_NetViewerDlg::OnRecord()
{
    // The click has already changed the box, and its new state is passed on as the user's wish.
    // ApplyRecord then sets the box to what came of it, so a refused start unticks it again.
    if (m_connection)
        ApplyRecord(m_live->OnRecord(CheckBox(control::kRecordBox)->isChecked(),
                                     m_connection->state()));
}

// --- sound: listening, talk, volume ---

void CRV_PYLO_NetViewerDlg::ConnectAudioControls()
{
    connect(CheckBox(control::kTalkBox), &dvr::ui::SkinCheckBox::clicked, this,
            &CRV_PYLO_NetViewerDlg::OnTalk);
    connect(CheckBox(control::kMuteBox), &dvr::ui::SkinCheckBox::clicked, this,
            &CRV_PYLO_NetViewerDlg::OnMute);
    connect(m_volumeSlider, &dvr::ui::BitmapSlider::sliderMoving, this,
            &CRV_PYLO_NetViewerDlg::OnSliderMoving);
    connect(m_volumeSlider, &dvr::ui::BitmapSlider::sliderMoved, this,
            &CRV_PYLO_NetViewerDlg::OnSliderMoved);
}

void CRV_PYLO_NetViewerDlg::OnTalk()
{
    dvr::ui::SkinCheckBox* box = CheckBox(control::kTalkBox);
    // The box stays ticked only if talk really started: a refusal, or no audio object, unticks it.
    box->setChecked(m_audio && m_audio->OnTalk(box->isChecked()));
}

void CRV_PYLO_NetViewerDlg::OnMute()
{
    dvr::ui::SkinCheckBox* box = CheckBox(control::kMuteBox);
    if (!m_audio) {
        box->setChecked(false);
        return;
    }
    ApplyVolume(m_audio->volume().OnMute(box->isChecked()));
    // The tick is read back from the volume logic instead of being trusted from the click.
    box->setChecked(m_audio->volume().Muted());
}

void CRV_PYLO_NetViewerDlg::OnSliderMoving(int controlId, int)
{
    // During the drag only the picture follows; the volume changes when OnSliderMoved reports the
    // final position.
    if (controlId == control::kVolumeSlider)
        m_volumeSlider->update();
}

void CRV_PYLO_NetViewerDlg::OnSliderMoved(int controlId, int pos)
{
    if (controlId != control::kVolumeSlider || !m_audio)
        return;
    // The answer goes back to the slider, which thus shows the position the volume logic settled
    // on.
    ApplyVolume(m_audio->volume().OnSliderMoved(pos));
}

void CRV_PYLO_NetViewerDlg::ApplyVolume(const dvr::VolumeSlider& slider)
{
    m_volumeSlider->SetPos(slider.position);
    m_volumeSlider->setEnabled(slider.enabled);
    m_volumeSlider->update();
}

void CRV_PYLO_NetViewerDlg::RestoreMutedVolume()
{
    if (!m_audio)
        return;
    // Holds a value only when there is something to restore, so OnPower and Shutdown can both call
    // this.
    if (const std::optional<dvr::VolumeSlider> slider = m_audio->volume().RestoreOnExit()) {
        ApplyVolume(*slider);
        CheckBox(control::kMuteBox)->setChecked(false);
    }
}

void CRV_PYLO_NetViewerDlg::ApplyLayout(const dvr::LayoutOutcome& outcome)
{
    if (outcome.restartInactivityTimer)
        RestartInactivityTimer();
    if (!outcome.messageBox.empty())
        dvr::ui::ShowMessage(QString::fromStdString(outcome.messageBox), this);
    // The timer and the message above also apply to a refused layout; from here on the panes
    // change.
    if (!outcome.applied())
        return;
    // Everything is hidden first, so a channel missing from the new layout disappears without
    // being looked for.
    for (CChildWindow* window : m_videoWindows)
        window->hide();
    for (const dvr::PanePlacement& pane : outcome.panes) {
        // Guards the index below: channel 0 would otherwise become element -1.
        if (pane.channel < 1 || pane.channel > 16)
            continue;
        CChildWindow* window = m_videoWindows[static_cast<std::size_t>(pane.channel - 1)];
        window->setGeometry(pane.rect.left, pane.rect.top, pane.rect.width, pane.rect.height);
        window->UpdateScreenRect();
        window->show();
    }
    SyncChannelChecks();
    update();
}

void CRV_PYLO_NetViewerDlg::ApplyPtz(const dvr::PtzOutcome& outcome)
{
    if (outcome.restartInactivityTimer)
        RestartInactivityTimer();
    if (!outcome.messageBox.empty())
        dvr::ui::ShowMessage(QString::fromStdString(outcome.messageBox), this);
    // Redrawn after each command, also a refused one, since the live view may have changed the
    // number.
    DrawPresetNumber();
}

void CRV_PYLO_NetViewerDlg::ApplyRecord(const dvr::RecordOutcome& outcome)
{
    CheckBox(control::kRecordBox)->setChecked(outcome.recording);
    if (!outcome.statusText.empty())
        SetStatusText(QString::fromStdString(outcome.statusText));
}

void CRV_PYLO_NetViewerDlg::RestartInactivityTimer()
{
    const int32_t logout = m_connection ? m_connection->state().logoutTime() : 0;
    // The logout time is in milliseconds: 300000 gives five minutes. Zero or less starts no timer.
    if (logout > 0)
        m_timers.SetTimer(dvr::kInactivityTimerId, std::chrono::milliseconds(logout));
}

void CRV_PYLO_NetViewerDlg::SyncChannelChecks()
{
    if (!m_live)
        return;
    const dvr::ChannelFlags& visible = m_live->layout().channelChecks();
    // The flags are indexed by channel number, so box 0 reads element 1 and element 0 is not used
    // here.
    for (int k = 0; k < 16; ++k)
        CheckBox(control::channelBox(k))->setChecked(visible[static_cast<std::size_t>(k + 1)]);
}

void CRV_PYLO_NetViewerDlg::paintEvent(QPaintEvent*)
{
    // Under the panes: the video area black, then each cell's outline (a
    // 2-pixel line along its rectangle) in the gaps between the panes.
    QPainter painter(this);
    const dvr::PaneRect& area = dvr::kVideoArea;
    painter.fillRect(QRect(area.left, area.top, area.width, area.height), Qt::black);
    // After Shutdown there is no layout to outline, and a late repaint stops at the black area.
    if (!m_live)
        return;
    for (const dvr::Outline& outline : m_live->layout().PaintOutlines()) {
        const QColor colour = QColor::fromRgb(outline.colour);
        const dvr::PaneRect& r = outline.rect;
        const int pen = dvr::kOutlinePenWidth;
        // Half the pen goes outside the rectangle. With a pen of 2 and edges at 100 and 300, the
        // side bars start at 99 and 299, and the top bar is 299 - 99 + 2 = 202 wide, which closes
        // the corners.
        const int left = r.left - pen / 2;
        const int top = r.top - pen / 2;
        const int right = r.right() - pen / 2; // the line's first column
        const int bottom = r.bottom() - pen / 2;
        painter.fillRect(QRect(left, top, right - left + pen, pen), colour);
        painter.fillRect(QRect(left, bottom, right - left + pen, pen), colour);
        painter.fillRect(QRect(left, top, pen, bottom - top + pen), colour);
        painter.fillRect(QRect(right, top, pen, bottom - top + pen), colour);
    }
}

void CRV_PYLO_NetViewerDlg::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // The panes keep their place inside the window but not on the screen. Moves can arrive before
    // CreateVideoWindows has run, hence the null check.
    for (CChildWindow* window : m_videoWindows)
        if (window)
            window->UpdateScreenRect();
}

// --- the end ---

void CRV_PYLO_NetViewerDlg::EndDialog()
{
    done(QDialog::Accepted);
}

// QDialog's accept, reject and close request all end here, so each of them stops the threads
// before the modal loop returns.
void CRV_PYLO_NetViewerDlg::done(int result)
{
    Shutdown();
    QDialog::done(result);
}

void CRV_PYLO_NetViewerDlg::Shutdown()
{
    // Makes a second call harmless: done() usually comes first and the destructor follows. When a
    // termination signal leaves the event loop without done(), the destructor's call does the
    // work.
    if (!m_connection)
        return;
    // The search window's session and its threads go first.
    delete m_remoteSearch;
    m_remoteSearch = nullptr;
    // Orderly first (recording index, audio off), then the threads are joined
    // and the sockets freed before any window goes.
    // The setup's pages reach the connection: they go first.
    if (m_remoteDlg && m_remoteDlg->isVisible())
        m_remoteDlg->done(QDialog::Rejected);
    m_connection->Disconnect();
    if (m_health)
        m_health->StopRefresh();
    // Needs m_audio and the mute box, so it must come before the resets below.
    RestoreMutedVolume();
    // The connection joins the audio threads through joinAudio(); the sound
    // objects' own threads (capture, playback) end with m_audio.
    m_connection.reset();
    // The audio and the live view go after the connection because its closing still calls into
    // them.
    m_audio.reset();
    m_live.reset();
}
