// The skinned controls: the skin button's faces, the check box, the bitmap
// slider. Faces are checked on grabbed pixels.

#include "platform/ui/BitmapToRegion.h"
#include "platform/ui/BitmapSlider.h"
#include "platform/ui/CSkinButton.h"
#include "platform/ui/SkinCheckBox.h"

#include "tests/fixtures/QtTestApp.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using dvr::test::processEventsUntil;

// A window-sized picture whose pixel (x, y) tells where it was cut from and
// which face it belongs to.
QPixmap codedPicture(int width, int height, int face)
{
    // Red holds x, green holds y and blue holds the face, so pixel (20, 30) of face 10 is qRgb(20,
    // 30, 10). A colour channel ends at 255, so neither side may be longer than 256 pixels; the
    // tests use 200 by 120.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x, y, face));
    return QPixmap::fromImage(image);
}

// A one-colour picture, so that a single grabbed pixel is enough to tell which picture was drawn
// there.
QPixmap solid(int width, int height, QColor colour)
{
    QPixmap pixmap(width, height);
    pixmap.fill(colour);
    return pixmap;
}

// Which face the button shows, read from its grabbed pixels (-1: not a face
// cut at the button's rectangle).
int shownFace(QWidget& button, const QRect& placement)
{
    // The blue of the first pixel names the face, then every pixel must match that face at the
    // button's offset in the window. One wrong pixel, a shifted cut or a different size gives -1,
    // so a match proves the whole surface and not only the colour.
    const QImage shot = button.grab().toImage();
    if (shot.size() != placement.size())
        return -1;
    const int face = qBlue(shot.pixel(0, 0));
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) != qRgb(placement.x() + x, placement.y() + y, face))
                return -1;
    return face;
}

// These are the blue values of the three coded pictures. They must differ from one another and
// stay within 0 to 255; -1 is left for "no face".
constexpr int Normal = 10;
constexpr int Pressed = 20;
constexpr int Lit = 30;

// A 200 by 120 window with one skin button on it. The button is a child of the window, which
// deletes it. The placement covers x 20 to 79 and y 30 to 69, so a point such as (150, 100) is in
// the window but off the button.
struct ButtonWindow {
    QWidget window;
    CSkinButton* button = nullptr;
    const QRect placement{20, 30, 60, 40};

    // With an owner the dialog flag keeps this a window of its own instead of a part drawn inside
    // the owner. Without allFaces the pressed and lit pictures are null.
    explicit ButtonWindow(bool allFaces = true, QWidget* owner = nullptr)
        : window(owner, owner ? Qt::Dialog : Qt::Window)
    {
        window.resize(200, 120);
        button = new CSkinButton("CONNECT", &window);
        button->SetBitmaps(codedPicture(200, 120, Normal),
                           allFaces ? codedPicture(200, 120, Pressed) : QPixmap(),
                           allFaces ? codedPicture(200, 120, Lit) : QPixmap());
        button->SetPlacement(placement.x(), placement.y(), placement.width(),
                             placement.height());
    }

