/*
 * Draws the viewer program's skin and hands the finished pictures to a PictureSet, each under a
 * resource id. A whole window is painted back to front on one opaque image: first the panel, then
 * sunken fields and labels, and last the buttons in the Face asked for. That Face reaches nothing
 * but the buttons, so the three pictures of a window are alike everywhere else. addViewerPictures
 * is the entry point. Many positions come from the layout constants in dvr::skin::viewer; the
 * literal coordinates beside them have to be kept in step with that layout by hand.
 */
#include "resources/generator/Pictures.h"

#include "resources/ResourceIds.h"

#include <QPainterPath>
#include <QRadialGradient>

namespace dvr::skingen {
namespace {

using namespace dvr::skin::viewer;
namespace ids = dvr::res::viewer;

// Used for the painted panel and again for SkinMask. If the two differed, the mask would cut into
// the bevel or leave corner pixels standing outside the outline.
constexpr qreal WindowRadius = 22;
const QString Set = QStringLiteral("viewer");

// Picks what a button shows from its control id. The braces fill ButtonLook in field order, and
// whatever is left out keeps its default: CONNECT has glyphSize 0 and so gets a size chosen from
// the button. Empty text together with TextOnly tells paintButtons to take the caption from the
// layout table.
ButtonLook mainButtonLook(int controlId)
{
    switch (controlId) {
    case 1027:
        return {"CONNECT", Glyph::Connect, Arrange::GlyphLeft, 14};
    case 1049:
        return {"DISCON", Glyph::Disconnect, Arrange::GlyphLeft, 14};
    case 1068:
        return {"SETTING", Glyph::Gear, Arrange::GlyphLeft, 14};
    case 1063:
        return {"REMOTE SETUP", Glyph::Sliders, Arrange::GlyphLeft, 12};
    case 1080:
        return {"REMOTE SEARCH", Glyph::Search, Arrange::GlyphLeft, 12};
    case 1308:
        return {"HEALTH", Glyph::Pulse, Arrange::GlyphLeft, 14};
    case 1078:
        return {"POWER", Glyph::Power, Arrange::GlyphLeft, 16, Accent::Danger, 24};
    case 1064:
        return {"CAPTURE", Glyph::Camera, Arrange::GlyphAbove, 11, Accent::Plain, 34};
    case 1195:
        return {"LOG", Glyph::Document, Arrange::GlyphAbove, 12, Accent::Plain, 34};
    case 1051:
        return {"1 CH", Glyph::Split1, Arrange::GlyphAbove, 10, Accent::Plain, 20};
    case 1052:
        return {"4 CH", Glyph::Split4, Arrange::GlyphAbove, 10, Accent::Plain, 20};
    case 1221:
        return {"6 CH", Glyph::Split6, Arrange::GlyphAbove, 10, Accent::Plain, 20};
    case 1053:
        return {"8 CH", Glyph::Split8, Arrange::GlyphAbove, 10, Accent::Plain, 20};
    case 1220:
        return {"10 CH", Glyph::Split10, Arrange::GlyphAbove, 10, Accent::Plain, 20};
    case 1054:
        return {"16 CH", Glyph::Split16, Arrange::GlyphAbove, 10, Accent::Plain, 20};
    case 1084:
        return {"", Glyph::ArrowUp, Arrange::GlyphOnly, 0, Accent::Plain, 24};
    case 1085:
        return {"", Glyph::ArrowUpRight, Arrange::GlyphOnly, 0, Accent::Plain, 24};
    case 1087:
        return {"", Glyph::ArrowRight, Arrange::GlyphOnly, 0, Accent::Plain, 24};
    case 1090:
        return {"", Glyph::ArrowDownRight, Arrange::GlyphOnly, 0, Accent::Plain, 24};
    case 1089:
        return {"", Glyph::ArrowDown, Arrange::GlyphOnly, 0, Accent::Plain, 24};
    case 1088:
        return {"", Glyph::ArrowDownLeft, Arrange::GlyphOnly, 0, Accent::Plain, 24};
    case 1086:
        return {"", Glyph::ArrowLeft, Arrange::GlyphOnly, 0, Accent::Plain, 24};
    case 1083:
        return {"", Glyph::ArrowUpLeft, Arrange::GlyphOnly, 0, Accent::Plain, 24};
    case 1092:
    case 1094:
        return {"", Glyph::Plus, Arrange::GlyphOnly, 0, Accent::Plain, 15};
    case 1091:
    case 1093:
        return {"", Glyph::Minus, Arrange::GlyphOnly, 0, Accent::Plain, 15};
    case 1222:
        return {"", Glyph::Minimise, Arrange::GlyphOnly, 0, Accent::Plain, 14};
    case 1233:
    case 1234:
    case 1235:
        return {"", Glyph::None, Arrange::TextOnly, 11};
    default: // the digit keys
        return {"", Glyph::None, Arrange::TextOnly, 14};
    }
}

void paintButtons(QPainter& p, Face face)
{
    for (const auto& button : MainButtons) {
        ButtonLook look = mainButtonLook(button.controlId);
        // Both tests are needed: an arrow key has empty text too, but its GlyphOnly look must stay
        // without a caption.
        if (look.text.isEmpty() && look.arrange == Arrange::TextOnly)
            look.text = QString::fromLatin1(button.text);
        paintButton(p, toRectF(button.rect), face, look);
    }
}

// The panel, the video bezel and the brand line that the main window and the
// remote search window share (they share their outline too).
void paintFrame(QPainter& p, const QString& title)
{
    // The panel covers the whole picture, so it has to come first; anything painted before it
    // would be lost.
    paintPanel(p, toRectF(Window), WindowRadius);
    paintBlackField(p, toRectF(VideoArea), 3);
    p.save();
    p.setFont(skinFont(12, true, 1.5));
    p.setPen(QColor(0, 0, 0, 200));
    const QRectF line(826, 5, 150, 18);
    // The title is drawn twice: a dark, partly transparent copy one pixel lower, then the light
    // one on top, which makes it look engraved. In the other order the shadow would darken the
    // letters.
    p.drawText(line.translated(0, 1), Qt::AlignLeft | Qt::AlignVCenter, title);
    p.setPen(colour::AccentLight);
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, title);
    p.restore();
    paintGroove(p, 812, 1012, 26);
}

// Paints only the background of the pad; the arrows come later from paintButtons. The square runs
// from 829 to 995 and from 126 to 292, so its middle is 829 + 83 = 912 and 126 + 83 = 209, the
// point on which the hub and the label are centred.
void paintPtzPad(QPainter& p)
{
    paintRecess(p, QRectF(829, 126, 166, 166), 10);
    // The hub in the middle of the eight arrows.
    const QPointF centre(912, 209);
    // The offset (6, 8) moves the light spot 10 pixels to the upper left. The hub's far edge is
    // then 10 + 21 = 31 away, just past the gradient radius of 30, so the lower right reaches the
    // full dark colour while the near edge, at 11, stays light.
    QRadialGradient hub(centre - QPointF(6, 8), 30);
    hub.setColorAt(0, QColor(0x50, 0x55, 0x5d));
    hub.setColorAt(1, QColor(0x1c, 0x1e, 0x22));
    p.setPen(QPen(QColor(0x05, 0x06, 0x07), 1.2));
    p.setBrush(hub);
    p.drawEllipse(centre, 21, 21);
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, 17, 17);
    paintLabel(p, QRectF(886, 199, 52, 20), "PTZ", 12, Qt::AlignCenter, colour::LabelBright);
}

