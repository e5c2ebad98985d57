#include "player/CRV_Pylo_FilePlayerDlg.h"

#include "media/widgets/CChildWindow.h"
#include "platform/ui/BitmapSlider.h"
#include "platform/ui/CSkinButton.h"
#include "platform/ui/SkinCheckBox.h"
#include "platform/ui/SkinnedWindow.h"
#include "player/CAboutDlg.h"
#include "player/CIDXDLG.h"
#include "player/core/CaptionText.h"
#include "player/core/PlayerDeinterlace.h"
#include "player/core/PlayerWindowIds.h"
#include "resources/ResourceIds.h"
#include "resources/SkinLayout.h"
#include "resources/SkinPictures.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>

#include <algorithm>
#include <limits>

namespace {

using dvr::ui::SkinSet;
namespace ids = dvr::res::player;
namespace layout = dvr::skin::player;
namespace control = dvr::player::control;

constexpr const char* kCaption = "H264 File Player";
// "??(" written apart so that it is not read as a trigraph.
constexpr const char* kAboutItemText = "Velorin Pylo FilePlayer ?"
                                       "?(&A)...";

QPixmap picture(int id)
{
    return QPixmap::fromImage(dvr::ui::skinPicture(SkinSet::Player, id));
}

QRect toQRect(const dvr::skin::Rect& r)
{
    return {r.x, r.y, r.width, r.height};
}

QRect toQRect(const dvr::player::LayoutRect& r)
{
    return {r.left, r.top, r.width, r.height};
}

QColor toQColor(const dvr::player::LayoutColor& c)
{
    return {c.r, c.g, c.b};
}

// "Arial" (or the face that stands in for it) whose cell is `height` pixels.
QFont arialOfHeight(int height)
{
    QFont face;
    face.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    face.setStyleHint(QFont::SansSerif);
    face.setStyleStrategy(QFont::PreferAntialias);
    face.setPixelSize(height);
    return face;
}

int toInt(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

} // namespace

CRV_Pylo_FilePlayerDlg::CRV_Pylo_FilePlayerDlg(QWidget* parent)
    : CRV_Pylo_FilePlayerDlg(parent, Options{})
{
}

CRV_Pylo_FilePlayerDlg::CRV_Pylo_FilePlayerDlg(QWidget* parent, Options options)
    : QDialog(parent), m_options(std::move(options)),
      m_timers([this](int id) { OnTimer(id); }, this)
{
    OnInitDialog();
}

CRV_Pylo_FilePlayerDlg::~CRV_Pylo_FilePlayerDlg()
{
    Shutdown();
}

CSkinButton* CRV_Pylo_FilePlayerDlg::Button(int controlId) const
{
    const auto found = m_buttons.find(controlId);
    return found == m_buttons.end() ? nullptr : found->second;
}

CChildWindow* CRV_Pylo_FilePlayerDlg::ChannelWindow(int channel) const
{
    return dvr::player::isValidChannel(channel) ? m_channelWindow[static_cast<size_t>(channel)]
                                                : nullptr;
}

dvr::ui::SkinCheckBox* CRV_Pylo_FilePlayerDlg::CheckBox(int controlId) const
{
    const auto found = m_checkBoxes.find(controlId);
    return found == m_checkBoxes.end() ? nullptr : found->second;
}

// --- start-up ---

void CRV_Pylo_FilePlayerDlg::OnInitDialog()
{
    setWindowFlag(Qt::WindowMinimizeButtonHint);
    setWindowIcon(QIcon(picture(ids::AppIcon)));
    ApplySkin();
    PlaceSkinButtons();
    PlaceSliders();
    PlaceCheckBoxes();
    PlaceTexts();
    CreateVideoWindows();
    CreateHiddenSpeedButtons();
    m_indexDialog = new CIDXDLG(this);
    ConnectControls();
    CreateCaptureDialog();
    CreateSettingDialogs();

    // Every channel shown in the sixteen-channel layout, channel 1 selected.
    SyncChannelChecks();

    LoadSettings();
    StartEngine();
    m_timers.SetTimer(dvr::player::kStopTimerId, dvr::player::kStopTimerPeriod);
}

void CRV_Pylo_FilePlayerDlg::ApplySkin()
{
    m_skinNormal = picture(ids::SkinNormal);
    m_skinPressed = picture(ids::SkinPressed);
    m_skinLit = picture(ids::SkinLit);
    m_skin = new dvr::ui::SkinnedWindow(this, QString::fromLatin1(kCaption), m_skinNormal,
                                        dvr::ui::skinPicture(SkinSet::Player, ids::SkinMask));
    m_skin->SwallowEnterAndEscape(true);
    // The end of a drag repaints the window.
    connect(m_skin, &dvr::ui::SkinnedWindow::dragFinished, this, [this] { update(); });
}

void CRV_Pylo_FilePlayerDlg::PlaceSkinButtons()
{
    for (const dvr::skin::ButtonPlace& place : layout::MainButtons) {
        auto* button = new CSkinButton(QString::fromLatin1(place.text), this);
        button->SetBitmaps(m_skinNormal, m_skinPressed, m_skinLit);
        button->SetPlacement(place.rect.x, place.rect.y, place.rect.width, place.rect.height);
        m_buttons[place.controlId] = button;
    }
    // The symbols of the transport buttons get names that say what they do.
    const std::pair<int, const char*> names[] = {{control::kFastBackward, "Fast backward"},
                                                 {control::kStepBackward, "Step backward"},
                                                 {control::kStepForward, "Step forward"},
                                                 {control::kFastForward, "Fast forward"}};
    for (const auto& [id, name] : names)
        Button(id)->setAccessibleName(QString::fromLatin1(name));
}

void CRV_Pylo_FilePlayerDlg::CreateHiddenSpeedButtons()
{
    for (const auto& [id, text] : {std::pair{control::kSpeedDown, "-"}, {control::kSpeedUp, "+"}}) {
        auto* button = new CSkinButton(QString::fromLatin1(text), this);
        button->hide();
        m_buttons[id] = button;
    }
}

void CRV_Pylo_FilePlayerDlg::PlaceSliders()
{
    m_timeBar = new dvr::ui::BitmapSlider(control::kTimeBar, QStringLiteral("Time bar"), this);
    m_timeBar->SetBitmapChannel(picture(ids::TimeBarChannel), picture(ids::TimeBarChannelActive));
    m_timeBar->SetBitmapThumb(picture(ids::TimeBarThumb), picture(ids::TimeBarThumbActive));
    m_timeBar->DrawFocusRect(false);
    m_timeBar->SetRange(m_timeBarMin, m_timeBarMax);
    m_timeBar->SetPos(0);
    m_timeBar->SetMargin(0, 0, 0, 0);
    m_timeBar->setGeometry(toQRect(layout::TimeBar));
    m_timeBar->setEnabled(true);

    m_volumeBar = new dvr::ui::BitmapSlider(control::kVolumeBar, QStringLiteral("Volume"), this);
    m_volumeBar->SetBitmapChannel(picture(ids::VolumeChannel), picture(ids::VolumeChannelActive));
    m_volumeBar->SetRange(0, 65535);
    m_volumeBar->SetMargin(4, 0, 4, 0);
    m_volumeBar->SetPageSize(10);
    m_volumeBar->setGeometry(toQRect(layout::VolumeBar));
}

void CRV_Pylo_FilePlayerDlg::PlaceCheckBoxes()
{
    const auto place = [this](int id, const QString& text, const dvr::skin::Rect& rect, int normal,
                              int pressed, int mask) {
        auto* box = new dvr::ui::SkinCheckBox(text, this);
        const QPixmap face = picture(normal);
        // Normal, pressed, hover, disabled, focus, mask.
        box->SetBitmaps(face, picture(pressed), face, face, face,
                        dvr::ui::skinPicture(SkinSet::Player, mask));
        box->setGeometry(toQRect(rect));
        m_checkBoxes[id] = box;
        return box;
    };
    place(control::kMuteBox, QStringLiteral("MUTE"), layout::MuteBox, ids::MuteNormal,
          ids::MutePressed, ids::MuteMask);
    for (int ch = 1; ch <= dvr::player::CHANNEL_COUNT; ++ch) {
        auto* box =
            place(control::channelBox(ch), QString::number(ch), layout::channelBox(ch),
                  ids::channelBoxNormal(ch), ids::channelBoxPressed(ch), ids::ChannelBoxMask);
        box->setAccessibleName(QStringLiteral("Channel %1").arg(ch));
    }
}

void CRV_Pylo_FilePlayerDlg::PlaceTexts()
{
    // The status text: white on black in "Arial" of 15 pixels.
    m_statusLabel = new QLabel(this);
    m_statusLabel->setAccessibleName(QStringLiteral("STATUS :"));
    m_statusLabel->setGeometry(toQRect(layout::StatusText));
    m_statusLabel->setFont(arialOfHeight(15));
    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_statusLabel->setAutoFillBackground(true);
    QPalette colours = m_statusLabel->palette();
    colours.setColor(QPalette::Window, Qt::black);
    colours.setColor(QPalette::WindowText, Qt::white);
    m_statusLabel->setPalette(colours);

    // The indexing progress of FILE takes the status text's place while it runs.
    m_progressBar = new QProgressBar(this);
    m_progressBar->setAccessibleName(QStringLiteral("Indexing progress"));
    m_progressBar->setGeometry(toQRect(layout::StatusText));
    m_progressBar->setTextVisible(false);
    m_progressBar->hide();
}

void CRV_Pylo_FilePlayerDlg::CreateVideoWindows()
{
    for (int ch = 1; ch <= dvr::player::CHANNEL_COUNT; ++ch) {
        auto* window =
            new CChildWindow(CChildWindow::kPlayerSurfaceWidth, CChildWindow::kPlayerSurfaceHeight,
                             ChildWindowMode::Player, this);
        window->SetChannelIndex(ch - 1);
        window->setObjectName(QString::number(control::videoWindow(ch - 1)));
        window->setAccessibleName(QStringLiteral("Channel %1 picture").arg(ch));
        window->setGeometry(toQRect(m_layout.WindowRect(ch)));
        window->show();
        window->UpdateScreenRect();
        connect(window, &CChildWindow::childClicked, this, &CRV_Pylo_FilePlayerDlg::OnChildClicked);
        connect(window, &CChildWindow::childDblClicked, this,
                &CRV_Pylo_FilePlayerDlg::OnChildDblClicked);
        m_channelWindow[static_cast<size_t>(ch)] = window;
        m_sinks[static_cast<size_t>(ch)] = std::make_unique<ChildWindowSink>(*window);
    }
}

void CRV_Pylo_FilePlayerDlg::ConnectControls()
{
    const auto on = [this](int id, void (CRV_Pylo_FilePlayerDlg::*handler)()) {
        connect(Button(id), &CSkinButton::clicked, this, handler);
    };
    on(control::kExit, &CRV_Pylo_FilePlayerDlg::OnOK);
    on(control::kFolder, &CRV_Pylo_FilePlayerDlg::OnFolder);
    on(control::kFile, &CRV_Pylo_FilePlayerDlg::OnFile);
    on(control::kStop, &CRV_Pylo_FilePlayerDlg::OnStop);
    on(control::kPlay, &CRV_Pylo_FilePlayerDlg::OnPlay);
    on(control::kPause, &CRV_Pylo_FilePlayerDlg::OnPause);
    on(control::kStepForward, &CRV_Pylo_FilePlayerDlg::OnStepForward);
    on(control::kStepBackward, &CRV_Pylo_FilePlayerDlg::OnStepBackward);
    on(control::kFastForward, &CRV_Pylo_FilePlayerDlg::OnFastForward);
    on(control::kFastBackward, &CRV_Pylo_FilePlayerDlg::OnFastBackward);
    on(control::kSpeedUp, &CRV_Pylo_FilePlayerDlg::OnSpeedUp);
    on(control::kSpeedDown, &CRV_Pylo_FilePlayerDlg::OnSpeedDown);
    for (dvr::ui::BitmapSlider* slider : {m_timeBar, m_volumeBar}) {
        connect(slider, &dvr::ui::BitmapSlider::sliderMoving, this,
                &CRV_Pylo_FilePlayerDlg::OnSliderMoving);
        connect(slider, &dvr::ui::BitmapSlider::sliderMoved, this,
                &CRV_Pylo_FilePlayerDlg::OnSliderMoved);
    }
    connect(CheckBox(control::kMuteBox), &dvr::ui::SkinCheckBox::clicked, this,
            &CRV_Pylo_FilePlayerDlg::OnMute);
    for (const dvr::skin::ButtonPlace& place : layout::MainButtons) {
        if (const int cells = control::layoutOfButton(place.controlId))
            connect(Button(place.controlId), &CSkinButton::clicked, this,
                    [this, cells] { OnSplit(cells); });
    }
    for (int ch = 1; ch <= dvr::player::CHANNEL_COUNT; ++ch)
        connect(CheckBox(control::channelBox(ch)), &dvr::ui::SkinCheckBox::clicked, this,
                [this, ch] { OnChannelCheck(ch); });
}

void CRV_Pylo_FilePlayerDlg::LoadSettings()
{
    m_settings =
        dvr::loadStartupSettings(m_config, dvr::settingsFilePath(), dvr::SettingsOwner::player);
    dvr::createStartupFolder(m_settings, dvr::SettingsOwner::player);
}

void CRV_Pylo_FilePlayerDlg::StartEngine()
{
    dvr::player::InitPlayerDeinterlace();
    dvr::player::PlaybackEngineOptions options;
    options.listener = this;
    for (int ch = 1; ch <= dvr::player::CHANNEL_COUNT; ++ch)
        options.sinks[static_cast<size_t>(ch)] = m_sinks[static_cast<size_t>(ch)].get();
    options.holdTimeout = m_options.holdTimeout;
    m_engine = std::make_unique<dvr::player::PlaybackEngine>(options);
    m_engine->SetOsdMode(dvr::player::OsdModeFromText(m_settings.osdMode));
    m_engine->SetFontColor(m_settings.fontColor);
    m_engine->SetLayout(m_layout.Layout());
    m_engine->Start();
    m_opener = std::make_unique<dvr::player::RecordingOpener>(*m_engine, m_options.isFixedDisk);

    // Channel 1's sound; the volume bar shows the speaker's volume.
    m_audioLink = std::make_unique<dvr::player::EngineAudioLink>(*m_engine);
    m_playerAudio = std::make_unique<dvr::player::PlayerAudio>(*m_audioLink, m_options.mixer);
    m_transport = std::make_unique<dvr::player::PlayerTransport>(*m_engine, *m_playerAudio);
    ShowVolume(m_playerAudio->volume().StartUp());
}

void CRV_Pylo_FilePlayerDlg::SetStatusText(const QString& text)
{
    m_statusText = text;
    // The text takes a smaller face when it is too long for the line; a text
    // still too long keeps its start and loses the middle of its file names
    // (all of it stays in the tool tip).
    constexpr int kLargest = 15;
    constexpr int kSmallest = 10;
    const int room = std::max(1, m_statusLabel->contentsRect().width() - 4);
    QFont face = arialOfHeight(kLargest);
    for (int height = kLargest; height >= kSmallest; --height) {
        face = arialOfHeight(height);
        if (QFontMetrics(face).horizontalAdvance(text) <= room)
            break;
    }
    const QFontMetrics metrics(face);
    QString shown = text;
    if (metrics.horizontalAdvance(text) > room) {
        const QString names = QStringLiteral(" in ");
        const qsizetype at = text.indexOf(names);
        const QString head = at >= 0 ? text.left(at + names.size()) : QString();
        const int headWidth = metrics.horizontalAdvance(head);
        shown = at >= 0 && headWidth < room
                    ? head + metrics.elidedText(text.mid(at + names.size()), Qt::ElideMiddle,
                                                room - headWidth)
                    : metrics.elidedText(text, Qt::ElideMiddle, room);
    }
    m_statusLabel->setFont(face);
    m_statusLabel->setText(shown);
    m_statusLabel->setToolTip(shown == text ? QString() : text);
}

void CRV_Pylo_FilePlayerDlg::ResetTimeBar(int64_t maximum, bool enabled)
{
    m_timeBarMin = 0;
    m_timeBarMax = toInt(std::max<int64_t>(maximum, 0));
    m_timeBarPos = 0;
    m_timeBar->SetRange(m_timeBarMin, m_timeBarMax);
    m_timeBar->SetPos(0);
    m_timeBar->setEnabled(enabled);
}

// --- painting ---

void CRV_Pylo_FilePlayerDlg::paintEvent(QPaintEvent*)
{
    // The skin itself is drawn underneath by the SkinnedWindow.
    QPainter painter(this);
    const QRect speedBox = toQRect(layout::SpeedBox);
    painter.fillRect(speedBox, Qt::black);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(arialOfHeight(16));
    painter.setPen(Qt::white);
    painter.drawText(speedBox, Qt::AlignCenter, m_speedText);

    painter.fillRect(toQRect(dvr::player::VIDEO_AREA), Qt::black);
    painter.setBrush(Qt::NoBrush);
    const auto frame = [&painter](const dvr::player::LayoutRect& r,
                                  const dvr::player::LayoutColor& colour) {
        painter.setPen(QPen(toQColor(colour), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.drawRect(toQRect(r));
    };
    if (m_frames == Frames::Click) {
        const std::vector<dvr::player::LayoutRect> frames = m_layout.ClickFrames();
        for (const dvr::player::LayoutRect& r : frames)
            frame(r, dvr::player::CELL_FRAME_COLOR);
        const int selected = m_layout.SelectedCellIndex();
        if (selected >= 0 && selected < static_cast<int>(frames.size()))
            frame(frames[static_cast<size_t>(selected)], dvr::player::SELECTED_FRAME_COLOR);
    }
}

// --- the window menu and the About box ---

QMenu* CRV_Pylo_FilePlayerDlg::CreateSystemMenu()
{
    auto* menu = new QMenu(this);
    menu->addSeparator();
    QAction* about = menu->addAction(QString::fromUtf8(kAboutItemText));
    connect(about, &QAction::triggered, this, [this] { OnSysCommand(kAboutCommand); });
    return menu;
}

void CRV_Pylo_FilePlayerDlg::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = CreateSystemMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void CRV_Pylo_FilePlayerDlg::OnSysCommand(int command)
{
    if ((command & 0xFFF0) != kAboutCommand)
        return;
    CAboutDlg about(this);
    about.exec();
}

// --- timers ---

void CRV_Pylo_FilePlayerDlg::OnTimer(int id)
{
    switch (id) {
    case dvr::player::kStopTimerId:
        m_timers.KillTimer(id);
        update();
        OnStop();
        break;
    case dvr::player::kFileIndexTimerId:
        OnFileIndexTimer();
        break;
    default:
        break;
    }
}

// --- the end ---

void CRV_Pylo_FilePlayerDlg::OnOK()
{
    // Leaving while muted gives the speaker its volume back.
    if (m_playerAudio && !m_shutDown) {
        if (const std::optional<dvr::VolumeSlider> slider = m_playerAudio->volume().RestoreOnExit())
            ShowVolume(*slider);
    }
    done(QDialog::Accepted);
}

void CRV_Pylo_FilePlayerDlg::done(int result)
{
    Shutdown();
    QDialog::done(result);
}

void CRV_Pylo_FilePlayerDlg::Shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    m_timers.KillTimer(dvr::player::kStopTimerId);
    m_timers.KillTimer(dvr::player::kFileIndexTimerId);
    // The sound first (its thread reads channel 1's state), then the index
    // worker (it may hold a channel's new file), then every decode thread; the
    // channel windows and files stay until the window goes.
    if (m_playerAudio)
        m_playerAudio->Stop();
    m_opener.reset();
    if (m_engine)
        m_engine->Shutdown();
}
