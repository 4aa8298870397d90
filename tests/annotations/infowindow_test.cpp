// The information window as the viewer meets it: where it appears and how it
// looks, the message it shows, its outer geometry, and the keys and clicks it
// answers (Space and Escape itself, the rest through its MessageKeys).
#include "annotations/infowindow.h"

#include "base/errors.h"
#include "overlays/windowframe.h"
#include "tests/support/fakedesktop.h"
#include "tests/support/widgettest.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using pladeno::Answer;
using pladeno::InfoWindow;
using pladeno::MessageKeys;
using pladeno::PlayState;
using pladeno::Question;
using pladeno::testing::FakeDesktop;
using pladeno::testing::typeKey;

namespace {

// Records what reaches the interactive part of the keys.
class RecordingKeys : public MessageKeys {
public:
    // The key is recorded before the hook runs, so a hook that throws or closes the window still
    // leaves its key in `typed`.
    void messageKeyTyped(char key) override
    {
        typed.push_back(key);
        if (onTyped)
            onTyped(key);
    }
    void keyReleased(int keyCode) override { released.push_back(keyCode); }

    std::vector<char> typed;
    std::vector<int> released;
    // Optional reaction of a single test, run from inside the window's own key handling. Left
    // empty, keys are only recorded.
    std::function<void(char)> onTyped;
};

// Pixels of `image` that differ clearly from `background`.
int pixelsUnlike(const QImage& image, QColor background)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The distance is the sum of the three channel differences, from 0 to 765, and has to
            // exceed 96. A pixel 32 off in each channel sums to exactly 96 and still counts as
            // background, so faint edge smoothing of the text is not counted.
            if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green())
                    + std::abs(c.blue() - background.blue())
                > 96)
                ++count;
        }
    return count;
}

// GoogleTest builds a new fixture for each test, so the window, the fake desktop and the recorded
// keys start afresh every time. The window works on the very `state` held here: tests set
// `interactive` after construction and the window follows.
class InfoWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starts as true so that a test can tell an Escape answered with yes, which clears it,
        // from the keys that must leave it alone.
        state.playing = true;
        window.setKeyHandler(&keys);
    }

    // Shows the window as the loader does and waits until it has the keys.
    void showAndActivate()
    {
        window.showMessage();
        // The focus tests depend on this wait, since typed keys and focusWidget() mean nothing
        // until the window is active. ASSERT_TRUE needs a void function and returns from this
        // helper only, not from the calling test.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Both children are looked up by object name, so renaming one in the window makes its lookup
    // return null here.
    QPushButton* focusHolder() const { return window.findChild<QPushButton*>(QStringLiteral("Button1")); }
    QTextEdit* editor() const { return window.findChild<QTextEdit*>(QStringLiteral("Editor")); }

    // The order of these members matters: they are destroyed in reverse, so the window goes first,
    // while the state, desktop and keys it was given still exist.
    PlayState state;
    FakeDesktop desktop;
    RecordingKeys keys;
    InfoWindow window{state, desktop, nullptr};
};