    // For tests that depend on the active window, since the button lights up only when its window
    // or that window's owner is active. The function returns void because a fatal assertion needs
    // that.
    void showActive()
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

TEST(CSkinButton, FacesAreCutAtItsRectangle)
{
    dvr::test::qtApp();
    ButtonWindow w;
    w.window.show();
    EXPECT_EQ(w.button->geometry(), w.placement);
    EXPECT_EQ(shownFace(*w.button, w.placement), Normal);

    QSignalSpy clicked(w.button, &QAbstractButton::clicked);
    QTest::mousePress(w.button, Qt::LeftButton);
    EXPECT_EQ(shownFace(*w.button, w.placement), Pressed);
    QTest::mouseRelease(w.button, Qt::LeftButton);
    // Only "no longer pressed" is checked: this test controls neither the window's activation nor
    // the hover, so the button may come back as normal or lit.
    EXPECT_NE(shownFace(*w.button, w.placement), Pressed);
    EXPECT_EQ(clicked.count(), 1);
}

TEST(CSkinButton, DrawsNoFocusFrameAndNamesItselfByItsText)
{
    dvr::test::qtApp();
    ButtonWindow w;
    w.showActive();
    w.button->setFocus();
    ASSERT_TRUE(w.button->hasFocus());
    // A focus frame would change some pixels and make shownFace return -1, so equality with the
    // normal face proves that none is drawn.
    EXPECT_EQ(shownFace(*w.button, w.placement), Normal);
    EXPECT_EQ(w.button->accessibleName(), "CONNECT");
    EXPECT_EQ(w.button->text(), "CONNECT");
}

TEST(CSkinButton, LightsUpWhileHoveredInTheActiveWindow)
{
    dvr::test::qtApp();
    ButtonWindow w;
    w.showActive();
    QTest::mouseMove(w.button, QPoint(10, 10));
    // The hover arrives through the event loop, so the state is waited for and not read straight
    // after the move.
    ASSERT_TRUE(processEventsUntil([&] { return w.button->IsLit(); }, 5s));
    EXPECT_EQ(shownFace(*w.button, w.placement), Lit);

    // A press shows the pressed face in the lit state too.
    QTest::mousePress(w.button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(shownFace(*w.button, w.placement), Pressed);
    QTest::mouseRelease(w.button, Qt::LeftButton, {}, QPoint(10, 10));

    // Off the button, back to the normal face.
    QTest::mouseMove(&w.window, QPoint(150, 100));
    ASSERT_TRUE(processEventsUntil([&] { return !w.button->IsLit(); }, 5s));
    EXPECT_EQ(shownFace(*w.button, w.placement), Normal);
}

TEST(CSkinButton, GoesDarkOnItsTimerWhenThePointerIsGone)
{
    // A move reported to the button while the pointer is elsewhere (no leave
    // follows): the 50 ms check finds the pointer gone and darkens it.
    dvr::test::qtApp();
    ButtonWindow w;
    w.showActive();
    QTest::mouseMove(&w.window, QPoint(150, 100));
    // Built by hand and sent straight to the button: its position lies on the button while the
    // real pointer stays at (150, 100). As the pointer never entered, no leave event will put the
    // light out.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), w.button->mapToGlobal(QPointF(5, 5)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w.button, &move);
    // sendEvent delivers the event before it returns, so the button must be lit already, before
    // the timer has had a chance to run.
    ASSERT_TRUE(w.button->IsLit());
    EXPECT_TRUE(processEventsUntil([&] { return !w.button->IsLit(); }, 5s));
    EXPECT_EQ(shownFace(*w.button, w.placement), Normal);
}

TEST(CSkinButton, StaysDarkWhileAnotherWindowIsActive)
{
    dvr::test::qtApp();
    ButtonWindow w;
    w.window.move(0, 0);
    w.window.show();
    QWidget other;
    // Placed clear of the first window, which covers 200 by 120 pixels from the corner, so that
    // the button is not covered and only the activation keeps it dark.
    other.setGeometry(400, 300, 100, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QTest::mouseMove(w.button, QPoint(10, 10));
    // Nothing is expected to happen, so there is no condition to wait for. A fixed time lets a
    // wrong lighting show itself before the check.
    dvr::test::processEventsFor(100ms);
    EXPECT_FALSE(w.button->IsLit());
    EXPECT_EQ(shownFace(*w.button, w.placement), Normal);
}

TEST(CSkinButton, LightsUpWhileTheWindowsOwnerIsActive)
{
    dvr::test::qtApp();
    // Must be declared before the button window. Locals are destroyed in reverse order, so the
    // child window leaves its parent first; the other way round the owner would try to delete a
    // member that was never allocated with new.
    QWidget owner;
    owner.setGeometry(300, 300, 200, 200);
    ButtonWindow w(true, &owner);
    w.window.move(0, 0);
    owner.show();
    w.window.show();
    owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    QTest::mouseMove(w.button, QPoint(10, 10));
    EXPECT_TRUE(processEventsUntil([&] { return w.button->IsLit(); }, 5s));
}

TEST(CSkinButton, WithoutPressedAndLitPicturesKeepsTheNormalFace)
{
    dvr::test::qtApp();
    ButtonWindow w(false);
    w.showActive();
    QTest::mouseMove(w.button, QPoint(10, 10));
    dvr::test::processEventsFor(100ms);
    // Active window and pointer on the button, yet not lit: without a lit picture the state is not
    // entered at all.
    EXPECT_FALSE(w.button->IsLit());
    QTest::mousePress(w.button, Qt::LeftButton, {}, QPoint(10, 10));
    // The button is really down here, so the next check shows that the normal picture stands in
    // for the missing pressed one and that the face is not left empty.
    EXPECT_TRUE(w.button->isDown());
    EXPECT_EQ(shownFace(*w.button, w.placement), Normal);
    QTest::mouseRelease(w.button, Qt::LeftButton, {}, QPoint(10, 10));
}

// A check box whose faces are plain colours, with a mask that cuts its corners.
struct CheckWindow {
    QWidget window;
    dvr::ui::SkinCheckBox* box = nullptr;
    QImage mask;

    CheckWindow()
    {
        window.resize(100, 60);
        box = new dvr::ui::SkinCheckBox("REC", &window);
        box->move(10, 10);
        // White marks what is cut away and black what stays. The four white points are the
        // outermost pixels of a 30 by 20 picture, hence 29 and 19.
        mask = QImage(30, 20, QImage::Format_RGB32);
        mask.fill(Qt::black);
        for (const QPoint corner : {QPoint(0, 0), QPoint(29, 0), QPoint(0, 19), QPoint(29, 19)})
            mask.setPixel(corner, qRgb(255, 255, 255));
        // Each state has a colour of its own: dark grey unticked, red ticked, green under the
        // pointer, blue disabled. The fifth picture is left null. The mask has the size of the
        // faces.
        box->SetBitmaps(solid(30, 20, Qt::darkGray), solid(30, 20, Qt::red),
                        solid(30, 20, Qt::green), solid(30, 20, Qt::blue), QPixmap(), mask);
    }

    // Reads the middle of the 30 by 20 face, far from the corners that the mask removes.
    QRgb face() const { return box->grab().toImage().pixel(15, 10); }
};

TEST(SkinCheckBox, TogglesAndShowsTheTickedFace)
{
    dvr::test::qtApp();
    CheckWindow w;
    w.window.show();
    // The test never resized the box; it took its size from the pictures.
    EXPECT_EQ(w.box->size(), QSize(30, 20));
    EXPECT_TRUE(w.box->isCheckable());
    EXPECT_EQ(w.box->accessibleName(), "REC");
    // Two regions are equal when their exclusive-or is empty, so this compares the whole outline
    // and not just a few points of it.
    EXPECT_TRUE(w.box->mask().xored(BitmapToRegion(w.mask, qRgb(255, 255, 255),
                                                    qRgb(255, 255, 255)))
                    .isEmpty());
    EXPECT_FALSE(w.box->mask().contains(QPoint(0, 0)));
    EXPECT_EQ(w.face(), QColor(Qt::darkGray).rgb());

    QSignalSpy toggled(w.box, &QAbstractButton::toggled);
    QTest::mouseClick(w.box, Qt::LeftButton);
    EXPECT_TRUE(w.box->isChecked());
    EXPECT_EQ(w.box->CurrentFace(), dvr::ui::SkinCheckBox::Face::Pressed);
    EXPECT_EQ(w.face(), QColor(Qt::red).rgb());
    QTest::mouseClick(w.box, Qt::LeftButton);
    EXPECT_FALSE(w.box->isChecked());
    EXPECT_EQ(w.face(), QColor(Qt::darkGray).rgb());
    // Fatal because the next lines index the recorded signals. Each entry holds the arguments of
    // one emission: first true for the tick, then false.
    ASSERT_EQ(toggled.count(), 2);
    EXPECT_TRUE(toggled[0][0].toBool());
    EXPECT_FALSE(toggled[1][0].toBool());

    // Set by the program (the windows copy their values into the boxes).
    w.box->setChecked(true);
    EXPECT_EQ(w.face(), QColor(Qt::red).rgb());
}

TEST(SkinCheckBox, ShowsHoverAndDisabledFaces)
{
    dvr::test::qtApp();
    CheckWindow w;
    w.window.show();
    w.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    QTest::mouseMove(w.box, QPoint(15, 10));
    ASSERT_TRUE(processEventsUntil([&] { return w.box->underMouse(); }, 5s));
    EXPECT_EQ(w.face(), QColor(Qt::green).rgb());
    // The pointer is moved away first, so the blue face below is owed to the disabled state alone,
    // with no hover involved.
    QTest::mouseMove(&w.window, QPoint(80, 50));
    ASSERT_TRUE(processEventsUntil([&] { return !w.box->underMouse(); }, 5s));

    w.box->setEnabled(false);
    EXPECT_EQ(w.face(), QColor(Qt::blue).rgb());
    QTest::mouseClick(w.box, Qt::LeftButton);
    EXPECT_FALSE(w.box->isChecked());
}

// Notifications of a slider in the order they came: +pos moving, -pos moved.
struct SliderLog {
    // The connected lambdas hold the address of this object, so a log must stay where it was made,
    // and the slider must send nothing once the log is gone. The tests declare it after the slider
    // and use both to the end.
    std::vector<std::string> events;

    explicit SliderLog(dvr::ui::BitmapSlider& slider)
    {
        QObject::connect(&slider, &dvr::ui::BitmapSlider::sliderMoving, [this](int id, int pos) {
            events.push_back("moving " + std::to_string(id) + " " + std::to_string(pos));
        });
        QObject::connect(&slider, &dvr::ui::BitmapSlider::sliderMoved, [this](int id, int pos) {
            events.push_back("moved " + std::to_string(id) + " " + std::to_string(pos));
        });
    }
};

using Events = std::vector<std::string>;

// With margins of 5 the 110 pixel channel leaves 100 pixels of travel for the range 0 to 100, one
// step per pixel. A press at x 55 gives 55 - 5 = 50 and the drag to 80 gives 75.
TEST(BitmapSlider, ClickAndDragReportMovingThenMoved)
{
    dvr::test::qtApp();
    dvr::ui::BitmapSlider slider(1095, "Volume");
    slider.SetBitmapChannel(solid(110, 20, Qt::gray), solid(110, 20, Qt::blue));
    slider.SetMargin(5, 0, 5, 0);
    slider.SetRange(0, 100);
    EXPECT_EQ(slider.size(), QSize(110, 20));
    slider.show();
    SliderLog log(slider);

    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(55, 10));
    // Made by hand to carry the held left button: a move reports no button of its own, so the
    // first value is NoButton and the second, the state, is LeftButton.
    QMouseEvent drag(QEvent::MouseMove, QPointF(80, 10), slider.mapToGlobal(QPointF(80, 10)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&slider, &drag);
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(80, 10));
    // The press and each move report "moving"; the release adds only the final "moved", without
    // repeating the last "moving".
    EXPECT_EQ(log.events, (Events{"moving 1095 50", "moving 1095 75", "moved 1095 75"}));
    EXPECT_EQ(slider.GetPos(), 75);

    // Past the ends the position stays in the range.
    log.events.clear();
    // x 2 lies inside the left margin and would give 2 - 5 = -3, which is held at 0.
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(2, 10));
    EXPECT_EQ(log.events, (Events{"moving 1095 0", "moved 1095 0"}));
}

TEST(BitmapSlider, DraggedThumbKeepsThePointWhereItWasTaken)
{
    dvr::test::qtApp();
    dvr::ui::BitmapSlider slider(1061, "Time");
    slider.SetBitmapChannel(solid(110, 20, Qt::gray), solid(110, 20, Qt::blue));
    slider.SetBitmapThumb(solid(10, 16, Qt::white), solid(10, 16, Qt::yellow));
    slider.SetRange(0, 100); // thumb travel: 110 - 10 = 100 pixels
    slider.show();
    SliderLog log(slider);

    // At position 0 the thumb covers x 0 to 9, so this press takes it 8 pixels from its left edge.
    // Dragging to 58 puts that edge at 58 - 8 = 50, hence position 50. The press itself reports
    // "moving" although the position has not changed.
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(8, 10)); // on the thumb
    EXPECT_EQ(slider.GetPos(), 0);
    EXPECT_EQ(slider.grab().toImage().pixel(5, 10), QColor(Qt::yellow).rgb()); // active thumb
    QMouseEvent drag(QEvent::MouseMove, QPointF(58, 10), slider.mapToGlobal(QPointF(58, 10)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&slider, &drag);
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(58, 10));
    EXPECT_EQ(log.events, (Events{"moving 1061 0", "moving 1061 50", "moved 1061 50"}));

