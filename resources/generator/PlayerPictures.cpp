/*
 * Builds the pictures of the player and files them in a PictureSet under their resource ids. The
 * main window is painted three times, once per button face, on a background that stays the same,
 * and a mask gives its outline. Smaller pictures for bars, check boxes and the capture dialog come
 * from the shared drawings. Sizes are taken mostly from the skin's layout rectangles, so pictures
 * and layout change together.
 */
#include "resources/generator/Pictures.h"

#include "resources/ResourceIds.h"

namespace dvr::skingen {
namespace {

using namespace dvr::skin::player;
namespace ids = dvr::res::player;

// Used for both the painted panel and the window mask. With different values the cut would no
// longer follow the painted rim.
constexpr qreal WindowRadius = 22;
const QString Set = QStringLiteral("player");

// Maps a control id from MainButtons to its caption, glyph and arrangement. The values are
// positional, so their order has to follow ButtonLook.
ButtonLook mainButtonLook(int controlId)
{
    switch (controlId) {
    case 1055:
        return {"FILE", Glyph::Document, Arrange::GlyphLeft, 14};
    case 1027:
        return {"FOLDER", Glyph::Folder, Arrange::GlyphLeft, 14};
    case 1054:
        return {"CAPTURE", Glyph::Camera, Arrange::GlyphLeft, 14};
    case 1063:
        return {"LS", Glyph::Film, Arrange::GlyphLeft, 14};
    case 1064:
        return {"SETTING", Glyph::Gear, Arrange::GlyphLeft, 14};
    case 1:
        return {"EXIT", Glyph::Power, Arrange::GlyphLeft, 16, Accent::Danger, 24};
    case 1050:
        return {"1 CH", Glyph::Split1, Arrange::GlyphAbove, 10, Accent::Plain, 20};
    case 1051:
        return {"4 CH", Glyph::Split4, Arrange::GlyphAbove, 10, Accent::Plain, 20};
    case 1111:
        return {"6 CH", Glyph::Split6, Arrange::GlyphAbove, 10, Accent::Plain, 20};
    case 1052:
        return {"8 CH", Glyph::Split8, Arrange::GlyphAbove, 10, Accent::Plain, 20};
    case 1112:
        return {"10 CH", Glyph::Split10, Arrange::GlyphAbove, 10, Accent::Plain, 20};
    case 1053:
        return {"16 CH", Glyph::Split16, Arrange::GlyphAbove, 10, Accent::Plain, 20};
    // The transport buttons use GlyphOnly, an arrangement in which paintButton draws no caption.
    case 1002:
        return {"", Glyph::Play, Arrange::GlyphOnly, 0, Accent::Plain, 20};
    case 1003:
        return {"", Glyph::Pause, Arrange::GlyphOnly, 0, Accent::Plain, 20};
    case 1004:
        return {"", Glyph::Stop, Arrange::GlyphOnly, 0, Accent::Plain, 20};
    case 1007:
        return {"", Glyph::FastBackward, Arrange::GlyphOnly, 0, Accent::Plain, 20};
    case 1005:
        return {"", Glyph::StepBackward, Arrange::GlyphOnly, 0, Accent::Plain, 20};
    case 1006:
        return {"", Glyph::StepForward, Arrange::GlyphOnly, 0, Accent::Plain, 20};
    case 1008:
        return {"", Glyph::FastForward, Arrange::GlyphOnly, 0, Accent::Plain, 20};
    // An id without an entry gets a default ButtonLook, so a button added to MainButtons needs a
    // case here to receive its own caption and glyph.
    default:
        return {};
    }
}

// Paints back to front: panel, then recesses and fields, then the labels on them, and the buttons
// last. Only the buttons depend on the face; anything else that varied with it would make the
// three pictures differ outside the button rectangles.
QImage mainWindow(Face face)
{
    QImage image = newPicture(Window.width, Window.height);
    QPainter p(&image);
    preparePainter(p);
    paintPanel(p, toRectF(Window), WindowRadius);
    paintBlackField(p, toRectF(VideoArea), 2);

    // Brand plate at the top of the right column.
    paintRecess(p, QRectF(823, 30, 180, 128), 10);
    paintLabel(p, QRectF(823, 44, 180, 50), "H.264", 38, Qt::AlignCenter, colour::AccentLight);
    paintLabel(p, QRectF(823, 96, 180, 20), "FILE PLAYER", 15, Qt::AlignCenter,
               colour::LabelBright);
    // The line stops 20 pixels short of the plate on both sides, as the plate spans 823 to 1003.
    paintGroove(p, 843, 983, 124);
    paintLabel(p, QRectF(823, 128, 180, 18), "16 CHANNEL", 10);
    paintGroove(p, 820, 1006, 168);
    paintGroove(p, 820, 1006, 258);
    paintGrille(p, QRectF(835, 272, 156, 190));
    paintGroove(p, 820, 1006, 466);
    paintGroove(p, 820, 1006, 552);
    // The recess is 3 pixels larger than the volume bar at the sides and 2 at top and bottom. The
    // volume pictures have exactly the bar's size, so this rim stays visible around them.
    paintRecess(p, QRectF(VolumeBar.x - 3, VolumeBar.y - 2, VolumeBar.width + 6,
                          VolumeBar.height + 4),
                6);
    paintGroove(p, 820, 1006, 685);

    // Bottom deck: split buttons, time bar and channel boxes on the left;
    // transport in the middle; status line and speed box below.
    paintRecess(p, QRectF(28, 603, 319, 53), 8);
    // Starts at 653 while the recess above ends at 656, so it covers that one's lower edge. The
    // order of the two calls decides which edge shows.
    paintRecess(p, QRectF(28, 653, 319, 108), 8);
    paintRecess(p, QRectF(406, 609, 343, 50), 8);
    paintLabel(p, QRectF(406, 664, 343, 16), "PLAYBACK", 10);
    paintBlackField(p, toRectF(StatusText), 3);
    paintBlackField(p, toRectF(SpeedBox), 3);
    paintLabel(p, QRectF(StatusText.x, 736, StatusText.width, 14), "STATUS", 9);
    paintLabel(p, QRectF(SpeedBox.x - 10, 736, SpeedBox.width + 20, 14), "SPEED", 9);

    // All buttons in one picture share the same face. paintButton clips to the button's rectangle,
    // so neighbours and background stay untouched.
    for (const auto& button : MainButtons)
        paintButton(p, toRectF(button.rect), face, mainButtonLook(button.controlId));
    return image;
}

} // namespace

void addPlayerPictures(PictureSet& set)
{
    // The three pictures have the same size and the same background, so a button's area can be
    // taken from any of them at the same position.
    set.add(Set, ids::SkinNormal, mainWindow(Face::Normal));
    set.add(Set, ids::SkinPressed, mainWindow(Face::Pressed));
    set.add(Set, ids::SkinLit, mainWindow(Face::Lit));
    set.add(Set, ids::SkinMask, windowMask(Window.width, Window.height, WindowRadius));
    set.add(Set, ids::AppIcon, appIcon(Glyph::Play, colour::AccentLight));

    set.add(Set, ids::TimeBarChannel, timeBarChannel(TimeBar.width, TimeBar.height, false));
    set.add(Set, ids::TimeBarChannelActive, timeBarChannel(TimeBar.width, TimeBar.height, true));
    // The thumb's size is fixed here at 9 x 19 and does not follow TimeBar, unlike the two channel
    // pictures.
    set.add(Set, ids::TimeBarThumb, timeBarThumb(9, 19, false));
    set.add(Set, ids::TimeBarThumbActive, timeBarThumb(9, 19, true));
    set.add(Set, ids::VolumeChannel, volumeChannel(VolumeBar.width, VolumeBar.height, false));
    set.add(Set, ids::VolumeChannelActive, volumeChannel(VolumeBar.width, VolumeBar.height, true));

    // The two faces and the mask all use this one width and height, so they cover each other
    // exactly.
    CheckLook mute;
    mute.width = MuteBox.width;
    mute.height = MuteBox.height;
    mute.button = {"MUTE", Glyph::SpeakerMuted, Arrange::GlyphLeft, 14};
    mute.onColour = QColor(0xff, 0xa0, 0x2a);
    set.add(Set, ids::MuteNormal, checkBoxFace(mute, false));
    set.add(Set, ids::MutePressed, checkBoxFace(mute, true));
    set.add(Set, ids::MuteMask, checkBoxMask(mute.width, mute.height));

    // Channels count from 1 to 16 inclusive, both in the caption and in the id and layout lookups.
    // A fresh CheckLook on each pass keeps settings from carrying over.
    for (int channel = 1; channel <= 16; ++channel) {
        CheckLook box;
        box.width = channelBox(channel).width;
        box.height = channelBox(channel).height;
        box.button = {QString::number(channel), Glyph::None, Arrange::TextOnly, 12};
        box.onColour = colour::AccentLight;
        set.add(Set, ids::channelBoxNormal(channel), checkBoxFace(box, false));
        set.add(Set, ids::channelBoxPressed(channel), checkBoxFace(box, true));
    }
    // One mask is stored for all sixteen boxes, measured on box 1, so it fits the others only
    // while they share that box's size.
    set.add(Set, ids::ChannelBoxMask, checkBoxMask(channelBox(1).width, channelBox(1).height));

    set.add(Set, ids::CaptureNormal, captureDialog(Face::Normal));
    set.add(Set, ids::CapturePressed, captureDialog(Face::Pressed));
    set.add(Set, ids::CaptureLit, captureDialog(Face::Lit));
    set.add(Set, ids::CaptureMask, captureMask());

    // The player shows the alarm light for both icons.
    set.add(Set, ids::AlarmIcon, alarmIcon());
    set.add(Set, ids::MotionIcon, alarmIcon());
    set.add(Set, ids::NoSignal, noSignal());
}

} // namespace dvr::skingen
