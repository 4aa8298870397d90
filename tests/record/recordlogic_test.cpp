// The recorder's plain logic without X: key codes from keysyms, the timeline
// that keeps frame N and line N at one moment, and step files read by the
// player's annotation reader.
#include "demo/annotationfile.h"
#include "overlays/builtinbitmaps.h"
#include "record/keycodes.h"
#include "record/stepannotation.h"
#include "record/timeline.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>

using namespace pladeno;

namespace {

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

// The step files' exact bytes: what recordings already made hold, so that a
// player, a checker or a diff sees no change between recorder versions.
TEST(StepFiles, KeepTheirExactBytes)
{
    const std::string message = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\\f0\\fs24 ";
    const auto block = [](const char* title, const char* top, const char* left, const char* arrow,
                          const char* arrowLeft, const char* arrowTop, const char* color) {
        return std::string("EDCOLOR\r\nclCream\r\nEDTITLE\r\n") + title + "\r\nTOP\r\n" + top + "\r\nLEFT\r\n" + left
            + "\r\nHEIGHT\r\n110\r\nWIDTH\r\n260\r\nGraphicName\r\n" + arrow + "\r\nGraphicLeft\r\n" + arrowLeft
            + "\r\nGraphicTop\r\n" + arrowTop + "\r\nGraphicColor\r\n" + color + "\r\nIM\r\n\r\n";
    };
    EXPECT_EQ(clickStepAnnotation({40, 60}, {1024, 768}, 3),
              message + "Click here.\\par}\r\n" + block("Step 3", "119", "100", "ANW", "56", "76", "R"));
    EXPECT_EQ(clickStepAnnotation({1010, 760}, {1024, 768}, 12),
              message + "Click here.\\par}\r\n" + block("Step 12", "591", "690", "ASE", "951", "702", "R"));
    EXPECT_EQ(keyStepAnnotation(13, {100, 100}, {800, 600}, 1),
              message + "Press Enter.\\par}\r\n" + block("Step 1", "159", "160", "ANW", "116", "116", ""));
    // A video smaller than the window: the window is not pulled inside it.
    EXPECT_EQ(keyStepAnnotation('A', {-5, 2000}, {100, 50}, 7),
              message + "Press the A key.\\par}\r\n" + block("Step 7", "1831", "55", "ASW", "11", "1942", ""));
}

} // namespace
