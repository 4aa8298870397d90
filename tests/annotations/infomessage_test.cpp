/*
 * Drives one information window through real Qt key, focus and mouse events and checks what
 * reaches the player state, the window's hooks and a fake desktop that answers questions and
 * counts beeps. Typed keys go to the focused widget, so those tests first set the mode and hooks,
 * then show and activate the window, then type. The interactive flag decides the path of a key:
 * off, space closes the window; on, the key goes to the expected-key hook. Escape leads to the
 * exit question in both modes. The remaining tests cover layout, bounds, caption and colour, and
 * how message bytes become text.
 */
#include "annotations/infomessage.h"

#include "platform/errors.h"
#include "tests/support/fakedesktop.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using pladeno::Answer;
using pladeno::PlayerState;
using pladeno::Question;
using pladeno::TfrmInfoMessage;
using pladeno::testing::FakeDesktop;

namespace {

// The state and the desktop are declared before the window that is constructed with them, so they
// are still there when it is destroyed.
class InfoMessage : public ::testing::Test {
protected:
    void SetUp() override { state.Playing = true; }

    // Shows the window as the loader does and waits until it has the keys.
    void showAndActivate()
    {
        window.Show();
        // Until the window is active the application may have no focus widget, and key() would
        // have nowhere to type.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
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
    TfrmInfoMessage window{state, desktop, nullptr};
};

TEST_F(InfoMessage, DesignedWindow)
{
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "Information");
    EXPECT_EQ(window.pos(), QPoint(648, 364));
    EXPECT_EQ(window.size(), QSize(219, 117));
    EXPECT_TRUE(window.isWindow());
    EXPECT_EQ(window.windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowTitleHint);
    EXPECT_FALSE(window.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint
                                         | Qt::WindowMinMaxButtonsHint));
    EXPECT_EQ(window.font().pixelSize(), 11);

