// The editor's folder as a model: Ctrl+S saves every changed file as one
// change of the folder, and no read or write goes through a link that leads
// out of it.
#include "edit/demoproject.h"
#include "tests/video/avifixture.h"

#include <QTemporaryDir>
#include <QTextCursor>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace pladeno;
using namespace pladeno::edit;
namespace fs = std::filesystem;

namespace {

// Each test gets a temporary root with a demo folder inside it, so that files beside the folder
// can stand for what lies outside. Files and links are put on disk directly, open() builds a
// DemoProject over the folder, and edits stay in memory until save() is called. The tests then
// compare the bytes on disk with this text, which has no "edited" in it, so finding that word
// proves that a save arrived.
const std::string kHandWritten = "{\\rtf1 hand}\r\nEDCOLOR\r\nclWhite\r\nEDTITLE\r\nHand\r\n";

// A file that cannot be opened reads as an empty string, so a missing file fails the comparisons
// instead of throwing. Binary mode keeps the CR LF pairs as they were written.
std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Project : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // Resolved first, because the temporary directory may itself be reached through a link,
        // and the test on links expects an error message naming the target's real path.
        root_ = fs::canonical(dir_.path().toStdString());
        demo_ = root_ / "demo";
        fs::create_directory(demo_);
        pladeno::testing::AviRecipe recipe;
        recipe.frames = 10;
        pladeno::testing::writeTestAvi((demo_ / "1.avi").string(), recipe);
    }
    void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    std::unique_ptr<DemoProject> open()
    {
        return std::make_unique<DemoProject>(QString::fromStdString(demo_.string()), *opener_);
    }
    // Edits the message of a frame's annotation so that it is to be saved.
    static void edit(DemoProject& project, std::int32_t frame)
    {
        // The document is changed directly, without an editor around it, so the bookkeeping is
        // done here too: keptMessage is emptied and touch() names the changed frame. A new cursor
        // stands at the start, so "hand" becomes "edited hand".
        EditableAnnotation& annotation = project.annotation(frame);
        QTextCursor(annotation.message.get()).insertText(QStringLiteral("edited "));
        annotation.keptMessage.clear();
        project.touch(frame);
    }

    // Declared first and so destroyed last: the folder is deleted after the opener is gone.
    QTemporaryDir dir_;
    fs::path root_;
    fs::path demo_;
    std::unique_ptr<VideoOpener> opener_ = makeFfmpegVideoOpener();
};

TEST_F(Project, ASaveThatFailsChangesNoFileAndStaysToBeDone)
{
    for (const char* name : {"1.rtf", "2.rtf", "3.rtf"})
        write(demo_ / name, kHandWritten);
    // The middle one of three files loses its write permission. A save that wrote them one after
    // another would already have changed 1.rtf when it failed.
    fs::permissions(demo_ / "2.rtf", fs::perms::owner_read | fs::perms::group_read);
    auto project = open();
    for (std::int32_t frame : {1, 2, 3})
        edit(*project, frame);
    EXPECT_THROW(project->save(), Error);
    for (const char* name : {"1.rtf", "2.rtf", "3.rtf"})
        EXPECT_EQ(readAll(demo_ / name), kHandWritten) << name;
    // No frame is edited again here: the second save() has to find all three changes still pending
    // from the one that threw.
    fs::permissions(demo_ / "2.rtf", fs::perms::owner_read | fs::perms::owner_write);
    project->save();
    for (const char* name : {"1.rtf", "2.rtf", "3.rtf"})
        EXPECT_NE(readAll(demo_ / name).find("edited"), std::string::npos) << name;
}

TEST_F(Project, LinksLeadingOutOfTheFolderAreNeitherReadNorWritten)
{
    write(root_ / "victim.txt", kHandWritten);
    // A relative target is resolved from the link's own folder, so this is victim.txt in the root,
    // one level above the demo folder. The link for frame 5 below stays inside the folder and is
    // followed.
    fs::create_symlink("../victim.txt", demo_ / "4.rtf");
    fs::create_directory(demo_ / "parts");
    write(demo_ / "parts" / "five.rtf", kHandWritten);
    fs::create_symlink("parts/five.rtf", demo_ / "5.rtf");
    auto project = open();
    try {
        project->annotation(4);
        FAIL() << "read through a link leading out";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  (demo_ / "4.rtf").string() + ": 4.rtf is a link to " + (root_ / "victim.txt").string()
                      + ", outside the demo folder");
    }
    // Made anew in the editor: saving it still does not write through the link.
    project->createAnnotation(4, QSize(1024, 768));
    EXPECT_THROW(project->save(), Error);
    EXPECT_EQ(readAll(root_ / "victim.txt"), kHandWritten);

    // Frame 4 still waits to be saved, and its link would make this save throw as well.
    fs::remove(demo_ / "4.rtf");
    edit(*project, 5);
    project->save();
    // The save changes the file the link leads to and leaves the link itself in place.
    EXPECT_TRUE(fs::is_symlink(demo_ / "5.rtf"));
    EXPECT_NE(readAll(demo_ / "parts" / "five.rtf").find("edited"), std::string::npos);

    fs::create_symlink("../victim.txt", demo_ / "pic.bmp");
    // Unlike annotation(), which throws, picture() answers a link leading out with a null image.
    EXPECT_TRUE(project->picture(QStringLiteral("pic.bmp")).isNull());
    // A picture copied in under that name does not overwrite the file outside.
    fs::create_directory(root_ / "art");
    write(root_ / "art" / "pic.bmp", "BM new");
    EXPECT_THROW(project->copyPicture(QString::fromStdString((root_ / "art" / "pic.bmp").string()), QStringLiteral("pic.bmp")),
                 Error);
    EXPECT_EQ(readAll(root_ / "victim.txt"), kHandWritten);
}

TEST_F(Project, OpeningRemovesWhatAnInterruptedSaveLeft)
{
    // The leftover is there before open(), and nothing is read or saved afterwards, so opening
    // alone has to remove it.
    write(demo_ / ".3.rtf.pladeno-tmp", "{\\rtf1 half");
    auto project = open();
    EXPECT_FALSE(fs::exists(demo_ / ".3.rtf.pladeno-tmp"));
}

} // namespace
