// The embedded skin pictures of both programs: sizes, faces that change only
// under the buttons, outlines that keep every control, and sample skinned
// windows built from them (their screenshots land in the test output folder).

#include "platform/ui/BitmapSlider.h"
#include "platform/ui/BitmapToRegion.h"
#include "platform/ui/CSkinButton.h"
#include "platform/ui/SkinCheckBox.h"
#include "platform/ui/SkinnedWindow.h"
#include "resources/ResourceIds.h"
#include "resources/SkinLayout.h"
#include "resources/SkinPictures.h"

#include "tests/fixtures/QtTestApp.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QTest>

#include <span>
#include <string>
#include <vector>

namespace {

using dvr::skin::ButtonPlace;
using dvr::skin::Rect;
using dvr::ui::skinPicture;
using dvr::ui::SkinSet;
namespace viewerIds = dvr::res::viewer;
namespace playerIds = dvr::res::player;

// The mask colour for "outside the window". It is used as both ends of the colour range given to
// BitmapToRegion.
const QRgb White = qRgb(255, 255, 255);

QRect toQRect(const Rect& r)
{
    return QRect(r.x, r.y, r.width, r.height);
}

// One row of the size table: the program's picture set, the picture's id in it and the expected
// size in pixels. The set is needed because both programs number their own pictures.
struct Size {
    SkinSet set;
    int id;
    int width;
    int height;
};

// The pictures with single ids are listed by hand; the channel boxes are added by the loop, as
// their ids are computed. A picture that is added or resized needs its row changed here.
std::vector<Size> expectedSizes()
{
    std::vector<Size> sizes = {
        {SkinSet::Viewer, viewerIds::SkinNormal, 1024, 768},
        {SkinSet::Viewer, viewerIds::SkinPressed, 1024, 768},
        {SkinSet::Viewer, viewerIds::SkinLit, 1024, 768},
        {SkinSet::Viewer, viewerIds::SkinMask, 1024, 768},
        {SkinSet::Viewer, viewerIds::AppIcon, 64, 64},
        {SkinSet::Viewer, viewerIds::VolumeChannel, 166, 36},
        {SkinSet::Viewer, viewerIds::VolumeChannelActive, 166, 36},
        {SkinSet::Viewer, viewerIds::RecordNormal, 72, 79},
        {SkinSet::Viewer, viewerIds::RecordPressed, 72, 79},
        {SkinSet::Viewer, viewerIds::RecordMask, 72, 79},
        {SkinSet::Viewer, viewerIds::TalkNormal, 88, 36},
        {SkinSet::Viewer, viewerIds::TalkPressed, 88, 36},
        {SkinSet::Viewer, viewerIds::TalkMask, 88, 36},
        {SkinSet::Viewer, viewerIds::MuteNormal, 88, 36},
        {SkinSet::Viewer, viewerIds::MutePressed, 88, 36},
        {SkinSet::Viewer, viewerIds::MuteMask, 88, 36},
        {SkinSet::Viewer, viewerIds::CaptureNormal, 802, 683},
        {SkinSet::Viewer, viewerIds::CapturePressed, 802, 683},
        {SkinSet::Viewer, viewerIds::CaptureLit, 802, 683},
        {SkinSet::Viewer, viewerIds::CaptureMask, 802, 683},
        {SkinSet::Viewer, viewerIds::ScheduleLegend, 200, 24},
        {SkinSet::Viewer, viewerIds::AlarmIcon, 28, 28},
        {SkinSet::Viewer, viewerIds::MotionIcon, 28, 28},
        {SkinSet::Viewer, viewerIds::NoSignal, 320, 240},
        {SkinSet::Viewer, viewerIds::SearchNormal, 1024, 768},
        {SkinSet::Viewer, viewerIds::SearchPressed, 1024, 768},
        {SkinSet::Viewer, viewerIds::SearchLit, 1024, 768},
        {SkinSet::Viewer, viewerIds::ChannelBoxMask, 33, 33},
        {SkinSet::Viewer, viewerIds::DownloadNormal, 180, 36},
        {SkinSet::Viewer, viewerIds::DownloadPressed, 180, 36},
        {SkinSet::Viewer, viewerIds::DownloadMask, 180, 36},
        {SkinSet::Viewer, viewerIds::HealthNormal, 651, 733},
        {SkinSet::Viewer, viewerIds::HealthPressed, 651, 733},
        {SkinSet::Viewer, viewerIds::HealthLit, 651, 733},
        {SkinSet::Viewer, viewerIds::HealthMask, 651, 733},
        {SkinSet::Player, playerIds::AppIcon, 64, 64},
        {SkinSet::Player, playerIds::SkinNormal, 1024, 768},
        {SkinSet::Player, playerIds::SkinPressed, 1024, 768},
        {SkinSet::Player, playerIds::SkinLit, 1024, 768},
        {SkinSet::Player, playerIds::SkinMask, 1024, 768},
        {SkinSet::Player, playerIds::TimeBarChannel, 292, 27},
        {SkinSet::Player, playerIds::TimeBarChannelActive, 292, 27},
        {SkinSet::Player, playerIds::TimeBarThumb, 9, 19},
        {SkinSet::Player, playerIds::TimeBarThumbActive, 9, 19},
        {SkinSet::Player, playerIds::VolumeChannel, 166, 36},
        {SkinSet::Player, playerIds::VolumeChannelActive, 166, 36},
        {SkinSet::Player, playerIds::MuteNormal, 180, 36},
        {SkinSet::Player, playerIds::MutePressed, 180, 36},
        {SkinSet::Player, playerIds::MuteMask, 180, 36},
        {SkinSet::Player, playerIds::CaptureNormal, 802, 683},
        {SkinSet::Player, playerIds::CapturePressed, 802, 683},
        {SkinSet::Player, playerIds::CaptureLit, 802, 683},
        {SkinSet::Player, playerIds::CaptureMask, 802, 683},
        {SkinSet::Player, playerIds::AlarmIcon, 28, 28},
        {SkinSet::Player, playerIds::MotionIcon, 28, 28},
        {SkinSet::Player, playerIds::NoSignal, 320, 240},
        {SkinSet::Player, playerIds::ChannelBoxMask, 33, 33},
    };
    // The two programs count channels differently: the viewer's functions take 0 to 15 and the
    // player's 1 to 16. For k = 0 both give the pictures of the first channel.
    for (int k = 0; k < 16; ++k) {
        sizes.push_back({SkinSet::Viewer, viewerIds::channelBoxNormal(k), 33, 33});
        sizes.push_back({SkinSet::Viewer, viewerIds::channelBoxPressed(k), 33, 33});
        sizes.push_back({SkinSet::Player, playerIds::channelBoxNormal(k + 1), 33, 33});
        sizes.push_back({SkinSet::Player, playerIds::channelBoxPressed(k + 1), 33, 33});
    }
    return sizes;
}

TEST(SkinPictures, EveryPictureIsThereAtItsSize)
{
    dvr::test::qtApp();
    for (const Size& s : expectedSizes()) {
        const QImage picture = skinPicture(s.set, s.id);
        // A missing picture ends the test, while a wrong size is only noted, so one run lists all
        // the sizes that are off. The path in the message tells which picture it was.
        ASSERT_FALSE(picture.isNull()) << dvr::ui::skinPicturePath(s.set, s.id).toStdString();
        EXPECT_EQ(picture.size(), QSize(s.width, s.height))
            << dvr::ui::skinPicturePath(s.set, s.id).toStdString();
    }
    EXPECT_EQ(dvr::ui::skinPicturePath(SkinSet::Viewer, 1), ":/skin/viewer/1.png");
    // An id without a picture yields a null image, not an error, so callers can test for it with
    // isNull().
    EXPECT_TRUE(skinPicture(SkinSet::Viewer, 999).isNull());
    EXPECT_TRUE(skinPicture(SkinSet::Player, 1).isNull()); // the player has no picture 1
}

// The rectangles that the three faces of a window may differ in.
struct FaceSet {
    const char* name;
    SkinSet set;
    int normal;
    int pressed;
    int lit;
    std::vector<Rect> buttons;
};

// The length is deduced, so button tables of different sizes can be turned into the same plain
// list. The order of the table is kept.
template <std::size_t N>
std::vector<Rect> rectsOf(const std::array<ButtonPlace, N>& buttons)
{
    std::vector<Rect> rects;
    for (const ButtonPlace& b : buttons)
        rects.push_back(b.rect);
    return rects;
}

// Ties each window's three face pictures to its button table. A button missing from the table
// would make its pixels count as differences outside the buttons.
std::vector<FaceSet> faceSets()
{
    namespace v = dvr::skin::viewer;
    namespace c = dvr::skin::capture;
    // Shared by both programs, whose capture windows have the same button places but their own
    // pictures.
    const std::vector<Rect> capture = {c::SaveButton, c::PrintButton, c::CloseButton};
    return {
        {"viewer main", SkinSet::Viewer, viewerIds::SkinNormal, viewerIds::SkinPressed,
         viewerIds::SkinLit, rectsOf(v::MainButtons)},
        {"viewer search", SkinSet::Viewer, viewerIds::SearchNormal, viewerIds::SearchPressed,
         viewerIds::SearchLit, rectsOf(v::SearchButtons)},
        {"viewer health", SkinSet::Viewer, viewerIds::HealthNormal, viewerIds::HealthPressed,
         viewerIds::HealthLit, {v::HealthClose.rect}},
        {"viewer capture", SkinSet::Viewer, viewerIds::CaptureNormal, viewerIds::CapturePressed,
         viewerIds::CaptureLit, capture},
        {"player main", SkinSet::Player, playerIds::SkinNormal, playerIds::SkinPressed,
         playerIds::SkinLit, rectsOf(dvr::skin::player::MainButtons)},
        {"player capture", SkinSet::Player, playerIds::CaptureNormal, playerIds::CapturePressed,
         playerIds::CaptureLit, capture},
    };
}

// Compares colours exactly, without tolerance. QRect's bottom() and right() are the last row and
// column inside, hence the <= in the loops. The area must lie within both pictures.
int differingPixels(const QImage& a, const QImage& b, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

TEST(SkinPictures, FacesDifferOnlyUnderTheButtonsAndUnderEveryButton)
{
    dvr::test::qtApp();
    for (const FaceSet& faces : faceSets()) {
        SCOPED_TRACE(faces.name);
        const QImage normal = skinPicture(faces.set, faces.normal);
        const QImage pressed = skinPicture(faces.set, faces.pressed);
        const QImage lit = skinPicture(faces.set, faces.lit);
        // Gathers the button areas while they are checked, so that the second pass can tell which
        // pixels are allowed to change.
        QRegion buttons;
        for (const Rect& r : faces.buttons) {
            const QRect area = toQRect(r);
            buttons += area;
            // Every button looks different when pressed and when lit.
            EXPECT_GT(differingPixels(normal, pressed, area), area.width() * area.height() / 4)
                << r.x << "," << r.y;
            // More than a quarter of the pixels must differ: for a button of 60 by 40 that is more
            // than 600 of 2400. A few changed pixels would hardly be seen by the user.
            EXPECT_GT(differingPixels(normal, lit, area), area.width() * area.height() / 4)
                << r.x << "," << r.y;
        }
        // A pixel counts once even if it differs in both faces. The sum must be exactly 0, because
        // a skin button cuts its face at its own rectangle and would never show a change drawn
        // beyond it.
        int outside = 0;
        for (int y = 0; y < normal.height(); ++y)
            for (int x = 0; x < normal.width(); ++x)
                if (!buttons.contains(QPoint(x, y)))
                    outside += normal.pixel(x, y) != pressed.pixel(x, y) ||
                               normal.pixel(x, y) != lit.pixel(x, y);
        EXPECT_EQ(outside, 0);
    }
}

// A mask picture and the rectangles that must lie wholly inside its outline. An empty list leaves
// only the general checks on corners and centre.
struct Outline {
    const char* name;
    SkinSet set;
    int mask;
    std::vector<Rect> keep; // every control of the window
};

// Builds the list of controls for each window from the layout tables, so a control that is moved
// in the layout is checked against the mask without a change here.
std::vector<Outline> outlines()
{
    namespace v = dvr::skin::viewer;
    namespace p = dvr::skin::player;
    namespace c = dvr::skin::capture;
    std::vector<Rect> viewerMain = rectsOf(v::MainButtons);
    for (const Rect& r : {v::RecordBox, v::TalkBox, v::MuteBox, v::VolumeSlider, v::StatusText,
                          v::Clock, v::PresetNumber, v::VideoArea})
        viewerMain.push_back(r);
    // The search window has no mask of its own; its controls are checked against the outline of
    // the viewer's main window.
    std::vector<Rect> search = rectsOf(v::SearchButtons);
    for (const Rect& r : {v::SearchDownloadBox, v::SearchCalendar, v::SearchTitle,
                          v::SearchInfoPanel, v::SearchMinuteBar, v::SearchHourMap,
                          v::SearchChannelHourText})
        search.push_back(r);
    std::vector<Rect> player = rectsOf(p::MainButtons);
    for (const Rect& r : {p::TimeBar, p::MuteBox, p::VolumeBar, p::SpeedBox, p::StatusText,
                          p::VideoArea})
        player.push_back(r);
    // The same shift as in the picture ids: the viewer's box k and the player's box k + 1 stand
    // for the same channel.
    for (int k = 0; k < 16; ++k) {
        viewerMain.push_back(v::channelBox(k));
        player.push_back(p::channelBox(k + 1));
    }
    std::vector<Rect> health = {v::HealthClose.rect, v::HealthVersionText,
                                v::HealthConnectionsText};
    // Each row is taken as one rectangle, 16 cells wide and 28 pixels high, so the whole strip has
    // to be inside and not just its first cell.
    for (int top : v::HealthRowTops)
        health.push_back({v::HealthRowLeft, top, 16 * v::HealthCell, 28});
    const std::vector<Rect> capture = {c::PictureFrame, c::SaveButton, c::PrintButton,
                                       c::CloseButton};
    // The check boxes come last with empty lists, since their masks contain no further controls.
    return {
        {"viewer main", SkinSet::Viewer, viewerIds::SkinMask, viewerMain},
        {"viewer search", SkinSet::Viewer, viewerIds::SkinMask, search},
        {"viewer health", SkinSet::Viewer, viewerIds::HealthMask, health},
        {"viewer capture", SkinSet::Viewer, viewerIds::CaptureMask, capture},
        {"player main", SkinSet::Player, playerIds::SkinMask, player},
        {"player capture", SkinSet::Player, playerIds::CaptureMask, capture},
        {"viewer record box", SkinSet::Viewer, viewerIds::RecordMask, {}},
        {"viewer talk box", SkinSet::Viewer, viewerIds::TalkMask, {}},
        {"viewer mute box", SkinSet::Viewer, viewerIds::MuteMask, {}},
        {"viewer channel box", SkinSet::Viewer, viewerIds::ChannelBoxMask, {}},
        {"viewer download box", SkinSet::Viewer, viewerIds::DownloadMask, {}},
        {"player mute box", SkinSet::Player, playerIds::MuteMask, {}},
        {"player channel box", SkinSet::Player, playerIds::ChannelBoxMask, {}},
    };
}

TEST(SkinPictures, OutlinesCutTheCornersAndKeepEveryControl)
{
    dvr::test::qtApp();
    for (const Outline& outline : outlines()) {
        SCOPED_TRACE(outline.name);
        const QImage mask = skinPicture(outline.set, outline.mask);
        ASSERT_FALSE(mask.isNull());
        // Pure black and white only, so the outline is exact.
        for (int y = 0; y < mask.height(); ++y)
            for (int x = 0; x < mask.width(); ++x)
                ASSERT_TRUE(mask.pixel(x, y) == White || mask.pixel(x, y) == qRgb(0, 0, 0));
        // Everything but pure white becomes the region, which is what a skinned window or box
        // keeps as its shape.
        const QRegion region = BitmapToRegion(mask, White, White);
        const QRect all = mask.rect();
        for (const QPoint corner : {all.topLeft(), all.topRight(), all.bottomLeft(),
                                    all.bottomRight()})
            EXPECT_FALSE(region.contains(corner));
        EXPECT_TRUE(region.contains(all.center()));
        // The part of the rectangle that lies inside must equal the whole rectangle. A single
        // pixel cut off makes the two regions differ, whereas contains() with a rectangle would
        // accept a partial overlap.
        for (const Rect& r : outline.keep)
            EXPECT_TRUE(region.intersected(toQRect(r)) == QRegion(toQRect(r)))
                << r.x << "," << r.y << " " << r.width << "x" << r.height;
    }
}

TEST(SkinPictures, FieldsThatTheWindowsPaintAreBlack)
{
    dvr::test::qtApp();
    namespace v = dvr::skin::viewer;
    namespace p = dvr::skin::player;
    const QImage viewer = skinPicture(SkinSet::Viewer, viewerIds::SkinNormal);
    const QImage search = skinPicture(SkinSet::Viewer, viewerIds::SearchNormal);
    const QImage player = skinPicture(SkinSet::Player, playerIds::SkinNormal);
    // Refers to its picture without copying it, so the three pictures above have to outlive the
    // loop. They do, being locals of the test.
    struct Field {
        const QImage& picture;
        Rect rect;
    };
    for (const Field& f : {Field{viewer, v::VideoArea}, Field{viewer, v::StatusText},
                           Field{viewer, v::Clock}, Field{viewer, v::PresetNumber},
                           Field{search, v::VideoArea}, Field{search, v::SearchTitle},
                           Field{player, p::VideoArea}, Field{player, p::SpeedBox},
                           Field{player, p::StatusText}}) {
        const QRect area = toQRect(f.rect);
        // Counted over the whole area, so a failure tells whether a few edge pixels or the entire
        // field are wrong.
        int notBlack = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                notBlack += f.picture.pixel(x, y) != qRgb(0, 0, 0);
        EXPECT_EQ(notBlack, 0) << f.rect.x << "," << f.rect.y;
    }
}

// A sample skinned window put together as the programs do it: the skin,
// the skin buttons on their faces, the check boxes and sliders.
class SampleWindow {
public:
    // Loads the three faces and the mask once; buttons added later all get the same full-size
    // pictures. The normal face and the mask must be loaded before the skin is made, since it
    // takes both.
    SampleWindow(SkinSet set, const QString& caption, int normal, int pressed, int lit, int mask)
        : m_set(set)
    {
        m_normal = QPixmap::fromImage(skinPicture(set, normal));
        m_pressed = QPixmap::fromImage(skinPicture(set, pressed));
        m_lit = QPixmap::fromImage(skinPicture(set, lit));
        m_mask = skinPicture(set, mask);
        m_skin = new dvr::ui::SkinnedWindow(&m_window, caption, m_normal, m_mask);
    }

    CSkinButton* addButton(const ButtonPlace& place)
    {
        auto* button = new CSkinButton(QString::fromLatin1(place.text), &m_window);
        // The button gets pictures of the whole window, not of itself, and the placement then
        // decides which part it shows. The rectangle therefore has to be in window coordinates.
        button->SetBitmaps(m_normal, m_pressed, m_lit);
        button->SetPlacement(place.rect.x, place.rect.y, place.rect.width, place.rect.height);
        // Kept in the order of adding, because tests pick buttons by index. Reordering a layout
        // table changes which button an index means.
        m_buttons.push_back(button);
        return button;
    }

    dvr::ui::SkinCheckBox* addCheck(const QString& text, const Rect& rect, int normal,
                                    int pressed, int mask)
    {
        auto* box = new dvr::ui::SkinCheckBox(text, &m_window);
        // Only the unticked and ticked faces and the mask are given; the three pictures between
        // them stay null.
        box->SetBitmaps(picture(normal), picture(pressed), {}, {}, {}, skinPicture(m_set, mask));
        box->move(rect.x, rect.y);
        // The box takes its size from its picture and is only moved here, so this compares the
        // picture with the room the layout gives it.
        EXPECT_EQ(box->size(), QSize(rect.width, rect.height)) << text.toStdString();
        return box;
    }

    dvr::ui::BitmapSlider* addSlider(int id, const QString& name, const Rect& rect, int channel,
                                     int active)
    {
        auto* slider = new dvr::ui::BitmapSlider(id, name, &m_window);
        slider->SetBitmapChannel(picture(channel), picture(active));
        slider->move(rect.x, rect.y);
        // As with the check boxes, the size comes from the channel picture and must fit the layout
        // rectangle.
        EXPECT_EQ(slider->size(), QSize(rect.width, rect.height)) << name.toStdString();
        return slider;
    }

    // Stands in for a field that the program paints itself: centred white text on black, matching
    // the black areas of the skin. The last argument is the font height in pixels.
    void addText(const Rect& rect, const QString& text, int pixels)
    {
        auto* label = new QLabel(text, &m_window);
        label->setGeometry(toQRect(rect));
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("color: white; background: black; font: bold %1px;")
                                 .arg(pixels));
    }

    QPixmap picture(int id) const { return QPixmap::fromImage(skinPicture(m_set, id)); }
    QDialog& window() { return m_window; }
    const QPixmap& normal() const { return m_normal; }
    const std::vector<CSkinButton*>& buttons() const { return m_buttons; }

    // The window as the screen shows it: outside the outline is transparent.
    QImage shot()
    {
        // Converted to a format with an alpha channel, since otherwise the transparent pixels
        // written below could not be stored.
        QImage image = m_window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QRegion inside = BitmapToRegion(m_mask, White, White);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (!inside.contains(QPoint(x, y)))
                    image.setPixel(x, y, qRgba(0, 0, 0, 0));
        return image;
    }

    void save(const std::string& name)
    {
        // Both the folder and the file are made on demand; an existing folder is no error. A
        // picture that cannot be written fails the test.
        const auto folder = dvr::test::outputDir() / "skin";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(shot().save(QString::fromStdString((folder / name).string()), "PNG"));
    }

private:
    SkinSet m_set;
    QDialog m_window;
    QPixmap m_normal;
    QPixmap m_pressed;
    QPixmap m_lit;
    QImage m_mask;
    dvr::ui::SkinnedWindow* m_skin = nullptr;
    std::vector<CSkinButton*> m_buttons;
};

// Every button shows its own part of the normal picture.
void expectButtonsMatchTheSkin(SampleWindow& sample)
{
    // Grabs the window with its children and compares only the button areas. A button's geometry
    // is relative to its parent, here the window, so it fits the grab and the skin alike. Call it
    // before a button is pressed or lit, since either state rightly differs from the normal
    // picture.
    const QImage shot = sample.window().grab().toImage();
    const QImage skin = sample.normal().toImage();
    for (const CSkinButton* button : sample.buttons()) {
        const QRect area = button->geometry();
        EXPECT_EQ(differingPixels(shot.convertToFormat(skin.format()), skin, area), 0)
            << button->text().toStdString();
    }
}

TEST(SkinPictures, ViewerMainWindowSample)
{
    dvr::test::qtApp();
    namespace v = dvr::skin::viewer;
    SampleWindow sample(SkinSet::Viewer, "H264 Net Viewer", viewerIds::SkinNormal,
                        viewerIds::SkinPressed, viewerIds::SkinLit, viewerIds::SkinMask);
    for (const ButtonPlace& place : v::MainButtons)
        sample.addButton(place);
    auto* record = sample.addCheck("REC", v::RecordBox, viewerIds::RecordNormal,
                                   viewerIds::RecordPressed, viewerIds::RecordMask);
    sample.addCheck("TALK", v::TalkBox, viewerIds::TalkNormal, viewerIds::TalkPressed,
                    viewerIds::TalkMask);
    auto* mute = sample.addCheck("MUTE", v::MuteBox, viewerIds::MuteNormal,
                                 viewerIds::MutePressed, viewerIds::MuteMask);
    std::vector<dvr::ui::SkinCheckBox*> channels;
    for (int k = 0; k < 16; ++k) {
        // Here k counts from 0 for the layout and the pictures, while the label shows k + 1, so k
        // = 0 is "CH 1".
        channels.push_back(sample.addCheck(QStringLiteral("CH %1").arg(k + 1), v::channelBox(k),
                                           viewerIds::channelBoxNormal(k),
                                           viewerIds::channelBoxPressed(k),
                                           viewerIds::ChannelBoxMask));
        channels.back()->setChecked(true);
    }
    auto* volume = sample.addSlider(1095, "Volume", v::VolumeSlider, viewerIds::VolumeChannel,
                                    viewerIds::VolumeChannelActive);
    // Leaves 166 - 8 = 158 pixels of travel. Position 42000 of 65535 then fills about 101 of them.
    volume->SetMargin(4, 0, 4, 0);
    volume->SetRange(0, 65535);
    volume->SetPos(42000);
    sample.addText(v::StatusText, "Connect Success.", 14);
    sample.addText(v::Clock, "12 : 34 : 56", 14);
    sample.addText(v::PresetNumber, "0", 26);
    sample.window().show();
    // Has to come before the states below are set, while all buttons still show their normal face.
    expectButtonsMatchTheSkin(sample);
    sample.save("viewer-main.png");

    // Some controls in their other looks: a pressed button, a lit button,
    // ticked record and mute, a few channels off.
    sample.window().activateWindow();
    // Needed for the lit button: a skin button does not light up while an unrelated window is
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sample.window()));
    sample.buttons()[10]->setDown(true); // POWER
    QTest::mouseMove(sample.buttons()[0], QPoint(20, 10)); // CONNECT
    // The hover comes through the event loop. Without this wait the saved picture might still show
    // the button unlit.
    ASSERT_TRUE(dvr::test::processEventsUntil([&] { return sample.buttons()[0]->IsLit(); }));
    // The boxes are set by the program and not clicked, so the pointer stays on the first button
    // and keeps it lit for the picture.
    record->setChecked(true);
    mute->setChecked(true);
    // These are indexes from 0, so the boxes switched off are CH 6, CH 7 and CH 13.
    for (int k : {5, 6, 12})
        channels[k]->setChecked(false);
    sample.save("viewer-main-states.png");
    sample.buttons()[10]->setDown(false);
}

