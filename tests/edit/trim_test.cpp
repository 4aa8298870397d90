// Cutting and holding frames: the plan's frame mapping, and the folder
// rewritten as the player reads it back (the video's frames, the frame
// script's lines, the annotations moved with their frames, the checker
// clean), undone and redone as one step.
#include "check/foldercheck.h"
#include "base/textlines.h"
#include "demo/framescript.h"
#include "edit/trimcommand.h"
#include "tests/edit/demofolder.h"

#include <QDir>

using namespace pladeno;
using namespace pladeno::edit;

namespace {

// The two maps of a plan run in opposite directions: sources() gives the original frame behind
// each new one, frameOf() gives the new place of an original frame, or nothing when it was cut.
TEST(TrimPlan, MapsEveryOriginalFrameToWhereItGoes)
{
    // Both ends of the range are cut: 3 to 5 takes three frames out of ten and leaves seven.
    const TrimPlan cut = TrimPlan::cut(10, 3, 5);
    EXPECT_EQ(cut.sources(), (std::vector<std::int32_t>{0, 1, 2, 6, 7, 8, 9}));
    // Frame 12 lies past the ten frames and still moves down by the three cut, to 9.
    const struct {
        std::int32_t original;
        std::optional<std::int32_t> now;
    } cases[] = {{2, 2}, {3, std::nullopt}, {5, std::nullopt}, {6, 3}, {9, 6}, {12, 9}};
    for (const auto& c : cases)
        EXPECT_EQ(cut.frameOf(c.original), c.now) << c.original;

    // Two extra copies of frame 1 give seven frames. Original frame 1 maps to its first showing,
    // and frame 2 moves on to 4. repeats() takes a new frame number: 1 is the first showing, 2 a
    // copy.
    const TrimPlan hold = TrimPlan::hold(5, 1, 2);
    EXPECT_EQ(hold.sources(), (std::vector<std::int32_t>{0, 1, 1, 1, 2, 3, 4}));
    EXPECT_EQ(hold.frameOf(1), 1);
    EXPECT_EQ(hold.frameOf(2), 4);
    EXPECT_FALSE(hold.repeats(1));
    EXPECT_TRUE(hold.repeats(2));
    // A range past the end cuts what there is.
    EXPECT_EQ(TrimPlan::cut(4, 2, 99).frames(), 2);
    EXPECT_EQ(trimCodec(fourCC("MSVC")), "msvideo1");
    EXPECT_EQ(trimCodec(fourCC("ZMBV")), "zmbv");
    EXPECT_EQ(trimCodec(0), "rawvideo");
}

class TrimTest : public pladeno::testing::OpenDemo {
protected:
    std::int32_t framesInVideo()
    {
        // A new project is opened on the folder, so the count comes from the files on disk and not
        // from what the fixture's project holds in memory.
        return edit::DemoProject(dir.path(), *opener).frameCount();
    }
    // Reads the number visible in the decoded picture, which tells the original frame wherever it
    // now stands.
    int shownAt(std::int32_t frame)
    {
        edit::DemoProject reader(dir.path(), *opener);
        return pladeno::testing::frameNumberShown(reader.frame(frame));
    }
    std::vector<std::string> scriptLines() { return retainScriptLines(readFile("1.dat")); }
    check::Report check()
    {
        check::CheckOptions options;
        options.screens = {Size{1024, 768}};
        return check::checkFolder(dir.path().toStdString() + "/", options);
    }
    // Pushing runs the command at once, so the folder is rewritten when this returns. A message
    // from the command fails the test.
    void push(const TrimPlan& plan)
    {
        int progressed = 0;
        undo.push(new TrimCommand(*project, *opener, plan, QStringLiteral("Trim"),
                                  {{}, {}, [](const QString& m) { ADD_FAILURE() << m.toStdString(); }},
                                  [&](std::int32_t done, std::int32_t) { progressed = done; }));
        EXPECT_EQ(progressed, plan.frames());
    }
};

// Frames 5 to 9 go, so 25 of 30 remain and each frame from 10 on moves down by five: new frame 5
// shows 10, and new frame 24 shows 29.
TEST_F(TrimTest, ACutRewritesVideoScriptAndAnnotationsAndIsUndoneWhole)
{
    writeFile("12.rtf", "{\\rtf1 twelve}\r\nEDCOLOR\r\nclWhite\r\n");
    writeFile("7.rtf", "{\\rtf1 gone}\r\nEDCOLOR\r\nclWhite\r\n");
    open();
    editor->create(2);  // unsaved: the trim saves it first
    const std::string twelve = readFile("12.rtf");
    push(TrimPlan::cut(30, 5, 9));

    EXPECT_EQ(project->frameCount(), 25);
    EXPECT_EQ(framesInVideo(), 25);
    EXPECT_EQ(shownAt(4), 4);
    EXPECT_EQ(shownAt(5), 10);
    EXPECT_EQ(shownAt(24), 29);
    const std::vector<std::string> lines = scriptLines();
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[5], "Mouse X=0020 Y=0020");
    EXPECT_EQ(readFile("7.rtf"), twelve) << "frame 12's annotation is on frame 7 now, frame 7's is cut";
    EXPECT_FALSE(QFile::exists(path("12.rtf")));
    EXPECT_TRUE(QFile::exists(path("2.rtf")));
    EXPECT_EQ(project->annotatedFrames(), (std::set<std::int32_t>{2, 7}));
    const check::Report report = check();
    EXPECT_FALSE(report.hasErrors());
    EXPECT_FALSE(report.hasWarnings()) << (report.problems.empty() ? "" : report.problems.front().message);
    // The stash is no demo file; the folder lists only the demo's own.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4);

