// The folder a recording writes into: made with the reason when it cannot
// be, held by one recorder at a time, an earlier take refused or kept as a
// backup, an unfinished take found again, and a whole take moved into place.
#include "base/errors.h"
#include "record/takefolder.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace pladeno;
namespace fs = std::filesystem;

namespace {

// Replaces whatever the file held. The stream is a temporary, so the file is flushed and closed by
// the end of the statement and can be read back at once.
void put(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as "", so a match with non-empty text also proves that the
// file exists.
std::string textOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Tries to take the folder and returns the error's text, or "" when it succeeds. The take is
// destroyed before the return, so a successful probe does not keep holding the folder.
std::string failureOf(const fs::path& folder, bool replace = false)
{
    try {
        TakeFolder take(folder, {"1.avi", "1.dat"}, replace);
    } catch (const Error& error) {
        return error.what();
    }
    return "";
}

TEST(TakeFolder, SaysWhyAFolderCannotBeMade)
{
    QTemporaryDir dir;
    const fs::path file = fs::path(dir.path().toStdString()) / "file";
    put(file, "x");
    EXPECT_EQ(failureOf(file / "demo"), "Cannot make the folder " + (file / "demo").string() + ": Not a directory");
    // Here the folder asked for is itself a regular file; above, it is the parent that is one.
    EXPECT_EQ(failureOf(file), "Cannot make the folder " + file.string() + ": Not a directory");
}

TEST(TakeFolder, HoldsTheFolderAgainstASecondRecorderUntilItLetsGo)
{
    QTemporaryDir dir;
    const fs::path demo = fs::path(dir.path().toStdString()) / "demo";
    {
        // The inner block sets how long the folder is held: the checks after it need this take
        // destroyed.
        TakeFolder first(demo, {"1.avi", "1.dat"}, false);
        EXPECT_EQ(failureOf(demo), demo.string() + " is being recorded into by another pladeno-record");
        EXPECT_TRUE(fs::is_directory(first.unfinished())) << "the second recorder touched the first one's take";
    }
    EXPECT_FALSE(fs::exists(demo / TakeFolder::unfinishedName)) << "an empty take was left behind";
    EXPECT_EQ(failureOf(demo), "");
}

TEST(TakeFolder, RefusesAnEarlierTakeOrKeepsItAsABackup)
{
    QTemporaryDir dir;
    const fs::path demo = dir.path().toStdString();
    put(demo / "1.avi", "old video");
    put(demo / "1.dat", "old script");
    // A backup from before is already there, so keeping 1.dat has to overwrite it: 1.dat.bak ends
    // as "old script", not "older script".
    put(demo / "1.dat.bak", "older script");
    EXPECT_EQ(failureOf(demo), demo.string()
                                   + " already holds a recording (1.avi); give --replace to keep it as 1.avi.bak, "
                                     "or record into another folder");
    {
        TakeFolder take(demo, {"1.avi", "1.dat"}, true);
        put(take.unfinished() / "1.avi", "new video");
        put(take.unfinished() / "1.dat", "new script");
        // This name is not in the list given to the constructor, yet the file must move into place
        // with the others.
        put(take.unfinished() / "3.rtf", "step");
        EXPECT_EQ(textOf(demo / "1.avi"), "old video") << "the earlier take changed before the new one was whole";
        take.putInPlace();
    }
    EXPECT_EQ(textOf(demo / "1.avi"), "new video");
    EXPECT_EQ(textOf(demo / "1.dat"), "new script");
    EXPECT_EQ(textOf(demo / "3.rtf"), "step");
    EXPECT_EQ(textOf(demo / "1.avi.bak"), "old video");
    EXPECT_EQ(textOf(demo / "1.dat.bak"), "old script");
    EXPECT_FALSE(fs::exists(demo / TakeFolder::unfinishedName));
}

TEST(TakeFolder, FindsAnUnfinishedTakeAndLeavesItAlone)
{
    QTemporaryDir dir;
    const fs::path demo = dir.path().toStdString();
    const fs::path unfinished = demo / TakeFolder::unfinishedName;
    {
        // Goes out of scope without putInPlace(), as a recording cut short would, so the file
        // written below must stay in the unfinished folder.
        TakeFolder take(demo, {"1.avi", "1.dat"}, false);
        put(take.unfinished() / "1.avi", "cut short");
        EXPECT_TRUE(take.hasUnfinishedFiles());
    }
    const std::string found = demo.string() + " holds a recording that did not finish, in " + unfinished.string()
                              + " (pladeno " + unfinished.string() + " plays it); move it away or delete it first";
    EXPECT_EQ(failureOf(demo), found);
    EXPECT_EQ(failureOf(demo, true), found) << "--replace must not throw away an unfinished take";
    EXPECT_EQ(textOf(unfinished / "1.avi"), "cut short");
    EXPECT_FALSE(fs::exists(demo / "1.avi"));

    // Killed before its first file: nothing to keep.
    fs::remove(unfinished / "1.avi");
    // Only the file was removed, so the take must accept an unfinished folder that exists but is
    // empty.
    EXPECT_EQ(failureOf(demo), "");
}

} // namespace
