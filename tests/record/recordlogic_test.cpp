// The recorder's plain logic without X: key codes from keysyms, the timeline
// that keeps frame N and line N at one moment, step files read by the
// player's annotation reader, and the words a click's control is named with.
#include "demo/annotationfile.h"
#include "overlays/builtinbitmaps.h"
#include "demo/playthrough.h"
#include "record/controlname.h"
#include "record/keycodes.h"
#include "record/stepannotation.h"
#include "record/stepmaker.h"
#include "record/timeline.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>

using namespace pladeno;

namespace {

// --- key codes -----------------------------------------------------------------

// Each keystroke as the player reads it: the character the viewer's keystroke
// types, the kind of step it can be, and its name.
TEST(KeyCodes, KeystrokesBecomeTheCharacterThePlayerReads)
{
    // A keystroke is the keysym as typed, then the key's plain keysym, then the modifiers: Shift+8
    // is asterisk over 8. Letters fold to the capital's code, so "a" and "A" both give 65, and
    // Ctrl turns that into the control code, 83 - 64 = 19 for Ctrl+S. The kind cannot be told from
    // the code alone: Escape gives 27 and Alt+F gives 'F', yet both are messages.
    const struct {
        Keystroke key;
        int code;
        KeyStepKind kind;
        const char* name;
    } table[] = {
        {{XK_a, XK_a, 0}, 65, KeyStepKind::Text, "A"},
        {{XK_A, XK_a, kModShift}, 65, KeyStepKind::Text, "A"},
        {{XK_7, XK_7, 0}, '7', KeyStepKind::Text, "7"},
        {{XK_asterisk, XK_8, kModShift}, 42, KeyStepKind::Text, "*"},
        {{XK_period, XK_period, 0}, 46, KeyStepKind::Text, "."},
        {{XK_minus, XK_minus, 0}, 45, KeyStepKind::Text, "-"},
        {{XK_KP_Add, XK_KP_Add, 0}, 43, KeyStepKind::Text, "+"},
        {{XK_KP_7, XK_KP_Home, 0}, '7', KeyStepKind::Text, "7"},
        {{XK_space, XK_space, 0}, 32, KeyStepKind::Text, "Space"},
        {{XK_eacute, XK_eacute, 0}, 0xE9, KeyStepKind::Text, "\xC3\xA9"},
        {{XK_s, XK_s, kModCtrl}, 19, KeyStepKind::Key, "Ctrl+S"},
        {{XK_S, XK_s, kModCtrl | kModShift}, 19, KeyStepKind::Key, "Ctrl+Shift+S"},
        {{XK_Return, XK_Return, 0}, 13, KeyStepKind::Key, "Enter"},
        {{XK_KP_Enter, XK_KP_Enter, 0}, 13, KeyStepKind::Key, "Enter"},
        {{XK_BackSpace, XK_BackSpace, 0}, 8, KeyStepKind::Key, "Backspace"},
        {{XK_Tab, XK_Tab, 0}, 9, KeyStepKind::Key, "Tab"},
        // What the player cannot tell from another key, or that types nothing.
        {{XK_ISO_Left_Tab, XK_Tab, kModShift}, 0, KeyStepKind::Message, "Shift+Tab"},
        {{XK_f, XK_f, kModAlt}, 'F', KeyStepKind::Message, "Alt+F"},
        {{XK_F5, XK_F5, 0}, 0, KeyStepKind::Message, "F5"},
        {{XK_Left, XK_Left, 0}, 0, KeyStepKind::Message, "Left arrow"},
        {{XK_Escape, XK_Escape, 0}, 27, KeyStepKind::Message, "Escape"},
        {{XK_Delete, XK_Delete, 0}, 0, KeyStepKind::Message, "Delete"},
        {{XK_1, XK_1, kModCtrl}, 0, KeyStepKind::Message, "Ctrl+1"},
    };
    // The row's name is printed with a failure because the three functions are checked apart and
    // one row can fail in more than one of them.
    for (const auto& row : table) {
        EXPECT_EQ(typedCode(row.key), row.code) << row.name;
        EXPECT_EQ(keyStepKind(row.key), row.kind) << row.name;
        EXPECT_EQ(keystrokeName(row.key), row.name);
    }
    // The text keeps the case that the code folds away: this key's code is 65, but a step that
    // quotes what to type must say "a".
    EXPECT_EQ(typedText({XK_a, XK_a, 0}), "a");
    EXPECT_EQ(typedText({XK_asterisk, XK_8, kModShift}), "*");
    // A modifier pressed alone is no keystroke of its own; it shows up in the modifier bits of the
    // key pressed with it. Return, F1 and the space bar type no letter either, but must not be
    // taken for modifiers.
    for (std::uint32_t k : {XK_Shift_L, XK_Shift_R, XK_Control_L, XK_Alt_L, XK_Super_L, XK_Caps_Lock,
                            XK_ISO_Level3_Shift})
        EXPECT_TRUE(isModifierKeysym(k)) << std::hex << k;
    for (std::uint32_t k : {XK_a, XK_Return, XK_F1, XK_space})
        EXPECT_FALSE(isModifierKeysym(k)) << std::hex << k;
}

// Every code a key step waits for is one the checker takes for typable.
TEST(KeyCodes, KeyStepsWaitOnlyForTypableCodes)
{
    // The sweep covers the keysyms 0x20 to 0xFF, each plain, with Shift and with Ctrl. Keystrokes
    // that become messages are skipped, since no code is waited for there.
    for (std::uint32_t sym = 0x20; sym < 0x100; ++sym)
        for (unsigned mods : {0u, unsigned(kModShift), unsigned(kModCtrl)}) {
            // The same keysym stands in both places even under Shift, so the sweep also meets
            // pairs a real keyboard would not send, such as Shift with a lower-case letter.
            const Keystroke k{sym, sym, mods};
            if (keyStepKind(k) != KeyStepKind::Message) {
                EXPECT_TRUE(keyTypable(typedCode(k))) << std::hex << sym << " " << mods;
            }
        }
}

// --- timeline ------------------------------------------------------------------

TEST(Timeline, FrameTimesAreExactAtEveryRate)
{
    // Rates such as 7, 24, 30 and 60 do not divide a million, so their frame times are rounded
    // down to whole microseconds. At 7 fps frame 1 starts at 142857; 142857 * 7 / 1000000 rounded
    // down would be frame 0, so frameAt has to allow for the rounding to be the exact inverse of
    // frameTime.
    for (int fps : {1, 7, 10, 24, 30, 60}) {
        RecordingTimeline t(fps);
        for (std::int64_t n : {0, 1, 2, 59, 600, 36000}) {
            // The product is taken in 64 bits: for frame 36000 it is 36,000,000,000, far beyond an
            // int.
            EXPECT_EQ(t.frameTime(n), n * 1000000 / fps);
            EXPECT_EQ(t.frameAt(t.frameTime(n)), n) << fps << " " << n;
            if (n > 0) {
                // One microsecond before a frame starts still belongs to the frame before it, so
                // periods meet without gap or overlap.
                EXPECT_EQ(t.frameAt(t.frameTime(n) - 1), n - 1) << fps << " " << n;
            }
        }
    }
}

// One call on the timeline, as data for the table below. Which fields count depends on the kind: a
// key has no point, a capture or click no key code, and Finish uses neither time nor point.
struct Step {
    enum Kind { Capture, Click, Key, Finish } kind;
    std::int64_t t = 0;
    Point p;
    int key = 0;
};

// These helpers keep the table's rows short. Times are in microseconds.
Step cap(std::int64_t t, int x, int y) { return {Step::Capture, t, {x, y}, 0}; }
Step clk(std::int64_t t, int x, int y) { return {Step::Click, t, {x, y}, 0}; }
Step key(std::int64_t t, int code) { return {Step::Key, t, {}, code}; }
Step fin() { return {Step::Finish, 0, {}, 0}; }
// A frame expected from the timeline. Its gesture tag is not set here and not compared; these
// cases look at the index, position, key code and the two flags.
ClosedFrame fr(std::int64_t i, int x, int y, int code = 0, bool clicked = false, bool repeat = false)
{
    return {i, {x, y}, code, clicked, repeat};
}

// The expected frames are those of the whole run in order, whichever call closed them.
struct TimelineCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<ClosedFrame> closed;
};

