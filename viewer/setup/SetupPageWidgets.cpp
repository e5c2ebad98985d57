/*
 * Connects the controls of the system, display, camera and disk pages with their models. On
 * opening, a page loads its model from the host's settings and shows the model's choices; on an
 * update it takes the controls back into the model and sends the messages the model returns. The
 * display and camera pages show one channel at a time: a change of channel first takes the
 * controls, then lets the model switch inside editSettings, and last shows the new channel.
 */
#include "viewer/setup/SetupPageWidgets.h"

#include "viewer/setup/LimitedEdit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>

namespace dvr::setup {

namespace {

// Copies the pointers, not the characters: the texts must live until the list is built, where they
// become QStrings.
template <std::size_t N>
std::vector<const char*> textsOf(const std::array<const char*, N>& texts)
{
    return {texts.begin(), texts.end()};
}

QLineEdit* readOnlyEdit(bool centred = false)
{
    auto* edit = new QLineEdit;
    edit->setReadOnly(true);
    edit->setMinimumWidth(150);
    // The centred form, used beside the track bars, is fixed at 72 pixels in place of the minimum
    // of 150.
    if (centred) {
        edit->setAlignment(Qt::AlignCenter);
        edit->setFixedWidth(72);
        edit->setMinimumWidth(72);
    }
    return edit;
}

QSlider* trackBar(int minimum, int maximum)
{
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(minimum, maximum);
    slider->setFixedWidth(220);
    return slider;
}

// A track bar with its text to the right, as one field of the form. Both
// carry the row's caption (the slider's name) for assistive tools; the text's
// accessible value is the number it shows.
QWidget* withText(QSlider* slider, QLineEdit* text)
{
    // The slider must have its object name before this call. The field takes the same name, so
    // addRow finds it named and leaves it alone.
    slider->setAccessibleName(slider->objectName());
    text->setAccessibleName(slider->objectName());
    auto* field = new QWidget;
    auto* row = new QHBoxLayout(field);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(slider);
    row->addWidget(text);
    field->setObjectName(slider->objectName());
    return field;
}

QString latin1(const std::string& text)
{
    // One byte becomes one character, and the explicit length keeps zero bytes inside the text.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// --- System ---

Systeminfo::Systeminfo(SetupContext& context, QWidget* parent)
    : SetupPage(kSystemPage, context, parent)
{
    m_language = AddRow("Language", MakeList(textsOf(kLanguageTexts)));
    m_videoFormat = AddRow("Video Format", readOnlyEdit());
    m_password = AddRow("Password", new QLineEdit);
    m_password->setEchoMode(QLineEdit::Password);
    // Digits only; the pattern also matches an empty text, so the field can be cleared.
    m_password->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_password));
    m_password->setMinimumWidth(150);
    m_timeFormat = AddRow("Time Format", MakeList(textsOf(kTimeFormatTexts)));
    m_dateFormat = AddRow("Date Format", MakeList(textsOf(kDateFormatTexts)));
    m_version = AddRow("Version Info", readOnlyEdit());
    m_version->setMinimumWidth(220);
    // The language is sent as reported; its row is not shown.
    Form()->setRowVisible(m_language, false);
    // textEdited comes from the user's typing and not from setText, so filling the field at
    // opening leaves the flag alone. Typing the old password again still counts as typed.
    connect(m_password, &QLineEdit::textEdited, this,
            [this] { m_model.choices().passwordTyped = true; });
}

void Systeminfo::OnInitDialog()
{
    const SystemLogin login{Host().isAdmin(), Host().loginUser(), Host().loginPassword(),
                            Host().adminPasswordReported()};
    m_model.Open(Host().settings(), login);
    const SystemChoices& choices = m_model.choices();
    m_version->setText(latin1(m_model.versionText()));
    m_videoFormat->setText(latin1(m_model.videoFormatText()));
    m_password->setText(latin1(choices.password));
    // An index outside a list leaves it without a selection, and OnUpdate then reads -1 from it.
    // The same holds for the two lists below.
    m_language->setCurrentIndex(choices.language);
    m_timeFormat->setCurrentIndex(choices.timeFormat);
    m_dateFormat->setCurrentIndex(choices.dateFormat);
}

void Systeminfo::OnUpdate()
{
    SystemChoices& choices = m_model.choices();
    choices.language = m_language->currentIndex();
    choices.timeFormat = m_timeFormat->currentIndex();
    choices.dateFormat = m_dateFormat->currentIndex();
    // Taken whether typed or not; passwordTyped tells the model which it was.
    choices.password = m_password->text().toStdString();
    SendGroup(m_model.OnUpdate(Host().settings()));
}

// --- Display ---

DisplayDlg::DisplayDlg(SetupContext& context, QWidget* parent)
    : SetupPage(kDisplayPage, context, parent)
{
    m_channel = AddRow("Select CH", new QComboBox);
    m_channel->setMinimumWidth(150);
    m_brightness = trackBar(kLevelMin, kLevelMax);
    m_brightness->setObjectName(QStringLiteral("Bright"));
    m_brightnessText = readOnlyEdit(true);
    AddRow("Bright", withText(m_brightness, m_brightnessText));
    m_contrast = trackBar(kLevelMin, kLevelMax);
    m_contrast->setObjectName(QStringLiteral("Contrast"));
    m_contrastText = readOnlyEdit(true);
    AddRow("Contrast", withText(m_contrast, m_contrastText));
    m_default = AddRow("Default", new QPushButton(QStringLiteral("Default")));
    m_default->setAutoDefault(false);
    m_dwell = trackBar(kSecondsMin, kSecondsMax);
    m_dwell->setObjectName(QStringLiteral("SEQ.DWEL Time"));
    m_dwellText = readOnlyEdit(true);
    AddRow("SEQ.DWEL Time", withText(m_dwell, m_dwellText));
    m_spot = trackBar(kSecondsMin, kSecondsMax);
    m_spot->setObjectName(QStringLiteral("SPOT Time"));
    m_spotText = readOnlyEdit(true);
    AddRow("SPOT Time", withText(m_spot, m_spotText));
    m_timeDate = AddRow("TimeDate OSD", MakeList(textsOf(kOffOnTexts)));
    // Index 0 is "OFF" and the seconds follow from 3: index 1 is 3 seconds, index 58 is 60, so a
    // shown time is its index plus 2.
    std::vector<const char*> popup{"OFF"};
    // Static, so the strings behind the c_str() pointers stay in place while the list is built;
    // they are made once and shared by later openings.
    static const std::vector<std::string> seconds = [] {
        std::vector<std::string> texts;
        for (int s = 3; s <= 60; ++s)
            texts.push_back(std::to_string(s));
        return texts;
    }();
    for (const std::string& text : seconds)
        popup.push_back(text.c_str());
    m_popup = AddRow("Popup Time", MakeList(popup));

    const auto showLevel = [](QLineEdit* text) {
        return [text](int position) { text->setText(latin1(levelText(position))); };
    };
    const auto showSeconds = [](QLineEdit* text) {
        return [text](int position) { text->setText(latin1(secondsText(position))); };
    };
    connect(m_brightness, &QSlider::valueChanged, this, showLevel(m_brightnessText));
    connect(m_contrast, &QSlider::valueChanged, this, showLevel(m_contrastText));
    connect(m_dwell, &QSlider::valueChanged, this, showSeconds(m_dwellText));
    connect(m_spot, &QSlider::valueChanged, this, showSeconds(m_spotText));
    connect(m_default, &QPushButton::clicked, this, &DisplayDlg::OnDefault);
    connect(m_channel, &QComboBox::currentIndexChanged, this, &DisplayDlg::OnSelectChannel);
}

void DisplayDlg::OnInitDialog()
{
    {
        // Filling the list and setting its index would otherwise call OnSelectChannel, which would
        // take controls not yet loaded into the model and edit the settings.
        const QSignalBlocker block(m_channel);
        FillChannelList(m_channel, "CH %1");
        m_model.Open(Host().settings(), OpeningChannel());
        m_channel->setCurrentIndex(m_model.channel());
    }
    ShowChannel();
    const DisplayChoices& choices = m_model.choices();
    {
        // The texts of the reported times, whatever the track bars can show.
        const QSignalBlocker dwell(m_dwell);
        const QSignalBlocker spot(m_spot);
        // The bar clamps its value: a time above kSecondsMax puts it at kSecondsMax while the text
        // shows the reported time. TakeControls later reads the bar, not the text.
        m_dwell->setValue(choices.dwell);
        m_spot->setValue(choices.spot);
    }
    m_dwellText->setText(latin1(m_model.openingDwellText()));
    m_spotText->setText(latin1(m_model.openingSpotText()));
    m_timeDate->setCurrentIndex(choices.timeDate);
    m_popup->setCurrentIndex(choices.popup);
}

void DisplayDlg::TakeControls()
{
    // Must run before the model switches, resets or sends, or the user's latest moves are lost.
    // The levels belong to the channel shown; times, OSD and popup are not reloaded on a change of
    // channel.
    DisplayChoices& choices = m_model.choices();
    choices.brightness = m_brightness->value();
    choices.contrast = m_contrast->value();
    choices.dwell = m_dwell->value();
    choices.spot = m_spot->value();
    choices.timeDate = m_timeDate->currentIndex();
    choices.popup = m_popup->currentIndex();
}

void DisplayDlg::ShowChannel()
{
    const DisplayChoices& choices = m_model.choices();
    m_brightness->setValue(choices.brightness);
    m_contrast->setValue(choices.contrast);
    // The texts are set directly because valueChanged stays silent when the position does not
    // change, as between two channels with the same level.
    m_brightnessText->setText(latin1(levelText(choices.brightness)));
    m_contrastText->setText(latin1(levelText(choices.contrast)));
}

void DisplayDlg::OnSelectChannel(int channel)
{
    // The controls still show the former channel here, so they are taken before the model moves
    // on. The channel remembered is the model's own, not the argument.
    TakeControls();
    Host().editSettings([&](DvrSettings& settings) { m_model.OnSelectChannel(settings, channel); });
    RememberChannel(m_model.channel());
    ShowChannel();
}

void DisplayDlg::OnDefault()
{
    // Saves the other controls into the model before the reset. The host's settings are not
    // touched and nothing is sent until a later step does so.
    TakeControls();
    m_model.OnDefault();
    ShowChannel();
}

void DisplayDlg::OnUpdate()
{
    TakeControls();
    // The model builds the group while it edits the settings; sending waits until the edit is
    // over.
    std::vector<Message> group;
    Host().editSettings([&](DvrSettings& settings) { group = m_model.OnUpdate(settings); });
    SendGroup(group);
}

// --- Camera ---

CamPtzDlg::CamPtzDlg(SetupContext& context, QWidget* parent)
    : SetupPage(kCameraPage, context, parent)
{
    m_camera = AddRow("Camera No", new QComboBox);
    m_camera->setMinimumWidth(150);
    m_title = AddRow("Camera ID", new LimitedEdit(static_cast<int>(kCameraTitleLimit)));
    m_title->setMinimumWidth(150);
    m_ptz = AddRow("PTZ", MakeList(textsOf(kPtzProtocolTexts)));
    connect(m_camera, &QComboBox::currentIndexChanged, this, &CamPtzDlg::OnSelectCamera);
}

void CamPtzDlg::OnInitDialog()
{
    // Blocked for the whole opening, so that filling the list does not run OnSelectCamera on
    // fields not yet loaded.
    const QSignalBlocker block(m_camera);
    FillChannelList(m_camera, "CAMERA %1");
    m_model.Open(Host().settings(), OpeningChannel());
    m_camera->setCurrentIndex(m_model.camera());
    ShowCamera();
}

QLineEdit* CamPtzDlg::CameraId() const
{
    // The conversion to QLineEdit needs the full definition of LimitedEdit, which is included
    // here.
    return m_title;
}

void CamPtzDlg::TakeControls()
{
    // The title travels as bytes through Bytes and ShowBytes rather than as the edit's QString.
    m_model.choices().title = m_title->Bytes();
    m_model.choices().ptz = m_ptz->currentIndex();
}

void CamPtzDlg::ShowCamera()
{
    m_title->ShowBytes(m_model.choices().title);
    m_ptz->setCurrentIndex(m_model.choices().ptz);
}

void CamPtzDlg::OnSelectCamera(int camera)
{
    // A move from CAMERA 1 to CAMERA 3 arrives as camera 2 while the fields still hold the title
    // and protocol of CAMERA 1; taking them after the switch would give them to the wrong camera.
    TakeControls();
    Host().editSettings([&](DvrSettings& settings) { m_model.OnSelectCamera(settings, camera); });
    RememberChannel(m_model.camera());
    ShowCamera();
}

void CamPtzDlg::OnUpdate()
{
    TakeControls();
    std::vector<Message> group;
    Host().editSettings([&](DvrSettings& settings) { group = m_model.OnUpdate(settings); });
    SendGroup(group);
}

// --- HDD ---

HddDlg::HddDlg(SetupContext& context, QWidget* parent) : SetupPage(kHddPage, context, parent)
{
    m_total = AddRow("Total Size", readOnlyEdit());
    m_free = AddRow("Free Size", readOnlyEdit());
    m_overwrite = AddRow("OverWrite", MakeList(textsOf(kNoYesTexts)));
}

void HddDlg::OnInitDialog()
{
    m_model.Open(Host().settings());
    m_total->setText(latin1(m_model.totalText()));
    m_free->setText(latin1(m_model.freeText()));
    m_overwrite->setCurrentIndex(m_model.overwrite());
}

void HddDlg::OnUpdate()
{
    // The only value taken back from this page; the two sizes are for display.
    m_model.overwrite() = m_overwrite->currentIndex();
    // The model returns a single message, and the braces make it the group that SendGroup expects.
    SendGroup({m_model.OnUpdate(Host().settings())});
}

} // namespace dvr::setup
