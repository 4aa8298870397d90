// The recorder's plain logic without X: frame script lines read back by the
// player's own reader, key codes from keysyms, the timeline that keeps frame N
// and line N at one moment, step files read by the player's annotation reader,
// and the command line.
#include "demo/annotationfile.h"
#include "demo/framescript.h"
#include "overlays/builtinbitmaps.h"
#include "record/framescriptwriter.h"
#include "record/keycodes.h"
#include "record/recordoptions.h"
#include "record/stepannotation.h"
#include "record/timeline.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>

using namespace pladeno;

namespace {

// --- frame script lines ------------------------------------------------------

struct LineCase {
    const char* name;
    Point written;
    int key;
    std::string line;
    Point read;
    std::optional<int> readKey;
};

class ScriptLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ScriptLine, ReadsBackThroughThePlayersReader)
{
    const LineCase& c = GetParam();
    const std::string line = frameScriptLine(c.written, c.key);
    EXPECT_EQ(line, c.line + "\r\n");
    // Three frames: the lines must keep their slots and their fields.
    const FrameScript script = FrameScript::fromBytes(frameScriptLine({1, 2}) + line + frameScriptLine({3, 4}, 9));
    ASSERT_EQ(script.size(), 3u);
    EXPECT_EQ(script.positionAt(1), std::optional<Point>(c.read));
    EXPECT_EQ(script.keyAt(1), c.readKey);
    EXPECT_EQ(script.positionAt(2), std::optional<Point>(Point{3, 4}));
    EXPECT_EQ(script.keyAt(2), std::optional<int>(9));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptLine,
    ::testing::Values(LineCase{"Plain", {412, 318}, 0, "Mouse X=0412 Y=0318", {412, 318}, std::nullopt},
                      LineCase{"Origin", {0, 0}, 0, "Mouse X=0000 Y=0000", {0, 0}, std::nullopt},
                      LineCase{"WithKey", {5, 6}, 65, "Mouse X=0005 Y=0006 KeyCode=65", {5, 6}, 65},
                      LineCase{"ThreeDigitKey", {5, 6}, 222, "Mouse X=0005 Y=0006 KeyCode=222", {5, 6}, 222},
                      LineCase{"NegativeKeepsFourCharacters", {-12, -999}, 0, "Mouse X=-012 Y=-999", {-12, -999},
                               std::nullopt},
                      LineCase{"ClampedToTheFieldWidth", {-5000, 12345}, 300, "Mouse X=-999 Y=9999 KeyCode=255",
                               {-999, 9999}, 255}),
    [](const auto& info) { return std::string(info.param.name); });

// --- key codes -----------------------------------------------------------------

TEST(KeyCodes, KeysymsBecomeThePlayersVirtualKeys)
{
    const struct {
        std::uint32_t keysym;
        int code;
    } table[] = {{XK_a, 65},         {XK_z, 90},       {XK_A, 65},         {XK_0, 48},      {XK_9, 57},
                 {XK_Return, 13},    {XK_KP_Enter, 13}, {XK_BackSpace, 8}, {XK_Tab, 9},     {XK_space, 32},
                 {XK_Escape, 27},    {XK_F1, 112},     {XK_F12, 123},      {XK_Left, 0x25}, {XK_Down, 0x28},
                 {XK_KP_0, 0x60},    {XK_KP_Add, 0x6B}, {XK_period, 0xBE}, {XK_minus, 0xBD}, {XK_Delete, 0x2E},
                 {XK_Pause, 0x13},   {XK_eacute, 0},   {XK_VoidSymbol, 0}};
    for (const auto& row : table)
        EXPECT_EQ(virtualKeyFromKeysym(row.keysym), row.code) << std::hex << row.keysym;
}

TEST(KeyCodes, ModifiersTakeNoFrameAndOnlyMatchableKeysBecomeSteps)
{
    for (std::uint32_t k : {XK_Shift_L, XK_Shift_R, XK_Control_L, XK_Alt_L, XK_Super_L, XK_Caps_Lock,
                            XK_ISO_Level3_Shift})
        EXPECT_TRUE(isModifierKeysym(k)) << std::hex << k;
    for (std::uint32_t k : {XK_a, XK_Return, XK_F1, XK_space})
        EXPECT_FALSE(isModifierKeysym(k)) << std::hex << k;
    for (int code : {int('A'), int('Z'), int('0'), int('9'), 8, 9, 13, 32})
        EXPECT_TRUE(canBeKeyStep(code)) << code;
    // Escape asks to quit; the others type no character equal to their code.
    for (int code : {27, 0x25, 112, 0xBE, 0x13, 0})
        EXPECT_FALSE(canBeKeyStep(code)) << code;
    EXPECT_EQ(keyStepName('A'), "A");
    EXPECT_EQ(keyStepName(13), "Enter");
    EXPECT_EQ(keyStepName(9), "Tab");
}