class Timeline : public ::testing::TestWithParam<TimelineCase> {};

// Captures and the finish hand back closed frames; clicks and keys hand back nothing and wait in
// the timeline until a frame takes them. The frames of all calls are joined, so the case checks
// that none is missing, doubled or out of order.
TEST_P(Timeline, ClosesEachFrameOnceInOrder)
{
    // At 10 fps a period is 100,000 microseconds, so a capture at 350000 falls in period 3.
    RecordingTimeline timeline(10);
    std::vector<ClosedFrame> closed;
    for (const Step& s : GetParam().steps) {
        // Stays empty for clicks and keys, so appending it below adds nothing.
        std::vector<ClosedFrame> now;
        switch (s.kind) {
        case Step::Capture: now = timeline.capture(s.t, s.p); break;
        case Step::Click: timeline.click(s.t, s.p); break;
        case Step::Key: timeline.key(s.t, s.key); break;
        case Step::Finish: now = timeline.finish(); break;
        }
        closed.insert(closed.end(), now.begin(), now.end());
    }
    // Must stop the test on a mismatch, as the loop indexes both lists with one counter.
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

// A frame holds one event at most. In SecondEventInAPeriodMovesToTheNextFrame three events fall
// within frame 0's 100 ms: frame 0 takes 65, frame 1 takes 66 and frame 2 takes the click with its
// spot (9, 9) instead of the captured (3, 3). An event still waiting when the captures end has no
// frame to go to, which is why 66 is lost in EventsLeftAtTheEndAreDropped.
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

// --- step maker ------------------------------------------------------------------

// Drives a StepMaker at 10 fps with frames whose pictures name their frame
// (picture k for frame k, taken at the start of its period, unless a frame
// repeats the one before), as the recorder does.
struct Maker {
    // The 10 is the frame rate the times in these tests are written for, and 800 by 600 the size
    // of the recorded area.
    explicit Maker(int idleLimit = 0) : maker({10, true, {800, 600}, idleLimit}) {}

    // Pictures are made on demand and kept, so asking twice for k gives the same shared pointer
    // and not merely an equal byte, just as a repeated frame shares its picture. The number is one
    // byte, so frames must stay below 256.
    Picture pictureOf(std::int64_t k)
    {
        while (std::int64_t(pictures.size()) <= k)
            pictures.push_back(std::make_shared<const std::uint8_t>(std::uint8_t(pictures.size())));
        return pictures[std::size_t(k)];
    }
    // Adds a key press and returns its tag, which the test must then pass to frame() for the frame
    // that carries the key. The same keysym serves as typed and as plain one. The spot is also the
    // default position of frame().
    std::int64_t key(std::int64_t t, std::uint32_t sym, unsigned mods = 0)
    {
        Gesture g;
        g.kind = Gesture::Kind::Key;
        g.t = t;
        g.spot = {50, 50};
        g.key = {sym, sym, mods};
        return maker.add(g);
    }
    // Press and release in one go: the button comes up 50 ms later at the same spot, so the maker
    // sees a click and not a drag. A drag has to be built by hand.
    std::int64_t click(std::int64_t t, Point spot, Gesture::Kind kind = Gesture::Kind::Click, bool terminal = false)
    {
        Gesture g;
        g.kind = kind;
        g.t = t;
        g.spot = spot;
        g.onOwnTerminal = terminal;
        const std::int64_t tag = maker.add(g);
        maker.release(tag, t + 50000, spot);
        return tag;
    }
    // Frame `index` with its gesture; `picture` -1 for its own.
    void frame(std::int64_t index, std::int64_t tag = -1, Point at = {50, 50}, std::int64_t picture = -1)
    {
        // The key code, click and repeat flags stay at their defaults; the tag alone ties the
        // frame to its gesture. The picture's time is the start of its own period, so frame 5
        // showing picture 2 passes 200000, not 500000. A call may give back no frame or several,
        // hence the loop.
        ClosedFrame f;
        f.index = index;
        f.position = at;
        f.gesture = tag;
        const std::int64_t p = picture < 0 ? index : picture;
        for (MadeFrame& m : maker.frame(f, pictureOf(p), p * 100000))
            made.push_back(std::move(m));
    }
    // Collects what the maker still holds back, so `made` is complete only after this call. The
    // way the recording was stopped matters: an interrupt can take the last gestures away again.
    void finish(StepMaker::Stop stop = StepMaker::Stop::Other)
    {
        for (MadeFrame& m : maker.finish(stop))
            made.push_back(std::move(m));
    }
    // The picture is a single byte holding its number, so this tells which screen a made frame
    // shows, whatever index it ended up with.
    int pictureNumber(const MadeFrame& m) const { return *m.picture; }

    StepMaker maker;
    std::vector<Picture> pictures;
    std::vector<MadeFrame> made;
};

// Looks for the words anywhere in the step file. A frame without a step has an empty step file, so
// this is false for it.
bool says(const MadeFrame& m, const std::string& words)
{
    return m.stepFile.find(words) != std::string::npos;
}

// Three keys need three frames, because the player waits for one key on each. The frames carry the
// same instruction and the same step number, and differ in the "So far" line.
TEST(StepMaker, FastTypingIsOneStepShowingTheScreenBeforeIt)
{
    Maker m;
    // "hi" and Enter typed within 90 ms of frame 0's period; the timeline
    // gives each key a frame of its own.
    const auto h = m.key(10000, XK_h), i = m.key(50000, XK_i), enter = m.key(90000, XK_Return);
    m.frame(0, h);
    m.frame(1, i);
    m.frame(2, enter);
    m.frame(3);
    m.frame(4);
    m.finish();
    ASSERT_EQ(m.made.size(), 5u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(says(m.made[k], "Type \"hi\" and press Enter.")) << k;
        EXPECT_TRUE(says(m.made[k], "EDTITLE\r\nStep 1\r\n")) << k;
        EXPECT_TRUE(says(m.made[k], "IM\r\n")) << k;
        // The picture from before the first key, never the text typed ahead.
        EXPECT_EQ(m.pictureNumber(m.made[k]), 0) << k;
    }
    // The line tells what was typed before the frame's own key: nothing on the first, "h" on the
    // second, "hi" on the one waiting for Enter.
    EXPECT_FALSE(says(m.made[0], "So far"));
    EXPECT_TRUE(says(m.made[1], "So far: \"h\""));
    EXPECT_TRUE(says(m.made[2], "So far: \"hi\""));
    EXPECT_EQ(m.made[0].keyCode, 0); // the maker passes the timeline's code on
    // After the run the recording goes on with the real screen, and a frame without a gesture gets
    // no step file.
    EXPECT_EQ(m.pictureNumber(m.made[3]), 3);
    EXPECT_TRUE(m.made[3].stepFile.empty());
}

TEST(StepMaker, FramesBetweenTheKeysOfARunGo)
{
    // Pauses of 250 and 150 ms between the keys do not break the run, though frames without a
    // gesture lie between them.
    Maker m;
    const auto a = m.key(0, XK_a), b = m.key(250000, XK_b);
    m.frame(0, a);
    m.frame(1);
    m.frame(2, b);
    m.frame(3);
    // This key is added after frame 3 was handed in, and frame 3 must still go. The maker
    // therefore has to hold frames back until it knows whether the run continues.
    const auto star = m.key(400000, XK_asterisk, kModShift);
    m.frame(4, star);
    m.frame(5);
    m.finish();
    // Frames 1 and 3 went; "ab*" is one step on three frames after one
    // another, then the screen after it.
    ASSERT_EQ(m.made.size(), 4u);
    // Indexes are given anew once frames are dropped: frames 0, 2, 4 and 5 go in, and 0, 1, 2 and
    // 3 come out. Without that the script and the video would have gaps.
    EXPECT_EQ(m.made[2].index, 2);
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(says(m.made[k], "Type \"ab*\".")) << k << m.made[k].stepFile;
        EXPECT_EQ(m.pictureNumber(m.made[k]), 0) << k;
    }
    EXPECT_EQ(m.pictureNumber(m.made[3]), 5);
    EXPECT_EQ(m.made[3].index, 3);
    // Steps are counted per run, not per frame: three keys, one step.
    EXPECT_EQ(m.maker.stepsMade(), 1);
}

