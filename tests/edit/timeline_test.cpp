// The timeline on the offscreen platform: the strip's pictures are decoded
// lazily for the frames in view only, zoom keeps the frame under the pointer
// in place, a drag shows the frames it passes, and the visits' actions and
// the recording's keys are marked apart.
#include "edit/framestrip.h"
#include "edit/timeline.h"
#include "tests/edit/demofolder.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace pladeno;
using namespace pladeno::edit;

namespace {

class TimelineTest : public pladeno::testing::OpenDemo {
protected:
    void SetUp() override
    {
        OpenDemo::SetUp();
        // Inside a window of its own size: a window laid out around it
        // would ask the offscreen platform for size hints it has not got.
        timeline.setGeometry(0, 0, 600, timeline.sizeHint().height());
        window.resize(600, 100);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        timeline.showFrames(*project, 0);
    }

    FrameStrip& strip() { return *timeline.findChild<FrameStrip*>(); }

    // The first frame of every picture slot in view.
    std::vector<std::int32_t> slotsInView()
    {
        std::vector<std::int32_t> inView;
        const std::int32_t per = strip().framesPerThumbnail();
        for (std::int32_t frame = strip().frameAt(0) / per * per; frame < 30 && strip().xOf(frame) < strip().width();
             frame += per)
            inView.push_back(frame);
        return inView;
    }

    void mouse(QEvent::Type type, std::int32_t frame, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        const QPoint at(strip().xOf(frame) + 1, strip().height() / 2);
        QMouseEvent event(type, at, strip().mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, {});
        QApplication::sendEvent(&strip(), &event);
    }

    void wheel(int x, int steps, Qt::KeyboardModifiers modifiers)
    {
        const QPointF at(x, strip().height() / 2);
        QWheelEvent event(at, strip().mapToGlobal(at), {}, QPoint(0, 120 * steps), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&strip(), &event);
    }

    QWidget window;
    Timeline timeline{programFolder(), &window};
};

// Only the pictures in view are decoded, never in the paint itself, and
// each shows the frame its slot starts with.
TEST_F(TimelineTest, DecodesThePicturesInViewLazily)
{
    strip().repaint();
    EXPECT_TRUE(strip().thumbnails().empty()) << "a paint decodes nothing itself";
    // Zoomed in, most of the video is out of view.
    for (int i = 0; i < 3; ++i)
        strip().zoomIn();
    const std::vector<std::int32_t> inView = slotsInView();
    ASSERT_LT(inView.size(), 30u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return strip().thumbnails().size() >= inView.size(); }, 5000));
    ASSERT_EQ(strip().thumbnails().size(), inView.size());
    for (const std::int32_t frame : inView) {
        const auto it = strip().thumbnails().find(frame);
        ASSERT_NE(it, strip().thumbnails().end()) << frame;
        ASSERT_FALSE(it->second.isNull()) << frame;
        EXPECT_LE(it->second.height(), strip().height());
        const QImage expected =
            project->frame(frame).scaled(it->second.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_EQ(it->second, expected) << "frame " << frame;
    }
}