    // A press on the channel brings the thumb's middle under the pointer.
    log.events.clear();
    // The thumb now covers 50 to 59, so x 85 is on the channel. The 10 pixel thumb is centred
    // there, which puts its left edge at 85 - 5 = 80.
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(85, 10));
    EXPECT_EQ(log.events, (Events{"moving 1061 80", "moved 1061 80"}));
    const QImage shot = slider.grab().toImage();
    EXPECT_EQ(shot.pixel(84, 10), QColor(Qt::white).rgb()); // thumb at 80..89
    EXPECT_EQ(shot.pixel(40, 10), QColor(Qt::blue).rgb());  // active channel left of it
    EXPECT_EQ(shot.pixel(100, 10), QColor(Qt::gray).rgb());
}

// From 50, Right adds one step and gives 51, Page Down takes off the page size of 10 and gives 41,
// and Home and End go to 0 and 100. Each key that changes the position reports one "moving" and
// one "moved"; a key that changes nothing reports neither.
TEST(BitmapSlider, KeysStepAndPage)
{
    dvr::test::qtApp();
    dvr::ui::BitmapSlider slider(1081, "Volume");
    slider.SetBitmapChannel(solid(110, 20, Qt::gray));
    slider.SetRange(0, 100);
    slider.SetPageSize(10);
    slider.SetPos(50);
    SliderLog log(slider);
    QTest::keyClick(&slider, Qt::Key_Right);
    QTest::keyClick(&slider, Qt::Key_PageDown);
    QTest::keyClick(&slider, Qt::Key_Home);
    QTest::keyClick(&slider, Qt::Key_Left); // at the start: nothing
    QTest::keyClick(&slider, Qt::Key_End);
    EXPECT_EQ(log.events, (Events{"moving 1081 51", "moved 1081 51", "moving 1081 41",
                                  "moved 1081 41", "moving 1081 0", "moved 1081 0",
                                  "moving 1081 100", "moved 1081 100"}));
}