// A shortcut and a message each make a step of their own, and the typing after them starts a new
// one, so the asterisk is step 3. The IM line is what makes the player wait for the viewer's
// input; a message leaves it out and asks for Space instead.
TEST(StepMaker, KeysThePlayerCannotCheckBecomeMessagesAndOthersKeySteps)
{
    Maker m;
    const auto save = m.key(0, XK_s, kModCtrl), f5 = m.key(300000, XK_F5), star = m.key(600000, XK_asterisk);
    m.frame(0, save);
    m.frame(1);
    m.frame(2);
    m.frame(3, f5);
    m.frame(4);
    m.frame(5);
    m.frame(6, star);
    m.frame(7);
    m.finish();
    // Nothing is dropped here, as no two of the keys form a run: eight frames go in and eight come
    // out, so made[k] is frame k.
    ASSERT_EQ(m.made.size(), 8u);
    EXPECT_TRUE(says(m.made[0], "Press Ctrl+S.\\par}"));
    EXPECT_TRUE(says(m.made[0], "IM\r\n"));
    EXPECT_TRUE(says(m.made[3], "F5 is pressed here.\\par Press Space to go on."));
    EXPECT_FALSE(says(m.made[3], "IM\r\n"));
    EXPECT_TRUE(says(m.made[6], "Type *.\\par}"));
    EXPECT_TRUE(says(m.made[6], "EDTITLE\r\nStep 3\r\n"));
}