TEST(SkinPictures, PlayerMainWindowSample)
{
    dvr::test::qtApp();
    namespace p = dvr::skin::player;
    SampleWindow sample(SkinSet::Player, "H264 File Player", playerIds::SkinNormal,
                        playerIds::SkinPressed, playerIds::SkinLit, playerIds::SkinMask);
    for (const ButtonPlace& place : p::MainButtons)
        sample.addButton(place);
    auto* mute = sample.addCheck("MUTE", p::MuteBox, playerIds::MuteNormal,
                                 playerIds::MutePressed, playerIds::MuteMask);
    std::vector<dvr::ui::SkinCheckBox*> channels;
    for (int channel = 1; channel <= 16; ++channel)
        channels.push_back(sample.addCheck(QStringLiteral("CH %1").arg(channel),
                                           p::channelBox(channel),
                                           playerIds::channelBoxNormal(channel),
                                           playerIds::channelBoxPressed(channel),
                                           playerIds::ChannelBoxMask));
    // Only the first channel is ticked, so the picture shows both looks of the boxes side by side;
    // index 0 is CH 1 although the loop counts from 1.
    channels[0]->setChecked(true);
    auto* timeBar = sample.addSlider(1061, "Time", p::TimeBar, playerIds::TimeBarChannel,
                                     playerIds::TimeBarChannelActive);
    timeBar->SetBitmapThumb(sample.picture(playerIds::TimeBarThumb),
                            sample.picture(playerIds::TimeBarThumbActive));
    // The thumb is 9 pixels wide on a 292 pixel channel, which leaves 283 pixels of travel.
    // Position 37 of 100 puts its left edge at about 105.
    timeBar->SetRange(0, 100);
    timeBar->SetPos(37);
    auto* volume = sample.addSlider(1081, "Volume", p::VolumeBar, playerIds::VolumeChannel,
                                    playerIds::VolumeChannelActive);
    volume->SetMargin(4, 0, 4, 0);
    volume->SetRange(0, 65535);
    volume->SetPos(50000);
    sample.addText(p::SpeedBox, "1", 14);
    sample.addText(p::StatusText, "STATUS : Index Process Success.", 13);
    sample.window().show();
    // Checked before PLAY is held down, for the pressed face would no longer match the normal
    // picture.
    expectButtonsMatchTheSkin(sample);
    sample.save("player-main.png");

    sample.buttons()[8]->setDown(true); // PLAY
    mute->setChecked(true);
    // Shows the slider in its grey, disabled look beside the ticked mute box.
    volume->setEnabled(false);
    sample.save("player-main-states.png");
    sample.buttons()[8]->setDown(false);
}