TEST_F(InfoWindowTest, FirstSeenWithItsOwnCaptionBarAndNoButtons)
{
    EXPECT_FALSE(window.isVisible()) << "hidden until a message is shown";
    EXPECT_EQ(window.windowTitle(), "Information");
    EXPECT_TRUE(window.isWindow());
    const Qt::WindowFlags flags = window.windowFlags();
    // Compared through the mask because Qt's window types share bits: a plain bit test for
    // Qt::Dialog would also succeed for other types of window.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    // Framed by itself, yet a window the window manager manages (focus, stacking).
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    EXPECT_FALSE(flags & Qt::X11BypassWindowManagerHint);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(flags & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                          | Qt::WindowContextHelpButtonHint));

    showAndActivate();
    EXPECT_EQ(QPoint(window.outerLeft(), window.outerTop()), QPoint(648, 364));
    // The outer size is the client size plus the frame: 3 pixels on the left and right give 219 +
    // 6 = 225, and 22 above with 3 below give 117 + 25 = 142. The message therefore starts at (3,
    // 22).
    EXPECT_EQ(window.frameGeometry(), QRect(648, 364, 219 + 6, 117 + 25));
    EXPECT_EQ(editor()->geometry(), QRect(3, 22, 219, 117)) << "the designed client size";
    EXPECT_EQ(window.windowFlags(), flags) << "showing keeps the frame as it was asked for";

    // The caption bar in the active caption colour with the caption in
    // white on it, the border in the button face colour, as the editor shows it.
    const QImage shown = window.grab().toImage();
    // The three samples are one point in the caption bar, one in the 3 pixel left border and the
    // outermost corner, which has an outline colour of its own.
    EXPECT_EQ(shown.pixelColor(100, 6), pladeno::kInfoCaptionColor);
    EXPECT_EQ(shown.pixelColor(1, 60), pladeno::kInfoFaceColor);
    EXPECT_EQ(shown.pixelColor(0, 0), pladeno::kInfoOutlineColor);
    int white = 0;
    // Covers the left part of the bar, rows 3 to 21 above the client area. Each comparison adds 0
    // or 1, so the sum is the number of light pixels.
    for (int x = 3; x < 80; ++x)
        for (int y = 3; y < 22; ++y)
            white += shown.pixelColor(x, y).lightness() > 200;
    EXPECT_GT(white, 20) << "the caption is written in the bar";
}

TEST_F(InfoWindowTest, DraggingTheCaptionBarMovesTheWindowAndTheRestOfTheFrameDoesNot)
{
    window.setOuterLeft(100);
    window.setOuterTop(80);
    showAndActivate();
    const QPoint grip(60, 10);
    QTest::mousePress(&window, Qt::LeftButton, {}, grip);
    // The move is built by hand so that it carries a held left button and a global position 40
    // right and 25 down of the press, wherever the real pointer is. From (100, 80) the window must
    // land on (140, 105).
    QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(40, 25)), QPointF(window.mapToGlobal(grip) + QPoint(40, 25)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &move);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, grip + QPoint(40, 25));
    EXPECT_EQ(QPoint(window.outerLeft(), window.outerTop()), QPoint(140, 105));
    // A block that then sets only the size keeps the place the viewer chose.
    window.setOuterWidth(300);
    EXPECT_EQ(QPoint(window.outerLeft(), window.outerTop()), QPoint(140, 105));

    // The border below the message moves nothing.
    const QPoint border(60, window.height() - 1);
    // The last pixel row belongs to the border under the client area, so the same gesture that
    // moved the window from the caption bar must now leave it at (140, 105).
    QTest::mousePress(&window, Qt::LeftButton, {}, border);
    QMouseEvent other(QEvent::MouseMove, QPointF(border + QPoint(40, 25)),
                      QPointF(window.mapToGlobal(border) + QPoint(40, 25)), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &other);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, border);
    EXPECT_EQ(QPoint(window.outerLeft(), window.outerTop()), QPoint(140, 105));
    // Unlike a press on the message text, a press on the frame makes no sound.
    EXPECT_EQ(desktop.beeps, 0);
}