// The pointer has to be at the spot before the click happens. Frame 1, directly before the click's
// frame, has its (150, 90) replaced by (200, 100), while frame 0 keeps its own position.
TEST(StepMaker, TheFrameBeforeAClickCarriesItsSpot)
{
    Maker m;
    m.frame(0, -1, {5, 5});
    const auto c = m.click(150000, {200, 100});
    m.frame(1, -1, {150, 90});
    m.frame(2, c, {200, 100});
    m.frame(3, -1, {200, 100});
    m.finish();
    ASSERT_EQ(m.made.size(), 4u);
    EXPECT_EQ(m.made[0].position, (Point{5, 5}));
    EXPECT_EQ(m.made[1].position, (Point{200, 100}));
    EXPECT_TRUE(says(m.made[2], "Click here."));
}

// Four presses make three steps, since the double click is one. Its second click keeps its frame
// but loses its step file, so the indexes of `made` still match the frames fed in.
TEST(StepMaker, DoubleClicksRightClicksDragsAndTheWheel)
{
    Maker m;
    const auto first = m.click(0, {100, 100});
    const auto second = m.click(200000, {101, 100});
    // The second click comes 200 ms after the first and one pixel beside it, near enough in both
    // time and place to be merged.
    EXPECT_TRUE(m.maker.merged(second));
    // The name arrives after the merge and is worded for a single click; the step must still say
    // "Double-click". It is given to the first tag, the one whose step remains.
    m.maker.name(first, "Click the \"notes.txt\" item.");
    const auto right = m.click(1000000, {300, 300}, Gesture::Kind::RightClick);
    // The kind is left at its default. What makes this a drag is the release 190 pixels from the
    // press.
    Gesture drag;
    drag.t = 2000000;
    drag.spot = {10, 10};
    const auto dragTag = m.maker.add(drag);
    m.maker.release(dragTag, 2400000, {200, 10});
    m.frame(0, first, {100, 100});
    m.frame(1);
    m.frame(2, second, {101, 100});
    for (int k = 3; k < 10; ++k)
        m.frame(k);
    m.frame(10, right, {300, 300});
    for (int k = 11; k < 20; ++k)
        m.frame(k);
    m.frame(20, dragTag, {10, 10});
    m.frame(21);
    m.finish();
    EXPECT_TRUE(says(m.made[0], "Double-click the \"notes.txt\" item."));
    EXPECT_TRUE(says(m.made[0], "IM\r\n"));
    EXPECT_TRUE(m.made[2].stepFile.empty());
    EXPECT_TRUE(says(m.made[10], "Right-click here.\\par Press Space to go on."));
    EXPECT_FALSE(says(m.made[10], "IM\r\n"));
    EXPECT_TRUE(says(m.made[20], "Drag from here."));
    EXPECT_FALSE(says(m.made[20], "IM\r\n"));
    EXPECT_EQ(m.maker.stepsMade(), 3);
}