// A recess fills its area, so it is painted before the labels and the number field that lie in it.
void paintPresetPanel(QPainter& p)
{
    paintRecess(p, QRectF(826, 300, 180, 76), 8);
    paintLabel(p, QRectF(830, 306, 52, 14), "PRESET", 9);
    paintBlackField(p, toRectF(PresetNumber), 2);
    paintLabel(p, QRectF(893, 331, 55, 16), "ZOOM", 10);
    paintLabel(p, QRectF(949, 331, 55, 16), "FOCUS", 10);
    paintRecess(p, QRectF(821, 379, 184, 94), 8);
}

QImage mainWindow(Face face)
{
    QImage image = newPicture(Window.width, Window.height);
    QPainter p(&image);
    preparePainter(p);
    paintFrame(p, "H.264 NET VIEWER");

    paintGroove(p, 820, 1006, 116);
    paintPtzPad(p);
    paintPresetPanel(p);
    paintGroove(p, 820, 1006, 521);
    paintGroove(p, 820, 1006, 685);

    // Bottom deck: split buttons and channel boxes, capture/record/log,
    // volume, status line and clock.
    paintRecess(p, QRectF(28, 603, 319, 53), 8);
    paintRecess(p, QRectF(28, 655, 319, 79), 8);
    paintRecess(p, QRectF(369, 600, 234, 88), 8);
    paintRecess(p, QRectF(606, 600, 180, 88), 8);
    paintLabel(p, QRectF(613, 610, 166, 16), "VOLUME", 10);
    paintBlackField(p, toRectF(StatusText), 3);
    paintBlackField(p, toRectF(Clock), 3);
    // x and width follow the field, which keeps the caption centred on it. The height 736 is fixed
    // and needs a change by hand if the field moves up or down.
    paintLabel(p, QRectF(StatusText.x, 736, StatusText.width, 14), "STATUS", 9);
    paintLabel(p, QRectF(Clock.x, 736, Clock.width, 14), "TIME", 9);

    // Comes last because the buttons sit on the recesses painted above and would otherwise be
    // covered by them.
    paintButtons(p, face);
    return image;
}