// Setting 20 in the range 0 to 10 gives 10, narrowing the range to 5 to 8 pulls that down to 8,
// and setting -3 gives 5. None of these calls reports anything, so a program that follows its own
// playback does not get its changes back as user input.
TEST(BitmapSlider, ProgramChangesClampAndStayQuiet)
{
    dvr::test::qtApp();
    dvr::ui::BitmapSlider slider(1061, "Time");
    slider.SetBitmapChannel(solid(110, 20, Qt::gray));
    SliderLog log(slider);
    slider.SetRange(0, 10);
    slider.SetPos(20);
    EXPECT_EQ(slider.GetPos(), 10);
    slider.SetRange(5, 8);
    EXPECT_EQ(slider.GetPos(), 8);
    slider.SetPos(-3);
    EXPECT_EQ(slider.GetPos(), 5);
    slider.SetRange(9, 3); // given the wrong way round
    EXPECT_EQ(slider.GetRangeMin(), 3);
    EXPECT_EQ(slider.GetRangeMax(), 9);
    EXPECT_TRUE(log.events.empty());
}

// Margins of 4 on a 166 pixel channel leave 158 pixels of travel, from x 4 to x 162. Scaling
// multiplies before dividing: 65535 * 158 = 10354530 is far beyond 16 bits. Points outside the
// travel, such as 0 and 165, take the nearest end.
TEST(BitmapSlider, VolumeRangeMapsPixelsWithoutOverflow)
{
    dvr::test::qtApp();
    dvr::ui::BitmapSlider slider(1081, "Volume");
    slider.SetBitmapChannel(solid(166, 36, Qt::gray));
    slider.SetMargin(4, 0, 4, 0);
    slider.SetRange(0, 65535);
    EXPECT_EQ(slider.PosFromX(4), 0);
    EXPECT_EQ(slider.PosFromX(0), 0);
    EXPECT_EQ(slider.PosFromX(162), 65535);
    EXPECT_EQ(slider.PosFromX(165), 65535);
    EXPECT_EQ(slider.XFromPos(0), 4);
    EXPECT_EQ(slider.XFromPos(65535), 162);
    // One pixel stands for about 415 positions, so going from pixel to position and back must
    // return the same pixel. The reverse trip could not be exact.
    for (int x = 4; x <= 162; ++x)
        ASSERT_EQ(slider.XFromPos(slider.PosFromX(x)), x);
}