TEST(InfoWindowManagerTest, ShownPastOnlyAManagerThatFramesItOrCannotBeAskedForFocusAndStacking)
{
    using pladeno::bypassWindowManager;
    using pladeno::WindowManager;
    // All six combinations: without a manager the answer is no, with one of the other kind it is
    // yes, and only for a standard manager does it depend on whether the window was framed anyway.
    const struct {
        WindowManager manager;
        bool framedAnyway;
        bool bypass;
    } cases[] = {
        {WindowManager::Absent, false, false},       {WindowManager::Absent, true, false},
        {WindowManager::Standard, false, false},     {WindowManager::Standard, true, true},
        {WindowManager::Other, false, true},         {WindowManager::Other, true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bypassWindowManager(c.manager, c.framedAnyway), c.bypass)
            << int(c.manager) << " framed anyway " << c.framedAnyway;
}

TEST_F(InfoWindowTest, PastTheWindowManagerItKeepsItsPlaceMessageKeysAndDrag)
{
    window.setOuterLeft(100);
    window.setOuterTop(80);
    window.setOuterWidth(300);
    window.setOuterHeight(200);
    window.setCaption("Key step");
    window.setMessage("Type the letter A.");
    state.interactive = true;
    showAndActivate();
    // Taken while the window is still managed, as the measure for the geometry after the switch.
    const QRect before = window.frameGeometry();

    // Created only now, so the signals from the four setters above are not counted.
    QSignalSpy boundsSet(&window, &InfoWindow::boundsSet);
    // The switch happens while the message is open. Place, size, text, caption, focus and key
    // handling are each checked again afterwards, because all of them have to survive the change
    // of window flags.
    window.bypassManager();
    EXPECT_TRUE(window.isVisible()) << "shown again at once";
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; })) << "with the keys";
    EXPECT_TRUE(window.bypassesManager());
    EXPECT_TRUE(window.windowFlags() & Qt::X11BypassWindowManagerHint);
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_GE(boundsSet.count(), 1) << "the frame beneath is drawn again";
    EXPECT_EQ(window.frameGeometry(), before);
    EXPECT_EQ(QRect(window.outerLeft(), window.outerTop(), window.outerWidth(), window.outerHeight()), before);
    EXPECT_EQ(window.messageText(), "Type the letter A.");
    EXPECT_EQ(window.windowTitle(), "Key step");
    EXPECT_EQ(QApplication::focusWidget(), focusHolder());
    typeKey(Qt::Key_Space);
    EXPECT_EQ(keys.typed, std::vector<char>{' '});

    const QPoint grip(60, 10);
    QTest::mousePress(&window, Qt::LeftButton, {}, grip);
    QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(40, 25)), QPointF(window.mapToGlobal(grip) + QPoint(40, 25)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &move);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, grip + QPoint(40, 25));
    EXPECT_EQ(QPoint(window.outerLeft(), window.outerTop()), QPoint(140, 105));

    // Later messages come past the manager too, where they are placed.
    window.closeMessage();
    window.setOuterTop(30);
    window.showMessage();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.windowFlags() & Qt::X11BypassWindowManagerHint);
    // The left edge of 140 comes from the drag, the top of 30 from the call made while the window
    // was closed, and the size from before the switch.
    EXPECT_EQ(window.frameGeometry(), QRect(140, 30, 300, 200));
}

TEST_F(InfoWindowTest, MessageFillsTheClientAreaInItsBackgroundAndHidesTheFocusHolder)
{
    // Far enough from black for pixelsUnlike: the channels 240, 202 and 166 sum to 608, well over
    // the limit of 96.
    const QColor cream(0xF0, 0xCA, 0xA6);
    window.setBackground(cream);
    window.setMessage("{\\rtf1\\ansi Step 1: click OK.\\par}");
    showAndActivate();

    const auto expectCoveredByTheMessage = [&] {
        const QImage whole = window.grab().toImage();
        // Equal sizes mean that one image pixel is one widget pixel, so the client rectangle can
        // be cut out of the picture without scaling.
        ASSERT_EQ(whole.size(), window.size());
        const QRect client = pladeno::infoClientArea(window.size());
        EXPECT_EQ(editor()->geometry(), client);
        const QImage shown = whole.copy(client);
        // Text in the first lines, nothing but the background below them and
        // where the focus holder lies.
        EXPECT_GT(pixelsUnlike(shown.copy(0, 0, shown.width(), 20), cream), 10);
        // Rows 20 to 29 are left unchecked between the text and the empty part. At the designed
        // height of 117 this covers the lower 87 rows.
        EXPECT_EQ(pixelsUnlike(shown.copy(0, 30, shown.width(), shown.height() - 30), cream), 0);
        EXPECT_EQ(shown.pixelColor(shown.width() - 1, shown.height() - 1), cream);
    };
    expectCoveredByTheMessage();
    // childAt returns the topmost visible child at a point, so it would name the button if that
    // lay above the message.
    EXPECT_NE(window.childAt(focusHolder()->geometry().center()), focusHolder())
        << "the focus holder lies under the message";

    // The message follows the window's size.
    window.setOuterWidth(300);
    window.setOuterHeight(220);
    // Lets pending resize and layout events run before the window is grabbed again.
    QCoreApplication::processEvents();
    expectCoveredByTheMessage();
}