QImage searchWindow(Face face)
{
    QImage image = newPicture(Window.width, Window.height);
    QPainter p(&image);
    preparePainter(p);
    paintFrame(p, "REMOTE SEARCH");

    paintBlackField(p, toRectF(SearchInfoPanel), 3);
    paintBlackField(p, toRectF(SearchTitle), 3);
    paintRecess(p, QRectF(819, 172, 188, 160), 8);
    paintRecess(p, QRectF(812, 330, 200, 184), 8);
    paintLabel(p, QRectF(823, 520, 180, 16), "SEARCH DATE", 10);
    paintGrille(p, QRectF(835, 548, 156, 126));
    paintGroove(p, 820, 1006, 685);

    // Minute bar and hour map with their labels above.
    paintBlackField(p, QRectF(183, 640, 560, 101), 3);
    paintLabel(p, QRectF(183, 606, 560, 16), "MINUTES", 10);
    paintLabel(p, QRectF(48, 630, 150, 16), "CHANNEL / HOUR", 9);
    paintBlackField(p, toRectF(SearchChannelHourText), 3);

    for (const auto& button : SearchButtons) {
        ButtonLook look;
        switch (button.controlId) {
        case 1171:
            look = {"PLAY", Glyph::Play, Arrange::GlyphLeft, 14};
            break;
        case 1218:
            look = {"PAUSE", Glyph::Pause, Arrange::GlyphLeft, 14};
            break;
        case 1219:
            look = {"STOP", Glyph::Stop, Arrange::GlyphLeft, 14};
            break;
        // Every id other than the three above becomes POWER, so a button added to SearchButtons
        // needs its own case.
        default:
            look = mainButtonLook(1078); // POWER
            break;
        }
        paintButton(p, toRectF(button.rect), face, look);
    }
    return image;
}