TEST_F(TimelineTest, ZoomsInAndOutAroundAFrame)
{
    // The whole video across the strip to begin with, and no further out.
    EXPECT_EQ(strip().frameAt(0), 0);
    EXPECT_EQ(strip().frameAt(strip().width() - 1), 29);
    const double whole = strip().framesPerPixel();
    strip().zoomOut();
    EXPECT_DOUBLE_EQ(strip().framesPerPixel(), whole);

    // Ctrl+wheel keeps the frame under the pointer where it is.
    const int x = strip().xOf(20) + 2;
    wheel(x, 2, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(strip().framesPerPixel(), whole / 4);
    EXPECT_EQ(strip().frameAt(x), 20);
    EXPECT_GT(strip().frameAt(0), 0);

    // The buttons zoom around the frame shown; the wheel alone scrolls.
    timeline.showFrames(*project, 12);
    const int shown = strip().xOf(12);
    timeline.findChildren<QToolButton*>().at(0)->click();  // out
    EXPECT_DOUBLE_EQ(strip().framesPerPixel(), whole / 2);
    EXPECT_EQ(strip().frameAt(shown), 12);
    const std::int32_t left = strip().frameAt(0);
    wheel(x, -1, {});
    EXPECT_GT(strip().frameAt(0), left);
    timeline.findChildren<QToolButton*>().at(1)->click();  // in
    EXPECT_DOUBLE_EQ(strip().framesPerPixel(), whole / 4);

    // Showing a frame out of view scrolls to it.
    timeline.showFrames(*project, 29);
    EXPECT_LE(strip().xOf(30), strip().width());
    EXPECT_GE(strip().xOf(29), 0);
}

// A click goes to its frame, a drag through every frame it passes, each once.
TEST_F(TimelineTest, ScrubbingChoosesTheFramesPassed)
{
    QSignalSpy chosen(&timeline, &Timeline::frameChosen);
    mouse(QEvent::MouseButtonPress, 3);
    for (const std::int32_t frame : {4, 4, 5, 7, 6})
        mouse(QEvent::MouseMove, frame);
    mouse(QEvent::MouseButtonRelease, 6, Qt::NoButton);
    mouse(QEvent::MouseMove, 10, Qt::NoButton);  // no button: only hovering
    mouse(QEvent::MouseButtonPress, 6);
    QList<std::int32_t> frames;
    for (const QList<QVariant>& signal : chosen)
        frames << signal.at(0).value<std::int32_t>();
    EXPECT_EQ(frames, (QList<std::int32_t>{3, 4, 5, 7, 6, 6}));
}

TEST_F(TimelineTest, KeepsTheSteppingKeysWhileTheStripHasTheFocus)
{
    timeline.addSteppingKeys(window);
    writeFile("9.rtf", "{\\rtf1 y}\r\n");
    open();
    timeline.showFrames(*project, 4);
    strip().setFocus();
    QSignalSpy chosen(&timeline, &Timeline::frameChosen);
    QTest::keyClick(&strip(), Qt::Key_Right);
    QTest::keyClick(&strip(), Qt::Key_PageDown);
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen.at(0).at(0).value<std::int32_t>(), 5);
    EXPECT_EQ(chosen.at(1).at(0).value<std::int32_t>(), 9);
}

// A message waiting for Space, a key step, a click step and the keys the
// recording pressed are marked apart, with the legend in the tooltip.
TEST_F(TimelineTest, MarksEachActionAndTheRecordedKeys)
{
    std::string script;
    for (int frame = 0; frame < 30; ++frame)
        script += "Mouse X=0010 Y=0020" + std::string(frame == 5 || frame == 20 ? " KeyCode=65" : "") + "\r\n";
    writeFile("1.dat", script);
    for (const char* name : {"2.rtf", "5.rtf", "8.rtf"})
        writeFile(name, "{\\rtf1 Step}\r\n");
    open();
    editor->setInteractive(5, true);  // waits for the key, and then for the click on 8
    timeline.showFrames(*project, 0);
    const std::vector<StripMark> expected{{2, StripMarkKind::SpaceStep},
                                          {5, StripMarkKind::KeyStep},
                                          {5, StripMarkKind::RecordedKey},
                                          {8, StripMarkKind::ClickStep},
                                          {20, StripMarkKind::RecordedKey}};
    EXPECT_EQ(strip().marks(), expected);

    mouse(QEvent::MouseMove, 5, Qt::NoButton);
    const QString tip = strip().toolTip();
    EXPECT_TRUE(tip.startsWith(QStringLiteral("Frame 5, step: key, key pressed in the recording"))) << tip.toStdString();
    for (const char* entry : {"message", "step: Space", "step: click", "step: quit", "key pressed in the recording"})
        EXPECT_TRUE(tip.contains(QString::fromLatin1(entry))) << entry;
}

} // namespace
