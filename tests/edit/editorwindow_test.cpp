// The editor window on the offscreen platform, driven as the author drives
// it: through its actions, the frame view, the caption line and the keys.
// An annotation made, dragged, captioned and typed is found again on
// reopening; the question on leaving, Play, the checker's list and the
// stepping keys lead where they should.
#include "edit/editorwindow.h"
#include "edit/framescene.h"
#include "edit/infowindowitem.h"
#include "edit/messageeditor.h"
#include "edit/problemspanel.h"
#include "edit/screenbox.h"
#include "edit/timeline.h"
#include "rtf/rtfreader.h"
#include "tests/edit/demofolder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>

using namespace pladeno;
using namespace pladeno::edit;

namespace {

// The handler that was active before the suite. dropSizeHintNotice passes the other messages on to
// it, and it is put back when the suite ends.
QtMessageHandler testHandler = nullptr;

// The offscreen platform cannot pass a main window's size hints on; that
// notice is not a fault of the editor's.
void dropSizeHintNotice(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Compares the whole text, so a notice with different wording still reaches the previous
    // handler.
    if (message != QLatin1String("This plugin does not support propagateSizeHints()"))
        testHandler(type, context, message);
}

class EditorWindowTest : public pladeno::testing::DemoFolder {
protected:
    static void SetUpTestSuite() { testHandler = qInstallMessageHandler(dropSizeHintNotice); }
    static void TearDownTestSuite() { qInstallMessageHandler(testHandler); }

    std::unique_ptr<EditorWindow> openEditor()
    {
        auto window = std::make_unique<EditorWindow>(QSize(1024, 768));
        window->reportError = [](const QString& message) { ADD_FAILURE() << message.toStdString(); };
        window->askToSave = [] {
            ADD_FAILURE() << "asked about unsaved changes";
            return QMessageBox::Cancel;
        };
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_TRUE(window->openFolder(dir.path()));
        return window;
    }

    static QGraphicsView* view(EditorWindow& window) { return window.findChild<QGraphicsView*>(); }
    static FrameScene& scene(EditorWindow& window) { return *qobject_cast<FrameScene*>(view(window)->scene()); }
    static QLineEdit* caption(EditorWindow& window) { return window.findChild<QLineEdit*>(QStringLiteral("caption")); }
    static int frameShown(EditorWindow& window) { return window.findChild<Timeline*>()->findChild<QSpinBox*>()->value(); }
    static QString status(EditorWindow& window) { return window.findChild<QLabel*>(QStringLiteral("status"))->text(); }

    static void trigger(EditorWindow& window, const QString& text)
    {
        for (QAction* action : window.findChildren<QAction*>())
            if (action->text() == text) {
                action->trigger();
                return;
            }
        ADD_FAILURE() << "no action " << text.toStdString();
    }

    // Drags with the left button from one screen point to another through
    // the frame view, as a hand on the mouse does.
    static void drag(EditorWindow& window, QPointF from, QPointF to)
    {
        QWidget* viewport = view(window)->viewport();
        const QPoint a = view(window)->mapFromScene(from);
        const QPoint b = view(window)->mapFromScene(to);
        QTest::mousePress(viewport, Qt::LeftButton, {}, a);
        QTest::mouseMove(viewport, (a + b) / 2);
        QTest::mouseMove(viewport, b);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, b);
    }

    static void typeCaption(EditorWindow& window, const QString& text)
    {
        QLineEdit* line = caption(window);
        line->setFocus();
        // Typed keys are ASCII alone in QTest; the text is set, then entered.
        line->setText(text);
        QTest::keyClick(line, Qt::Key_Return);
    }
};