// `top` is the upper edge of the black field, with the label to its left and the channel numbers
// above. The label box starts at 14 and is HealthRowLeft - 20 wide, so it ends 6 pixels before the
// field.
void paintHealthRow(QPainter& p, int top, const QString& label)
{
    paintLabel(p, QRectF(14, top, HealthRowLeft - 20, 28), label, 10,
               Qt::AlignRight | Qt::AlignVCenter, colour::LabelBright);
    // Numbers are padded to two digits, 01 to 16. Each box is one HealthCell wide and so stands
    // over its cell. It ends at top - 3, one pixel clear of the field's rim, which begins at top -
    // 2.
    for (int i = 0; i < 16; ++i)
        paintLabel(p, QRectF(HealthRowLeft + HealthCell * i, top - 17, HealthCell, 14),
                   QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0')), 9);
    paintBlackField(p, QRectF(HealthRowLeft, top, 16 * HealthCell, 28), 2);
}

void paintLegend(QPainter& p, qreal x, qreal y, const QList<std::pair<QColor, QString>>& items)
{
    for (const auto& [swatch, text] : items) {
        p.setPen(QPen(QColor(0x08, 0x09, 0x0a), 1));
        p.setBrush(swatch);
        p.drawRect(QRectF(x, y + 2, 12, 12));
        paintLabel(p, QRectF(x + 17, y, 90, 16), text, 9, Qt::AlignLeft | Qt::AlignVCenter);
        // The text width is estimated, not measured: 26 covers the swatch and gaps, 7.2 each
        // character. VIDEO LOSS has 10 characters, so the next swatch starts 26 + 72 = 98 pixels
        // further right; after NONE it is 54.8.
        x += 26 + 7.2 * text.size();
    }
}

QImage healthWindow(Face face)
{
    QImage image = newPicture(HealthWindow.width, HealthWindow.height);
    QPainter p(&image);
    preparePainter(p);
    // The radius 16 appears again in the HealthMask call of addViewerPictures, and the two have to
    // agree.
    paintPanel(p, toRectF(HealthWindow), 16);

    paintLabel(p, QRectF(HealthVersionText.x, 3, HealthVersionText.width, 15), "VERSION", 9);
    paintLabel(p, QRectF(HealthConnectionsText.x - 20, 3, HealthConnectionsText.width + 40, 15),
               "NETWORK CONNECTIONS", 9);
    paintBlackField(p, toRectF(HealthVersionText), 2);
    paintBlackField(p, toRectF(HealthConnectionsText), 2);
    paintLabel(p, QRectF(16, 52, 300, 22), "RECORDER HEALTH", 14,
               Qt::AlignLeft | Qt::AlignVCenter, colour::AccentLight);
    paintGroove(p, 12, 639, 78);

    const QColor green(0x00, 0xff, 0x00);
    const QColor white(0xff, 0xff, 0xff);
    paintRecess(p, QRectF(10, 90, 631, 236), 10);
    paintLabel(p, QRectF(22, 96, 300, 18), "HEALTH CHECK", 11, Qt::AlignLeft | Qt::AlignVCenter,
               colour::LabelBright);
    paintHealthRow(p, HealthRowTops[0], "CAMERA");
    paintLegend(p, HealthRowLeft, 186, {{green, "VIDEO LOSS"}, {white, "NORMAL"}});
    paintHealthRow(p, HealthRowTops[1], "DISK\nRECORDING");
    paintLegend(p, HealthRowLeft, 296,
                {{white, "NONE"},
                 {QColor(0xff, 0x00, 0x00), "MANUAL"},
                 {QColor(0x00, 0x99, 0xff), "MOTION"},
                 {QColor(0xff, 0xff, 0x00), "ALARM"},
                 {QColor(0xff, 0x00, 0xff), "SCHEDULE"}});

    paintRecess(p, QRectF(10, 368, 631, 352), 10);
    paintLabel(p, QRectF(22, 374, 300, 18), "MONITORING", 11, Qt::AlignLeft | Qt::AlignVCenter,
               colour::LabelBright);
    paintHealthRow(p, HealthRowTops[2], "CAMERA\nRECORDING");
    paintHealthRow(p, HealthRowTops[3], "MOTION");
    paintHealthRow(p, HealthRowTops[4], "ALARM IN");
    paintLegend(p, HealthRowLeft, 692, {{green, "ON"}, {white, "OFF"}});

    paintButton(p, toRectF(HealthClose.rect), face,
                {"", Glyph::Close, Arrange::GlyphOnly, 0, Accent::Danger, 14});
    return image;
}

// Narrow boxes get smaller text: a width of 119 gives 12 pixels, 120 gives 13. Fields not set
// here, such as led, keep the defaults of CheckLook.
CheckLook wideCheck(int width, int height, const QString& text, Glyph glyph, QColor on)
{
    CheckLook look;
    look.width = width;
    look.height = height;
    look.button = {text, glyph, Arrange::GlyphLeft, width < 120 ? 12 : 13};
    look.onColour = on;
    return look;
}

} // namespace

