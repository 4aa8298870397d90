// Demo files as the player reads them: whole, under a size cap, never
// blocking on something that is not a plain file; where a name leads once its
// links are followed; files written so that a failure or a crash leaves the
// old ones; and the current folder the demo's relative names are found from.
#include "base/errors.h"
#include "base/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace pladeno;

namespace {

// The file functions run against a real folder that DemoFiles makes under /tmp for each test and
// removes afterwards. Tests put files, links, FIFOs and sockets there, call the function and
// compare its result or its IoError text; readAll then looks at the disk without using the reader
// under test. FullDisk mounts a small file system over that folder, and CurrentFolder remembers
// the process's working folder. Both extend the base SetUp and TearDown, and must undo their own
// change before the folder is deleted.
void makeSocket(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The strict comparison leaves room for a final zero byte, which the zeroed structure supplies
    // because copy writes none.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    // Binding creates the name in the folder, and the name stays after the descriptor is closed.
    // That leaves a socket for the reader to find.
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// A file that cannot be opened gives an empty string here, so a comparison with expected text also
// proves that the file is there.
std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DemoFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the unique name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/pladeno-files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        // Taking an error code keeps a failed clean-up from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // The stream is closed before the path is returned, so the bytes can be read at once. The name
    // may contain a subfolder, as in "outside/victim.txt", but that folder must already exist.
    std::string write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return path(name);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::string folder() const { return dir_.string() + "/"; }

    // The message of the IoError reading `file` throws, or "" when it reads.
    static std::string readError(const std::string& file, std::size_t maxBytes = 1 << 20)
    {
        // Only an IoError becomes text. Another kind of exception escapes and fails the test, so
        // the error type is checked along with the message.
        try {
            readFileBytes(file, maxBytes);
        } catch (const IoError& e) {
            return e.what();
        }
        return "";
    }

    fs::path dir_;
};

TEST_F(DemoFiles, ReadsEveryByteAsItIs)
{
    std::string bytes;
    // Since 7 and 256 share no factor, i * 7 % 256 runs through all 256 byte values before it
    // repeats. Zero bytes and line ends therefore turn up throughout the data.
    for (int i = 0; i < 300000; ++i)  // several read buffers' worth
        bytes += static_cast<char>(i * 7 % 256);
    // The length of 5 is needed because the literal starts with a zero byte, and without it the
    // string would be empty.
    bytes += std::string("\0\r\n\x1A\xFF", 5);
    // The cap equals the size exactly, 300005 bytes, and that must still be allowed.
    EXPECT_EQ(readFileBytes(write("1.dat", bytes), bytes.size()), bytes);
    EXPECT_EQ(readFileBytes(write("empty.rtf", ""), 0), "");
}

TEST_F(DemoFiles, SizeCapCountsEveryByte)
{
    const std::string file = write("5.rtf", std::string(1000, 'x'));
    EXPECT_EQ(readFileBytes(file, 1000).size(), 1000u);
    EXPECT_EQ(readFileBytes(file, 1001).size(), 1000u);
    try {
        // With 1000 bytes in the file, 999 is the largest cap that has to fail.
        readFileBytes(file, 999);
        FAIL() << "no error";
    } catch (const FileTooLarge& e) {
        EXPECT_STREQ(e.what(), "File too large");
    }
    // The player reports it like any other input/output error.
    EXPECT_EQ(readError(file, 0), "File too large");
}

TEST_F(DemoFiles, SizeCapHoldsForAFileThatDoesNotKnowItsSize)
{
    // Files under /proc report no size; what is read is counted instead.
    ASSERT_GT(readFileBytes("/proc/self/status", 1 << 20).size(), 16u);
    // The line above made sure that there are more than 16 bytes, so this cap is certain to be
    // passed.
    EXPECT_THROW(readFileBytes("/proc/self/status", 16), FileTooLarge);
}

TEST_F(DemoFiles, WhatCannotBeReadRaisesTheIoError)
{
    fs::create_directory(dir_ / "folder.rtf");
    // A plain file is used as if it were a folder in the "intro1.dat/1.dat" case, which must be
    // told apart from a missing file.
    write("intro1.dat", "");
    fs::create_symlink("/proc/self/mem", dir_ / "mem.dat");
    ASSERT_EQ(::mkfifo(path("fifo.dat").c_str(), 0600), 0);
    makeSocket(path("socket.dat"));
    // The link names itself, so following it never reaches a file.
    fs::create_symlink("loop.dat", dir_ / "loop.dat");
    const struct {
        std::string file;
        // Long names are shortened in messages. The name of 304 characters goes over the limit of
        // 255, and is shown as 57 of them plus three dots, 60 in all.
        std::string message;
    } cases[] = {
        {path("missing.dat"), "File not found"},
        {path("folder.rtf"), "folder.rtf is a folder, not a file"},
        {path("intro1.dat") + "/1.dat", "Path not found"},
        // Reading the start of the process's own memory fails with EIO, even for root.
        {path("mem.dat"), "I/O error 5"},
        // Neither blocks waiting for a writer nor reads forever; each is
        // named for what it is.
        {path("fifo.dat"), "fifo.dat is a FIFO, not a file"},
        {"/dev/zero", "zero is a device, not a file"},
        {path("socket.dat"), "socket.dat is a socket, not a file"},
        {path("loop.dat"), "loop.dat is a loop of symbolic links"},
        {path(std::string(300, 'x') + ".dat"),
         "the path of " + std::string(57, 'x') + "... is longer than the system allows (4096 bytes, 255 a name)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readError(c.file), c.message) << c.file;
}

TEST_F(DemoFiles, AnythingButAFolderExists)
{
    write("5.rtf", "x");
    fs::create_directory(dir_ / "folder.rtf");
    ASSERT_EQ(::mkfifo(path("fifo.dat").c_str(), 0600), 0);
    fs::create_symlink(dir_ / "5.rtf", dir_ / "link.rtf");
    fs::create_symlink(dir_ / "gone.rtf", dir_ / "dangling.rtf");
    // Links count by what they lead to, so link.rtf exists and dangling.rtf does not. A slash at
    // the end asks for a folder, which makes "5.rtf/" false although the file is there.
    const struct {
        std::string file;
        bool exists;
    } cases[] = {
        {path("5.rtf"), true},      {path("fifo.dat"), true},      {path("link.rtf"), true},
        {path("missing.rtf"), false}, {path("folder.rtf"), false}, {path("dangling.rtf"), false},
        {folder(), false},          {path("5.rtf") + "/", false},  {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileExists(c.file), c.exists) << '\'' << c.file << '\'';
}

TEST_F(DemoFiles, WhatIsThereToReportIsInUse)
{
    write("5.rtf", "x");
    fs::create_directory(dir_ / "folder.dat");
    fs::create_symlink("loop.dat", dir_ / "loop.dat");
    fs::create_symlink("gone.dat", dir_ / "dangling.dat");
    // This question is wider than fileExists: a folder, a looping link and a name too long to open
    // are all in use, since each has something to report. A dangling link and a missing name are
    // free.
    const struct {
        std::string file;
        bool inUse;
    } cases[] = {
        {path("5.rtf"), true},
        {path("folder.dat"), true},
        {path("loop.dat"), true},
        {path(std::string(5000, 'x')), true},
        {path("dangling.dat"), false},
        {path("missing.dat"), false},
    };
    // Cutting the name to 80 characters keeps the 5000-character case from flooding the output.
    for (const auto& c : cases)
        EXPECT_EQ(nameInUse(c.file), c.inUse) << c.file.substr(0, 80);
}

TEST_F(DemoFiles, LinksAreFollowedToWhereTheyLead)
{
    // Expected paths are built from the folder's link-free name, because the results have their
    // links resolved and the temporary folder may itself be reached through one.
    const fs::path root = fs::canonical(dir_);
    fs::create_directories(dir_ / "demo" / "sub");
    fs::create_directory(dir_ / "outside");
    write("outside/victim.txt", "keep");
    write("demo/sub/real.rtf", "x");
    fs::create_symlink("../outside/victim.txt", dir_ / "demo" / "out.rtf");
    fs::create_symlink("sub/real.rtf", dir_ / "demo" / "in.rtf");
    // From demo this goes into sub, up twice and then into outside, so it leaves the folder even
    // though it begins inside. The file it names does not exist, and the place must be reported
    // all the same.
    fs::create_symlink("sub/../../outside/new.rtf", dir_ / "demo" / "dangling-out.rtf");
    fs::create_symlink("sub/new.rtf", dir_ / "demo" / "dangling-in.rtf");
    fs::create_symlink("/etc/passwd", dir_ / "demo" / "absolute.rtf");
    // Here a folder in the middle of the path is the link: "up/outside/victim.txt" leaves demo
    // although its last part is a plain file.
    fs::create_symlink("..", dir_ / "demo" / "up");
    fs::create_symlink(root / "demo", dir_ / "demo-link");
    const std::string demo = path("demo");
    const struct {
        std::string file;
        std::string leadsTo;  // empty: inside the folder
    } cases[] = {
        {demo + "/out.rtf", (root / "outside/victim.txt").string()},
        {demo + "/dangling-out.rtf", (root / "outside/new.rtf").string()},
        {demo + "/absolute.rtf", "/etc/passwd"},
        {demo + "/up/outside/victim.txt", (root / "outside/victim.txt").string()},
        {demo + "/in.rtf", ""},
        {demo + "/dangling-in.rtf", ""},
        {demo + "/not-yet.rtf", ""},
        {demo + "/sub/../in.rtf", ""},
        // The folder named through a link of its own.
        {path("demo-link") + "/in.rtf", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(whereItLeadsOut(demo, c.file), c.leadsTo) << c.file;
    // The folder is named through a link and the file through its real path, so both must be
    // resolved before they are compared.
    EXPECT_EQ(whereItLeadsOut(path("demo-link"), demo + "/out.rtf"), (root / "outside/victim.txt").string());
    EXPECT_EQ(resolvePath(demo + "/in.rtf").path, (root / "demo/sub/real.rtf").string());
    // A target that does not exist yet still resolves to the place where it would be created.
    EXPECT_EQ(resolvePath(demo + "/dangling-in.rtf").path, (root / "demo/sub/new.rtf").string());
    // A name beside the folder's own is not inside it.
    EXPECT_FALSE(liesInside("/a/demo2/x", "/a/demo"));
    EXPECT_TRUE(liesInside("/a/demo/x", "/a/demo"));
    // The root already ends in a slash, so a check that simply added another would find nothing
    // inside it.
    EXPECT_TRUE(liesInside("/x", "/"));
}

// --- writing ---

TEST_F(DemoFiles, ATransactionChangesNothingUntilItCommits)
{
    write("1.rtf", "old one");
    write("2.rtf", "old two");
    {
        // The inner block ends without a commit, which makes the destructor do the giving up.
        FolderTransaction transaction;
        transaction.write(path("1.rtf"), "new one");
        transaction.write(path("2.rtf"), "new two");
        EXPECT_EQ(readAll(dir_ / "1.rtf"), "old one");
        // The temporary name is the file's own name with a dot before it and ".pladeno-tmp" after
        // it, in the same folder.
        EXPECT_TRUE(fs::exists(dir_ / ".1.rtf.pladeno-tmp")) << "written beside the old file";
        // Given up: the temporary files go, the old ones stay.
    }
    EXPECT_EQ(readAll(dir_ / "1.rtf"), "old one");
    EXPECT_EQ(readAll(dir_ / "2.rtf"), "old two");
    EXPECT_FALSE(fs::exists(dir_ / ".1.rtf.pladeno-tmp"));

    FolderTransaction transaction;
    transaction.write(path("1.rtf"), "new one");
    transaction.write(path("3.rtf"), "new three");
    transaction.remove(path("2.rtf"));
    transaction.commit();
    EXPECT_EQ(readAll(dir_ / "1.rtf"), "new one");
    EXPECT_EQ(readAll(dir_ / "3.rtf"), "new three");
    EXPECT_FALSE(fs::exists(dir_ / "2.rtf"));
    // Two entries, 1.rtf and 3.rtf, are what should remain; a leftover temporary file or backup
    // would raise the count.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(DemoFiles, AReadOnlyFileStopsTheTransactionBeforeAnythingChanges)
{
    write("1.rtf", "old one");
    write("2.rtf", "old two");
    // Root can open a file for writing in spite of this mode, so when the tests run as root the
    // refusal has to come from looking at the mode, not from a failed open.
    fs::permissions(dir_ / "2.rtf", fs::perms::owner_read | fs::perms::group_read);
    FolderTransaction transaction;
    transaction.write(path("1.rtf"), "new one");
    try {
        // The refusal comes from write and not from commit, while the new 1.rtf is still only
        // prepared.
        transaction.write(path("2.rtf"), "new two");
        FAIL() << "a read-only file was written";
    } catch (const IoError& e) {
        EXPECT_EQ(std::string(e.what()), path("2.rtf") + ": is read-only; the file is unchanged");
    }
    EXPECT_EQ(readAll(dir_ / "1.rtf"), "old one");
    EXPECT_EQ(readAll(dir_ / "2.rtf"), "old two");
}

TEST_F(DemoFiles, AWrittenFileKeepsModeOwnerAndGroupAndItsLink)
{
    write("1.rtf", "old");
    // Owner read and write plus group read make 0640, the value checked after the write.
    fs::permissions(dir_ / "1.rtf", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Giving a file to another owner takes root, so for other users only the mode, the link and
    // the contents are checked.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(path("1.rtf").c_str(), 1234, 5678), 0);
    }
    fs::create_symlink("1.rtf", dir_ / "link.rtf");
    writeFileSafely(path("link.rtf"), "new");
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.rtf")) << "the link stays; its file is replaced";
    EXPECT_EQ(readAll(dir_ / "1.rtf"), "new");
    struct stat st {};
    ASSERT_EQ(::stat(path("1.rtf").c_str(), &st), 0);
    // The mask drops the file type bits: a regular file's 0100640 becomes 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 5678u);
    }
}

TEST_F(DemoFiles, LeftoverTemporaryFilesAreRecognisedAndRemoved)
{
    write(".5.rtf.pladeno-tmp", "half");
    write("5.rtf", "kept");
    write(".hidden", "kept");
    write("1310.rtf.QptSvO", "not ours: kept");
    // A folder whose name fits the pattern must stay, since only files are to be removed.
    fs::create_directory(dir_ / ".6.rtf.pladeno-tmp");
    EXPECT_EQ(removeLeftoverTemporaries(folder()), (std::vector<std::string>{path(".5.rtf.pladeno-tmp")}));
    // Five entries were made and one was removed, which leaves four.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 4);
    EXPECT_TRUE(isTemporaryFileName(temporaryFileName("12.rtf")));
    // Nothing stands between the dot and the ending here, so this is no temporary name of any
    // file.
    EXPECT_FALSE(isTemporaryFileName(".pladeno-tmp"));
    EXPECT_FALSE(isTemporaryFileName("12.rtf"));
    // A temporary name someone made a link is replaced, never written through.
    write("victim.txt", "keep");
    fs::create_symlink("victim.txt", dir_ / ".7.rtf.pladeno-tmp");
    writeFileSafely(path("7.rtf"), "new");
    EXPECT_EQ(readAll(dir_ / "victim.txt"), "keep");
    EXPECT_EQ(readAll(dir_ / "7.rtf"), "new");
}

// A small disk of its own, made full: needs root to mount it.
class FullDisk : public DemoFiles {
protected:
    void SetUp() override
    {
        // The base goes first because it makes the folder that serves as the mount point.
        DemoFiles::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a small tmpfs needs root";
        if (::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=2m") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        // A skipped SetUp is still followed by TearDown, so this flag is set only after the mount
        // has worked.
        mounted_ = true;
    }
    void TearDown() override
    {
        // A folder with something mounted on it cannot be removed, so the unmount has to come
        // before the base clean-up.
        if (mounted_)
            ::umount(dir_.c_str());
        DemoFiles::TearDown();
    }
    void fill()
    {
        std::FILE* f = std::fopen(path("filler").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string block(4096, 'f');
        // fwrite may only fill the stream's buffer. Flushing after each block makes a full disk
        // show at once and ends the loop; 2 MiB holds at most 512 such blocks.
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
        }
        std::fclose(f);
    }
    bool mounted_ = false;
};

TEST_F(FullDisk, AFailedWriteLeavesTheOldFilesAndSaysWhy)
{
    const std::string old = "{\\rtf1 old}\r\nEDCOLOR\r\nclRed\r\n";
    // The old files must be written before the disk is filled, since there would be no room for
    // them afterwards.
    write("1.rtf", old);
    write("2.rtf", old);
    fill();
    FolderTransaction transaction;
    try {
        // These 64 KiB would take 16 blocks of 4096 bytes, far more than the filler leaves.
        transaction.write(path("1.rtf"), std::string(64 * 1024, 'n'));
        transaction.write(path("2.rtf"), std::string(64 * 1024, 'n'));
        transaction.commit();
        FAIL() << "a full disk took the files";
    } catch (const IoError& e) {
        // The message names 1.rtf, so the first file's failure is the one reported, with the
        // system's own reason in brackets.
        EXPECT_EQ(std::string(e.what()),
                  path("1.rtf") + ": could not be written (No space left on device); the file is unchanged");
    }
    EXPECT_EQ(readAll(dir_ / "1.rtf"), old);
    EXPECT_EQ(readAll(dir_ / "2.rtf"), old);
    // The transaction is still alive at this point, so its half-written file must have gone when
    // the write failed, not later in the destructor.
    EXPECT_FALSE(fs::exists(dir_ / ".1.rtf.pladeno-tmp"));
}

class CurrentFolder : public DemoFiles {
protected:
    void SetUp() override
    {
        DemoFiles::SetUp();
        // The current folder belongs to the whole process, so a test that left it changed would
        // affect the ones after it.
        saved_ = fs::current_path();
    }
    void TearDown() override
    {
        // Going back comes first, or the process would be left standing in a deleted folder.
        fs::current_path(saved_);
        DemoFiles::TearDown();
    }
    fs::path saved_;
};

TEST_F(CurrentFolder, ChangesToTheDemoFolder)
{
    changeCurrentFolder(folder());
    // The system reports the current folder without links, so the expected path is resolved as
    // well.
    EXPECT_EQ(fs::current_path(), fs::canonical(dir_));
}

TEST_F(CurrentFolder, FailuresRaiseTheIoErrorAndStayPut)
{
    write("intro1.dat", "");
    const struct {
        std::string folder;
        const char* message;
    } cases[] = {
        {folder() + "missing/", "File not found"},
        // A demo folder with a name prefix is no folder that can be made current.
        {folder() + "intro", "File not found"},
        {folder() + "intro1.dat/", "Path not found"},
    };
    for (const auto& c : cases) {
        try {
            changeCurrentFolder(c.folder);
            // This records a failure without leaving the test, so the remaining folders are still
            // tried.
            ADD_FAILURE() << "no error for " << c.folder;
        } catch (const IoError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.folder;
        }
        // Checked after each case, so a failed change that moved the process anyway is pinned to
        // the folder that caused it.
        EXPECT_EQ(fs::current_path(), saved_);
    }
}

} // namespace
