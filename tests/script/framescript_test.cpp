// Frame script: which lines are retained, and the fixed-width fields the key
// and position lookups read from them.
#include "platform/errors.h"
#include "script/framescript.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace pladeno;

namespace {

// --- retention -------------------------------------------------------------

struct RetainCase {
    const char* name;
    std::string bytes;
    // Compared as a whole vector, so order, count and content must all match.
    std::vector<std::string> retained;
};

class Retain : public ::testing::TestWithParam<RetainCase> {};

TEST_P(Retain, KeepsMouseAndKeyCodeLinesInFileOrder)
{
    EXPECT_EQ(retainScriptLines(GetParam().bytes), GetParam().retained);
}

// The keywords match case-sensitively at any place in a line: of the four WorkedLines, "Frame 17"
// alone is dropped. CR ends a line, with or without LF, while a lone LF does not, so
// LfOnlyFileIsOneLine keeps both LFs inside one entry. Byte 0x1A ends the script: "KeyCode=1"
// survives, and the "2" and the Mouse line behind it are lost. That literal is split after \x1A
// because the hex escape would otherwise take in the digit 2.
INSTANTIATE_TEST_SUITE_P(
    Table, Retain,
    ::testing::Values(
        RetainCase{"Empty", "", {}},
        RetainCase{"WorkedLines",
                   "Mouse X=0412 Y=0318\r\nFrame 17\r\nKeyCode=65\r\nkeyboard KeyCode\r\n",
                   {"Mouse X=0412 Y=0318", "KeyCode=65", "keyboard KeyCode"}},
        RetainCase{"LowerCaseKeywordsDropped",
                   "mouse x=0100 y=0100\r\nkeycode=65\r\nMouse X=0001 Y=0002\r\n",
                   {"Mouse X=0001 Y=0002"}},
        RetainCase{"BothKeywordsTakeOneSlot", "Mouse KeyCode=13 X=0001 Y=0002\r\n",
                   {"Mouse KeyCode=13 X=0001 Y=0002"}},
        RetainCase{"LfOnlyFileIsOneLine", "Mouse X=0001 Y=0001\nMouse X=0002 Y=0002\n",
                   {"Mouse X=0001 Y=0001\nMouse X=0002 Y=0002\n"}},
        RetainCase{"LfOnlyFileWithoutKeywords", "Frame 1\nFrame 2\n", {}},
        RetainCase{"TextAfterCtrlZNeverRead",
                   std::string("Mouse X=0001 Y=0001\r\n\x1AMouse X=0002 Y=0002\r\n"),
                   {"Mouse X=0001 Y=0001"}},
        RetainCase{"CtrlZInsideALine", std::string("KeyCode=1\x1A" "2\r\nMouse\r\n"), {"KeyCode=1"}},
        RetainCase{"CrOnlyLineEnds", "KeyCode=1\rMouse\r", {"KeyCode=1", "Mouse"}},
        RetainCase{"LastLineWithoutEnd", "Frame\r\nMouse X=0005", {"Mouse X=0005"}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- lookups ---------------------------------------------------------------

struct LookupCase {
    const char* name;
    std::string line;
    // Position lookup: the position, or the error text, or nothing found.
    std::optional<Point> position;
    std::string positionError;
    // Key lookup: the key, or the error text; `keyCleared` when the lookup
    // must also clear WaitingForKey.
    std::int32_t key;
    bool keyCleared;
    // Empty when no error is expected. When set, key and keyCleared are not checked, so their
    // values in such rows carry no meaning.
    std::string keyError;
};

class Lookup : public ::testing::TestWithParam<LookupCase> {
protected:
    PlayerState stateWithLine(const std::string& line)
    {
        PlayerState s;
        s.ScriptLoaded = true;
        s.ScriptLines = std::vector<std::string>{line};
        // No row expects -7777, so a coordinate the lookup leaves alone can be told from one it
        // writes, zero included.
        s.RecordedX = -7777;
        s.RecordedY = -7777;
        s.ExpectedKey = -7777;
        // Starts true so that clearing it can be seen; rows with keyCleared false expect it still
        // true.
        s.WaitingForKey = true;
        return s;
    }
};

// Runs on each row, key rows included, where LookupPosition must return false. In "Mouse X=0412
// Y=0318" the four characters after "X=" are "0412", giving 412. "X=412 Y" gives "412 ", and the
// blank behind the digits makes the conversion throw, while leading blanks as in " 412" are
// accepted.
TEST_P(Lookup, PositionFieldsAreFourCharactersAfterTheKeyword)
{
    const LookupCase& c = GetParam();
    PlayerState s = stateWithLine(c.line);
    if (!c.positionError.empty()) {
        try {
            LookupPosition(s, 0);
            FAIL() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.positionError);
        }
        return;
    }
    bool found = LookupPosition(s, 0);
    EXPECT_EQ(found, c.position.has_value());
    Point expected = c.position.value_or(Point{-7777, -7777});
    EXPECT_EQ(s.RecordedX, expected.x);
    EXPECT_EQ(s.RecordedY, expected.y);
}

// The field is up to three characters after "KeyCode=", then trimmed: "13 at start" gives "13 "
// and so 13, while "1234" gives 123. Control characters are trimmed too, so tab, 9 and byte 1 give
// 9.
TEST_P(Lookup, KeyFieldIsThreeCharactersTrimmed)
{
    const LookupCase& c = GetParam();
    PlayerState s = stateWithLine(c.line);
    if (!c.keyError.empty()) {
        try {
            LookupKey(s, 0);
            FAIL() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.keyError);
        }
        return;
    }
    LookupKey(s, 0);
    EXPECT_EQ(s.ExpectedKey, c.key);
    // A line without "KeyCode=" clears the flag and sets the key to 0, whereas "KeyCode=0" also
    // gives 0 but leaves the flag set.
    EXPECT_EQ(s.WaitingForKey, !c.keyCleared);
}

constexpr std::nullopt_t none = std::nullopt;

// Both tests above take each row, so a row states the outcome of both lookups for its line. A
// plain pointer line has no key and therefore expects 0 and a cleared flag. HexField shows both
// prefixes: $1F0 is 496 and 0x10 is 16. Without "X=", "M0042 Mouse Y=0005" is read from "0042",
// giving 42, but "Mouse Y=0005" is read from "ouse" and throws.
INSTANTIATE_TEST_SUITE_P(
    Table, Lookup,
    ::testing::Values(
        LookupCase{"ZeroPadded", "Mouse X=0412 Y=0318", Point{412, 318}, "", 0, true, ""},
        LookupCase{"SpacePadded", "Mouse move X= 412 Y=  96", Point{412, 96}, "", 0, true, ""},
        LookupCase{"TrailingSpaceInField", "Mouse X=412 Y=318", none,
                   "'412 ' is not a valid integer value", 0, true, ""},
        LookupCase{"NegativeLeftOfVideo", "Mouse X=-012 Y=-003", Point{-12, -3}, "", 0, true, ""},
        LookupCase{"FieldShortenedByLineEnd", "Mouse X=0007 Y=12", Point{7, 12}, "", 0, true, ""},
        LookupCase{"EmptyFieldAtLineEnd", "Mouse Y=0001 X=", none,
                   "'' is not a valid integer value", 0, true, ""},
        LookupCase{"HexField", "Mouse X=$1F0 Y=0x10", Point{496, 16}, "", 0, true, ""},
        LookupCase{"FirstOccurrenceCounts", "Mouse X=0001 Y=0002 X=0003 Y=0004", Point{1, 2}, "", 0,
                   true, ""},
        // Without "X=" the field starts at the line's second character.
        LookupCase{"MissingXReadsFromSecondCharacter", "M0042 Mouse Y=0005", Point{42, 5}, "", 0,
                   true, ""},
        LookupCase{"MissingXUsuallyFails", "Mouse Y=0005", none,
                   "'ouse' is not a valid integer value", 0, true, ""},
        LookupCase{"MissingYReadsFromSecondCharacter", "M0042 Mouse X=0001", Point{1, 42}, "", 0,
                   true, ""},
        LookupCase{"KeyLineIsNoPointerLine", "KeyCode=65", none, "", 65, false, ""},
        LookupCase{"KeyTrailingBlankTrimmed", "KeyCode=13 at start", none, "", 13, false, ""},
        LookupCase{"KeyCutToThreeCharacters", "KeyCode=1234", none, "", 123, false, ""},
        LookupCase{"KeyControlCharactersTrimmed", "KeyCode=\t9\x01", none, "", 9, false, ""},
        LookupCase{"KeyEmptyAtLineEnd", "KeyCode=", none, "", 0, false,
                   "'' is not a valid integer value"},
        LookupCase{"KeyNotANumber", "KeyCode=A1", none, "", 0, false,
                   "'A1' is not a valid integer value"},
        LookupCase{"KeyZeroLeavesWaitingAlone", "KeyCode=0", none, "", 0, false, ""},
        LookupCase{"KeyNegative", "KeyCode=-5", none, "", -5, false, ""},
        LookupCase{"OtherRetainedLine", "keyboard KeyCode", none, "", 0, true, ""},
        LookupCase{"LowerCaseMouseIsNoPointer", "KeyCode mouse X=0001 Y=0001", none, "", 0, true,
                   ""},
        LookupCase{"PointerAndKeyLine", "Mouse KeyCode=27 X=0001 Y=0002", Point{1, 2}, "", 27,
                   false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// LookupPosition stores X before it converts Y, so a throw leaves the new X in place. Here "0005"
// is stored as 5, then "5 " fails on its trailing blank.
TEST(FrameScriptLookup, XIsSetBeforeABadYFails)
{
    PlayerState s;
    s.ScriptLoaded = true;
    s.ScriptLines = std::vector<std::string>{"Mouse X=0005 Y=5 "};
    EXPECT_THROW(LookupPosition(s, 0), Error);
    EXPECT_EQ(s.RecordedX, 5);
}

TEST(FrameScriptLookup, FramesWithoutALine)
{
    PlayerState s;
    s.ScriptLoaded = true;
    s.ScriptLines = std::vector<std::string>{"Mouse X=0001 Y=0001 KeyCode=65"};
    s.RecordedX = 9;
    s.RecordedY = 9;
    // The script has frame 0 alone: 1 is just past the end, and the others check a negative frame
    // and the largest one.
    for (std::int32_t frame : {1, 2, -1, INT32_MAX}) {
        s.ExpectedKey = 65;
        s.WaitingForKey = true;
        EXPECT_FALSE(LookupPosition(s, frame)) << frame;
        EXPECT_EQ(s.RecordedX, 9);
        EXPECT_EQ(s.RecordedY, 9);
        // Unlike the position, which keeps its old values on a miss, the key is reset to 0 and the
        // wait ends.
        LookupKey(s, frame);
        EXPECT_EQ(s.ExpectedKey, 0) << frame;
        EXPECT_FALSE(s.WaitingForKey) << frame;
    }

    PlayerState unloaded;
    unloaded.ExpectedKey = 65;
    unloaded.WaitingForKey = true;
    EXPECT_FALSE(LookupPosition(unloaded, 0));
    LookupKey(unloaded, 0);
    EXPECT_EQ(unloaded.ExpectedKey, 0);
    EXPECT_FALSE(unloaded.WaitingForKey);
}

// A frame number indexes the retained lines, not the lines of the file. Of the five lines here,
// "Frame 1" and the lower-case mouse line are dropped, so frame 1 is the key line, fourth in the
// file, and frame 2 is the fifth.
TEST(FrameScriptLookup, DroppedLinesShiftLaterFramesDown)
{
    PlayerState s;
    s.ScriptLoaded = true;
    s.ScriptLines = retainScriptLines(
        "Mouse X=0001 Y=0001\r\nFrame 1\r\nmouse x=0100 y=0100\r\nKeyCode=65\r\nMouse X=0003 Y=0003\r\n");
    ASSERT_EQ(s.ScriptLines->size(), 3u);
    EXPECT_FALSE(LookupPosition(s, 1));
    LookupKey(s, 1);
    EXPECT_EQ(s.ExpectedKey, 65);
    ASSERT_TRUE(LookupPosition(s, 2));
    EXPECT_EQ(s.RecordedX, 3);
}

// --- loading from the demo folder -------------------------------------------

class FrameScriptFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/pladeno-script-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        // The error code overload reports a failure without throwing. A symbolic link in the
        // folder is removed itself and its target left alone, which
        // UnreadableScriptRaisesTheIoError needs.
        fs::remove_all(dir_, ec);
    }
    void write(const std::string& name, const std::string& bytes)
    {
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before a load reads them; binary mode keeps CR LF as given.
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    std::string folder() const { return dir_.string() + "/"; }

    fs::path dir_;
};

TEST_F(FrameScriptFile, MissingScriptIsNoError)
{
    PlayerState s;
    s.ScriptLoaded = true;
    s.ScriptLines = std::vector<std::string>{"stale"};
    s.DemoFolder = folder();
    LoadFrameScript(s);
    EXPECT_FALSE(s.ScriptLoaded);
    EXPECT_FALSE(s.ScriptLines.has_value());
}

TEST_F(FrameScriptFile, FolderNamed1DatIsNoScript)
{
    fs::create_directory(dir_ / "1.dat");
    PlayerState s;
    s.DemoFolder = folder();
    LoadFrameScript(s);
    EXPECT_FALSE(s.ScriptLoaded);
}

TEST_F(FrameScriptFile, EmptyScriptIsLoadedWithNoLines)
{
    write("1.dat", "");
    PlayerState s;
    s.DemoFolder = folder();
    LoadFrameScript(s);
    EXPECT_TRUE(s.ScriptLoaded);
    // An empty script holds a list with no lines, unlike a missing script, which has no list at
    // all.
    ASSERT_TRUE(s.ScriptLines.has_value());
    EXPECT_TRUE(s.ScriptLines->empty());
    EXPECT_FALSE(LookupPosition(s, 0));
}

TEST_F(FrameScriptFile, DemoFolderIsAPrefix)
{
    write("intro1.dat", "Frame 0\r\nMouse X=0010 Y=0020\r\n");
    PlayerState s;
    s.DemoFolder = folder() + "intro";
    LoadFrameScript(s);
    ASSERT_TRUE(s.ScriptLoaded);
    EXPECT_EQ(*s.ScriptLines, std::vector<std::string>{"Mouse X=0010 Y=0020"});
}

TEST_F(FrameScriptFile, UnreadableScriptRaisesTheIoError)
{
    // Reading the start of the process's own memory fails with EIO, even for root.
    fs::create_symlink("/proc/self/mem", dir_ / "1.dat");
    PlayerState s;
    s.DemoFolder = folder();
    try {
        LoadFrameScript(s);
        FAIL() << "no error";
    } catch (const IoError& e) {
        EXPECT_EQ(std::string(e.what()), "I/O error 5");
    }
    // ScriptLoaded is set before the bytes are read, so it stays true after the failed read.
    EXPECT_TRUE(s.ScriptLoaded);
}

TEST_F(FrameScriptFile, HugeScripts)
{
    std::string many;
    // The odd passes add a Mouse line, giving 50000 retained lines at indexes 0 to 49999; the two
    // long lines follow at 50000 and 50001.
    for (int i = 0; i < 100000; ++i)
        many += (i % 2 ? "Mouse X=0001 Y=0002\r\n" : "Frame\r\n");
    many += "Mouse X=" + std::string(1 << 20, '7') + "\r\nKeyCode=" + std::string(1 << 20, ' ') + "\r\n";
    write("1.dat", many);
    PlayerState s;
    s.DemoFolder = folder();
    LoadFrameScript(s);
    ASSERT_EQ(s.ScriptLines->size(), 50002u);
    ASSERT_TRUE(LookupPosition(s, 49999));
    EXPECT_THROW(LookupPosition(s, 50000), Error);  // "7777" then "ouse" for Y
    EXPECT_EQ(s.RecordedX, 7777);
    // The first three blanks after "KeyCode=" trim to an empty field, which is no number.
    EXPECT_THROW(LookupKey(s, 50001), Error);
}

// --- the current directory --------------------------------------------------

class CurrentDirectory : public FrameScriptFile {
protected:
    void SetUp() override
    {
        FrameScriptFile::SetUp();
        saved_ = fs::current_path();
    }
    void TearDown() override
    {
        // Must come before the folder is deleted, or the process would be left in a directory that
        // no longer exists.
        fs::current_path(saved_);
        FrameScriptFile::TearDown();
    }
    fs::path saved_;
};

TEST_F(CurrentDirectory, ChangesToTheDemoFolder)
{
    ChangeToDemoFolder(folder());
    // canonical resolves symbolic links in the temporary path, as the system does for the current
    // directory.
    EXPECT_EQ(fs::current_path(), fs::canonical(dir_));
}

TEST_F(CurrentDirectory, FailuresRaiseTheIoError)
{
    write("intro1.dat", "");
    struct Case {
        std::string folder;
        const char* message;
    } cases[] = {
        {folder() + "missing/", "File not found"},
        // A prefix that is not a folder cannot be made current.
        {folder() + "intro", "File not found"},
        {folder() + "intro1.dat/", "Path not found"},
    };
    for (const Case& c : cases) {
        try {
            ChangeToDemoFolder(c.folder);
            ADD_FAILURE() << "no error for " << c.folder;
        } catch (const IoError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.folder;
        }
        EXPECT_EQ(fs::current_path(), saved_);
    }
}

} // namespace