TEST_F(EditorWindowTest, AnAnnotationMadeInTheEditorIsSavedAsThePlayerReadsIt)
{
    auto window = openEditor();
    window->showFrame(3);
    trigger(*window, QStringLiteral("New annotation"));
    InfoWindowItem* info = scene(*window).infoWindow();
    ASSERT_TRUE(info->isVisible());
    // The designed place until a block moves it; the video of 128 x 48 stands
    // at (448, 360) on 1024 x 768.
    const QRect designed = info->outer();
    EXPECT_EQ(designed, QRect(648, 364, 225, 142));

    // Move by the title bar, then size by the corner: the view is scaled, so
    // the distances come out within a pixel of the hand's.
    drag(*window, designed.topLeft() + QPointF(60, 10), designed.topLeft() + QPointF(60 - 200, 10 - 100));
    const QRect moved = info->outer();
    EXPECT_NEAR(moved.left(), designed.left() - 200, 2);
    EXPECT_NEAR(moved.top(), designed.top() - 100, 2);
    EXPECT_EQ(moved.size(), designed.size());
    const QPointF corner = moved.topLeft() + info->sizeGrip().center();
    drag(*window, corner, corner + QPointF(75, 40));
    const QRect sized = info->outer();
    EXPECT_EQ(sized.topLeft(), moved.topLeft());
    EXPECT_NEAR(sized.width(), designed.width() + 75, 2);
    EXPECT_NEAR(sized.height(), designed.height() + 40, 2);

    typeCaption(*window, QStringLiteral("Step \u00e9"));
    EXPECT_EQ(info->caption(), QStringLiteral("Step \u00e9"));
    QTextEdit* message = scene(*window).messageEditor();
    message->setFocus();
    QTest::keyClicks(message, "Plain ");
    trigger(*window, QStringLiteral("Bold"));
    QTest::keyClicks(message, "bold");
    EXPECT_TRUE(window->isWindowModified());
    trigger(*window, QStringLiteral("Save"));
    EXPECT_FALSE(window->isWindowModified());

    // The player's reader finds the window where it was left, relative to the video.
    auto settings = settingsOf("3.rtf");
    EXPECT_EQ(settings[SettingKind::Left].number, sized.left() - 448);
    EXPECT_EQ(settings[SettingKind::Top].number, sized.top() - 360);
    EXPECT_EQ(settings[SettingKind::Width].number, sized.width());
    EXPECT_EQ(settings[SettingKind::Height].number, sized.height());
    EXPECT_EQ(settings[SettingKind::Caption].text, "Step \xe9");

    window.reset();
    auto again = openEditor();
    again->showFrame(3);
    EXPECT_EQ(scene(*again).infoWindow()->outer(), sized);
    const QTextDocument* document = scene(*again).messageEditor()->document();
    EXPECT_EQ(document->toPlainText(), QStringLiteral("Plain bold"));
    bool sawBold = false;
    bool sawPlain = false;
    for (auto it = document->begin().begin(); !it.atEnd(); ++it) {
        const bool bold = it.fragment().charFormat().fontWeight() > QFont::Normal;
        (bold ? sawBold : sawPlain) = true;
        EXPECT_EQ(bold, it.fragment().text() == QStringLiteral("bold")) << it.fragment().text().toStdString();
    }
    EXPECT_TRUE(sawBold && sawPlain);
    again->showFrame(2);
    EXPECT_FALSE(scene(*again).infoWindow()->isVisible());
}

// The caption line shows what the player will show: the file's code page
// read, and "?" where the page has no character for what was typed.
TEST_F(EditorWindowTest, TheCaptionLineShowsWhatThePlayerWillShow)
{
    writeFile("4.rtf", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}\r\nEDCOLOR\r\nclWhite\r\nEDTITLE\r\n\xcf\xf0\xe8 \x88\r\n");
    auto window = openEditor();
    window->showFrame(4);
    const QString read = QString::fromUtf8("\u041f\u0440\u0438 \u20ac");
    EXPECT_EQ(caption(*window)->text(), read);
    EXPECT_EQ(scene(*window).infoWindow()->caption(), read);
    typeCaption(*window, QString::fromUtf8("caf\u00e9"));
    EXPECT_EQ(caption(*window)->text(), QStringLiteral("caf?"));
    EXPECT_EQ(scene(*window).infoWindow()->caption(), QStringLiteral("caf?"));
    // Undone through the window's history; the step is named in the tooltip.
    for (QAction* action : window->findChildren<QAction*>()) {
        if (action->text() == QLatin1String("Undo")) {
            EXPECT_EQ(action->toolTip(), QStringLiteral("Undo Caption"));
        }
    }
    trigger(*window, QStringLiteral("Undo"));
    EXPECT_EQ(scene(*window).infoWindow()->caption(), read);
    EXPECT_FALSE(window->isWindowModified());
}