TEST_F(InfoWindowTest, ShowingGivesTheFocusHolderTheFocus)
{
    showAndActivate();
    EXPECT_EQ(QApplication::activeWindow(), &window);
    EXPECT_EQ(QApplication::focusWidget(), focusHolder());
    ASSERT_NE(focusHolder(), nullptr);
    // So a typed Space reaches the window's key handling.
    typeKey(Qt::Key_Space);
    // Interactive mode is off here, so closing is the proof that the key arrived.
    EXPECT_FALSE(window.isVisible());
}

TEST_F(InfoWindowTest, SpaceClosesWhenNotInteractiveWithoutClickingTheFocusHolder)
{
    showAndActivate();
    // Qt clicks a focused push button on Space. The spy shows that the window takes the key before
    // the button can act on it.
    QSignalSpy clicks(focusHolder(), &QPushButton::clicked);
    typeKey(Qt::Key_Space);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_TRUE(state.playing);
    EXPECT_TRUE(keys.typed.empty()) << "not interactive: the message keys hear nothing";
}

TEST_F(InfoWindowTest, SpaceInInteractiveModeGoesToTheMessageKeysAndStays)
{
    state.interactive = true;
    showAndActivate();
    typeKey(Qt::Key_Space);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(keys.typed, std::vector<char>{' '});
}