    undo.undo();
    EXPECT_EQ(framesInVideo(), 30);
    EXPECT_EQ(project->frameCount(), 30);
    EXPECT_EQ(scriptLines().size(), 30u);
    EXPECT_EQ(readFile("12.rtf"), twelve);
    // Frame 7 has its own cut annotation back, not a copy of frame 12's.
    EXPECT_NE(readFile("7.rtf"), twelve);
    undo.redo();
    EXPECT_EQ(framesInVideo(), 25);
    EXPECT_EQ(readFile("7.rtf"), twelve);
}

// Holding frame 3 twice more puts it at 3, 4 and 5. Frame 4 moves to 6, and the annotation of 10
// to 12.
TEST_F(TrimTest, AHeldFrameRepeatsWithoutItsKeyAndLaterAnnotationsMoveOn)
{
    // X is 1000 plus the frame number, so a position read back tells which original frame a line
    // came from. The header line is no frame and must stay in front without shifting the count.
    std::string script = "header line\r\n";
    for (int frame = 0; frame < 30; ++frame)
        script += "Mouse X=" + std::to_string(1000 + frame) + " Y=0002" + (frame == 3 ? " KeyCode=65" : "") + "\r\n";
    writeFile("1.dat", script);
    writeFile("10.rtf", "{\\rtf1 ten}\r\nEDCOLOR\r\nclWhite\r\n");
    open();
    push(TrimPlan::hold(30, 3, 2));
    EXPECT_EQ(framesInVideo(), 32);
    EXPECT_EQ(shownAt(5), 3);
    EXPECT_EQ(shownAt(6), 4);
    const std::vector<std::string> all = splitTextLines(readFile("1.dat"));
    EXPECT_EQ(all.front(), "header line");
    const FrameScript read = FrameScript::fromBytes(readFile("1.dat"));
    ASSERT_EQ(read.size(), 32u);
    EXPECT_EQ(read.keyAt(3), 65);
    EXPECT_EQ(read.keyAt(4), std::nullopt) << "the key step is not asked twice";
    // The copy keeps the mouse where frame 3 had it and leaves out only the key.
    EXPECT_EQ(read.positionAt(4)->x, 1003);
    EXPECT_TRUE(QFile::exists(path("12.rtf")));
    EXPECT_FALSE(check().hasErrors());
}

} // namespace
