// pladeno-edit's command line: the folder to open or --resave, the screen
// size, and what it refuses.
#include "app/editcommandline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pladeno {
namespace {

// Runs readEditCommandLine on lists of words and compares the result, with no editor window
// involved. The first test covers opening, --resave and the screen size, the second --snapshot and
// its refusals. The large table asks only that a refused line has some problem; the exact wording
// is pinned separately for chosen cases.
TEST(EditCommandLine, ReadsTheFolderResaveAndScreen)
{
    struct Case {
        std::vector<std::string> arguments;
        Request request;
        bool resave;
        std::string folder;
    };
    const Case cases[] = {
        {{}, Request::Run, false, ""},
        {{"demo"}, Request::Run, false, "demo"},
        {{"--resave", "demo"}, Request::Run, true, "demo"},
        {{"demo", "--resave"}, Request::Run, true, "demo"},
        {{"--resave"}, Request::Wrong, true, ""},
        {{"--resave", ""}, Request::Wrong, true, ""},
        {{"a", "b"}, Request::Wrong, false, ""},
        {{"--frobnicate"}, Request::Wrong, false, ""},
        {{"--resave=x", "demo"}, Request::Wrong, false, ""},
        {{"--screen", "800"}, Request::Wrong, false, ""},
        {{"--help", "--frobnicate"}, Request::Help, false, ""},
        {{"--version"}, Request::Version, false, ""},
        {{"--", "--resave"}, Request::Run, false, "--resave"},
    };
    for (const Case& c : cases) {
        const EditCommandLine line = readEditCommandLine(c.arguments);
        EXPECT_EQ(line.request, c.request) << ::testing::PrintToString(c.arguments);
        // The folder and resave columns count only in the Run rows. For Help and Version nothing
        // beyond the request is compared.
        if (c.request == Request::Run) {
            EXPECT_EQ(line.folder, c.folder);
            EXPECT_EQ(line.resave, c.resave);
        } else if (c.request == Request::Wrong) {
            EXPECT_FALSE(line.problem.empty());
        }
    }
    EXPECT_EQ(readEditCommandLine({"--resave"}).problem, "option '--resave' needs a demo folder");
    // Two faults in one line: the second folder is reported, although --resave comes after it.
    EXPECT_EQ(readEditCommandLine({"a", "b", "--resave"}).problem, "only one demo folder can be edited at a time");

    const EditCommandLine screen = readEditCommandLine({"--screen", "1280x1024"});
    EXPECT_EQ(screen.screenWidth, 1280);
    EXPECT_EQ(screen.screenHeight, 1024);
    EXPECT_EQ(readEditCommandLine({"--screen=640x480"}).screenWidth, 640);
    EXPECT_EQ(readEditCommandLine({"demo"}).screenWidth, 0) << "none given: the desktop's";
}

TEST(EditCommandLine, ReadsASnapshotsFramePictureAndFolder)
{
    // Only the frame belongs to --snapshot itself; the picture and the folder are the first and
    // second plain words after it, so other options may stand between them. That is why
    // "--snapshot 3 --resave a.png demo" below is refused for combining the two options, and not
    // for a picture named "--resave".
    const EditCommandLine line = readEditCommandLine({"--snapshot", "95", "out.png", "--screen", "800x600", "demo"});
    ASSERT_EQ(line.request, Request::Run);
    EXPECT_EQ(line.snapshotFrame, 95);
    EXPECT_EQ(line.snapshotFile, "out.png");
    EXPECT_EQ(line.folder, "demo");
    EXPECT_EQ(line.screenWidth, 800);
    const struct {
        std::vector<std::string> arguments;
        // With "--snapshot 3 demo" the single plain word is not enough for both picture and
        // folder, and a third one is too many; both give the same problem.
        std::string problem;
    } wrong[] = {
        {{"--snapshot", "x", "out.png", "demo"}, "'x' is not a frame number"},
        {{"--snapshot", "-1", "out.png", "demo"}, "'-1' is not a frame number"},
        {{"--snapshot", "3", "demo"}, "option '--snapshot' needs a picture file and a demo folder"},
        {{"--snapshot", "3", "a.png", "b", "c"}, "option '--snapshot' needs a picture file and a demo folder"},
        {{"--snapshot", "3", "--resave", "a.png", "demo"},
         "options '--snapshot' and '--resave' cannot be used together"},
    };
    for (const auto& c : wrong) {
        const EditCommandLine read = readEditCommandLine(c.arguments);
        EXPECT_EQ(read.request, Request::Wrong) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(read.problem, c.problem);
    }
}

} // namespace
} // namespace pladeno
