// The shaded push button: its face lightens while the pointer is over it and
// darkens while pressed; its tool tip is the text it was given.

#include "platform/ui/ShadeButton.h"

#include "tests/fixtures/QtTestApp.h"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QTest>

namespace {

// Mean grey level of the face's middle row, away from the text.
double middleLevel(ShadeButton& button)
{
    const QImage shot = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int y = shot.height() / 2;
    double sum = 0;
    int count = 0;
    for (int x = 2; x < 10; ++x, ++count)
        sum += qGray(shot.pixel(x, y));
    return sum / count;
}

TEST(ShadeButton, HoverLightensPressDarkensAndTheToolTipIsShown)
{
    dvr::test::qtApp();
    ShadeButton button(QStringLiteral("OK"));
    button.resize(100, 30);
    button.SetShade(ShadeButton::kSoftBump, 8, 10);
    button.SetTooltipText(QStringLiteral("SAVE"));
    button.show();
    EXPECT_EQ(button.toolTip(), QStringLiteral("SAVE"));

    const double normal = middleLevel(button);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&button, &enter);
    ASSERT_TRUE(button.IsHovered());
    const double hovered = middleLevel(button);
    EXPECT_GT(hovered, normal + 10);

    button.setDown(true);
    EXPECT_LT(middleLevel(button), hovered - 10);
    button.setDown(false);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    EXPECT_FALSE(button.IsHovered());
    EXPECT_EQ(middleLevel(button), normal);

    // The soft bump: lighter across the middle than at the top edge.
    const QImage shot = button.grab().toImage();
    EXPECT_GT(qGray(shot.pixel(50, 15)), qGray(shot.pixel(50, 2)) + 20);
}

} // namespace