TEST_F(EditorWindowTest, LeavingWithUnsavedChangesAsksFirst)
{
    auto window = openEditor();
    window->showFrame(1);
    trigger(*window, QStringLiteral("New annotation"));
    int asked = 0;
    window->askToSave = [&] {
        ++asked;
        return asked == 1 ? QMessageBox::Cancel : QMessageBox::Discard;
    };
    EXPECT_FALSE(window->close()) << "Cancel keeps the editor open";
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->close()) << "Discard leaves";
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(QFile::exists(path("1.rtf"))) << "nothing was written";
}

// Play starts the player from the frame shown without saving: on a copy of
// the folder with the unsaved edits, or on the folder itself when saved.
TEST_F(EditorWindowTest, PlayStartsThePlayerFromTheFrameShownOnTheFolderAsEdited)
{
    auto window = openEditor();
    window->showFrame(3);
    trigger(*window, QStringLiteral("New annotation"));
    QStringList arguments;
    bool copyHoldsTheEdit = false;
    window->startProgram = [&](const QString&, const QStringList& given) {
        arguments = given;
        copyHoldsTheEdit = QFile::exists(QDir(given.value(2)).filePath(QStringLiteral("3.rtf")))
                           && QFile::exists(QDir(given.value(2)).filePath(QStringLiteral("1.avi")));
        return true;
    };
    trigger(*window, QStringLiteral("Play"));
    ASSERT_EQ(arguments.size(), 3);
    EXPECT_EQ(arguments.mid(0, 2), (QStringList{QStringLiteral("--start-frame"), QStringLiteral("3")}));
    EXPECT_TRUE(copyHoldsTheEdit);
    EXPECT_FALSE(QFile::exists(path("3.rtf"))) << "nothing was saved";
    ASSERT_TRUE(window->save());
    trigger(*window, QStringLiteral("Play"));
    EXPECT_EQ(arguments.value(2), QDir(dir.path()).absolutePath());

    // A player that cannot be started is named.
    QString reported;
    window->reportError = [&](const QString& message) { reported = message; };
    window->startProgram = [](const QString&, const QStringList&) { return false; };
    trigger(*window, QStringLiteral("Play"));
    EXPECT_TRUE(reported.endsWith(QStringLiteral("pladeno could not be started"))) << reported.toStdString();
}

TEST_F(EditorWindowTest, TheCheckersFindingsLeadToTheirFrame)
{
    writeFile("12.rtf", "{\\rtf1 x}\r\nEDCOLOR\r\nclRed\r\nEDTITLE\r\nT\r\nTOP\r\n1O\r\n");
    auto window = openEditor();
    auto* list = window->findChild<ProblemsPanel*>();
    QListWidgetItem* error = nullptr;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().contains(QStringLiteral("'1O' is not a valid integer value")))
            error = list->item(i);
    ASSERT_NE(error, nullptr);
    emit list->itemActivated(error);
    EXPECT_EQ(frameShown(*window), 12);
    // The frame says why its annotation is not shown, and Delete why it is kept.
    EXPECT_EQ(status(*window), path("12.rtf") + QStringLiteral(":7: '1O' is not a valid integer value"));
    QString reported;
    window->reportError = [&](const QString& message) { reported = message; };
    trigger(*window, QStringLiteral("Delete annotation"));
    EXPECT_TRUE(reported.contains(QStringLiteral("cannot be read, so it is not deleted"))) << reported.toStdString();
}

