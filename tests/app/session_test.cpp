// The session on real windows: what the playback loop's frame steps do to the
// information, arrow and picture windows, and the wiring between the windows
// and the interactive steps (keys typed into the information window, the
// player window's input, the frame drawn again when the message moves).
#include "app/session.h"

#include "annotations/infowindow.h"
#include "demo/framescript.h"
#include "overlays/arrowwindow.h"
#include "overlays/hintwindow.h"
#include "overlays/picturewindow.h"
#include "player/playerwindow.h"
#include "tests/support/fakedesktop.h"
#include "tests/support/widgettest.h"

#include <QApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace pladeno {
namespace {

using testing::FakeDesktop;
using testing::typeKey;

// A Session is built over real player, information, arrow and hint windows, with a FakeDesktop
// supplying the clock, the cursor and the program folder. Annotation tests write a file into the
// demo folder, pass the frame to showAnnotation and look at the windows. Key tests point the frame
// at a script and schedule input with desktop.at before calling waitForKey, because the input has
// to arrive during that call. The frame and the play state are fixture members, so a test must set
// them before the session step that reads them.
std::string lines(std::initializer_list<const char*> list)
{
    std::string text;
    // An empty string still gives a line of its own, which keeps the fields after it in their
    // places.
    for (const char* line : list)
        text += std::string(line) + "\r\n";
    return text;
}

// Counts the events of one type that reach a widget.
class EventCounter : public QObject {
public:
    EventCounter(QWidget& widget, QEvent::Type type) : type_(type) { widget.installEventFilter(this); }
    int count = 0;

protected:
    // Returning false lets the event go on to the widget; true would swallow it and change the
    // behaviour being counted.
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == type_;
        return false;
    }

private:
    QEvent::Type type_;
};

class SessionWindows : public ::testing::Test {
protected:
    // A failed assertion here skips the test body, so no test runs without its two folders.
    void SetUp() override
    {
        ASSERT_TRUE(demo.isValid() && program.isValid());
        // The slash is part of the folder string because file names are appended to it directly,
        // as in demoFolder + "1.rtf".
        desktop.folder = program.path().toStdString() + "/";
        frame.demoFolder = demo.path().toStdString() + "/";
        state.playing = true;
        playerWindow.setGeometry(0, 0, 400, 300);
    }
    void TearDown() override { session.clearAnnotation(); }

    // Frame 1's annotation: a message, the red up arrow and a picture.
    void annotateWithArrowAndPicture()
    {
        // The picture is saved in the program folder while the annotation goes into the demo
        // folder, so the two are looked up in different places.
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(qRgb(0, 0, 255));
        ASSERT_TRUE(picture.save(program.filePath(QStringLiteral("p.bmp")), "BMP"));
        // The unnamed stream closes at the end of the statement, so the file is complete before
        // showAnnotation reads it. Its name carries the number of the fixture's frame, 1.
        std::ofstream(frame.demoFolder + "1.rtf", std::ios::binary)
            << lines({"{\\rtf1 Look}", "EDCOLOR", "clRed", "EDTITLE", "Look", "", "", "", "", "GraphicName", "AU",
                      "", "", "GraphicColor", "R", "p.bmp", "1", "2", "3", "4", ""});
    }
    // The list is a snapshot of bare pointers. Call this again after clearing an annotation
    // instead of keeping an earlier result.
    QList<PictureWindow*> pictureWindows() const
    {
        return playerWindow.findChildren<PictureWindow*>(QString(), Qt::FindDirectChildrenOnly);
    }

    testing::OffscreenNoticesAllowed notices;
    QTemporaryDir demo;
    QTemporaryDir program;
    PlayState state;
    FakeDesktop desktop;
    // Members are built in declaration order and destroyed in reverse. The windows below take this
    // one's address, and the session takes them in turn, so moving a line would hand over an
    // object not yet built.
    PlayerWindow playerWindow{desktop};
    InfoWindow info{state, desktop, &playerWindow};
    ArrowWindow arrow{&playerWindow};
    HintWindow hint{&playerWindow};
    Session session{state, desktop, playerWindow, info, arrow, hint};
    // There is no script at first, and SetUp fills in the demo folder.
    FrameContext frame{1, {112, 84}, nullptr, {}};
};

TEST_F(SessionWindows, TheEndOfTheFrameClosesMessageAndArrowAndRemovesThePictures)
{
    annotateWithArrowAndPicture();
    session.showAnnotation(frame);
    // Without this check, the tests for hidden windows below would also pass if nothing had ever
    // been shown.
    ASSERT_TRUE(session.messageShown());
    EXPECT_EQ(info.messageText(), QStringLiteral("Look"));
    EXPECT_TRUE(arrow.isVisible());
    ASSERT_EQ(pictureWindows().size(), 1);

    session.clearAnnotation();
    EXPECT_FALSE(session.messageShown());
    EXPECT_FALSE(info.isVisible());
    EXPECT_FALSE(arrow.isVisible());
    EXPECT_TRUE(pictureWindows().empty());
}