TEST_F(InfoWindowTest, MessageKeysMayCloseTheWindow)
{
    state.interactive = true;
    // The window is closed from within its own call to the handler, so the key handling has to
    // cope with being hidden before that call returns.
    keys.onTyped = [&](char k) {
        if (k == 'a')
            window.closeMessage();
    };
    showAndActivate();
    typeKey(Qt::Key_A);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(InfoWindowTest, OtherKeysDoNothingWhenNotInteractive)
{
    showAndActivate();
    // Return and Tab are included because Qt gives them meanings of their own in dialogs: pressing
    // a default button and moving the focus.
    for (Qt::Key k : {Qt::Key_A, Qt::Key_Return, Qt::Key_Tab})
        typeKey(k);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(keys.typed.empty());
    EXPECT_TRUE(desktop.questions.empty());
    EXPECT_EQ(QApplication::focusWidget(), focusHolder()) << "Tab does not move the focus";
}

TEST_F(InfoWindowTest, EscapeAnsweredNoLeavesEverythingAsItWas)
{
    // The answer is set up before the key is typed, since the question is asked and answered
    // during the key handling.
    desktop.answers = {Answer::No};
    showAndActivate();
    typeKey(Qt::Key_Escape);
    ASSERT_EQ(desktop.questions.size(), 1u);
    EXPECT_EQ(desktop.questions[0].first, Question::ExitConfirm);
    EXPECT_EQ(desktop.questions[0].second, "Do you want to exit Pladeno?");
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(state.playing);
    EXPECT_FALSE(desktop.ended);
}

TEST_F(InfoWindowTest, EscapeAnsweredYesEndsAtOnceWithoutTheLauncher)
{
    desktop.answers = {Answer::Yes};
    showAndActivate();
    // Called directly instead of through typeKey, because Qt does not support exceptions passing
    // through its event delivery. The checks below show that the state is cleared and the window
    // hidden by the time the exception arrives.
    EXPECT_THROW(window.keyTyped(27), pladeno::ProgramEnded);
    EXPECT_TRUE(desktop.ended);
    EXPECT_FALSE(state.playing);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(desktop.launcherStarts, 0);
}

TEST_F(InfoWindowTest, InteractiveEscapeGoesToTheMessageKeysBeforeTheQuestion)
{
    state.interactive = true;
    // Both hooks write to this one list, which is what makes their order visible.
    std::vector<std::string> order;
    keys.onTyped = [&](char k) { order.push_back(k == 27 ? "escape checked" : "other"); };
    desktop.onAsk = [&](Question) { order.push_back("asked"); };
    desktop.answers = {Answer::No};
    showAndActivate();
    typeKey(Qt::Key_Escape);
    EXPECT_EQ(order, (std::vector<std::string>{"escape checked", "asked"}));
    EXPECT_TRUE(window.isVisible());
}

TEST_F(InfoWindowTest, KeyReleasesReachTheMessageKeysAsVirtualKeys)
{
    showAndActivate();
    for (Qt::Key k : {Qt::Key_A, Qt::Key_F5, Qt::Key_Return})
        typeKey(k);
    // Letters have the same value in Qt and Windows, but Qt::Key_F5 is 0x01000034 and must arrive
    // as 0x74, and Qt::Key_Return is 0x01000004 and must arrive as 0x0D. Releases are passed on
    // even though the window is not interactive, unlike typed keys.
    EXPECT_EQ(keys.released, (std::vector<int>{'A', 0x74, 0x0D}));
}

TEST_F(InfoWindowTest, ErrorsOfTheMessageKeysAreReportedNotThrownIntoQt)
{
    state.interactive = true;
    keys.onTyped = [](char) { throw pladeno::Error("boom"); };
    showAndActivate();
    // Goes through Qt's event delivery on purpose: the exception must be caught before it gets
    // there, and its text handed to the desktop.
    typeKey(Qt::Key_X);
    EXPECT_EQ(desktop.errors, std::vector<std::string>{"boom"});
}

TEST_F(InfoWindowTest, MousePressOnTheTextBeepsAndGivesTheFocusHolderTheFocus)
{
    window.setMessage("{\\rtf1 Some text to select with the mouse.}");
    showAndActivate();
    // A QTextEdit receives its mouse events on the viewport, so events sent to the editor itself
    // would miss the path under test.
    QWidget* text = editor()->viewport();
    for (bool interactive : {false, true}) {
        state.interactive = interactive;
        // Asked for before the press and again before the release, so that each check tests what
        // its own event did rather than the focus left from showing the window.
        window.setFocus();
        const int before = desktop.beeps;
        QTest::mousePress(text, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(desktop.beeps, before + 1);
        EXPECT_EQ(QApplication::focusWidget(), focusHolder());
        window.setFocus();
        // A drag from (5, 5) to (150, 8) would select text in an ordinary QTextEdit.
        QTest::mouseMove(text, QPoint(150, 8));
        QTest::mouseRelease(text, Qt::LeftButton, {}, QPoint(150, 8));
        EXPECT_EQ(QApplication::focusWidget(), focusHolder());
        EXPECT_FALSE(editor()->textCursor().hasSelection());
        EXPECT_TRUE(window.isVisible());
    }
    QTest::mouseDClick(text, Qt::RightButton, {}, QPoint(5, 5));
    // The two rounds gave one beep each and the double click must add at least one. The count is a
    // lower bound because a double click is delivered as several mouse events.
    EXPECT_GE(desktop.beeps, 3);
    EXPECT_FALSE(editor()->textCursor().hasSelection());
}

TEST_F(InfoWindowTest, SettingPositionOrSizeSignalsEachTime)
{
    QSignalSpy boundsSet(&window, &InfoWindow::boundsSet);
    window.setOuterTop(10);
    window.setOuterLeft(20);
    window.setOuterHeight(200);
    window.setOuterWidth(300);
    // One signal for each setter, even though the window has not been shown yet.
    EXPECT_EQ(boundsSet.count(), 4);
    EXPECT_EQ(window.outerTop(), 10);
    EXPECT_EQ(window.outerLeft(), 20);
    EXPECT_EQ(window.outerHeight(), 200);
    EXPECT_EQ(window.outerWidth(), 300);

    showAndActivate();
    window.setOuterWidth(250);
    // Once shown, the stored bounds and the real frame must agree, and a new width must leave the
    // height and the position alone.
    EXPECT_EQ(window.outerWidth(), 250);
    EXPECT_EQ(window.frameGeometry().width(), 250);
    EXPECT_EQ(window.outerHeight(), 200);
    EXPECT_EQ(window.frameGeometry().height(), 200);
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(20, 10));
    // Four from the setters and one from the new width. Showing the window may add more.
    EXPECT_GE(boundsSet.count(), 5);
}

TEST_F(InfoWindowTest, SizesStayWithinWhatAnXWindowCanHave)
{
    window.setOuterWidth(-5);
    window.setOuterHeight(100000);
    // Values out of range are brought to the nearest limit and not refused: -5 becomes 0, and
    // 100000 becomes 32767, the largest signed 16-bit number.
    EXPECT_EQ(window.outerWidth(), 0);
    EXPECT_EQ(window.outerHeight(), 32767);
}

TEST_F(InfoWindowTest, CaptionIsWindowsTextAndBackgroundIsKept)
{
    window.setCaption("Caf\xe9 time \x80");
    // Without a code page the bytes are read as Windows-1252, where 0xE9 is é and 0x80 is the euro
    // sign. Latin-1 would give a control character for the latter.
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("Café time €"));
    window.setBackground(QColor(0xF0, 0xCA, 0xA6));
    EXPECT_EQ(window.background(), QColor(0xF0, 0xCA, 0xA6));
}