TEST_F(EditorWindowTest, DuplicatesTheAnnotationOfTheFrameChosen)
{
    auto window = openEditor();
    for (const int frame : {2, 8}) {
        window->showFrame(frame);
        trigger(*window, QStringLiteral("New annotation"));
        typeCaption(*window, QStringLiteral("Frame %1").arg(frame));
    }
    std::vector<std::int32_t> offered;
    std::int32_t suggested = -1;
    std::optional<std::int32_t> answer;
    window->chooseSourceFrame = [&](const std::vector<std::int32_t>& frames, std::int32_t first) {
        offered = frames;
        suggested = first;
        return answer;
    };
    window->showFrame(5);
    trigger(*window, QStringLiteral("Duplicate from frame..."));
    EXPECT_EQ(offered, (std::vector<std::int32_t>{2, 8}));
    EXPECT_EQ(suggested, 2);
    EXPECT_FALSE(scene(*window).infoWindow()->isVisible()) << "cancelled";
    answer = 8;
    trigger(*window, QStringLiteral("Duplicate from frame..."));
    EXPECT_EQ(scene(*window).infoWindow()->caption(), QStringLiteral("Frame 8"));
    window->showFrame(9);
    trigger(*window, QStringLiteral("Duplicate previous"));
    EXPECT_EQ(scene(*window).infoWindow()->caption(), QStringLiteral("Frame 8"));
    EXPECT_EQ(caption(*window)->text(), QStringLiteral("Frame 8"));
    ASSERT_TRUE(window->save());
    for (const char* name : {"5.rtf", "9.rtf"})
        EXPECT_EQ(settingsOf(name)[SettingKind::Caption].text, "Frame 8") << name;
}

TEST_F(EditorWindowTest, StepsThroughFramesAndAnnotationsWithTheKeys)
{
    writeFile("4.rtf", "{\\rtf1 x}\r\n");
    writeFile("9.rtf", "{\\rtf1 y}\r\n");
    auto window = openEditor();
    view(*window)->setFocus();
    QTest::keyClick(window.get(), Qt::Key_Right);
    QTest::keyClick(window.get(), Qt::Key_Right);
    EXPECT_EQ(frameShown(*window), 2);
    QTest::keyClick(window.get(), Qt::Key_Left);
    EXPECT_EQ(frameShown(*window), 1);
    EXPECT_EQ(pladeno::testing::frameNumberShown(scene(*window).videoItem()->pixmap().toImage()), 1);
    EXPECT_EQ(status(*window), QStringLiteral("Frame 1 of 30"));
    QTest::keyClick(window.get(), Qt::Key_PageDown);
    EXPECT_EQ(frameShown(*window), 4);
    EXPECT_EQ(status(*window), QStringLiteral("Frame 4 of 30, annotated"));
    QTest::keyClick(window.get(), Qt::Key_PageDown);
    QTest::keyClick(window.get(), Qt::Key_PageDown);
    EXPECT_EQ(frameShown(*window), 9);
    QTest::keyClick(window.get(), Qt::Key_PageUp);
    EXPECT_EQ(frameShown(*window), 4);
    QTest::keyClick(window.get(), Qt::Key_Left);
    QTest::keyClick(window.get(), Qt::Key_PageUp);
    EXPECT_EQ(frameShown(*window), 3);
}

} // namespace

