// Frame script: which lines are retained (and where they stood in the file),
// and the fixed-width fields the key and position lookups read from them.
#include "demo/framescript.h"
#include "base/errors.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

using namespace pladeno;

namespace pladeno {
// gtest finds this function through the namespace of Point, so it has to stand in pladeno and not
// in the unnamed namespace below. A failed comparison then prints a position as (412, 318).
void PrintTo(const Point& p, std::ostream* os)
{
    *os << '(' << p.x << ", " << p.y << ')';
}
} // namespace pladeno

namespace {

// --- retention -------------------------------------------------------------

struct RetainCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> retained;
    std::vector<int> fileLines;  // 1-based, one per retained line
};

class Retain : public ::testing::TestWithParam<RetainCase> {};

TEST_P(Retain, KeepsMouseAndKeyCodeLinesInFileOrder)
{
    const RetainCase& c = GetParam();
    // The free function and the class are given the same bytes and must keep the same lines.
    EXPECT_EQ(retainScriptLines(c.bytes), c.retained);

    const FrameScript script = FrameScript::fromBytes(c.bytes);
    EXPECT_EQ(script.lines(), c.retained);
    // The loop below indexes c.retained by the script's size, so a difference in length has to end
    // the test here.
    ASSERT_EQ(script.size(), c.retained.size());
    std::vector<int> fileLines;
    for (std::size_t frame = 0; frame < script.size(); ++frame) {
        const std::string* line = script.line(static_cast<std::int32_t>(frame));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(*line, c.retained[frame]);
        fileLines.push_back(script.fileLine(static_cast<std::int32_t>(frame)));
    }
    EXPECT_EQ(fileLines, c.fileLines);
}