// The user goes to the terminal and presses Ctrl+C to stop the recorder, which must not become
// part of the lesson. Frames 6 to 9 go, from the terminal's click to the end, and with them the
// plain frames 7 and 8; frames 0 to 5 remain.
TEST(StepMaker, CtrlCInTheOwnTerminalLeavesNoTrace)
{
    Maker m;
    const auto seven = m.click(0, {10, 10});
    m.frame(0, seven, {10, 10});
    m.frame(1);
    m.frame(2);
    m.frame(3);
    m.frame(4);
    m.frame(5);
    const auto terminal = m.click(600000, {700, 500}, Gesture::Kind::Click, true);
    m.frame(6, terminal, {700, 500});
    m.frame(7);
    m.frame(8);
    const auto ctrlC = m.key(900000, XK_c, kModCtrl);
    m.frame(9, ctrlC);
    m.finish(StepMaker::Stop::Interrupt);
    // The frame before the terminal's click took its spot; it stays, at
    // the spot of the frame before.
    ASSERT_EQ(m.made.size(), 6u);
    // The one step left is the click at (10, 10), which was not on the recorder's terminal.
    EXPECT_EQ(m.maker.stepsMade(), 1);

    // Stopped otherwise, the same gestures stay.
    Maker kept;
    // The terminal click alone is no reason to cut: here the stop is not an interrupt, so both the
    // click and the Ctrl+C keep their frames.
    const auto t2 = kept.click(0, {700, 500}, Gesture::Kind::Click, true);
    kept.frame(0, t2, {700, 500});
    const auto c2 = kept.key(150000, XK_c, kModCtrl);
    kept.frame(1, c2);
    kept.finish(StepMaker::Stop::Other);
    EXPECT_EQ(kept.made.size(), 2u);
}

TEST(StepMaker, StillStretchesAreShortenedToTheIdleLimit)
{
    // The limit counts frames, not seconds: ten still frames at 10 fps last one second and would
    // fit into three seconds, yet seven of them go.
    Maker m(3);
    m.frame(0);
    // These ten frames pass picture 0 again, which makes them still. Frame 11 then brings its own
    // picture and ends the stretch.
    for (int k = 1; k <= 10; ++k)
        m.frame(k, -1, {50, 50}, 0);
    m.frame(11);
    const auto a = m.key(1250000, XK_a);
    // The key's frame shows picture 11 once more, but it carries a gesture and has to stay.
    m.frame(12, a, {50, 50}, 11);
    m.finish();
    // Frame 0 and three still ones, then the change, then the key.
    ASSERT_EQ(m.made.size(), 6u);
    EXPECT_EQ(m.pictureNumber(m.made[4]), 11);
    // The frames left are numbered without gaps, 0 to 5, although 0 to 12 went in.
    for (std::size_t k = 0; k < m.made.size(); ++k)
        EXPECT_EQ(m.made[k].index, std::int64_t(k));
}

