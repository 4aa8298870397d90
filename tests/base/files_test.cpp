// Demo files as the player reads them: whole, under a size cap, never
// blocking on something that is not a plain file; and the current folder the
// demo's relative names are found from.
#include "base/errors.h"
#include "base/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace pladeno;

namespace {

class DemoFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/pladeno-files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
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
    for (int i = 0; i < 300000; ++i)  // several read buffers' worth
        bytes += static_cast<char>(i * 7 % 256);
    bytes += std::string("\0\r\n\x1A\xFF", 5);
    EXPECT_EQ(readFileBytes(write("1.dat", bytes), bytes.size()), bytes);
    EXPECT_EQ(readFileBytes(write("empty.rtf", ""), 0), "");
}

TEST_F(DemoFiles, SizeCapCountsEveryByte)
{
    const std::string file = write("5.rtf", std::string(1000, 'x'));
    EXPECT_EQ(readFileBytes(file, 1000).size(), 1000u);
    EXPECT_EQ(readFileBytes(file, 1001).size(), 1000u);
    try {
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
    EXPECT_THROW(readFileBytes("/proc/self/status", 16), FileTooLarge);
}

TEST_F(DemoFiles, WhatCannotBeReadRaisesTheIoError)
{
    fs::create_directory(dir_ / "folder.rtf");
    write("intro1.dat", "");
    fs::create_symlink("/proc/self/mem", dir_ / "mem.dat");
    ASSERT_EQ(::mkfifo(path("fifo.dat").c_str(), 0600), 0);
    const struct {
        std::string file;
        const char* message;
    } cases[] = {
        {path("missing.dat"), "File not found"},
        {path("folder.rtf"), "I/O error 21"},
        {path("intro1.dat") + "/1.dat", "Path not found"},
        // Reading the start of the process's own memory fails with EIO, even for root.
        {path("mem.dat"), "I/O error 5"},
        // Neither blocks waiting for a writer nor reads forever.
        {path("fifo.dat"), "I/O error 22"},
        {"/dev/zero", "I/O error 22"},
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

class CurrentFolder : public DemoFiles {
protected:
    void SetUp() override
    {
        DemoFiles::SetUp();
        saved_ = fs::current_path();
    }
    void TearDown() override
    {
        fs::current_path(saved_);
        DemoFiles::TearDown();
    }
    fs::path saved_;
};

TEST_F(CurrentFolder, ChangesToTheDemoFolder)
{
    changeCurrentFolder(folder());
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
            ADD_FAILURE() << "no error for " << c.folder;
        } catch (const IoError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.folder;
        }
        EXPECT_EQ(fs::current_path(), saved_);
    }
}

} // namespace