    EXPECT_EQ(window.Button1->text(), "Button1");
    EXPECT_EQ(window.Button1->geometry(), QRect(16, 40, 75, 25));
    EXPECT_EQ(window.Editor->geometry(), window.rect());
    EXPECT_EQ(window.Editor->frameShape(), QFrame::NoFrame);
    EXPECT_TRUE(window.Editor->isReadOnly());
    EXPECT_EQ(window.Editor->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(window.Editor->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(window.Editor->lineWrapMode(), QTextEdit::WidgetWidth);
    EXPECT_FALSE(window.Editor->textInteractionFlags() & Qt::LinksAccessibleByMouse);

    // The editor lies over the button, covering it.
    EXPECT_EQ(window.childAt(20, 45), window.Editor->viewport());

    // Checked once hidden and once visible. Qt holds back a hidden widget's resize event until it
    // is shown, so here the editor has to follow the new width without waiting for one.
    window.SetWidth(300);
    EXPECT_EQ(window.Editor->geometry(), window.rect());
    window.show();
    window.SetHeight(220);
    EXPECT_EQ(window.Editor->geometry(), window.rect());
}

TEST_F(InfoMessage, ShowingGivesButton1TheFocus)
{
    showAndActivate();
    // The button has the focus although the editor covers it, so keys arrive at a widget the
    // viewer can't see.
    EXPECT_EQ(QApplication::focusWidget(), window.Button1);
    EXPECT_EQ(QApplication::activeWindow(), &window);
}

TEST_F(InfoMessage, SpaceClosesWhenNotInteractiveWithoutClickingTheButton)
{
    showAndActivate();
    // A focused push button normally takes space as a click. The count of zero shows that the
    // window handled the key before the button could.
    QSignalSpy clicks(window.Button1, &QPushButton::clicked);
    key(Qt::Key_Space);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_TRUE(state.Playing);
}

TEST_F(InfoMessage, SpaceInInteractiveModeGoesToTheExpectedKeyCheckAndStays)
{
    state.Interactive = true;
    std::vector<char> checked;
    // The hook receives the key as a character. Space does not also close the window here; that is
    // left to the hook.
    window.expectedKeyPress = [&](char k) { checked.push_back(k); };
    showAndActivate();
    key(Qt::Key_Space);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(checked, std::vector<char>{' '});
}

TEST_F(InfoMessage, ExpectedKeyCheckMayCloseTheWindow)
{
    state.Interactive = true;
    window.expectedKeyPress = [&](char k) {
        if (k == 'a')
            window.Close();
    };
    showAndActivate();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(InfoMessage, OtherKeysDoNothingWhenNotInteractive)
{
    bool hookCalled = false;
    window.expectedKeyPress = [&](char) { hookCalled = true; };
    showAndActivate();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Tab would normally move the focus on. It has to stay on Button1, which the last check of
    // this test confirms.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(hookCalled);
    EXPECT_TRUE(desktop.questions.empty());
    EXPECT_EQ(QApplication::focusWidget(), window.Button1);
}

TEST_F(InfoMessage, EscapeAnsweredNoLeavesEverythingAsItWas)
{
    // Sets the fake desktop's reply in advance; the question is then recorded together with its
    // text.
    desktop.answers = {Answer::No};
    showAndActivate();
    key(Qt::Key_Escape);
    ASSERT_EQ(desktop.questions.size(), 1u);
    EXPECT_EQ(desktop.questions[0].first, Question::ExitConfirm);
    EXPECT_EQ(desktop.questions[0].second, "Do you want to exit Pladeno?");
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(state.Playing);
    EXPECT_FALSE(desktop.ended);
}

TEST_F(InfoMessage, EscapeAnsweredYesEndsAtOnceWithoutTheLauncher)
{
    desktop.answers = {Answer::Yes};
    showAndActivate();
    // Calls the handler directly with 27, the escape character, because the exception has to reach
    // EXPECT_THROW and Qt doesn't support exceptions passing through its event handling.
    EXPECT_THROW(window.FormKeyPress(27), pladeno::ProgramEnded);
    EXPECT_TRUE(desktop.ended);
    EXPECT_FALSE(state.Playing);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(desktop.launcherStarts, 0);
}

TEST_F(InfoMessage, InteractiveEscapeIsCheckedAsAKeyBeforeTheQuestion)
{
    state.Interactive = true;
    std::vector<std::string> order;
    // Both callbacks write to one list, so the comparison checks their order as well as the fact
    // that each ran once.
    window.expectedKeyPress = [&](char k) { order.push_back(k == 27 ? "escape checked" : "other"); };
    desktop.onAsk = [&](Question) { order.push_back("asked"); };
    desktop.answers = {Answer::No};
    showAndActivate();
    key(Qt::Key_Escape);
    EXPECT_EQ(order, (std::vector<std::string>{"escape checked", "asked"}));
    EXPECT_TRUE(window.isVisible());
}

TEST_F(InfoMessage, KeyReleaseReachesTheKeyUpHookAsVirtualKey)
{
    std::vector<int> released;
    window.keyUp = [&](int vk) { released.push_back(vk); };
    showAndActivate();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The hook gets Windows virtual-key codes, not Qt's key values: a letter gives its capital
    // even without Shift, F5 gives 0x74 and Return 0x0D.
    EXPECT_EQ(released, (std::vector<int>{'A', 0x74, 0x0D}));
}

TEST_F(InfoMessage, ErrorsInHooksAreReportedNotThrownIntoQt)
{
    state.Interactive = true;
    // The hook runs inside Qt's event delivery, so the window has to catch the error there and
    // hand it to the desktop, which keeps its text.
    window.expectedKeyPress = [](char) { throw pladeno::Error("boom"); };
    showAndActivate();
    key(Qt::Key_X);
    EXPECT_EQ(desktop.errors, std::vector<std::string>{"boom"});
}

TEST_F(InfoMessage, MousePressOnTheTextBeepsAndGivesButton1TheFocus)
{
    window.LoadBytes("{\\rtf1 Some text to select with the mouse.}");
    showAndActivate();
    for (bool interactive : {false, true}) {
        state.Interactive = interactive;
        // Moves the focus away from Button1 first; otherwise the check after the press would pass
        // even if the press did nothing.
        window.setFocus();
        const int before = desktop.beeps;
        QTest::mousePress(window.Editor->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(desktop.beeps, before + 1);
        EXPECT_EQ(QApplication::focusWidget(), window.Button1);
        window.setFocus();
        // Drags across the text with the button still down, which would select words in an
        // ordinary read-only editor.
        QTest::mouseMove(window.Editor->viewport(), QPoint(150, 8));
        QTest::mouseRelease(window.Editor->viewport(), Qt::LeftButton, {}, QPoint(150, 8));
        EXPECT_EQ(QApplication::focusWidget(), window.Button1);
        EXPECT_FALSE(window.Editor->textCursor().hasSelection());
        EXPECT_TRUE(window.isVisible());
    }
    QTest::mouseDClick(window.Editor->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    // Two beeps come from the loop, so at least one more must come from the double click. The
    // exact number isn't fixed, since a simulated double click is made of several mouse events.
    EXPECT_GE(desktop.beeps, 3);
    EXPECT_FALSE(window.Editor->textCursor().hasSelection());
}

TEST_F(InfoMessage, SettingBoundsAsksForARepaintEachTime)
{
    int repaints = 0;
    window.onBoundsSet = [&] { ++repaints; };
    window.SetTop(10);
    window.SetLeft(20);
    window.SetHeight(200);
    window.SetWidth(300);
    // One request for each of the four setters, even while the window is still hidden.
    EXPECT_EQ(repaints, 4);
    EXPECT_EQ(window.Top(), 10);
    EXPECT_EQ(window.Left(), 20);
    EXPECT_EQ(window.Height(), 200);
    EXPECT_EQ(window.Width(), 300);

    showAndActivate();
    window.SetWidth(250);
    EXPECT_EQ(window.Width(), 250);
    // The setters and getters deal in outer measures: once the window is shown, they must agree
    // with the geometry including its frame.
    EXPECT_EQ(window.frameGeometry().width(), 250);
    EXPECT_EQ(window.Height(), 200);
    EXPECT_EQ(window.frameGeometry().height(), 200);
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(20, 10));
    // The four requests from before plus the one for width 250; showing the window may add more,
    // so only the minimum is checked.
    EXPECT_GE(repaints, 5);
}

TEST_F(InfoMessage, CaptionAndColour)
{
    // The caption arrives as Windows-1252 bytes, where E9 is é, and its trailing blank is kept.
    window.SetCaption("Caf\xe9 time ");
    EXPECT_EQ(window.Caption(), QString::fromUtf8("Café time "));
    window.SetEditorColor(QColor(0xF0, 0xCA, 0xA6));
    EXPECT_EQ(window.EditorColor(), QColor(0xF0, 0xCA, 0xA6));
    EXPECT_EQ(window.Editor->viewport()->palette().color(QPalette::Base), QColor(0xF0, 0xCA, 0xA6));
}

TEST_F(InfoMessage, LoadsRichTextAndHidesTheParameterBlockAfterIt)
{
    // The message ends at the brace that matches the first one. The inner group around "Step 1:"
    // closes earlier and must not be taken for the end.
    window.LoadBytes("{\\rtf1\\ansi {\\b Step 1:} click OK.\\par}\r\nEDCOLOR\r\nclInfoBk\r\nEDTITLE\r\nHelp\r\n");
    EXPECT_EQ(window.PlainText(), "Step 1: click OK.");
}

TEST_F(InfoMessage, LoadsOtherBytesAsPlainWindowsText)
{
    // Byte 80 is the euro sign in Windows-1252 but a control character in Latin-1. CR LF and a
    // lone CR each become one newline.
    window.LoadBytes("caf\xe9\r\n\x80 5\rend");
    EXPECT_EQ(window.PlainText(), QString::fromUtf8("café\n€ 5\nend"));
    window.LoadBytes("");
    EXPECT_EQ(window.PlainText(), "");
}

TEST_F(InfoMessage, LoadFileReadsTheWholeFileOrFailsToLoadTheStream)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("3.rtf").toStdString();
    std::ofstream(path, std::ios::binary) << "{\\rtf1 Hello}\r\nEDCOLOR\r\nclWhite\r\n";
    window.LoadFile(path);
    EXPECT_EQ(window.PlainText(), "Hello");

    try {
        window.LoadFile(dir.filePath("missing.rtf").toStdString());
        ADD_FAILURE() << "no error";
    } catch (const pladeno::Error& e) {
        EXPECT_STREQ(e.what(), "Failed to Load Stream");
    }
    // A folder can't be loaded either and gives an Error, just as the missing file does.
    EXPECT_THROW(window.LoadFile(dir.path().toStdString()), pladeno::Error);
}

TEST_F(InfoMessage, LongMessageWrapsWithAVerticalScrollBarOnly)
{
    showAndActivate();
    window.LoadBytes("{\\rtf1 Short.}");
    // Lets Qt finish the layout, since a scroll bar may appear or go only once pending events are
    // handled.
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.Editor->verticalScrollBar()->isVisible());

    std::string text = "{\\rtf1 ";
    for (int i = 0; i < 60; ++i)
        text += "A rather long line of words that must wrap in the narrow window. ";
    // A word longer than the line has no blank to break at, so it must be broken inside; otherwise
    // the text would run wider than the view, where no horizontal bar can reach it.
    text += "Averyveryveryveryveryveryveryveryveryverylongwordwithoutanyspaces}";
    window.LoadBytes(text);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.Editor->verticalScrollBar()->isVisible());
    EXPECT_FALSE(window.Editor->horizontalScrollBar()->isVisible());
    EXPECT_LE(window.Editor->document()->size().width(), window.Editor->viewport()->width() + 1);
}

} // namespace
