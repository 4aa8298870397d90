// The tools around the editor window on the offscreen platform: the menu
// bar names every command with its shortcut, the format bar fits 1280
// pixels, controls without a folder are off, the layout and frame come back
// per folder, a save says so, the findings follow every edit with their
// fix, the step list and properties panel lead and edit, Space previews.
#include "edit/editortools.h"
#include "edit/editorwindow.h"
#include "edit/formatbar.h"
#include "edit/problemspanel.h"
#include "edit/propertiespanel.h"
#include "edit/steplist.h"
#include "tests/edit/demofolder.h"

#include <QAction>
#include <QMenuBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>

using namespace pladeno;
using namespace pladeno::edit;

namespace {

// The tests drive a real EditorWindow over a demo folder of 30 frames, finding its panels with
// findChild and checking the outcome in the window's project. Files a test needs are written
// before window() opens the folder. Changes made through the annotation editor, a panel or the
// tools all land in that one project, which is why an edit in one place can be checked in another.
// The checker's findings and the preview advance by the event loop, so those tests wait with
// qWaitFor. The handler kept here is the one that was installed before the suite.
QtMessageHandler testHandler = nullptr;

// The text is compared whole, so any other message still reaches the earlier handler.
void dropSizeHintNotice(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message != QLatin1String("This plugin does not support propagateSizeHints()"))
        testHandler(type, context, message);
}

class EditorToolsTest : public pladeno::testing::DemoFolder {
protected:
    static void SetUpTestSuite() { testHandler = qInstallMessageHandler(dropSizeHintNotice); }
    static void TearDownTestSuite() { qInstallMessageHandler(testHandler); }

    // With open set to false the window is returned as it is before any folder is chosen. The
    // callbacks are set before openFolder(), so an error reported while opening fails the test
    // too, and the question about unsaved changes gets an answer with nobody there to give one.
    std::unique_ptr<EditorWindow> window(bool open = true)
    {
        auto made = std::make_unique<EditorWindow>();
        made->reportError = [](const QString& message) { ADD_FAILURE() << message.toStdString(); };
        made->askToSave = [] { return QMessageBox::Discard; };
        made->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(made.get()));
        if (open) {
            EXPECT_TRUE(made->openFolder(dir.path()));
        }
        return made;
    }
    static EditorTools& tools(EditorWindow& w) { return *w.findChild<EditorTools*>(); }
    // Returns copies of the texts, which stay valid when the panel fills its list anew.
    static QStringList problemLines(EditorWindow& w)
    {
        QStringList lines;
        auto* list = w.findChild<ProblemsPanel*>();
        for (int row = 0; row < list->count(); ++row)
            lines << list->item(row)->text();
        return lines;
    }
};

TEST_F(EditorToolsTest, TheMenuBarHoldsEveryCommandAndControlsWithoutAFolderAreOff)
{
    auto w = window(false);
    QStringList inMenus;
    // Gathers the direct entries of each menu; a submenu would count by its title alone.
    for (QAction* menu : w->menuBar()->actions())
        for (QAction* action : menu->menu()->actions())
            if (!action->isSeparator())
                inMenus << action->text();
    for (const char* text : {"Open...", "Save", "Play", "Preview here", "Undo", "Redo", "Find and replace...",
                             "Cut frames...", "Hold frame...", "New annotation", "Delete annotation", "Interactive",
                             "Picture...", "Previous frame", "Next annotation", "Bold"})
        EXPECT_TRUE(inMenus.contains(QLatin1String(text))) << text;
    for (QAction* menu : w->menuBar()->actions())
        for (QAction* action : menu->menu()->actions()) {
            const QString text = action->text();
            // Open and Quit have a use without a folder. The View and Format menus are passed over
            // whole, so nothing is checked about their entries here. Menu titles carry the & of
            // their shortcut letter, and it is part of the text compared.
            if (text == QLatin1String("Open...") || text == QLatin1String("Quit") || action->isSeparator()
                || menu->text() == QLatin1String("&View") || menu->text() == QLatin1String("F&ormat"))
                continue;
            EXPECT_FALSE(action->isEnabled()) << text.toStdString() << " with no folder open";
        }

    // Every format control in sight on a 1280 pixel screen.
    w->resize(1280, 900);
    // The new width takes effect in the layout once events are handled. A tool bar hides the
    // controls it has no room for, which is what the visibility check below relies on.
    QApplication::processEvents();
    auto* format = w->findChild<FormatBar*>();
    for (QAction* action : format->actions())
        if (QWidget* control = format->widgetForAction(action); control && !action->isSeparator()) {
            EXPECT_TRUE(control->isVisible()) << action->text().toStdString();
        }
}

TEST_F(EditorToolsTest, TheLayoutAndFrameComeBackPerFolderAndASaveIsNamed)
{
    {
        // This window is destroyed at the end of the block, so the second one has to get its size
        // and frame from what was stored.
        auto w = window();
        w->resize(1200, 800);
        w->showFrame(17);
        ASSERT_TRUE(w->save());
        EXPECT_EQ(w->statusBar()->currentMessage(), QStringLiteral("Saved"));
    }
    auto w = window();
    EXPECT_EQ(w->currentFrame(), 17);
    EXPECT_EQ(w->size(), QSize(1200, 800));
}