namespace {

// A step as the recorder writes it: its message RTF, interactive.
const std::string kStepFile = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\\f0\\fs24 "
                              "Click here.\\par}\r\nEDCOLOR\r\n$00A6CAF0\r\nEDTITLE\r\nStep 1\r\nTOP\r\n0\r\nLEFT\r\n0\r\n"
                              "HEIGHT\r\n120\r\nWIDTH\r\n220\r\n\r\n\r\n\r\n\r\nIM\r\n";

class EditorHistoryTest : public EditorWindowTest {
protected:
    QAction* action(EditorWindow& window, const QString& start)
    {
        for (QAction* a : window.findChildren<QAction*>())
            if (a->text().startsWith(start))
                return a;
        ADD_FAILURE() << "no action " << start.toStdString();
        return nullptr;
    }
    QString savedText(const QString& name) { return readRtf(readFile(name))->toPlainText(); }
};

// Every change to a message is an edit of the folder: it marks the folder
// changed, is one step of the window's history and is saved, for a message
// read from a file (which keeps no history of its own) as for a new one.
TEST_F(EditorHistoryTest, TypingOverAStepsMessageIsOneEditThatIsSaved)
{
    writeFile("5.rtf", kStepFile);
    auto window = openEditor();
    window->showFrame(5);
    QTextEdit* message = scene(*window).messageEditor();
    message->setFocus();
    QTest::keyClick(message, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(message, "Open the Edit menu.");
    EXPECT_TRUE(window->isWindowModified());
    QAction* undo = action(*window, QStringLiteral("Undo"));
    ASSERT_TRUE(undo);
    EXPECT_TRUE(undo->isEnabled());
    QTest::keyClick(message, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_EQ(savedText("5.rtf"), QStringLiteral("Open the Edit menu."));

    // After the save the next typing is a change again, and Bold over a
    // selection another.
    QTest::keyClicks(message, " Now");
    EXPECT_TRUE(window->isWindowModified());
    QTest::keyClick(message, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(message, Qt::Key_End, Qt::ShiftModifier);
    trigger(*window, QStringLiteral("Bold"));
    ASSERT_TRUE(window->save());
    std::unique_ptr<QTextDocument> saved = readRtf(readFile("5.rtf"));
    EXPECT_EQ(saved->toPlainText(), QStringLiteral("Open the Edit menu. Now"));
    EXPECT_GT(QTextCursor(saved->begin()).charFormat().fontWeight(), QFont::Normal);
    EXPECT_EQ(settingsOf("5.rtf")[SettingKind::Interactive].number, 1);

    // Undone step by step through the window's history: the bold, the typing
    // after the save, the typing over the selection (one step).
    undo->trigger();
    undo->trigger();
    EXPECT_EQ(message->toPlainText(), QStringLiteral("Open the Edit menu."));
    undo->trigger();
    EXPECT_EQ(message->toPlainText(), QStringLiteral("Click here."));
    EXPECT_FALSE(undo->isEnabled());
}

// One history: Ctrl+Z in the text undoes the window's last edit, whatever it
// was, and both redo keys redo it.
TEST_F(EditorHistoryTest, TheHistoryKeysInTheTextAreTheWindows)
{
    auto window = openEditor();
    window->showFrame(3);
    trigger(*window, QStringLiteral("New annotation"));
    QTextEdit* message = scene(*window).messageEditor();
    message->setFocus();
    QTest::keyClicks(message, "one two");
    typeCaption(*window, QStringLiteral("Caption"));
    message->setFocus();
    QTest::keyClicks(message, "!");
    QTest::keyClick(message, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(message->toPlainText(), QStringLiteral("one two"));
    QTest::keyClick(message, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(scene(*window).infoWindow()->caption(), QStringLiteral("Information"));
    EXPECT_EQ(message->toPlainText(), QStringLiteral("one two"));
    QTest::keyClick(message, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(message->toPlainText(), QString()) << "a typing run is one step";
    QTest::keyClick(message, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(message->toPlainText(), QStringLiteral("one two"));
    QTest::keyClick(message, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(scene(*window).infoWindow()->caption(), QStringLiteral("Caption"));
    // And from anywhere in the window.
    view(*window)->setFocus();
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(scene(*window).infoWindow()->caption(), QStringLiteral("Information"));
    QTest::keyClick(window.get(), Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(message->toPlainText(), QStringLiteral("one two!"));
}

// The arrow keys move the caret while the author types; Escape gives them
// back to the frames.
TEST_F(EditorHistoryTest, EscapeGivesTheArrowKeysBackToTheFrames)
{
    writeFile("5.rtf", kStepFile);
    auto window = openEditor();
    window->showFrame(5);
    QTextEdit* message = scene(*window).messageEditor();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Into the text with the mouse, as the author does; keys then go where
    // the window sends them.
    const QRect outer = scene(*window).infoWindow()->outer();
    QTest::mouseClick(view(*window)->viewport(), Qt::LeftButton, {},
                      view(*window)->mapFromScene(QPointF(outer.left() + 6, outer.top() + 40)));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_EQ(frameShown(*window), 5);
    EXPECT_EQ(message->toPlainText(), QStringLiteral("xClick here."));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(frameShown(*window), 6);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_EQ(frameShown(*window), 4);
    window->showFrame(5);
    EXPECT_EQ(message->toPlainText(), QStringLiteral("xClick here.")) << "no key reached the text";
}

} // namespace

namespace {

// Without a screen given, the frames show on this desktop's (the offscreen
// platform's 800 x 800), grown to the recording where that is larger, and
// the canvas says which; 100 % shows the screen unscaled with scroll bars.
TEST_F(EditorWindowTest, ThePreviewIsThisDesktopsScreenUnlessAnotherIsChosen)
{
    auto window = std::make_unique<EditorWindow>();
    window->reportError = [](const QString& message) { ADD_FAILURE() << message.toStdString(); };
    window->resize(1100, 860);
    window->showOnDesktop();
    EXPECT_TRUE(window->isMaximized()) << "the desktop is smaller than the window";
    ASSERT_TRUE(window->openFolder(dir.path()));
    EXPECT_EQ(window->screenSize(), QSize(800, 800));
    EXPECT_EQ(scene(*window).sceneRect(), QRectF(0, 0, 800, 800));
    bool said = false;
    for (QGraphicsItem* item : scene(*window).items())
        if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item); text && text->isVisible())
            said = said || text->text().contains(QStringLiteral("800x800 (this desktop)"));
    EXPECT_TRUE(said);
    trigger(*window, QStringLiteral("100 %"));
    EXPECT_EQ(view(*window)->transform(), QTransform());
    EXPECT_EQ(view(*window)->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(desktopScreenFor(QSize(1280, 1024)), QSize(1280, 1024));
}

} // namespace

namespace {

QSpinBox* sizeBox(EditorWindow& window)
{
    for (QSpinBox* box : window.findChildren<QSpinBox*>())
        if (box->suffix() == QStringLiteral(" pt"))
            return box;
    return nullptr;
}

// The size box shows and sets sizes as the player draws them (points at
// 96 dpi, text without a size of its own in the window's 11 pixels), and
// what was set for one message does not carry into the next new one.
TEST_F(EditorWindowTest, TextSizesAreThePlayersAndStayWithTheirMessage)
{
    writeFile("2.rtf", "Plain text.");
    auto window = openEditor();
    window->showFrame(2);
    QTextEdit* message = scene(*window).messageEditor();
    QSpinBox* box = sizeBox(*window);
    ASSERT_NE(box, nullptr);
    message->setFocus();
    QTest::keyClick(message, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(box->value(), 8) << "11 pixels";
    QTest::keyClick(message, Qt::Key_A, Qt::ControlModifier);
    box->setValue(box->value() + 1);
    emit box->editingFinished();
    ASSERT_TRUE(window->save());
    EXPECT_NE(readFile("2.rtf").find("\\fs18"), std::string::npos) << readFile("2.rtf");

    window->showFrame(6);
    trigger(*window, QStringLiteral("New annotation"));
    message->setFocus();
    QTest::keyClicks(message, "New");
    ASSERT_TRUE(window->save());
    EXPECT_EQ(readFile("6.rtf").find("\\fs18"), std::string::npos) << readFile("6.rtf");
    EXPECT_EQ(box->value(), 8);
}

} // namespace