// --- timeline ------------------------------------------------------------------

TEST(Timeline, FrameTimesAreExactAtEveryRate)
{
    for (int fps : {1, 7, 10, 24, 30, 60}) {
        RecordingTimeline t(fps);
        for (std::int64_t n : {0, 1, 2, 59, 600, 36000}) {
            EXPECT_EQ(t.frameTime(n), n * 1000000 / fps);
            EXPECT_EQ(t.frameAt(t.frameTime(n)), n) << fps << " " << n;
            if (n > 0) {
                EXPECT_EQ(t.frameAt(t.frameTime(n) - 1), n - 1) << fps << " " << n;
            }
        }
    }
}

struct Step {
    enum Kind { Capture, Click, Key, Finish } kind;
    std::int64_t t = 0;
    Point p;
    int key = 0;
};

Step cap(std::int64_t t, int x, int y) { return {Step::Capture, t, {x, y}, 0}; }
Step clk(std::int64_t t, int x, int y) { return {Step::Click, t, {x, y}, 0}; }
Step key(std::int64_t t, int code) { return {Step::Key, t, {}, code}; }
Step fin() { return {Step::Finish, 0, {}, 0}; }
ClosedFrame fr(std::int64_t i, int x, int y, int code = 0, bool clicked = false, bool repeat = false)
{
    return {i, {x, y}, code, clicked, repeat};
}

struct TimelineCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<ClosedFrame> closed;
};