TEST(SkinPictures, ViewerSecondaryWindowSamples)
{
    dvr::test::qtApp();
    namespace v = dvr::skin::viewer;
    namespace c = dvr::skin::capture;
    {
        // Each sample lives in its own block, so its window is gone before the next one is shown.
        SampleWindow search(SkinSet::Viewer, "Remote Search", viewerIds::SearchNormal,
                            viewerIds::SearchPressed, viewerIds::SearchLit, viewerIds::SkinMask);
        for (const ButtonPlace& place : v::SearchButtons)
            search.addButton(place);
        search.addCheck("DOWNLOAD", v::SearchDownloadBox, viewerIds::DownloadNormal,
                        viewerIds::DownloadPressed, viewerIds::DownloadMask);
        search.addText(v::SearchTitle, "Office - CH 1", 13);
        search.window().show();
        expectButtonsMatchTheSkin(search);
        search.save("viewer-search.png");
    }
    {
        SampleWindow health(SkinSet::Viewer, "Health", viewerIds::HealthNormal,
                            viewerIds::HealthPressed, viewerIds::HealthLit,
                            viewerIds::HealthMask);
        // The only button of this window, so it is added directly and not from a table.
        health.addButton(v::HealthClose);
        health.addText(v::HealthVersionText, "2.1.57 : 1.0.0", 11);
        health.addText(v::HealthConnectionsText, "3", 11);
        health.window().show();
        expectButtonsMatchTheSkin(health);
        health.save("viewer-health.png");
    }
    for (const SkinSet set : {SkinSet::Viewer, SkinSet::Player}) {
        // Both capture windows share the layout and differ in set, pictures and file name, so one
        // loop body builds the two.
        const bool viewer = set == SkinSet::Viewer;
        SampleWindow capture(set, "Capture",
                             viewer ? viewerIds::CaptureNormal : playerIds::CaptureNormal,
                             viewer ? viewerIds::CapturePressed : playerIds::CapturePressed,
                             viewer ? viewerIds::CaptureLit : playerIds::CaptureLit,
                             viewer ? viewerIds::CaptureMask : playerIds::CaptureMask);
        // The numbers merely fill the first field of a ButtonPlace; addButton uses the text and
        // the rectangle.
        capture.addButton({1, "SAVE", c::SaveButton});
        capture.addButton({2, "PRINT", c::PrintButton});
        capture.addButton({3, "CLOSE", c::CloseButton});
        capture.window().show();
        expectButtonsMatchTheSkin(capture);
        // Separate names keep the second pass from overwriting the picture of the first.
        capture.save(viewer ? "viewer-capture.png" : "player-capture.png");
    }
}

} // namespace
