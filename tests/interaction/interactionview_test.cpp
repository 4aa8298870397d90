// The interactive steps on the real windows: the key hint in the instruction
// window, the "Click" text handed to the player window, and keys typed into
// the information window reaching the expected-key handlers.
#include "annotations/infomessage.h"
#include "interaction/interaction.h"
#include "interaction/interactionview.h"
#include "overlays/frminstruction.h"
#include "tests/support/fakedesktop.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace pladeno {
namespace {

using testing::FakeDesktop;

// The offscreen platform can neither shape nor raise windows and says so each
// time; those notices are no fault of the steps.
QtMessageHandler previousHandler = nullptr;

void dropOffscreenNotices(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message == QLatin1String("This plugin does not support setting window masks")
        || message == QLatin1String("This plugin does not support raise()"))
        return;
    previousHandler(type, context, message);
}

struct Drawn {
    QString text;
    QPoint at;
    QFont font;
    QColor colour;
};

class Windows : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            previousHandler = qInstallMessageHandler(dropOffscreenNotices);
    }
    static void TearDownTestSuite()
    {
        if (previousHandler)
            qInstallMessageHandler(previousHandler);
        previousHandler = nullptr;
    }

    void SetUp() override
    {
        state.Interactive = true;
        state.ScriptLoaded = true;
        state.ScriptLines = std::vector<std::string>{"KeyCode=65"};
        info.expectedKeyPress = [this](char key) { interaction.FormKeyPressInfo(key); };
        info.keyUp = [this](int vk) { interaction.FormKeyUp(vk); };
    }

    // A key typed as the viewer types it: to whichever widget has the focus.
    void key(Qt::Key k)
    {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, k, Qt::NoModifier);
    }

    PlayerState state;
    FakeDesktop desktop;
    QWidget player;
    TfrmInfoMessage info{state, desktop, &player};
    TInstruction instruction{&player};
    std::vector<Drawn> drawn;
    int paints = 0;
    QtInteractionView view{&info, &instruction,
                           [this](const QString& text, QPoint at, const QFont& font, QColor colour) {
                               drawn.push_back({text, at, font, colour});
                           },
                           [this] { ++paints; }};
    Interaction interaction{state, desktop, view};
};

TEST_F(Windows, KeyHintShowsTheLabelOnTheShapedNotebookForThreeSeconds)
{
    bool shownDuringHint = false;
    desktop.post([&] { shownDuringHint = instruction.isVisible(); });
    interaction.ShowKeyHint("A");
    EXPECT_TRUE(shownDuringHint);
    EXPECT_EQ(instruction.Label1->text(), QStringLiteral("Press \"A\"."));
    EXPECT_EQ(instruction.size(), QSize(329, 205));
    // Shaped: the white around the notebook is cut out, its screen is not.
    EXPECT_FALSE(instruction.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(instruction.mask().contains(QPoint(150, 60)));
    EXPECT_FALSE(instruction.isVisible());
    EXPECT_EQ(desktop.sleeps, (std::vector<std::int32_t>{3000}));
}

TEST_F(Windows, KeyHintNamesA1252Character)
{
    view.showKeyHint(KeyHintText(KeyName(128, KeyNames::Full)));
    EXPECT_EQ(instruction.Label1->text(), QStringLiteral("Press \"\u20AC\"."));
    view.closeKeyHint();
}

TEST_F(Windows, ClickTextIsRedEighteenPointBold)
{
    state.VideoLeft = 100;
    state.VideoTop = 50;
    state.RecordedX = 40;
    state.RecordedY = 30;
    interaction.FlashClickHint();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(paints, 2);
    EXPECT_EQ(drawn[0].text, QStringLiteral("Click"));
    EXPECT_EQ(drawn[0].at, QPoint(115, 65));
    EXPECT_EQ(drawn[0].colour, QColor(255, 0, 0));
    EXPECT_EQ(drawn[0].font.pointSize(), 18);
    EXPECT_TRUE(drawn[0].font.bold());
}

TEST_F(Windows, WrongKeyInTheInformationWindowCountsPressAndRelease)
{
    info.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&info));
    state.ExpectedKey = 65;
    state.WaitingForKey = true;
    key(Qt::Key_B);
    EXPECT_EQ(state.KeyMisses, 2);
    key(Qt::Key_Left);  // no character: its release only
    EXPECT_EQ(state.KeyMisses, 3);
    EXPECT_EQ(desktop.sleeps, (std::vector<std::int32_t>{3000}));  // the hint
    EXPECT_TRUE(info.isVisible());
    // The keyboard is back with the information window once the hint is gone.
    EXPECT_FALSE(instruction.isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&info));

    key(Qt::Key_A);
    EXPECT_FALSE(info.isVisible());
    EXPECT_FALSE(state.WaitingForKey);
    EXPECT_EQ(state.ExpectedKey, 0);
    EXPECT_EQ(state.KeyMisses, 0);
}

TEST_F(Windows, TabReleasedInTheInformationWindowIsTheExpectedTab)
{
    info.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&info));
    state.ExpectedKey = 9;
    state.WaitingForKey = true;
    key(Qt::Key_Tab);
    EXPECT_FALSE(state.WaitingForKey);
    EXPECT_EQ(state.KeyMisses, 0);
}

TEST_F(Windows, MouseDownShowsTheInformationWindowAgain)
{
    info.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&info));
    player.show();
    player.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&player));
    interaction.FormMouseDown();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&info));
    EXPECT_EQ(state.ClickMisses, 1);
}

} // namespace
} // namespace pladeno