class Timeline : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(Timeline, ClosesEachFrameOnceInOrder)
{
    RecordingTimeline timeline(10);
    std::vector<ClosedFrame> closed;
    for (const Step& s : GetParam().steps) {
        std::vector<ClosedFrame> now;
        switch (s.kind) {
        case Step::Capture: now = timeline.capture(s.t, s.p); break;
        case Step::Click: timeline.click(s.t, s.p); break;
        case Step::Key: timeline.key(s.t, s.key); break;
        case Step::Finish: now = timeline.finish(); break;
        }
        closed.insert(closed.end(), now.begin(), now.end());
    }
    ASSERT_EQ(closed.size(), GetParam().closed.size());
    for (std::size_t i = 0; i < closed.size(); ++i) {
        const ClosedFrame& got = closed[i];
        const ClosedFrame& want = GetParam().closed[i];
        EXPECT_EQ(got.index, want.index) << i;
        EXPECT_EQ(got.position, want.position) << i;
        EXPECT_EQ(got.keyCode, want.keyCode) << i;
        EXPECT_EQ(got.clicked, want.clicked) << i;
        EXPECT_EQ(got.repeat, want.repeat) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Timeline,
    ::testing::Values(
        TimelineCase{"OnTime",
                     {cap(0, 1, 1), cap(100000, 2, 2), cap(200500, 3, 3),
                      fin()},
                     {fr(0, 1, 1), fr(1, 2, 2), fr(2, 3, 3)}},
        // Capture of frame 1 came at 0.35 s: frames 1 and 2 repeat frame 0's
        // picture and position, the capture is frame 3.
        TimelineCase{"LateCaptureRepeatsThePreviousFrame",
                     {cap(0, 1, 1), cap(350000, 4, 4), fin()},
                     {fr(0, 1, 1), fr(1, 1, 1, 0, false, true), fr(2, 1, 1, 0, false, true), fr(3, 4, 4)}},
        // A click during frame 1's period: frame 1 (the screen before the
        // click) takes it, with the click's spot as its position.
        TimelineCase{"ClickBelongsToThePeriodItFellIn",
                     {cap(0, 1, 1), cap(100000, 2, 2), clk(150000, 7, 8),
                      cap(200000, 3, 3), fin()},
                     {fr(0, 1, 1), fr(1, 7, 8, 0, true), fr(2, 3, 3)}},
        TimelineCase{"SecondEventInAPeriodMovesToTheNextFrame",
                     {cap(0, 1, 1), key(10000, 65), key(20000, 66),
                      clk(30000, 9, 9), cap(100000, 2, 2), cap(200000, 3, 3),
                      cap(300000, 4, 4), fin()},
                     {fr(0, 1, 1, 65), fr(1, 2, 2, 66), fr(2, 9, 9, 0, true), fr(3, 4, 4)}},
        // Seen after its frame closed: the first open frame takes it.
        TimelineCase{"LateEventGoesToTheFirstOpenFrame",
                     {cap(0, 1, 1), cap(100000, 2, 2), key(50000, 13),
                      fin()},
                     {fr(0, 1, 1), fr(1, 2, 2, 13)}},
        TimelineCase{"TwoCapturesInOnePeriodKeepTheFirst",
                     {cap(0, 1, 1), cap(50000, 5, 5), fin()},
                     {fr(0, 1, 1)}},
        TimelineCase{"EventsLeftAtTheEndAreDropped",
                     {cap(0, 1, 1), key(10, 65), key(20, 66), fin()},
                     {fr(0, 1, 1, 65)}},
        TimelineCase{"NothingCapturedNothingClosed", {key(10, 65), fin()}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- step files ------------------------------------------------------------------

struct Applied {
    std::optional<std::int64_t> top, left, height, width, graphicLeft, graphicTop, interactive;
    std::string graphicName, graphicColor, caption;
    bool loadArrow = false;
};

Applied apply(const AnnotationFile& file)
{
    Applied a;
    for (const AnnotationSetting& s : file.settings) {
        switch (s.kind) {
        case SettingKind::Top: a.top = s.number; break;
        case SettingKind::Left: a.left = s.number; break;
        case SettingKind::Height: a.height = s.number; break;
        case SettingKind::Width: a.width = s.number; break;
        case SettingKind::GraphicLeft: a.graphicLeft = s.number; break;
        case SettingKind::GraphicTop: a.graphicTop = s.number; break;
        case SettingKind::GraphicName: a.graphicName = s.text; break;
        case SettingKind::GraphicColor: a.graphicColor = s.text; break;
        case SettingKind::Caption: a.caption = s.text; break;
        case SettingKind::LoadArrow: a.loadArrow = true; break;
        case SettingKind::Interactive: a.interactive = s.number; break;
        default: break;
        }
    }
    return a;
}

// The player's hit box around a spot: open, 49 by 29 pixels.
bool coversHitBox(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height, Point spot)
{
    return left < spot.x + 25 && left + width > spot.x - 24 && top < spot.y + 15 && top + height > spot.y - 14;
}

TEST(StepFiles, ClickStepPointsAnArrowAtTheSpotAndLeavesItFree)
{
    const Size area{1024, 768};
    const auto& names = builtinBitmapNames();
    for (Point spot : {Point{40, 60}, Point{1000, 20}, Point{10, 750}, Point{1010, 760}, Point{512, 384},
                       Point{0, 0}, Point{300, 700}}) {
        const AnnotationFile file = readAnnotationFile(clickStepAnnotation(spot, area, 3));
        ASSERT_EQ(file.failure(), nullptr) << file.failure()->error.value_or("");
        const Applied a = apply(file);
        EXPECT_EQ(a.interactive, 1);
        EXPECT_EQ(a.caption, "Step 3");
        EXPECT_TRUE(a.loadArrow);
        EXPECT_NE(std::find(names.begin(), names.end(), a.graphicName + a.graphicColor), names.end())
            << a.graphicName << a.graphicColor;
        ASSERT_TRUE(a.top && a.left && a.width && a.height && a.graphicLeft && a.graphicTop);
        EXPECT_FALSE(coversHitBox(*a.left, *a.top, *a.width, *a.height, spot)) << spot.x << "," << spot.y;
        EXPECT_FALSE(coversHitBox(*a.graphicLeft, *a.graphicTop, 44, 43, spot)) << spot.x << "," << spot.y;
        // Inside the video.
        EXPECT_GE(*a.left, 0);
        EXPECT_GE(*a.top, 0);
        EXPECT_LE(*a.left + *a.width, area.width);
        EXPECT_LE(*a.top + *a.height, area.height);
        // The arrow's named corner (its tip) is the one nearest the spot.
        const StepPlacement place = placeStep(spot, area);
        const int tipX = place.arrowName.back() == 'W' ? place.arrow.x : place.arrow.x + 43;
        const int tipY = place.arrowName[1] == 'N' ? place.arrow.y : place.arrow.y + 42;
        EXPECT_EQ(std::abs(tipX - spot.x), 16) << place.arrowName;
        EXPECT_EQ(std::abs(tipY - spot.y), 16) << place.arrowName;
    }
}

TEST(StepFiles, KeyStepNamesTheKeyAndHidesTheArrow)
{
    const struct {
        int key;
        const char* words;
    } table[] = {{'A', "Press the A key."}, {'7', "Press the 7 key."}, {13, "Press Enter."}, {9, "Press Tab."}};
    for (const auto& row : table) {
        const AnnotationFile file = readAnnotationFile(keyStepAnnotation(row.key, {100, 100}, {800, 600}, 1));
        ASSERT_EQ(file.failure(), nullptr);
        EXPECT_NE(file.bytes.find(row.words), std::string::npos) << row.words;
        const Applied a = apply(file);
        EXPECT_EQ(a.interactive, 1);
        EXPECT_EQ(a.graphicColor, "");
        EXPECT_FALSE(a.loadArrow);
    }
}

// --- command line ---------------------------------------------------------------

TEST(RecordCommandLine, AcceptsTheOptionsItDocuments)
{
    const RecordOptions o = readRecordOptions({"--fps", "30", "--duration=2.5", "--delay", "1", "--area",
                                               "640x480+10+20", "--codec", "msvideo1", "--steps", "--stop-key",
                                               "F12", "--replace", "out"});
    ASSERT_EQ(o.action, RecordOptions::Action::Record) << o.problem;
    EXPECT_EQ(o.fps, 30);
    EXPECT_EQ(o.duration, 2.5);
    EXPECT_EQ(o.delay, 1.0);
    EXPECT_EQ(o.area, (CaptureArea{640, 480, 10, 20}));
    EXPECT_EQ(o.codec, "msvideo1");
    EXPECT_TRUE(o.steps);
    EXPECT_EQ(o.stopKey, "F12");
    EXPECT_TRUE(o.replace);
    EXPECT_EQ(o.outputFolder, "out");

    const RecordOptions w = readRecordOptions({"--window", "0x1a00007", "--from", "in.mp4", "--", "-odd"});
    ASSERT_EQ(w.action, RecordOptions::Action::Import) << w.problem;
    EXPECT_EQ(w.window, 0x1a00007u);
    EXPECT_EQ(w.importFile, "in.mp4");
    EXPECT_EQ(w.outputFolder, "-odd");
    EXPECT_EQ(readRecordOptions({"--stop-key", "none", "o"}).stopKey, "");
    EXPECT_EQ(readRecordOptions({"o"}).fps, 10);
    EXPECT_EQ(readRecordOptions({"o"}).codec, "zmbv");
    EXPECT_FALSE(readRecordOptions({"o"}).replace);
    EXPECT_EQ(readRecordOptions({"-h"}).action, RecordOptions::Action::Help);
    EXPECT_EQ(readRecordOptions({"o", "--version"}).action, RecordOptions::Action::Version);
}

TEST(RecordCommandLine, RefusesWhatItCannotDo)
{
    const std::vector<std::vector<std::string>> wrong = {
        {},
        {"--fps", "0", "o"},
        {"--fps", "61", "o"},
        {"--fps", "ten", "o"},
        {"--fps"},
        {"--duration", "0", "o"},
        {"--duration", "-1", "o"},
        {"--delay", "x", "o"},
        {"--area", "640x480", "o"},
        {"--area", "0x480+0+0", "o"},
        {"--area", "640x480+-1+0", "o"},
        {"--window", "zz", "o"},
        {"--codec", "h264", "o"},
        {"--area", "10x10+0+0", "--window", "5", "o"},
        {"--bogus", "o"},
        {"a", "b"},
    };
    for (const auto& args : wrong) {
        const RecordOptions o = readRecordOptions(args);
        EXPECT_EQ(o.action, RecordOptions::Action::Wrong) << (args.empty() ? "" : args[0]);
        EXPECT_FALSE(o.problem.empty());
    }
}

} // namespace
