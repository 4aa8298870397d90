// The edits of a step beyond its annotation: the key and the click spot in
// the frame script, interactive mode for one frame only, nudges, find and
// replace as one undo step; and the step list's rows, by what the player
// does at each frame.
#include "demo/framescript.h"
#include "demo/demofolder.h"
#include "edit/editedcopy.h"
#include "edit/scriptlines.h"
#include "edit/stepeditor.h"
#include "edit/steplist.h"
#include "tests/edit/demofolder.h"

#include <QTemporaryDir>

using namespace pladeno;
using namespace pladeno::edit;

namespace {

class StepEditorTest : public pladeno::testing::OpenDemo {
protected:
    void SetUp() override
    {
        OpenDemo::SetUp();
        steps = std::make_unique<StepEditor>(*project, undo, *editor, QSize(1024, 768));
    }
    // Lets a test write its files first and then have the project read them. The StepEditor is
    // built on *project and *editor, so it is dropped before open() and made again afterwards, and
    // never holds on to objects that have been replaced.
    void reopen()
    {
        steps.reset();
        open();
        steps = std::make_unique<StepEditor>(*project, undo, *editor, QSize(1024, 768));
    }
    std::unique_ptr<StepEditor> steps;
};

TEST(ScriptLines, ReplacesOneLineAndKeepsTheRestByteForByte)
{
    const struct {
        std::string text;
        int line;
        std::string want;
    } cases[] = {
        {"a\r\nb\r\nc", 2, "a\r\nX\r\nc"},
        {"a\rb\rc\r", 3, "a\rb\rX\r"},
        {"a\r\nb\n still b\r\nc", 2, "a\r\nX\r\nc"},  // a lone LF is no line end
        {"a\r\n", 5, "a\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(replaceTextLine(c.text, c.line, "X"), c.want) << c.text;
}

TEST_F(StepEditorTest, KeyAndClickSpotAreWrittenIntoTheFrameScriptAndUndone)
{
    ASSERT_TRUE(steps->setKey(4, 'A'));
    ASSERT_TRUE(steps->setClickSpot(6, QPoint(77, 31)));
    EXPECT_EQ(project->keyAt(4), 65);
    EXPECT_EQ(project->pointerAt(6), QPoint(77, 31));
    project->save();
    const FrameScript saved = FrameScript::fromBytes(readFile("1.dat"));
    // The script keeps one line for each of its 30 frames, and an edit changes a line without
    // adding or removing any.
    ASSERT_EQ(saved.size(), 30u);
    EXPECT_EQ(*saved.line(4), "Mouse X=0008 Y=0020 KeyCode=65");
    EXPECT_EQ(*saved.line(6), "Mouse X=0077 Y=0031");
    EXPECT_EQ(*saved.line(5), "Mouse X=0010 Y=0020");
    // Two edits, two undo steps. Afterwards frame 4 has no key at all, which is not the same as a
    // key with code 0.
    undo.undo();
    undo.undo();
    EXPECT_EQ(project->keyAt(4), std::nullopt);
    EXPECT_EQ(project->pointerAt(6), QPoint(12, 20));
    EXPECT_FALSE(steps->setKey(40, 'A')) << "no line for frame 40";
}

TEST_F(StepEditorTest, OneFrameOnlyEndsInteractiveModeWhereALaterKeyWouldWait)
{
    std::string script;
    // Frames 3 and 8 wait for a key. Frame 3 is the step being edited; frame 8 has no annotation
    // and stands for the later frame that is caught by accident.
    for (int frame = 0; frame < 30; ++frame)
        script += "Mouse X=0010 Y=0010" + std::string(frame == 3 || frame == 8 ? " KeyCode=66" : "") + "\r\n";
    writeFile("1.dat", script);
    reopen();
    editor->create(3);
    editor->setInteractive(3, true);
    // Interactive mode lasts beyond the frame that turns it on, so a player still in it would also
    // stop at the key of frame 8.
    EXPECT_EQ(steps->carriedWait(3), 8);
    // The mode is ended by a new annotation at frame 8, the very frame that would have waited,
    // with interactive off in its last block.
    ASSERT_TRUE(steps->endInteractiveAfter(3));
    EXPECT_EQ(steps->carriedWait(3), std::nullopt);
    ASSERT_TRUE(project->hasAnnotation(8));
    EXPECT_FALSE(project->annotation(8).blocks.back().interactive);
    // The return value says whether there was anything to end, so a second call makes no further
    // annotation.
    EXPECT_FALSE(steps->endInteractiveAfter(3)) << "nothing waits any more";
    undo.undo();
    EXPECT_FALSE(project->hasAnnotation(8)) << "one undo step";
    EXPECT_EQ(steps->carriedWait(3), 8);
}

TEST_F(StepEditorTest, NudgesMoveTheWindowArrowAndPictureByScreenPixels)
{
    editor->create(2);
    const QRect before = project->placementAt(2, QSize(1024, 768)).outer;
    steps->nudge(2, NudgeTarget::Window, 1, -10);
    EXPECT_EQ(project->placementAt(2, QSize(1024, 768)).outer, before.translated(1, -10));
    editor->setArrow(2, "U", "R");
    // The arrow's position is read only after setArrow(), so the comparison shows the nudge alone
    // and not the placing of the arrow.
    const QPoint arrow = project->placementAt(2, QSize(1024, 768)).arrowPos;
    steps->nudge(2, NudgeTarget::Arrow, -1, 0);
    EXPECT_EQ(project->placementAt(2, QSize(1024, 768)).arrowPos, arrow + QPoint(-1, 0));
}

TEST_F(StepEditorTest, ReplaceAllChangesMessagesAndCaptionsInOneUndoStep)
{
    writeFile("3.rtf", "{\\rtf1 Click Save, then save again}\r\nEDCOLOR\r\nclWhite\r\nEDTITLE\r\nSave it\r\n");
    writeFile("9.rtf", "{\\rtf1 Nothing here}\r\nEDCOLOR\r\nclWhite\r\n");
    reopen();
    // Frame 3 has three matches but is listed once: find() returns frames, not places. The flag
    // asks for matching case, and "save again" satisfies it too, so both searches give the same
    // frame.
    EXPECT_EQ(steps->find(QStringLiteral("save"), false), (std::vector<std::int32_t>{3}));
    EXPECT_EQ(steps->find(QStringLiteral("save"), true), (std::vector<std::int32_t>{3}));
    EXPECT_TRUE(steps->find(QStringLiteral("absent"), false).empty());
    // The result counts places: "Save" and "save" in the message and "Save" in the caption. The
    // replacement goes in as typed, so "Save it" becomes "store it" without a capital.
    EXPECT_EQ(steps->replaceAll(QStringLiteral("save"), QStringLiteral("store"), false), 3);
    EXPECT_EQ(project->annotation(3).message->toPlainText(), QStringLiteral("Click store, then store again"));
    EXPECT_EQ(project->placementAt(3, QSize(1024, 768)).caption, QStringLiteral("store it"));
    // Message and caption are changed together, so one undo has to bring both back.
    ASSERT_EQ(undo.count(), 1);
    undo.undo();
    EXPECT_EQ(project->annotation(3).message->toPlainText(), QStringLiteral("Click Save, then save again"));
    EXPECT_EQ(project->placementAt(3, QSize(1024, 768)).caption, QStringLiteral("Save it"));
}

TEST_F(StepEditorTest, RenumbersStepCaptionsInFrameOrderAndKeepsTheAuthorsOwn)
{
    // Writes a step with a fixed message, since only the frame and the caption matter here. The
    // files are read when the test calls reopen().
    const auto step = [&](int frame, const char* caption) {
        writeFile(QString::number(frame) + QStringLiteral(".rtf"),
                  std::string("{\\rtf1 x}\r\nEDCOLOR\r\nclWhite\r\nEDTITLE\r\n") + caption + "\r\n");
    };
    // A copied step (two "Step 2"), a deleted one (no "Step 4") and a step
    // the author named.
    step(2, "Step 1");
    step(5, "Step 2");
    step(6, "Step 2");
    step(8, "Save the file");
    step(9, "Step 5");
    step(12, "Step 3 of the tour");
    reopen();
    // Only captions that are "Step" and a number take part, and they are counted in frame order: 1
    // and 2 fit, the second "Step 2" becomes 3, and "Step 5" becomes 4. "Save the file" uses up no
    // number, and "Step 3 of the tour" is the author's own because of the words after the number.
    // Two captions change.
    EXPECT_EQ(steps->renumberSteps(), 2);
    // Asks the project anew on each call, so the same helper serves before and after the undo.
    const auto caption = [&](int frame) { return project->placementAt(frame, QSize(1024, 768)).caption; };
    EXPECT_EQ(caption(2), QStringLiteral("Step 1"));
    EXPECT_EQ(caption(5), QStringLiteral("Step 2"));
    EXPECT_EQ(caption(6), QStringLiteral("Step 3"));
    EXPECT_EQ(caption(8), QStringLiteral("Save the file"));
    EXPECT_EQ(caption(9), QStringLiteral("Step 4"));
    EXPECT_EQ(caption(12), QStringLiteral("Step 3 of the tour"));
    EXPECT_EQ(steps->renumberSteps(), 0) << "in order already";
    // The second call had nothing to change and must not leave an empty undo step behind.
    ASSERT_EQ(undo.count(), 1);
    undo.undo();
    EXPECT_EQ(caption(6), QStringLiteral("Step 2"));
    EXPECT_EQ(caption(9), QStringLiteral("Step 5"));
}

// The code follows the character that is typed, with letters taken as capitals: "a" and "A" both
// give 65. With Control held, C types the control character 3, and that is the code. Shift and F1
// type no character and give 0, meaning no key.
TEST(PlayerKeyCode, GivesTheCodeThePlayerWaitsFor)
{
    const struct {
        int key;
        const char* text;
        bool control;
        int code;
    } cases[] = {{Qt::Key_A, "a", false, 65},          {Qt::Key_A, "A", false, 65}, {Qt::Key_5, "5", false, 53},
                 {Qt::Key_Return, "\r", false, 13},    {Qt::Key_Tab, "\t", false, 9}, {Qt::Key_C, "\x03", true, 3},
                 {Qt::Key_Shift, "", false, 0},        {Qt::Key_F1, "", false, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(playerKeyCode(c.key, QString::fromLatin1(c.text), c.control), c.code) << c.text;
}

TEST_F(StepEditorTest, StepRowsSayWhatTheViewerDoesAndCarryTheWarnings)
{
    std::string script;
    for (int frame = 0; frame < 30; ++frame)
        script += "Mouse X=0010 Y=0010" + std::string(frame == 5 ? " KeyCode=53" : "") + "\r\n";
    writeFile("1.dat", script);
    reopen();
    editor->create(2);
    editor->setCaption(2, QStringLiteral("Hello"));
    type(2, QStringLiteral("Read this first please, then go on"));
    // Both frames are interactive and differ only in the script: frame 4 has no key, so the viewer
    // has to click, while frame 5 has code 53, the character "5", and waits for that key.
    for (const std::int32_t frame : {4, 5}) {
        editor->create(frame);
        editor->setInteractive(frame, true);
    }
    const std::vector<Problem> problems{{"5.rtf", 1, 5, Severity::Warning, "off-screen", "too far"}};
    const std::vector<StepRow> rows = stepRows(*project, QSize(1024, 768), {}, problems);
    // One row for each annotated frame, 2, 4 and 5, in that order; the other frames of the script
    // get none.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].caption, QStringLiteral("Hello"));
    // The first six words are kept and an ellipsis stands for the rest, here "on".
    EXPECT_EQ(rows[0].firstWords, QStringLiteral("Read this first please, then go …"));
    EXPECT_EQ(kindText(rows[0]), QStringLiteral("message"));
    EXPECT_EQ(kindText(rows[1]), QStringLiteral("click"));
    EXPECT_EQ(kindText(rows[2]), QStringLiteral("key 5"));
    // The problem names 5.rtf and frame 5, so it belongs to the third row; its kind and its text
    // are joined by a colon.
    EXPECT_EQ(rows[2].warnings, QStringList{QStringLiteral("off-screen: too far")});
}

TEST_F(StepEditorTest, TheEditedCopyHoldsTheUnsavedEditsAndLinksTheRest)
{
    writeFile("6.rtf", "{\\rtf1 six}\r\nEDCOLOR\r\nclWhite\r\n");
    reopen();
    // Three edits of different kinds, none of them saved: a new annotation, a removed one and a
    // changed script. The copy has to show all three while the folder on disk shows none.
    editor->create(2);
    editor->remove(6);
    steps->setKey(1, 'B');
    // The folder is deleted together with this object, so it has to be kept for as long as the
    // copy is read.
    const std::unique_ptr<QTemporaryDir> folder = makeCopyFolder(*project);
    const QTemporaryDir& copy = *folder;
    writeEditedCopy(*project, copy.path());
    // The video is the folder's own file, not a symbolic link, which the
    // player and the checker would refuse as leading out of the copy.
    const QFileInfo video(copy.filePath(QStringLiteral("1.avi")));
    EXPECT_FALSE(video.isSymLink());
    EXPECT_EQ(video.size(), QFileInfo(path("1.avi")).size());
    // The player's own rule is applied to the copy: the video has to resolve to a place inside the
    // folder.
    EXPECT_TRUE(pladeno::DemoFolder(QFile::encodeName(copy.path()).toStdString() + "/").resolveInside(kVideoFileName));
    EXPECT_TRUE(QFile::exists(copy.filePath(QStringLiteral("2.rtf"))));
    EXPECT_FALSE(QFile::exists(copy.filePath(QStringLiteral("6.rtf"))));
    EXPECT_TRUE(QFile::exists(path("6.rtf"))) << "the folder itself is left alone";
    QFile script(copy.filePath(QStringLiteral("1.dat")));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    EXPECT_EQ(FrameScript::fromBytes(script.readAll().toStdString()).keyAt(1), 66);
    // The folder is cut out wherever it occurs, at the start of the message and in the middle,
    // along with the slash behind it.
    EXPECT_EQ(shortPaths(copy.path().toStdString() + "/2.rtf:3: see " + copy.path().toStdString() + "/6.rtf", copy.path()),
              "2.rtf:3: see 6.rtf");
}

} // namespace