// --- step files ------------------------------------------------------------------

struct Applied {
    // The numbers are optional so that a setting missing from the file can be told from one that
    // is 0. The strings cannot make that difference: an empty one may be either.
    std::optional<std::int64_t> top, left, height, width, graphicLeft, graphicTop, interactive;
    std::string graphicName, graphicColor, caption;
    bool loadArrow = false;
};

// Plays the settings in file order, so a later one of the same kind replaces an earlier one. Kinds
// these tests do not look at are passed over.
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
    // The box takes the pixels from 24 left to 24 right of the spot and from 14 above to 14 below.
    // For a spot at x = 100 that is 76 to 124: a window whose left is 125 is free of it, as is one
    // whose left plus width is 76.
    return left < spot.x + 25 && left + width > spot.x - 24 && top < spot.y + 15 && top + height > spot.y - 14;
}

TEST(StepFiles, ClickStepPointsAnArrowAtTheSpotAndLeavesItFree)
{
    const Size area{1024, 768};
    const auto& names = builtinBitmapNames();
    // The spots lie near the corners and edges as well as in the middle, so the window and the
    // arrow have to change sides to fit into the video.
    for (Point spot : {Point{40, 60}, Point{1000, 20}, Point{10, 750}, Point{1010, 760}, Point{512, 384},
                       Point{0, 0}, Point{300, 700}}) {
        const AnnotationFile file = readAnnotationFile(clickStepAnnotation(spot, area, 3));
        ASSERT_EQ(file.failure(), nullptr) << file.failure()->error.value_or("");
        const Applied a = apply(file);
        EXPECT_EQ(a.interactive, 1);
        EXPECT_EQ(a.caption, "Step 3");
        EXPECT_TRUE(a.loadArrow);
        // The file names the bitmap in two parts, shape and colour; joined, as in "ANW" and "R",
        // they must be one of the player's built-in bitmaps or there would be no arrow to draw.
        EXPECT_NE(std::find(names.begin(), names.end(), a.graphicName + a.graphicColor), names.end())
            << a.graphicName << a.graphicColor;
        // Must stop the test if one is missing, as the values are read out unchecked below.
        ASSERT_TRUE(a.top && a.left && a.width && a.height && a.graphicLeft && a.graphicTop);
        EXPECT_FALSE(coversHitBox(*a.left, *a.top, *a.width, *a.height, spot)) << spot.x << "," << spot.y;
        // The arrow is 44 by 43 pixels. Its tip is 16 pixels from the spot both ways, which across
        // is still within the box's 24, but up or down is past its 14; the height is what keeps it
        // clear.
        EXPECT_FALSE(coversHitBox(*a.graphicLeft, *a.graphicTop, 44, 43, spot)) << spot.x << "," << spot.y;
        // Inside the video.
        EXPECT_GE(*a.left, 0);
        EXPECT_GE(*a.top, 0);
        EXPECT_LE(*a.left + *a.width, area.width);
        EXPECT_LE(*a.top + *a.height, area.height);
        // The arrow's named corner (its tip) is the one nearest the spot.
        const StepPlacement place = placeStep(spot, area);
        // The name gives the tip's corner: its second letter is N or S, its last W or E. For an E
        // or S tip the arrow's last column or row counts, 43 or 42 pixels on. With the spot (1010,
        // 760) and the ASE arrow at (951, 702), the tip is at 994 and 744, 16 short of the spot
        // both ways.
        const int tipX = place.arrowName.back() == 'W' ? place.arrow.x : place.arrow.x + 43;
        const int tipY = place.arrowName[1] == 'N' ? place.arrow.y : place.arrow.y + 42;
        EXPECT_EQ(std::abs(tipX - spot.x), 16) << place.arrowName;
        EXPECT_EQ(std::abs(tipY - spot.y), 16) << place.arrowName;
    }
}

