// The playback loop over values: which lookups each step makes in which
// mode, interactive mode carried from one annotation to the next, where the
// first failure stops playback, and what the viewer must do at each frame.
#include "demo/playthrough.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace pladeno;

namespace {

// Each line gets an ending, the last one too, so entry i is file line i + 1. The line numbers in
// the expected problems rest on this.
std::string crlf(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// A parameter block as an author writes one; empty strings leave a slot's
// parameter out.
struct Block {
    std::string title;
    // Kept as text, not numbers, so that a case can write a value that does not convert, such as
    // "10 ".
    std::string top, left, height, width;
    std::string arrowName, arrowLeft, arrowTop, arrowColour;
    bool interactive = false;
    std::string picture;  // a picture line; its numbers follow
    std::string colour = "clWhite";
};

std::string blockText(const Block& b)
{
    std::vector<std::string> lines{"{\\rtf1\\ansi A message.\\par}", "EDCOLOR", b.colour};
    const auto named = [&](const char* name, const std::string& value) {
        if (value.empty()) {
            lines.push_back("");
        } else {
            lines.push_back(name);
            lines.push_back(value);
        }
    };
    named("EDTITLE", b.title);
    named("TOP", b.top);
    named("LEFT", b.left);
    named("HEIGHT", b.height);
    named("WIDTH", b.width);
    named("GraphicName", b.arrowName);
    named("GraphicLeft", b.arrowLeft);
    named("GraphicTop", b.arrowTop);
    named("GraphicColor", b.arrowColour);
    if (b.interactive)
        lines.push_back("IM");
    lines.push_back(b.picture);
    // A picture name is followed by four numbers and one empty line; without a picture its empty
    // line ends the block.
    if (!b.picture.empty())
        for (const char* line : {"10", "10", "32", "32", ""})
            lines.push_back(line);
    return crlf(lines);
}

// A block with some fields set: blockWith([](Block& b) { b.top = "10"; }).
template <typename Set>
std::string blockWith(Set set)
{
    // The defaults are in place before set runs, so a case names only what it changes.
    Block b;
    set(b);
    return blockText(b);
}

// Answers from fixed names, so the runs need no resources or picture files on disk.
class FakeResources : public Resources {
public:
    std::optional<ArrowShape> arrow(const std::string& name) override
    {
        // The name asked for is the arrow's name with its colour appended: "AR" and "R" give ARR,
        // which is known, while "AX" and "X" give AXX, which fails with "Resource AXX not found".
        if (name != "ARR")
            return std::nullopt;
        return ArrowShape{Size{32, 16}, {}};
    }
    PictureFacts picture(const std::string& fileName) override
    {
        if (fileName == "good.bmp")
            return {PictureFacts::State::Found, "/program/good.bmp", {}};
        if (fileName == "bad.bmp")
            return {PictureFacts::State::Invalid, "/program/bad.bmp", "Bitmap image is not valid"};
        // The default answer stands for a file that was not found, which the playthrough reports
        // as a warning and not as an error.
        return {};
    }
};

struct RunCase {
    const char* name;
    // A count, so the frames run from 0 to frames - 1; script lines beyond that are not read.
    std::int32_t frames;
    std::optional<std::vector<std::string>> script;  // the lines of 1.dat; none: no frame script
    std::map<std::int32_t, std::string> annotations;  // frame -> the file's text
    // Each problem as "frame severity code file:line", errors with ": message".
    std::vector<std::string> problems;
    // The frame of the first error; empty when playback reaches the end, even with warnings.
    std::optional<std::int32_t> stopFrame;
    // The visits as "frame:action" (S space, K<code> key, C<x>,<y> click, Q quit).
    std::vector<std::string> visits;
};

// A problem without a frame shows "-". The message is added for errors alone, because its text is
// what the player shows; a warning is compared by its code and place, as in "1 warning
// picture-missing 1.rtf:13".
std::string describe(const Problem& p)
{
    std::string text = (p.frame ? std::to_string(*p.frame) : std::string("-")) + " "
        + (p.severity == Severity::Error ? "error " : "warning ") + p.code + " " + p.file + ":"
        + std::to_string(p.line);
    if (p.severity == Severity::Error)
        text += ": " + p.message;
    return text;
}

std::string describe(const FrameVisit& v)
{
    std::string text = std::to_string(v.frame) + ":";
    switch (v.action) {
    case ViewerAction::Watch: return text + "W";
    case ViewerAction::Space: return text + "S";
    case ViewerAction::Key: return text + "K" + std::to_string(v.key);
    case ViewerAction::Click: return text + "C" + std::to_string(v.spot.x) + "," + std::to_string(v.spot.y);
    case ViewerAction::Quit: return text + "Q";
    }
    // Each listed action returns from the switch, so this is reached only by a value outside them
    // and leaves nothing after the colon.
    return text;
}

class PlayThrough : public ::testing::TestWithParam<RunCase> {};

TEST_P(PlayThrough, FindsWhatThePlayerWouldMeet)
{
    const RunCase& c = GetParam();
    // Declared outside the if because demo.script points into it: it has to outlive the call to
    // playThrough.
    std::optional<FrameScript> script;
    if (c.script)
        script = FrameScript::fromBytes(crlf(*c.script));
    DemoValues demo;
    demo.frames = c.frames;
    // A null pointer means that the demo has no frame script.
    demo.script = script ? &*script : nullptr;
    demo.scriptFile = "1.dat";
    for (const auto& [frame, text] : c.annotations) {
        AnnotationInput input;
        input.file = std::to_string(frame) + ".rtf";
        // This marker stands for a file that could not be read: readError is set and content stays
        // as it was. The problem is given no frame here, yet the table expects "2 error io
        // 2.rtf:0", so the playthrough has to fill the frame in.
        if (text == "<unreadable>")
            input.readError = Problem{input.file, 0, std::nullopt, Severity::Error, "io", "File access denied"};
        else
            input.content = readAnnotationFile(text);
        demo.annotations.emplace(frame, std::move(input));
    }
    FakeResources resources;
    const Playthrough run = playThrough(demo, resources);

    std::vector<std::string> problems;
    for (const Problem& p : run.problems)
        problems.push_back(describe(p));
    // Whole lists are compared, so the order of the problems counts as well.
    EXPECT_EQ(problems, c.problems);
    EXPECT_EQ(run.stopFrame, c.stopFrame);
    std::vector<std::string> visits;
    for (const FrameVisit& v : run.visits)
        visits.push_back(describe(v));
    EXPECT_EQ(visits, c.visits);
}

const Block kPlain{};
// Returns a fresh block on each call, so a case can change its copy further.
Block interactiveBlock()
{
    Block b;
    b.interactive = true;
    return b;
}

// The key field is "x", which does not convert. With no "Mouse" in the line there is no position
// to fail on.
const std::string kBadKey = "KeyCode=x";
// The four characters after "X=" are "412 ", and the trailing blank makes the position fail.
const std::string kBadMouse = "Mouse X=412 Y=318";
const std::string kMouse = "Mouse X=0100 Y=0050";

// An error ends the visits but not the search: FirstErrorStopsPlaybackLaterOnesStillShow has
// stopFrame 1 and still lists frame 3. In interactive mode the way on is the key if the line has
// one, else a click at its position, else quitting. ClickEndsInteractiveMode shows the order:
// frame 0 has no key, so it is left by a click at 100,50, and the key 66 of frame 1 is no longer
// waited for. A code of 0 counts as no key, so KeyCodeZeroIsNoKey falls to the click at 1,2.
INSTANTIATE_TEST_SUITE_P(
    Runs, PlayThrough,
    ::testing::Values(
        RunCase{"NoAnnotationsPlaysThroughQuietly", 3, std::vector<std::string>{kMouse, kMouse, kMouse}, {}, {}, {}, {}},
        RunCase{"PlainMessageClosesWithSpace", 3, std::nullopt, {{1, blockText(kPlain)}}, {}, {}, {"1:S"}},
        // The key is read only by the key step and the click check, both in
        // interactive mode: a bad key field elsewhere never matters.
        RunCase{"BadKeyOutsideInteractiveModeIsNeverRead", 2, std::vector<std::string>{kBadKey, kBadKey},
                {{0, blockText(kPlain)}}, {}, {}, {"0:S"}},
        RunCase{"BadKeyInInteractiveModeStopsAtItsFrame", 3, std::vector<std::string>{kMouse, kBadKey, kMouse},
                {{1, blockText(interactiveBlock())}}, {"1 error number 1.dat:2: 'x' is not a valid integer value"}, 1,
                {}},
        // The pointer move at the end of every frame reads the position.
        RunCase{"BadPositionStopsAtTheEndOfItsFrame", 3, std::vector<std::string>{kMouse, kBadMouse},
                {}, {"1 error number 1.dat:2: '412 ' is not a valid integer value"}, 1, {}},
        RunCase{"BadPositionPastTheVideoIsNeverRead", 1, std::vector<std::string>{kMouse, kBadMouse}, {}, {}, {}, {}},
        RunCase{"FirstErrorStopsPlaybackLaterOnesStillShow", 4,
                std::vector<std::string>{kMouse, kBadMouse, kMouse, "Mouse X=1 Y=0001"},
                {},
                {"1 error number 1.dat:2: '412 ' is not a valid integer value",
                 "3 error number 1.dat:4: '1 Y=' is not a valid integer value"},
                1, {}},
        RunCase{"BadColourIsAColourError", 2, std::nullopt, {{1, blockWith([](Block& b) { b.colour = "clRed "; })}},
                {"1 error colour 1.rtf:3: 'clRed ' is not a valid integer value"}, 1, {}},
        RunCase{"TrailingSpaceInANumber", 2, std::nullopt, {{0, blockWith([](Block& b) { b.top = "10 "; })}},
                {"0 error number 0.rtf:6: '10 ' is not a valid integer value"}, 0, {}},
        RunCase{"UnknownArrowStopsWithTheResourceMessage", 2, std::nullopt,
                {{0, blockWith([](Block& b) { b.arrowName = "AX"; b.arrowColour = "X"; })}},
                {"0 error arrow 0.rtf:14: Resource AXX not found"}, 0, {}},
        RunCase{"KnownArrowShows", 2, std::nullopt, {{0, blockWith([](Block& b) { b.arrowName = "AR"; b.arrowColour = "R"; })}},
                {}, {}, {"0:S"}},
        RunCase{"PictureThatIsNoPictureStops", 2, std::nullopt, {{1, blockWith([](Block& b) { b.picture = "bad.bmp"; })}},
                {"1 error picture 1.rtf:13: Bitmap image is not valid"}, 1, {}},
        RunCase{"MissingPictureIsOnlyAWarning", 2, std::nullopt, {{1, blockWith([](Block& b) { b.picture = "none.bmp"; })}},
                {"1 warning picture-missing 1.rtf:13"}, {}, {"1:S"}},
        RunCase{"UnreadableAnnotationStopsAtItsFrame", 3, std::nullopt, {{2, "<unreadable>"}},
                {"2 error io 2.rtf:0: File access denied"}, 2, {}},
        // Interactive mode stays on after a frame left with its key, so the
        // next key line waits with nothing on the screen.
        RunCase{"InteractiveModePersistsPastAKey", 3, std::vector<std::string>{"KeyCode=65", "KeyCode=66", kMouse},
                {{0, blockText(interactiveBlock())}}, {"1 warning interactive-persists 1.dat:2"}, {},
                {"0:K65", "1:K66"}},
        // The right click ends interactive mode: the next key line is never read.
        RunCase{"ClickEndsInteractiveMode", 3, std::vector<std::string>{kMouse, "KeyCode=66", kMouse},
                {{0, blockText(interactiveBlock())}}, {}, {}, {"0:C100,50"}},
        RunCase{"BlockWithoutIMEndsInteractiveMode", 3, std::vector<std::string>{"KeyCode=65", "KeyCode=66", "KeyCode=67"},
                {{0, blockText(interactiveBlock())}, {1, blockText(kPlain)}}, {}, {}, {"0:K65", "1:S"}},
        RunCase{"FileWithoutBlockKeepsInteractiveMode", 2, std::vector<std::string>{"KeyCode=65", kMouse},
                {{0, blockText(interactiveBlock())}, {1, "Just a message.\r\n"}}, {}, {}, {"0:K65", "1:C100,50"}},
        RunCase{"InteractiveFrameWithoutKeyOrPosition", 2, std::vector<std::string>{"keyboard KeyCode", kMouse},
                {{0, blockText(interactiveBlock())}}, {"0 warning interactive-no-way-on 0.rtf:13"}, {}, {"0:Q"}},
        RunCase{"InteractiveFrameWithoutFrameScript", 2, std::nullopt, {{1, blockText(interactiveBlock())}},
                {"1 warning interactive-no-way-on 1.rtf:13"}, {}, {"1:Q"}},
        RunCase{"KeyNoKeyboardGives", 2, std::vector<std::string>{"KeyCode=130", kMouse},
                {{0, blockText(interactiveBlock())}}, {"0 warning key-untypable 1.dat:1"}, {}, {"0:K130"}},
        RunCase{"KeyCodeZeroIsNoKey", 2, std::vector<std::string>{"Mouse X=0001 Y=0002 KeyCode=0", kMouse},
                {{0, blockText(interactiveBlock())}}, {}, {}, {"0:C1,2"}}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// The player keeps a value until a block sets it again: each visit names the
// frame whose block set what it shows, so a tool can tell carried values
// from the frame's own.
TEST(PlayThroughOrigins, EachVisitNamesTheFramesItsSettingsCameFrom)
{
    // The demo holds only a pointer to this script, so it must live until playThrough returns.
    // Frames 3 and 4 have script lines but no annotation.
    const FrameScript script =
        FrameScript::fromBytes(crlf({"KeyCode=65", kMouse, "KeyCode=67", "KeyCode=68", kMouse}));
    DemoValues demo;
    demo.frames = 5;
    demo.script = &script;
    demo.scriptFile = "1.dat";
    const std::map<std::int32_t, std::string> files{
        {0, blockWith([](Block& b) {
             // The whole block is replaced here, so this has to come before the fields below;
             // afterwards it would wipe them out.
             b = interactiveBlock();
             b.title = "T";
             b.top = b.left = "10";
             b.height = b.width = "100";
             b.arrowName = "AR";
             b.arrowColour = "R";
         })},
        {1, "Just a message.\r\n"},
        {2, blockWith([](Block& b) {
             b = interactiveBlock();
             // Only the top is given. The left, height and width stay those of frame 0, yet the
             // window's origin as a whole becomes frame 2.
             b.top = "20";
             b.colour = "clRed";
         })},
    };
    for (const auto& [frame, text] : files) {
        AnnotationInput input;
        input.file = std::to_string(frame) + ".rtf";
        input.content = readAnnotationFile(text);
        demo.annotations.emplace(frame, std::move(input));
    }
    FakeResources resources;
    const Playthrough run = playThrough(demo, resources);
    struct Expected {
        const char* visit;
        // The frame whose block last set each part, or -1 where the visit shows no such part.
        std::int32_t caption, info, color, arrow, interactive;
    } expected[] = {
        {"0:K65", 0, 0, 0, 0, 0},
        // No block: everything from frame 0, interactive mode too, with its wait.
        {"1:C100,50", 0, 0, 0, 0, 0},
        {"2:K67", 0, 2, 2, 0, 2},
        // No message at all: only interactive mode, still on from frame 2.
        {"3:K68", -1, -1, -1, -1, 2},
    };
    // The loop indexes run.visits by the length of expected, so the counts must match before it
    // starts.
    ASSERT_EQ(run.visits.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const FrameVisit& v = run.visits[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(e.visit);
        EXPECT_EQ(describe(v), e.visit);
        EXPECT_EQ(v.captionFrame, e.caption);
        EXPECT_EQ(v.infoFrame, e.info);
        EXPECT_EQ(v.colorFrame, e.color);
        EXPECT_EQ(v.arrowFrame, e.arrow);
        EXPECT_EQ(v.interactiveFrame, e.interactive);
        // The addresses are compared: visitAt points into run.visits and returns no copy, so its
        // result is good only while run lives and its visits stay in place.
        EXPECT_EQ(visitAt(run, v.frame), &v);
    }
    // clRed has red in the lowest byte.
    EXPECT_EQ(run.visits[2].color, 0x000000FFu);
    // Frame 1 has the same script line and is left by a click, but it has a message on the screen;
    // frame 4 has none, so there is no visit.
    EXPECT_EQ(visitAt(run, 4), nullptr) << "interactive, but nothing to wait for and nothing shown";

    // What is carried past each frame: the last annotation's settings on top
    // of the earlier ones.
    EXPECT_EQ(carriedAfter(run, -1), nullptr);
    ASSERT_NE(carriedAfter(run, 1), nullptr);
    // The file of frame 1 has no block, so the top is still the 10 of frame 0; true marks it as
    // relative to the video.
    EXPECT_EQ(carriedAfter(run, 1)->settings.infoTop, (Coord{10, true}));
    // Frame 4 comes after the last annotation, so the answer is what frame 2 left behind.
    const CarriedAfter* last = carriedAfter(run, 4);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->settings.infoTop, (Coord{20, true}));
    EXPECT_EQ(last->settings.infoLeft, (Coord{10, true}));
    EXPECT_EQ(last->settings.color, 0x000000FFu);
    EXPECT_EQ(last->settings.caption, "T");
    // The origin stays with the value: frame 2 set no title, so "T" still counts as coming from
    // frame 0.
    EXPECT_EQ(last->captionFrame, 0);
}

struct KeyCase {
    std::int32_t code;
    bool typable;
    const char* label;
};

class Keys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Keys, TypableAndLabelled)
{
    const KeyCase& c = GetParam();
    EXPECT_EQ(keyTypable(c.code), c.typable);
    EXPECT_EQ(keyLabel(c.code), c.label);
}

// Only the low byte decides the key: 0x141 is 256 + 65 and so counts as "A", while 256 leaves 0,
// which cannot be typed. A code without a key is labelled with its full number, as "code 256"
// shows. Letters are labelled in upper case, so 65 and 97 share "A", and the label for 228 is
// given as the two UTF-8 bytes of one letter.
INSTANTIATE_TEST_SUITE_P(Codes, Keys,
                         ::testing::Values(KeyCase{65, true, "A"}, KeyCase{97, true, "A"}, KeyCase{13, true, "Enter"},
                                           KeyCase{9, true, "Tab"}, KeyCase{3, true, "Ctrl+C"},
                                           KeyCase{27, true, "Escape"}, KeyCase{32, true, "Space"},
                                           KeyCase{0x141, true, "A"}, KeyCase{228, true, "\xC3\xA4"},
                                           KeyCase{28, false, "code 28"}, KeyCase{127, false, "code 127"},
                                           KeyCase{130, false, "code 130"}, KeyCase{256, false, "code 256"}));

TEST(ArrowShapeTest, CoversOnlyItsOpaquePixels)
{
    // Two by two pixels, opaque only at (0, 0) and (1, 1).
    const ArrowShape shape{Size{2, 2}, {true, false, false, true}};
    EXPECT_TRUE(shape.covers({0, 0}));
    EXPECT_FALSE(shape.covers({1, 0}));
    EXPECT_TRUE(shape.covers({1, 1}));
    // Columns run from 0 to 1, so x = 2 and x = -1 lie outside. Such points must be turned away by
    // the size before the pixel list is indexed.
    EXPECT_FALSE(shape.covers({2, 1}));
    EXPECT_FALSE(shape.covers({-1, 0}));
}

} // namespace