TEST(BitmapSlider, LevelBarShowsTheActiveChannelUpToThePosition)
{
    dvr::test::qtApp();
    dvr::ui::BitmapSlider slider(1095, "Volume");
    slider.SetBitmapChannel(solid(100, 10, Qt::gray), solid(100, 10, Qt::blue));
    slider.SetRange(0, 100);
    // Without thumb or margins, position 30 fills pixels 0 to 29 with the active picture, so pixel
    // 30 is the first plain one. At 0 not even the first pixel is filled.
    slider.SetPos(30);
    QImage shot = slider.grab().toImage();
    EXPECT_EQ(shot.pixel(29, 5), QColor(Qt::blue).rgb());
    EXPECT_EQ(shot.pixel(30, 5), QColor(Qt::gray).rgb());
    slider.SetPos(0);
    shot = slider.grab().toImage();
    EXPECT_EQ(shot.pixel(0, 5), QColor(Qt::gray).rgb());

    // Disabled (muted): no drag, no notification.
    slider.show();
    slider.setEnabled(false);
    SliderLog log(slider);
    // On an enabled slider this press would give position 50, so the unchanged 0 and the empty log
    // both show that it was refused.
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(50, 5));
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(slider.GetPos(), 0);
}

// A window that counts the presses that reach it (a skinned window starts
// dragging itself on one).
class PressCounter : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // Qt passes a mouse press that a child leaves unaccepted on to its parent, so this count
        // shows whether the slider let one through. Accepting it here ends its way.
        ++presses;
        event->accept();
    }
};

