// The interactive steps on the real windows: the key hint in the hint window,
// the "Click" hint on the player window's pixels, and keys typed into the
// information window reaching the steps through its key handler.
#include "annotations/infowindow.h"
#include "demo/framescript.h"
#include "interaction/interactivesteps.h"
#include "interaction/windowview.h"
#include "overlays/hintwindow.h"
#include "player/playerwindow.h"
#include "tests/support/fakedesktop.h"
#include "tests/support/widgettest.h"

#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace pladeno {
namespace {

using testing::FakeDesktop;
using testing::typeKey;

// The pixels of the click hint's red; the video beneath is grey.
bool isClickRed(QRgb pixel)
{
    return qRed(pixel) > 160 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
}

// The bounding box of the red pixels on the player window; empty without any.
QRect clickTextBox(QWidget& window)
{
    const QImage shot = window.grab().toImage();
    QRect box;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (isClickRed(shot.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

class InteractionWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        state.interactive = true;
        playerWindow.setGeometry(0, 0, 400, 300);
        info.setKeyHandler(&steps);
    }

    testing::OffscreenNoticesAllowed notices;
    PlayState state;
    FakeDesktop desktop;
    PlayerWindow playerWindow{desktop};
    InfoWindow info{state, desktop, &playerWindow};
    HintWindow hint{&playerWindow};
    WindowInteractionView view{info, hint, playerWindow};
    InteractiveSteps steps{state, desktop, view};

    // Runs `body` as handlers run while the key step of a frame whose line
    // records `key` waits; `body` has to end the step.
    void inKeyWait(std::int32_t key, const std::function<void()>& body)
    {
        const FrameScript keyLine({"KeyCode=" + std::to_string(key)});
        desktop.post(body);
        steps.waitForKey(FrameContext{0, {0, 0}, &keyLine, "/demo/"});
    }
};

TEST_F(InteractionWindows, KeyHintShowsTheLabelOnTheShapedNotebookForThreeSeconds)
{
    bool shownDuringHint = false;
    desktop.post([&] { shownDuringHint = hint.isVisible(); });
    steps.showKeyHint("A");
    EXPECT_TRUE(shownDuringHint);
    EXPECT_EQ(hint.hintText(), QStringLiteral("Press \"A\"."));
    EXPECT_EQ(hint.size(), QSize(329, 205));
    // Shaped: the white around the notebook is cut out, its screen is not.
    EXPECT_FALSE(hint.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(hint.mask().contains(QPoint(150, 60)));
    EXPECT_FALSE(hint.isVisible());
    EXPECT_EQ(desktop.sleeps, (std::vector<std::int32_t>{3000}));
}

TEST_F(InteractionWindows, KeyHintNamesA1252Character)
{
    view.showKeyHint(keyHintText(keyName(128, KeyNames::Full)));
    EXPECT_EQ(hint.hintText(), QStringLiteral("Press \"\u20AC\"."));
    view.closeKeyHint();
}

TEST_F(InteractionWindows, ClickHintIsRedBoldTextAtTheHitBoxCornerUntilTheFrameIsDrawnAgain)
{
    QImage frame(200, 150, QImage::Format_RGB32);
    frame.fill(QColor(128, 128, 128));
    playerWindow.drawFrame(frame, {100, 50});
    playerWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&playerWindow));

    const QFont font = WindowInteractionView::clickFont();
    EXPECT_EQ(font.pointSize(), 18);
    EXPECT_TRUE(font.bold());

    steps.flashClickHint({140, 80});
    EXPECT_EQ(desktop.sleeps, (std::vector<std::int32_t>{500, 500, 500, 500}));
    // The third write stays: "Click" starts at the corner (115, 65), in the
    // height of an 18-point line.
    const QRect box = clickTextBox(playerWindow);
    ASSERT_FALSE(box.isEmpty());
    EXPECT_GE(box.left(), 115);
    EXPECT_LE(box.left(), 118);
    EXPECT_GE(box.top(), 65);
    EXPECT_LE(box.bottom(), 65 + QFontMetrics(font).height());
    EXPECT_GT(box.width(), 40);  // five bold letters, not a dot

    view.repaintFrame();
    EXPECT_TRUE(clickTextBox(playerWindow).isEmpty());
}

TEST_F(InteractionWindows, WrongKeyInTheInformationWindowCountsPressAndRelease)
{
    info.showMessage();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&info));
    inKeyWait(65, [&] {
        typeKey(Qt::Key_B);
        EXPECT_EQ(steps.keyMisses(), 2);
        typeKey(Qt::Key_Left);  // no character: its release only
        EXPECT_EQ(steps.keyMisses(), 3);
        EXPECT_EQ(desktop.sleeps, (std::vector<std::int32_t>{3000}));  // the hint
        EXPECT_TRUE(info.isVisible());
        // The keyboard is back with the information window once the hint is gone.
        EXPECT_FALSE(hint.isVisible());
        EXPECT_TRUE(QTest::qWaitForWindowActive(&info));

        typeKey(Qt::Key_A);
    });
    EXPECT_FALSE(info.isVisible());
    EXPECT_FALSE(steps.waitingForKey());
    EXPECT_EQ(steps.expectedKey(), 0);
    EXPECT_EQ(steps.keyMisses(), 0);
}

TEST_F(InteractionWindows, TabTypedInTheInformationWindowEndsATabStep)
{
    info.showMessage();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&info));
    inKeyWait(9, [&] { typeKey(Qt::Key_Tab); });
    EXPECT_FALSE(steps.waitingForKey());
    EXPECT_EQ(steps.keyMisses(), 0);
    EXPECT_FALSE(info.isVisible());
}

TEST_F(InteractionWindows, MouseDownShowsTheInformationWindowAgain)
{
    info.showMessage();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&info));
    playerWindow.show();
    playerWindow.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&playerWindow));
    steps.playerMousePressed();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&info));
    EXPECT_EQ(steps.clickMisses(), 1);
}

} // namespace
} // namespace pladeno