TEST(StepFiles, MessagesHideTheArrowOrPointItAndSayTheirWords)
{
    // The first flag makes the step wait for the viewer's input, the second shows the arrow. An
    // arrow is hidden by leaving its colour empty; its name and place are still written.
    const AnnotationFile key = readAnnotationFile(stepAnnotation({"Press Ctrl+S."}, true, false, {100, 100}, {800, 600}, 1));
    ASSERT_EQ(key.failure(), nullptr);
    EXPECT_NE(key.bytes.find("Press Ctrl+S."), std::string::npos);
    EXPECT_EQ(apply(key).interactive, 1);
    EXPECT_EQ(apply(key).graphicColor, "");
    const AnnotationFile said = readAnnotationFile(
        stepAnnotation({"Right-click here.", "Press Space to go on."}, false, true, {100, 100}, {800, 600}, 2));
    ASSERT_EQ(said.failure(), nullptr);
    EXPECT_EQ(apply(said).interactive, 0);
    EXPECT_EQ(apply(said).graphicColor, "R");
    // Outside ASCII: the page's characters as bytes, the rest as \u.
    const std::string menu = stepAnnotation({"Choose Edit \xE2\x96\xB8 Preferences\xE2\x80\xA6."}, true, true,
                                            {10, 10}, {800, 600}, 3);
    EXPECT_NE(menu.find("Choose Edit \\u9656? Preferences\\'85."), std::string::npos) << menu;
}

// The step files' exact bytes: what recordings already made hold, so that a
// player, a checker or a diff sees no change between recorder versions.
TEST(StepFiles, KeepTheirExactBytes)
{
    const std::string message = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\\f0\\fs24 ";
    // The settings after the message, in the order and with the line ends they are written. The
    // window's height and width are fixed at 110 and 260, and IM is always there, so this fits
    // interactive steps alone.
    const auto block = [](const char* title, const char* top, const char* left, const char* arrow,
                          const char* arrowLeft, const char* arrowTop, const char* color) {
        return std::string("EDCOLOR\r\nclCream\r\nEDTITLE\r\n") + title + "\r\nTOP\r\n" + top + "\r\nLEFT\r\n" + left
            + "\r\nHEIGHT\r\n110\r\nWIDTH\r\n260\r\nGraphicName\r\n" + arrow + "\r\nGraphicLeft\r\n" + arrowLeft
            + "\r\nGraphicTop\r\n" + arrowTop + "\r\nGraphicColor\r\n" + color + "\r\nIM\r\n\r\n";
    };
    // With room below and to the right, the arrow starts 16 past the spot, at (56, 76), and the
    // window where the arrow ends: 56 + 44 = 100 and 76 + 43 = 119.
    EXPECT_EQ(clickStepAnnotation({40, 60}, {1024, 768}, 3),
              message + "Click here.\\par}\r\n" + block("Step 3", "119", "100", "ANW", "56", "76", "R"));
    // Near the bottom right corner the layout is turned round: the window ends at 690 + 260 = 950
    // and 591 + 110 = 701, one short of the arrow at (951, 702).
    EXPECT_EQ(clickStepAnnotation({1010, 760}, {1024, 768}, 12),
              message + "Click here.\\par}\r\n" + block("Step 12", "591", "690", "ASE", "951", "702", "R"));
    EXPECT_EQ(stepAnnotation({"Press Enter."}, true, false, {100, 100}, {800, 600}, 1),
              message + "Press Enter.\\par}\r\n" + block("Step 1", "159", "160", "ANW", "116", "116", ""));
    // A video smaller than the window: the window is not pulled inside it.
    EXPECT_EQ(stepAnnotation({"Type \"ab\".", "So far: \"a\""}, true, false, {-5, 2000}, {100, 50}, 7),
              message + "Type \"ab\".\\par So far: \"a\"\\par}\r\n"
                  + block("Step 7", "1831", "55", "ASW", "11", "1942", ""));
}

// --- control names -------------------------------------------------------------