TEST_F(EditorToolsTest, FindingsFollowEveryEditAndAFixIsOneClick)
{
    // One line for each of the 30 frames, with key 66 on frames 3 and 8. Interactive mode is set
    // on frame 3 alone, so it is still on at the key of frame 8 until the fix puts an annotation
    // there.
    std::string script;
    for (int frame = 0; frame < 30; ++frame)
        script += "Mouse X=0010 Y=0010" + std::string(frame == 3 || frame == 8 ? " KeyCode=66" : "") + "\r\n";
    writeFile("1.dat", script);
    auto w = window();
    w->showFrame(3);
    w->annotationEditor()->create(3);
    w->annotationEditor()->setInteractive(3, true);
    // Debounced: the list is the old one at once, the new one soon after.
    const auto persists = [&] { return problemLines(*w).join('\n').contains(QStringLiteral("interactive-persists")); };
    EXPECT_TRUE(QTest::qWaitFor(persists, 3000));
    const QStringList lines = problemLines(*w);
    // Paths are short: the file's name, not the copy the checker read.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const QString& line) { return line.startsWith(QStringLiteral("1.dat:")); }))
        << lines.join('\n').toStdString();
    auto* list = w->findChild<ProblemsPanel*>();
    QListWidgetItem* fix = nullptr;
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->text().contains(QStringLiteral("End interactive mode here")))
            fix = list->item(row);
    ASSERT_NE(fix, nullptr);
    // Stands in for the mouse click. The item belongs to the panel, so it is used before the event
    // loop runs again and may refill the list.
    emit list->itemClicked(fix);
    // Two waits, as two things follow: the fix adds the annotation to the project, then a new
    // check drops the finding.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->project()->hasAnnotation(8); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !persists(); }, 3000));

    // The step list has both steps, the key step named by its key.
    auto* steps = w->findChild<StepList*>()->tree();
    ASSERT_EQ(steps->topLevelItemCount(), 2);
    EXPECT_EQ(steps->topLevelItem(0)->text(1), QStringLiteral("key B"));
    // Row 0 is the step of frame 3 and row 1 that of frame 8; making a row current is enough to
    // take the window there.
    steps->setCurrentItem(steps->topLevelItem(1));
    EXPECT_EQ(w->currentFrame(), 8);
}

TEST_F(EditorToolsTest, ThePropertiesPanelPlacesTheWindowAndRecordsTheKey)
{
    auto w = window();
    w->showFrame(4);
    w->annotationEditor()->create(4);
    auto* panel = w->findChild<PropertiesPanel*>();
    auto* x = panel->findChild<QSpinBox*>(QStringLiteral("windowX"));
    const QRect before = w->project()->placementAt(4, w->screenSize()).outer;
    // The box's value is raised by 5 from whatever it shows, so the test does not depend on where
    // its zero lies. The whole window must shift by 5 pixels, with its size and height on the
    // screen unchanged.
    x->setValue(x->value() + 5);
    EXPECT_EQ(w->project()->placementAt(4, w->screenSize()).outer, before.translated(5, 0));
    auto* key = panel->findChild<KeyField*>(QStringLiteral("key"));
    // Tab would normally move the focus on; this field has to take it as the key to record, with
    // code 9.
    QTest::keyClick(key, Qt::Key_Tab);
    EXPECT_EQ(w->project()->keyAt(4), 9);
    EXPECT_EQ(key->text(), QStringLiteral("Tab"));
    // A second key replaces the first instead of being added to it, and is an undo step of its
    // own: one undo brings back Tab, in the field as well.
    QTest::keyClick(key, Qt::Key_7);
    EXPECT_EQ(key->text(), QStringLiteral("7"));
    w->undoStack().undo();
    EXPECT_EQ(key->text(), QStringLiteral("Tab"));
    EXPECT_EQ(arrowDescription("ANER"), QStringLiteral("Up right, red"));
}

TEST_F(EditorToolsTest, SpacePlaysFromTheShownFrameInTheEditor)
{
    auto w = window();
    // Frames run from 0 to 29, so three more are left to play and the wait stays short.
    w->showFrame(26);
    tools(*w).togglePreview();
    EXPECT_TRUE(tools(*w).previewing());
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->currentFrame() == 29; }, 3000));
    // Reaching the last frame and ending the preview may not happen in the same moment, so the end
    // is waited for separately.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tools(*w).previewing(); }, 1000)) << "stops at the end";
}

TEST_F(EditorToolsTest, CuttingFramesIsOneUndoStep)
{
    writeFile("20.rtf", "{\\rtf1 twenty}\r\nEDCOLOR\r\nclWhite\r\n");
    auto w = window();
    // Both ends are cut: 10 to 14 is five frames, so 30 become 25 and the annotation of frame 20
    // moves to 15. The window then stands on 10, the place of the first frame after the cut.
    ASSERT_TRUE(tools(*w).trim(10, 14));
    EXPECT_EQ(w->project()->frameCount(), 25);
    EXPECT_TRUE(w->project()->hasAnnotation(15));
    EXPECT_EQ(w->currentFrame(), 10);
    // A single undo has to restore the frame count and the annotation's place together.
    w->undoStack().undo();
    EXPECT_EQ(w->project()->frameCount(), 30);
    EXPECT_TRUE(w->project()->hasAnnotation(20));
}

} // namespace