TEST_F(SessionWindows, HidingTheArrowLeavesTheRestAndTouchesNoHiddenArrow)
{
    annotateWithArrowAndPicture();
    session.showAnnotation(frame);
    // Counting starts once the arrow is visible, so only what hideArrow causes is seen.
    EventCounter hides(arrow, QEvent::Hide);
    session.hideArrow();
    EXPECT_FALSE(arrow.isVisible());
    EXPECT_EQ(hides.count, 1);
    EXPECT_TRUE(info.isVisible());
    EXPECT_EQ(pictureWindows().size(), 1);

    // Visibility alone could not show a needless second hide; the unchanged count does.
    session.hideArrow();
    EXPECT_EQ(hides.count, 1);
}

TEST_F(SessionWindows, KeysTypedIntoTheInformationWindowReachTheKeyWait)
{
    // The frame keeps only a pointer to this local script, so it has to live until waitForKey
    // returns.
    const FrameScript script({"Mouse X=0001 Y=0001", "KeyCode=65"});  // frame 1 waits for A
    frame.script = &script;
    state.interactive = true;
    info.showMessage();
    // The keys are meant for the information window, so it must be active before the wait begins.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&info));
    // The start value of -1 tells an action that never ran from a count of zero.
    int missesAfterB = -1;
    desktop.at(100, [&] {
        typeKey(Qt::Key_B);  // its press and its release
        missesAfterB = session.interactiveSteps().keyMisses();
        typeKey(Qt::Key_A);
    });
    session.waitForKey(frame);
    EXPECT_EQ(missesAfterB, 2);
    EXPECT_FALSE(session.interactiveSteps().waitingForKey());
    // The expected key also resets the misses, which is why the count after B had to be saved
    // inside the action.
    EXPECT_EQ(session.interactiveSteps().keyMisses(), 0);
    EXPECT_FALSE(info.isVisible());  // the expected key closes the message
    EXPECT_EQ(desktop.nowMs, 100);
}

TEST_F(SessionWindows, PlayerWindowInputReachesTheInteractiveSteps)
{
    const FrameScript script({"Mouse X=0001 Y=0001", "KeyCode=9"});  // frame 1 waits for Tab
    frame.script = &script;
    state.interactive = true;
    // The typed 'x' at 100 does not end the wait; the release of key 9 at 200 does, as the clock
    // confirms.
    desktop.at(100, [&] { session.playerKeyTyped('x'); });
    desktop.at(200, [&] { session.playerKeyReleased(9); });
    session.waitForKey(frame);
    EXPECT_FALSE(session.interactiveSteps().waitingForKey());
    EXPECT_EQ(session.interactiveSteps().keyMisses(), 0);
    EXPECT_EQ(desktop.nowMs, 200);

    // playerMousePressed takes no position, so the click is placed where the desktop's cursor is.
    // It is kept as the pending click and also counted as a miss.
    desktop.cursor = {300, 200};
    session.playerMousePressed();
    EXPECT_EQ(session.interactiveSteps().pendingClick(), (Point{300, 200}));
    EXPECT_EQ(session.interactiveSteps().clickMisses(), 1);
}

TEST_F(SessionWindows, MovingTheMessageDrawsTheFrameAgainWithoutTheClickHint)
{
    QImage picture(200, 150, QImage::Format_RGB32);
    picture.fill(qRgb(128, 128, 128));
    // The picture covers x from 100 to 299 and y from 50 to 199, so both the hint at (120, 60) and
    // the pixel checked last lie on it.
    playerWindow.drawFrame(picture, {100, 50});
    playerWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&playerWindow));
    playerWindow.drawOverlayText(QStringLiteral("Click"), QPoint(120, 60), WindowInteractionView::clickFont(),
                                 QColor(255, 0, 0));
    // The limits leave room for softened letter edges, while the grey of 128 fails both and never
    // counts as red.
    const auto redPixels = [&] {
        const QImage shot = playerWindow.grab().toImage();
        int red = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                red += qRed(shot.pixel(x, y)) > 160 && qGreen(shot.pixel(x, y)) < 90;
        return red;
    };
    ASSERT_GT(redPixels(), 0);

    info.setOuterLeft(10);
    EXPECT_EQ(redPixels(), 0);
    // The grey pixel shows that the picture was drawn again, not that the window was just blanked.
    EXPECT_EQ(playerWindow.grab().toImage().pixel(150, 100), qRgb(128, 128, 128));
}

} // namespace
} // namespace pladeno