// Keywords match by exact case anywhere in a line, which is why "keyboard KeyCode" is kept. A CR
// ends a line with or without an LF, but an LF alone does not. Ctrl-Z (0x1A) ends the reading, and
// what stood before it on its line still counts. The literal in CtrlZInsideALine is split because
// a hex escape takes in all hex digits that follow, so "\x1A2" would be one escape.
INSTANTIATE_TEST_SUITE_P(
    Table, Retain,
    ::testing::Values(
        RetainCase{"Empty", "", {}, {}},
        RetainCase{"WorkedLines",
                   "Mouse X=0412 Y=0318\r\nFrame 17\r\nKeyCode=65\r\nkeyboard KeyCode\r\n",
                   {"Mouse X=0412 Y=0318", "KeyCode=65", "keyboard KeyCode"},
                   {1, 3, 4}},
        RetainCase{"LowerCaseKeywordsDropped",
                   "mouse x=0100 y=0100\r\nkeycode=65\r\nMouse X=0001 Y=0002\r\n",
                   {"Mouse X=0001 Y=0002"},
                   {3}},
        RetainCase{"BothKeywordsTakeOneSlot", "Mouse KeyCode=13 X=0001 Y=0002\r\n",
                   {"Mouse KeyCode=13 X=0001 Y=0002"}, {1}},
        RetainCase{"LfOnlyFileIsOneLine", "Mouse X=0001 Y=0001\nMouse X=0002 Y=0002\n",
                   {"Mouse X=0001 Y=0001\nMouse X=0002 Y=0002\n"}, {1}},
        RetainCase{"LfOnlyFileWithoutKeywords", "Frame 1\nFrame 2\n", {}, {}},
        RetainCase{"TextAfterCtrlZNeverRead",
                   std::string("Mouse X=0001 Y=0001\r\n\x1AMouse X=0002 Y=0002\r\n"),
                   {"Mouse X=0001 Y=0001"}, {1}},
        RetainCase{"CtrlZInsideALine", std::string("KeyCode=1\x1A" "2\r\nMouse\r\n"), {"KeyCode=1"}, {1}},
        RetainCase{"CrOnlyLineEnds", "KeyCode=1\rMouse\r", {"KeyCode=1", "Mouse"}, {1, 2}},
        RetainCase{"EmptyLinesCount", "\r\n\r\nMouse\r\n\r\nKeyCode=1", {"Mouse", "KeyCode=1"}, {3, 5}},
        RetainCase{"LastLineWithoutEnd", "Frame\r\nMouse X=0005", {"Mouse X=0005"}, {2}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- lookups ---------------------------------------------------------------

struct LookupCase {
    const char* name;
    std::string line;
    // Position lookup: the position, or the error text, or nothing found.
    std::optional<Point> position;
    // When this is not empty the lookup must throw, and position is not compared. With both empty
    // the line simply has no position. The key fields below work the same way.
    std::string positionError;
    // Key lookup: the key, or the error text, or nothing (no "KeyCode=").
    std::optional<std::int32_t> key;
    std::string keyError;
};

class Lookup : public ::testing::TestWithParam<LookupCase> {
protected:
    // The single line becomes frame 0, which is the frame both tests ask for.
    FrameScript script() const { return FrameScript({GetParam().line}); }
};

// The four characters are converted untrimmed: leading blanks pass, so " 412" is 412, but "X=412
// Y=318" yields "412 " and fails on its trailing blank.
TEST_P(Lookup, PositionFieldsAreFourCharactersAfterTheKeyword)
{
    const LookupCase& c = GetParam();
    if (!c.positionError.empty()) {
        try {
            script().positionAt(0);
            FAIL() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.positionError);
        }
        // Without this return the lookup would run again outside the try block, and its exception
        // would fail the test.
        return;
    }
    EXPECT_EQ(script().positionAt(0), c.position);
}

// The field is cut first and trimmed afterwards. "13 at start" gives "13 " and then 13, and "1234"
// gives 123. A trailing blank is therefore harmless here, unlike in a position field.
TEST_P(Lookup, KeyFieldIsThreeCharactersTrimmed)
{
    const LookupCase& c = GetParam();
    if (!c.keyError.empty()) {
        try {
            script().keyAt(0);
            FAIL() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.keyError);
        }
        return;
    }
    // Both sides are optional, so a key of 0 stays distinct from no key.
    EXPECT_EQ(script().keyAt(0), c.key);
}

constexpr std::nullopt_t none = std::nullopt;

// Both hex spellings convert: $1F0 is 256 + 240 = 496 and 0x10 is 16. A field may be shorter than
// four characters at the line's end, so "12" passes, but an empty one fails. Without "Mouse" in
// that exact case there is no position and no error, even when "X=" is present.
INSTANTIATE_TEST_SUITE_P(
    Table, Lookup,
    ::testing::Values(
        LookupCase{"ZeroPadded", "Mouse X=0412 Y=0318", Point{412, 318}, "", none, ""},
        LookupCase{"SpacePadded", "Mouse move X= 412 Y=  96", Point{412, 96}, "", none, ""},
        LookupCase{"TrailingSpaceInField", "Mouse X=412 Y=318", none, "'412 ' is not a valid integer value",
                   none, ""},
        LookupCase{"BadYAfterAGoodX", "Mouse X=0005 Y=5 ", none, "'5 ' is not a valid integer value", none, ""},
        LookupCase{"NegativeLeftOfVideo", "Mouse X=-012 Y=-003", Point{-12, -3}, "", none, ""},
        LookupCase{"FieldShortenedByLineEnd", "Mouse X=0007 Y=12", Point{7, 12}, "", none, ""},
        LookupCase{"EmptyFieldAtLineEnd", "Mouse Y=0001 X=", none, "'' is not a valid integer value", none, ""},
        LookupCase{"HexField", "Mouse X=$1F0 Y=0x10", Point{496, 16}, "", none, ""},
        LookupCase{"FirstOccurrenceCounts", "Mouse X=0001 Y=0002 X=0003 Y=0004", Point{1, 2}, "", none, ""},
        // Without "X=" the field starts at the line's second character.
        LookupCase{"MissingXReadsFromSecondCharacter", "M0042 Mouse Y=0005", Point{42, 5}, "", none, ""},
        LookupCase{"MissingXUsuallyFails", "Mouse Y=0005", none, "'ouse' is not a valid integer value", none,
                   ""},
        LookupCase{"MissingYReadsFromSecondCharacter", "M0042 Mouse X=0001", Point{1, 42}, "", none, ""},
        LookupCase{"KeyLineIsNoPointerLine", "KeyCode=65", none, "", 65, ""},
        LookupCase{"KeyTrailingBlankTrimmed", "KeyCode=13 at start", none, "", 13, ""},
        LookupCase{"KeyCutToThreeCharacters", "KeyCode=1234", none, "", 123, ""},
        LookupCase{"KeyControlCharactersTrimmed", "KeyCode=\t9\x01", none, "", 9, ""},
        LookupCase{"KeyEmptyAtLineEnd", "KeyCode=", none, "", none, "'' is not a valid integer value"},
        LookupCase{"KeyNotANumber", "KeyCode=A1", none, "", none, "'A1' is not a valid integer value"},
        // A key of 0 is a key: the caller decides what waiting for it means.
        LookupCase{"KeyZero", "KeyCode=0", none, "", 0, ""},
        LookupCase{"KeyNegative", "KeyCode=-5", none, "", -5, ""},
        LookupCase{"OtherRetainedLine", "keyboard KeyCode", none, "", none, ""},
        LookupCase{"LowerCaseMouseIsNoPointer", "KeyCode mouse X=0001 Y=0001", none, "", none, ""},
        LookupCase{"PointerAndKeyLine", "Mouse KeyCode=27 X=0001 Y=0002", Point{1, 2}, "", 27, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameScriptLookup, FramesWithoutALineHaveNothing)
{
    const FrameScript script({"Mouse X=0001 Y=0001 KeyCode=65"});
    // Besides the first frames past the end, the extremes catch a negative frame turned into a
    // large index and arithmetic that would overflow.
    for (std::int32_t frame : {1, 2, -1, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(script.line(frame), nullptr);
        // File lines count from 1, so 0 is free to mean that none is known.
        EXPECT_EQ(script.fileLine(frame), 0);
        EXPECT_EQ(script.positionAt(frame), std::nullopt);
        EXPECT_EQ(script.keyAt(frame), std::nullopt);
    }
    // Lines given as they are carry no file line numbers.
    EXPECT_EQ(script.fileLine(0), 0);
    EXPECT_EQ(script.positionAt(0), (Point{1, 1}));

    const FrameScript empty;
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(empty.positionAt(0), std::nullopt);
    EXPECT_EQ(empty.keyAt(0), std::nullopt);
}

TEST(FrameScriptLookup, DroppedLinesShiftLaterFramesDown)
{
    const FrameScript script = FrameScript::fromBytes(
        "Mouse X=0001 Y=0001\r\nFrame 1\r\nmouse x=0100 y=0100\r\nKeyCode=65\r\nMouse X=0003 Y=0003\r\n");
    ASSERT_EQ(script.size(), 3u);
    EXPECT_EQ(script.positionAt(1), std::nullopt);
    EXPECT_EQ(script.keyAt(1), 65);
    EXPECT_EQ(script.fileLine(1), 4);
    EXPECT_EQ(script.positionAt(2), (Point{3, 3}));
    EXPECT_EQ(script.fileLine(2), 5);
}

TEST(FrameScriptLookup, HugeScripts)
{
    std::string many;
    for (int i = 0; i < 100000; ++i)
        many += (i % 2 ? "Mouse X=0001 Y=0002\r\n" : "Frame\r\n");
    many += "Mouse X=" + std::string(1 << 20, '7') + "\r\nKeyCode=" + std::string(1 << 20, ' ') + "\r\n";
    const FrameScript script = FrameScript::fromBytes(many);
    ASSERT_EQ(script.size(), 50002u);
    EXPECT_EQ(script.positionAt(49999), (Point{1, 2}));
    EXPECT_EQ(script.fileLine(49999), 100000);
    try {
        script.positionAt(50000);  // "7777" for X, then "ouse" for Y
        // ADD_FAILURE, unlike FAIL, does not return, so the checks after this block still run.
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "'ouse' is not a valid integer value");
    }
    // Three blanks trim to an empty field, which does not convert.
    EXPECT_THROW(script.keyAt(50001), Error);
    EXPECT_EQ(script.fileLine(50001), 100002);
}

} // namespace