// What the accessibility bus says about a control, worded as a step.
TEST(ControlNames, FactsBecomeTheStepsWords)
{
    const std::string sep = " \xE2\x96\xB8 ";
    // The facts are the role, the name, whether the box is checked, the menus leading to the item,
    // and whether it is in a combo box's list. The checked state is the one before the click, so a
    // checked box says "Uncheck". A menu is opened if no menu leads to it and chosen if one does.
    // Three dots at the end of a name become a single ellipsis character.
    const struct {
        ControlFacts facts;
        std::string words;
    } table[] = {
        {{"toggle button", "7", false, {}, false}, "Click the \"7\" button."},
        {{"push button", "OK", false, {}, false}, "Click the \"OK\" button."},
        {{"menu", "Edit", false, {}, false}, "Open the \"Edit\" menu."},
        {{"menu item", "Preferences...", false, {"Edit"}, false}, "Choose Edit" + sep + "Preferences\xE2\x80\xA6."},
        {{"radio menu item", "Decimal", false, {"Calculator", "Number bases"}, false},
         "Choose Calculator" + sep + "Number bases" + sep + "Decimal."},
        {{"menu", "Number bases", false, {"Calculator"}, false}, "Choose Calculator" + sep + "Number bases."},
        // An item of a combo box's list is picked, not chosen from a menu.
        {{"menu item", "Green", false, {}, true}, "Select \"Green\"."},
        {{"combo box", "Colour", false, {}, false}, "Open the \"Colour\" list."},
        {{"check box", "Number base units", true, {}, false}, "Uncheck \"Number base units\"."},
        {{"check box", "Show toolbar", false, {}, false}, "Check \"Show toolbar\"."},
        {{"check menu item", "Show menu bar", true, {"View"}, false}, "Uncheck \"Show menu bar\"."},
        {{"text", "Name", false, {}, false}, "Click in the \"Name\" box."},
        {{"text", "", false, {}, false}, "Click in the box."},
        {{"page tab", "Display", false, {}, false}, "Click the \"Display\" tab."},
        {{"list item", "Blue", false, {}, false}, "Select \"Blue\"."},
        {{"label", "Result font:", false, {}, false}, "Click \"Result font:\"."},
        // Nothing to name: the step says "Click here.".
        {{"push button", "", false, {}, false}, ""},
        {{"filler", "", false, {}, false}, ""},
    };
    for (const auto& row : table)
        EXPECT_EQ(clickWords(row.facts), row.words) << row.facts.role << " " << row.facts.name;
}

// A click on a menu's item is named after the item that was selected when
// the button went down, also once the menu has closed; not after an item
// left before, nor one that only came under the pointer after the press (the
// list the press opened).
TEST(ControlNames, TheItemSelectedAtThePressIsTheOneChosen)
{
    // Both are 334 by 25 pixels, Cut at (39, 25) and Preferences at (39, 101), so that each of the
    // two points below lies in one item only.
    const CaptureArea cut{334, 25, 39, 25}, preferences{334, 25, 39, 101};
    const Point onPreferences{69, 114}, onCut{69, 30};
    // Each item has its area, its words and the times from which and until which it was selected.
    const std::deque<SelectedItem> items{
        {cut, "Choose Edit \xE2\x96\xB8 Cut.", 1000, 2000},
        {preferences, "Choose Edit \xE2\x96\xB8 Preferences\xE2\x80\xA6.", 2000, 5000},
    };
    // Place and time must both fit. The end of the selection still counts and the moment after it
    // does not: a press at 5000 finds Preferences, one at 5001 finds nothing. An empty answer
    // means that no item was chosen.
    const struct {
        const char* what;
        Point spot;
        std::int64_t pressedAt;
        std::string words;
    } table[] = {
        {"pressed on the selected item, its menu closed since", onPreferences, 4000, items[1].words},
        {"pressed on the selected item, its menu still open", onPreferences, 5000, items[1].words},
        {"pressed where an item was, after the menu closed", onPreferences, 5001, ""},
        {"pressed on an item no longer selected", onCut, 4000, ""},
        {"pressed on an item while it was selected", onCut, 1500, items[0].words},
        {"pressed before the item was selected", onPreferences, 1999, ""},
        {"pressed outside every item", {10, 10}, 4000, ""},
    };
    for (const auto& row : table)
        EXPECT_EQ(chosenItem(items, row.spot, row.pressedAt), row.words) << row.what;
    // The latest selection wins where two lay at one place.
    std::deque<SelectedItem> again = items;
    // An item without an end time is still selected. At 4000 both this one, from 3000, and
    // Preferences, from 2000 to 5000, cover the spot, and the later one must win.
    again.push_back({preferences, "Choose Edit \xE2\x96\xB8 Paste.", 3000, std::nullopt});
    EXPECT_EQ(chosenItem(again, onPreferences, 4000), again.back().words);
}

TEST(ControlNames, OnlyWindowsInsideTheOneOnTopAreSearchedFirst)
{
    // CaptureArea is width, height, x, y; the top window a manager's frame.
    const CaptureArea top{660, 420, 100, 80};
    // The top window spans 100 to 760 across and 80 to 500 down. The rounding case reaches from 99
    // to 761 and from 79 to 501, one pixel out on each side, and still counts as inside. The
    // window of no size lies within these bounds but is refused, as it has nothing to click on.
    const struct {
        const char* what;
        CaptureArea window;
        bool inside;
    } table[] = {
        {"the framed client inside", {640, 380, 110, 110}, true},
        {"the window exactly", top, true},
        {"a border's rounding", {662, 422, 99, 79}, true},
        {"a larger window under it", {1024, 768, 0, 0}, false},
        {"a window beside it that overlaps", {300, 200, 700, 100}, false},
        {"a window of no size", {0, 0, 200, 200}, false},
    };
    for (const auto& row : table)
        EXPECT_EQ(windowLiesWithin(row.window, top), row.inside) << row.what;
}

} // namespace
