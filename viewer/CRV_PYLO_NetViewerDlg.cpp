#include "viewer/CRV_PYLO_NetViewerDlg.h"

#include "platform/ui/BitmapSlider.h"
#include "platform/ui/CSkinButton.h"
#include "platform/ui/SkinCheckBox.h"
#include "platform/ui/SkinnedWindow.h"
#include "resources/ResourceIds.h"
#include "resources/SkinLayout.h"
#include "resources/SkinPictures.h"
#include "viewer/FixedDrawing.h"
#include "viewer/core/MainWindowControls.h"
#include "viewer/core/MainWindowTimers.h"

#include <QCloseEvent>
#include <QIcon>

#include <ctime>

namespace {

using dvr::ui::SkinSet;
namespace ids = dvr::res::viewer;
namespace layout = dvr::skin::viewer;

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
    if (place.controlId == dvr::control::kMinimise)
        return QStringLiteral("Minimize");
    return QString::fromLatin1(place.text);
}

} // namespace

CRV_PYLO_NetViewerDlg::CRV_PYLO_NetViewerDlg(QWidget* parent)
    : QDialog(parent), m_timers([this](int id) { OnTimer(id); }, this), m_addressList(this)
{
    connect(&m_addressList, &CAddressList::entrySelected, this,
            [this](const QString& user, const QString& password) {
                m_loginUser = user;
                m_loginPassword = password;
            });
    OnInitDialog();
}

CRV_PYLO_NetViewerDlg::~CRV_PYLO_NetViewerDlg() = default;

CSkinButton* CRV_PYLO_NetViewerDlg::Button(int controlId) const
{
    const auto found = m_buttons.find(controlId);
    return found == m_buttons.end() ? nullptr : found->second;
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

    m_volumeSlider = new dvr::ui::BitmapSlider(dvr::control::kVolumeSlider,
                                               QStringLiteral("Volume"), this);
    m_volumeSlider->SetBitmapChannel(picture(ids::VolumeChannel), picture(ids::VolumeChannelActive));
    m_volumeSlider->SetRange(0, 65535);
    m_volumeSlider->setGeometry(toQRect(layout::VolumeSlider));

    DrawPresetNumber();
    UpdateClock();

    m_timers.SetTimer(dvr::kPollTimerId, dvr::kPollPeriod);
    m_timers.SetTimer(dvr::kClockTimerId, dvr::kClockPeriod);

    // The record folder exists whatever RECDIR names; then Setting.ini,
    // written with the defaults when it is missing.
    dvr::createStartupFolder(m_settings, dvr::SettingsOwner::viewer);
    m_settings = dvr::loadStartupSettings(m_config, dvr::settingsFilePath(),
                                          dvr::SettingsOwner::viewer);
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
    connect(Button(dvr::control::kPower), &CSkinButton::clicked, this,
            &CRV_PYLO_NetViewerDlg::OnPower);
    connect(Button(dvr::control::kMinimise), &CSkinButton::clicked, this,
            &CRV_PYLO_NetViewerDlg::OnMinimise);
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
        {dvr::control::kRecordBox, "REC", layout::RecordBox, ids::RecordNormal, ids::RecordPressed,
         ids::RecordMask},
        {dvr::control::kTalkBox, "TALK", layout::TalkBox, ids::TalkNormal, ids::TalkPressed,
         ids::TalkMask},
        {dvr::control::kMuteBox, "MUTE", layout::MuteBox, ids::MuteNormal, ids::MutePressed,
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
        auto* box = place(dvr::control::channelBox(k), QString::number(k + 1),
                          layout::channelBox(k), ids::channelBoxNormal(k),
                          ids::channelBoxPressed(k), ids::ChannelBoxMask);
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

// --- fixed drawings ---

void CRV_PYLO_NetViewerDlg::SetStatusText(const QString& text)
{
    m_statusText = text;
    m_statusDrawing->setText(text);
}

void CRV_PYLO_NetViewerDlg::DrawPresetNumber()
{
    m_presetDrawing->setText(QString::number(m_presetNumber));
}

void CRV_PYLO_NetViewerDlg::UpdateClock()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    m_clockText = QString::asprintf("%02d : %02d : %02d", local.tm_hour, local.tm_min,
                                    local.tm_sec);
    m_dateTimeText = QString::asprintf("%02d.%02d. %4d  %02d:%02d:%02d", local.tm_mon + 1,
                                       local.tm_mday, local.tm_year + 1900, local.tm_hour,
                                       local.tm_min, local.tm_sec);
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
    case dvr::kClockTimerId:
        UpdateClock();
        break;
    default:
        break;
    }
    RunPollingTail();
}

void CRV_PYLO_NetViewerDlg::RunPollingTail()
{
}

// --- buttons ---

void CRV_PYLO_NetViewerDlg::OnPower()
{
    EndDialog();
}

void CRV_PYLO_NetViewerDlg::OnMinimise()
{
    showMinimized();
}

void CRV_PYLO_NetViewerDlg::EndDialog()
{
    done(QDialog::Accepted);
}

// --- window events ---

void CRV_PYLO_NetViewerDlg::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
}

void CRV_PYLO_NetViewerDlg::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
}