TEST(BitmapSlider, DisabledIsGreyAndKeepsPressesFromTheWindowBehind)
{
    dvr::test::qtApp();
    PressCounter window;
    window.resize(200, 60);
    auto* slider = new dvr::ui::BitmapSlider(1061, "Time", &window);
    // Strong colours on purpose: if the greying failed, equal red, green and blue parts could not
    // come about by chance. The thumb is as high as the channel, so the middle row crosses it.
    slider->SetBitmapChannel(solid(110, 20, Qt::darkGreen), solid(110, 20, Qt::blue));
    slider->SetBitmapThumb(solid(10, 20, Qt::red), solid(10, 20, Qt::white));
    slider->move(20, 20);
    slider->SetRange(0, 100);
    slider->SetPos(50);
    window.show();
    SliderLog log(*slider);
    const auto isGrey = [](QRgb pixel) {
        return qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel);
    };

    // At position 50 the thumb covers x 50 to 59. So x 10 is on the active channel, 54 on the
    // thumb and 100 on the plain channel.
    QImage shot = slider->grab().toImage();
    EXPECT_EQ(shot.pixel(10, 10), QColor(Qt::blue).rgb());
    EXPECT_EQ(shot.pixel(54, 10), QColor(Qt::red).rgb());
    EXPECT_EQ(shot.pixel(100, 10), QColor(Qt::darkGreen).rgb());

    slider->setEnabled(false);
    shot = slider->grab().toImage();
    for (const QPoint at : {QPoint(10, 10), QPoint(54, 10), QPoint(100, 10)})
        EXPECT_TRUE(isGrey(shot.pixel(at))) << at.x() << ": " << std::hex << shot.pixel(at);
    // The thumb and the two parts of the channel still tell apart.
    EXPECT_NE(shot.pixel(10, 10), shot.pixel(100, 10));
    // Grey alone would not be enough: the position must remain readable, so the thumb has to
    // differ from the channel beside it.
    EXPECT_NE(shot.pixel(54, 10), shot.pixel(100, 10));

    // Presses beside the thumb, on it and at the ends: the slider does not
    // move and the window behind gets none of them.
    for (const int x : {2, 44, 54, 66, 108})
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(x, 10));
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(slider->GetPos(), 50);
    EXPECT_EQ(window.presses, 0);

    // Enabled again, the slider takes presses itself; the window behind
    // still gets none, but gets those beside the slider.
    slider->setEnabled(true);
    // A press on the channel centres the 10 pixel thumb under the pointer, so x 25 gives 25 - 5 =
    // 20.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(25, 10));
    EXPECT_EQ(slider->GetPos(), 20);
    EXPECT_EQ(window.presses, 0);
    // The slider starts at (20, 20), so this point belongs to the window itself. It proves that
    // the counter works and that the zeros above mean something.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(window.presses, 1);
}

} // namespace