// main compares the drawn names with the list file in both directions and fails on any difference,
// so a picture added or dropped here needs the same change in that list.
void addViewerPictures(PictureSet& set)
{
    set.add(Set, ids::SkinNormal, mainWindow(Face::Normal));
    set.add(Set, ids::SkinPressed, mainWindow(Face::Pressed));
    set.add(Set, ids::SkinLit, mainWindow(Face::Lit));
    set.add(Set, ids::SkinMask, windowMask(Window.width, Window.height, WindowRadius));
    set.add(Set, ids::AppIcon, appIcon(Glyph::Camera, colour::AccentLight));

    set.add(Set, ids::VolumeChannel, volumeChannel(VolumeSlider.width, VolumeSlider.height, false));
    set.add(Set, ids::VolumeChannelActive,
            volumeChannel(VolumeSlider.width, VolumeSlider.height, true));

    const QColor red(0xff, 0x3b, 0x30);
    const QColor green(0x3d, 0xe0, 0x6e);
    const QColor amber(0xff, 0xa0, 0x2a);
    // Not built with wideCheck, which fixes the glyph at the left: REC has its glyph above the
    // text, an ink of its own and led turned off.
    CheckLook record;
    record.width = RecordBox.width;
    record.height = RecordBox.height;
    record.button = {"REC", Glyph::Record, Arrange::GlyphAbove, 13, Accent::Plain, 30,
                     QColor(0x6e, 0x26, 0x22)};
    record.onColour = red;
    record.led = false;
    set.add(Set, ids::RecordNormal, checkBoxFace(record, false));
    set.add(Set, ids::RecordPressed, checkBoxFace(record, true));
    set.add(Set, ids::RecordMask, checkBoxMask(record.width, record.height));

    const CheckLook talk =
        wideCheck(TalkBox.width, TalkBox.height, "TALK", Glyph::Microphone, green);
    set.add(Set, ids::TalkNormal, checkBoxFace(talk, false));
    set.add(Set, ids::TalkPressed, checkBoxFace(talk, true));
    set.add(Set, ids::TalkMask, checkBoxMask(talk.width, talk.height));
    const CheckLook mute =
        wideCheck(MuteBox.width, MuteBox.height, "MUTE", Glyph::SpeakerMuted, amber);
    set.add(Set, ids::MuteNormal, checkBoxFace(mute, false));
    set.add(Set, ids::MutePressed, checkBoxFace(mute, true));
    set.add(Set, ids::MuteMask, checkBoxMask(mute.width, mute.height));

    // The number is part of the picture, so each box needs its own pair. k counts from 0 and the
    // caption from 1: k = 0 shows 1, k = 15 shows 16.
    for (int k = 0; k < 16; ++k) {
        CheckLook box;
        box.width = channelBox(k).width;
        box.height = channelBox(k).height;
        box.button = {QString::number(k + 1), Glyph::None, Arrange::TextOnly, 12};
        box.onColour = colour::AccentLight;
        set.add(Set, ids::channelBoxNormal(k), checkBoxFace(box, false));
        set.add(Set, ids::channelBoxPressed(k), checkBoxFace(box, true));
    }
    // A single mask for all 16 boxes, measured on box 0. This holds only as long as channelBox
    // gives them all the same size.
    set.add(Set, ids::ChannelBoxMask, checkBoxMask(channelBox(0).width, channelBox(0).height));

    set.add(Set, ids::CaptureNormal, captureDialog(Face::Normal));
    set.add(Set, ids::CapturePressed, captureDialog(Face::Pressed));
    set.add(Set, ids::CaptureLit, captureDialog(Face::Lit));
    set.add(Set, ids::CaptureMask, captureMask());

    set.add(Set, ids::ScheduleLegend, scheduleLegend());
    set.add(Set, ids::AlarmIcon, alarmIcon());
    set.add(Set, ids::MotionIcon, motionIcon());
    set.add(Set, ids::NoSignal, noSignal());

    set.add(Set, ids::SearchNormal, searchWindow(Face::Normal));
    set.add(Set, ids::SearchPressed, searchWindow(Face::Pressed));
    set.add(Set, ids::SearchLit, searchWindow(Face::Lit));

    const CheckLook download = wideCheck(SearchDownloadBox.width, SearchDownloadBox.height,
                                         "DOWNLOAD", Glyph::Download, green);
    set.add(Set, ids::DownloadNormal, checkBoxFace(download, false));
    set.add(Set, ids::DownloadPressed, checkBoxFace(download, true));
    set.add(Set, ids::DownloadMask, checkBoxMask(download.width, download.height));

    set.add(Set, ids::HealthNormal, healthWindow(Face::Normal));
    set.add(Set, ids::HealthPressed, healthWindow(Face::Pressed));
    set.add(Set, ids::HealthLit, healthWindow(Face::Lit));
    set.add(Set, ids::HealthMask, windowMask(HealthWindow.width, HealthWindow.height, 16));
}

} // namespace dvr::skingen