TEST_F(InfoWindowTest, CaptionInTheCodePageItsMessageDeclares)
{
    struct Case {
        const char* bytes;
        int codePage;
        const char* shown;
    } cases[] = {
        {"\xcf\xf0\xe8\xe2\xe5\xf2", 1251, "Привет"},
        {"\xca\xe1\xeb\xe7\xec\xdd\xf1\xe1", 1253, "Καλημέρα"},
        {"Caf\xe9", 1252, "Café"},
    };
    for (const Case& c : cases) {
        // The same byte means different letters in different pages: 0xCF is П in 1251 but Ï in
        // 1252. One window serves all cases, so each call must also replace the previous caption
        // and its code page.
        window.setCaption(c.bytes, c.codePage);
        EXPECT_EQ(window.windowTitle(), QString::fromUtf8(c.shown)) << c.codePage;
    }
}

TEST_F(InfoWindowTest, RichTextShownWithoutTheParameterBlockAfterIt)
{
    window.setMessage("{\\rtf1\\ansi {\\b Step 1:} click OK.\\par}\r\nEDCOLOR\r\nclInfoBk\r\nEDTITLE\r\nHelp\r\n");
    // The rich text ends at the brace that matches the very first one. The inner bold group closes
    // earlier and must not end it, and the final paragraph mark leaves no newline in the text.
    EXPECT_EQ(window.messageText(), "Step 1: click OK.");
}

TEST_F(InfoWindowTest, OtherBytesShownAsPlainWindowsText)
{
    window.setMessage("caf\xe9\r\n\x80 5\rend");
    // A message that does not start as rich text is read as Windows-1252. Both the CR LF pair and
    // the lone CR become one newline.
    EXPECT_EQ(window.messageText(), QString::fromUtf8("café\n€ 5\nend"));
    window.setMessage("");
    EXPECT_EQ(window.messageText(), "");
}

TEST_F(InfoWindowTest, LongMessageWrapsWithAVerticalScrollBarOnly)
{
    // Shown first because isVisible() is false for a scroll bar as long as its window is hidden.
    showAndActivate();
    window.setMessage("{\\rtf1 Short.}");
    QCoreApplication::processEvents();
    EXPECT_FALSE(editor()->verticalScrollBar()->isVisible());

    std::string text = "{\\rtf1 ";
    for (int i = 0; i < 60; ++i)
        text += "A rather long line of words that must wrap in the narrow window. ";
    text += "Averyveryveryveryveryveryveryveryveryverylongwordwithoutanyspaces}";
    // The last word has no place to break, so it would need a horizontal scroll bar if lines were
    // wrapped only between words.
    window.setMessage(text);
    QCoreApplication::processEvents();
    EXPECT_TRUE(editor()->verticalScrollBar()->isVisible());
    EXPECT_FALSE(editor()->horizontalScrollBar()->isVisible());
    // The document width is fractional and the viewport width whole, so one pixel is allowed for
    // rounding.
    EXPECT_LE(editor()->document()->size().width(), editor()->viewport()->width() + 1);
}

} // namespace
