// The interactive steps and their handlers, driven with a scripted desktop and
// a recording view in virtual time over a frame script built from lines: what
// counts as a hit or a miss in each window, when the counters grow and reset,
// when hints show and how long they block, and which waits end how.
#include "demo/framescript.h"
#include "interaction/interactivesteps.h"
#include "base/errors.h"
#include "tests/support/fakedesktop.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace pladeno {
namespace {

using testing::FakeDesktop;

// Records what the steps do to the windows, with the virtual time of each.
class RecordingView : public InteractionView {
public:
    explicit RecordingView(FakeDesktop& desktop) : desktop_(desktop) {}

    struct Entry {
        std::string what;
        double atMs;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    std::vector<Entry> log;
    // Starts visible. hideInfo and closeInfo both clear it, so the tests read a false value as a
    // hit, whichever of the two came; the log keeps them apart.
    bool info = true;
    // A count, not a flag, because a message handled while one hint is up can open a second inside
    // it.
    int hintsOpen = 0;

    bool infoVisible() override { return info; }
    void hideInfo() override { info = false; note("hideInfo"); }
    void closeInfo() override { info = false; note("closeInfo"); }
    void showInfoAgain() override { note("showInfoAgain"); }
    void showKeyHint(const std::string& labelText) override
    {
        ++hintsOpen;
        note("hint " + labelText);
    }
    void closeKeyHint() override
    {
        --hintsOpen;
        note("closeHint");
    }
    void drawClickText(const std::string& text, Point at) override
    {
        note("draw " + text + " " + std::to_string(at.x) + "," + std::to_string(at.y));
    }
    void repaintFrame() override { note("repaint"); }

    std::vector<std::string> hints() const
    {
        std::vector<std::string> out;
        for (const auto& e : log)
            if (e.what.rfind("hint ", 0) == 0)
                out.push_back(e.what.substr(5));
        return out;
    }
    int count(const std::string& what) const
    {
        int n = 0;
        for (const auto& e : log)
            n += e.what == what;
        return n;
    }

private:
    void note(std::string what) { log.push_back({std::move(what), desktop_.nowMs}); }
    FakeDesktop& desktop_;
};

// The recorded spot of frame 0 lies at screen (112 + 400, 84 + 300).
constexpr Point kSpot{512, 384};

struct Rig {
    FakeDesktop desktop;
    PlayState state;
    RecordingView view{desktop};
    InteractiveSteps steps{state, desktop, view};
    FrameScript script;
    // Frame 0 of a video drawn at (112, 84).
    FrameContext frame{0, {112, 84}, &script, "/demo/"};

    // One line stands for one frame, so the default script has frame 0 with its pointer at (400,
    // 300) and no key. Interactive mode is switched on because outside it the steps return without
    // acting.
    explicit Rig(std::vector<std::string> lines = {"Mouse X=0400 Y=0300"}) : script(std::move(lines))
    {
        state.interactive = true;
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // A click on the player window with the pointer at `p`.
    void click(Point p)
    {
        // The handler takes no position and reads the pointer from the desktop, so the cursor has
        // to be moved before the press; the press stores it as the point that checkClick judges
        // later.
        desktop.cursor = p;
        steps.playerMousePressed();
    }

    // Wrong keys typed into the information window before any key was
    // looked up: each counts, none shows a hint.
    void missKeys(int count)
    {
        for (int i = 0; i < count; ++i)
            steps.messageKeyTyped('\x01');
    }
    // A pass of the information-window wait on a frame whose line records
    // `key` and no position: the key is looked up, no click is judged.
    void lookUpKey(std::int32_t key)
    {
        const FrameScript keyLine({"KeyCode=" + std::to_string(key)});
        steps.checkClick(FrameContext{0, frame.videoOrigin, &keyLine, frame.demoFolder});
    }
    // Runs `body` as handlers run while the key step of a frame whose line
    // records `key` waits; if `body` leaves the step waiting, the wait then
    // gives up as it does when the program ends.
    void inKeyWait(std::int32_t key, const std::function<void()>& body)
    {
        const FrameScript keyLine({"KeyCode=" + std::to_string(key)});
        bool ran = false;
        desktop.post([&] {
            ran = true;
            body();
            if (steps.waitingForKey())
                desktop.requestTerminate();
        });
        steps.waitForKey(FrameContext{0, frame.videoOrigin, &keyLine, frame.demoFolder});
        EXPECT_TRUE(ran) << "the key step did not wait";
    }
};

// --- helpers -----------------------------------------------------------------

TEST(KeyNames, FullTableNamesBackspaceTabEnter)
{
    EXPECT_EQ(keyName(8, KeyNames::Full), "Backspace");
    EXPECT_EQ(keyName(9, KeyNames::Full), "Tab");
    EXPECT_EQ(keyName(13, KeyNames::Full), "Enter");
    EXPECT_EQ(keyName(65, KeyNames::Full), "A");
    EXPECT_EQ(keyName(97, KeyNames::Full), "a");
}

TEST(KeyNames, InformationWindowNamesEnterOnly)
{
    EXPECT_EQ(keyName(8, KeyNames::EnterOnly), "\x08");
    EXPECT_EQ(keyName(9, KeyNames::EnterOnly), "\t");
    EXPECT_EQ(keyName(13, KeyNames::EnterOnly), "Enter");
}

// Names are looked up by the whole code, characters by its low byte. So 256 + 13 = 269 matches no
// name and falls back to byte 13, a bare carriage return, while 192 becomes the single byte C0
// with no conversion to another encoding.
TEST(KeyNames, CodesAbove255ByTheirLowByteButNamedOnlyForExactCodes)
{
    EXPECT_EQ(keyName(256 + 65, KeyNames::Full), "A");
    EXPECT_EQ(keyName(256 + 13, KeyNames::Full), "\r");
    EXPECT_EQ(keyName(192, KeyNames::Full), "\xC0");
}

TEST(KeyHint, LabelText)
{
    EXPECT_EQ(keyHintText(keyName(65, KeyNames::Full)), "Press \"A\".");
    EXPECT_EQ(keyHintText(keyName(13, KeyNames::EnterOnly)), "Press \"Enter\".");
}

// The brace is the character right after 'z', so it catches a range that reaches one too far. The
// byte E0 is negative where char is signed and must come back unchanged.
TEST(UpCase, OnlyAToZ)
{
    EXPECT_EQ(upCase('a'), 'A');
    EXPECT_EQ(upCase('z'), 'Z');
    EXPECT_EQ(upCase('A'), 'A');
    EXPECT_EQ(upCase('1'), '1');
    EXPECT_EQ(upCase('\xE0'), '\xE0');  // a grave stays lower case
    EXPECT_EQ(upCase('{'), '{');
}

// --- the hit box ---------------------------------------------------------------

struct HitCase {
    const char* name;
    int dx, dy;
    bool hit;
};

class HitBox : public ::testing::TestWithParam<HitCase> {};

TEST_P(HitBox, OpenRectangleAroundTheRecordedSpot)
{
    Rig rig;
    const HitCase& c = GetParam();
    rig.click({kSpot.x + c.dx, kSpot.y + c.dy});
    rig.steps.checkClick(rig.frame);
    EXPECT_EQ(!rig.view.info, c.hit);
    EXPECT_EQ(!rig.state.interactive, c.hit);
    EXPECT_FALSE(rig.steps.pendingClick());
}

// All four borders are tried exactly on the line. InsideXOnBottomBorder has x in range and y on
// the border, which shows that one good axis is not enough.
INSTANTIATE_TEST_SUITE_P(
    Table, HitBox,
    ::testing::Values(HitCase{"Centre", 0, 0, true}, HitCase{"RightBelowCorner", 24, 14, true},
                      HitCase{"LeftAboveCorner", -24, -14, true}, HitCase{"RightBorder", 25, 0, false},
                      HitCase{"LeftBorder", -25, 0, false}, HitCase{"BottomBorder", 0, 15, false},
                      HitCase{"TopBorder", 0, -15, false}, HitCase{"InsideXOnBottomBorder", 24, 15, false},
                      HitCase{"FarAway", 300, -200, false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the click step --------------------------------------------------------------

TEST(ClickStep, FirstWrongClickBeepsSecondAndLaterFlashAndBeep)
{
    Rig rig;
    const Point wrong{kSpot.x + 100, kSpot.y};

    rig.click(wrong);
    EXPECT_EQ(rig.steps.clickMisses(), 1);  // the mouse-down counts
    EXPECT_EQ(rig.desktop.beeps, 0);      // and does not beep in interactive mode
    rig.steps.checkClick(rig.frame);
    EXPECT_EQ(rig.desktop.beeps, 1);
    EXPECT_EQ(rig.steps.clickMisses(), 2);
    EXPECT_EQ(rig.view.count("repaint"), 0);

    rig.click(wrong);
    rig.steps.checkClick(rig.frame);
    EXPECT_EQ(rig.desktop.beeps, 2);
    EXPECT_EQ(rig.steps.clickMisses(), 3);  // kept, so every later miss flashes
    EXPECT_EQ(rig.view.count("draw Click 487,369"), 3);

    rig.click(wrong);
    rig.steps.checkClick(rig.frame);
    EXPECT_EQ(rig.desktop.beeps, 3);
    EXPECT_EQ(rig.steps.clickMisses(), 4);
    EXPECT_EQ(rig.view.count("draw Click 487,369"), 6);
    EXPECT_TRUE(rig.view.info);
    EXPECT_TRUE(rig.state.interactive);
}

TEST(ClickStep, AClickOnTheSpotDuringTheFlashIsAHit)
{
    // The flash handles events between its writes; the viewer's right click
    // made then is judged at the next pass, not dropped with the miss.
    Rig rig;
    const Point wrong{kSpot.x + 100, kSpot.y};
    rig.click(wrong);
    rig.click(wrong);
    rig.steps.checkClick(rig.frame);
    ASSERT_EQ(rig.steps.clickMisses(), 3);  // the next miss flashes
    ASSERT_EQ(rig.desktop.beeps, 1);
    rig.click(wrong);
    rig.desktop.at(rig.desktop.nowMs + 200, [&] { rig.click(kSpot); });
    rig.steps.checkClick(rig.frame);
    EXPECT_EQ(rig.view.count("draw Click 487,369"), 3);
    EXPECT_EQ(rig.desktop.beeps, 2);  // the miss, answered
    EXPECT_EQ(rig.steps.pendingClick(), kSpot);

    rig.steps.checkClick(rig.frame);
    EXPECT_EQ(rig.view.log.back().what, "hideInfo");
    EXPECT_FALSE(rig.state.interactive);
    EXPECT_EQ(rig.desktop.beeps, 2);  // and no beep for the hit
}

TEST(ClickStep, AWrongClickDuringTheFlashIsDropped)
{
    // Judged as a miss, it would flash again at once, and every click the
    // viewer made while waiting for the flash to end would be one more.
    Rig rig;
    const Point wrong{kSpot.x + 100, kSpot.y};
    rig.click(wrong);
    rig.click(wrong);
    rig.steps.checkClick(rig.frame);
    rig.click(wrong);
    rig.desktop.at(rig.desktop.nowMs + 200, [&] { rig.click(wrong); });
    rig.desktop.at(rig.desktop.nowMs + 1200, [&] { rig.click(wrong); });
    rig.steps.checkClick(rig.frame);
    ASSERT_EQ(rig.view.count("draw Click 487,369"), 3);
    const int missesAfterFlash = rig.steps.clickMisses();
    rig.steps.checkClick(rig.frame);
    EXPECT_EQ(rig.view.count("draw Click 487,369"), 3);
    EXPECT_EQ(rig.desktop.beeps, 2);
    EXPECT_EQ(rig.steps.clickMisses(), missesAfterFlash);
    EXPECT_FALSE(rig.steps.pendingClick());
    EXPECT_TRUE(rig.view.info);
}

TEST(ClickStep, TwoMouseDownsBeforeOnePassAreOneBeepedMiss)
{
    // Only the last point is evaluated; the count is 2 then, still a plain beep.
    Rig rig;
    rig.click({kSpot.x + 100, kSpot.y});
    rig.click({kSpot.x + 100, kSpot.y});
    rig.steps.checkClick(rig.frame);
    EXPECT_EQ(rig.desktop.beeps, 1);
    EXPECT_EQ(rig.steps.clickMisses(), 3);
    EXPECT_EQ(rig.view.count("draw Click 487,369"), 0);

    // The next wrong click flashes.
    rig.click({kSpot.x + 100, kSpot.y});
    rig.steps.checkClick(rig.frame);
    EXPECT_EQ(rig.view.count("draw Click 487,369"), 3);
}

TEST(ClickStep, HitHidesTheInformationWindowEndsInteractiveModeAndResetsTheCount)
{
    Rig rig;
    rig.click({kSpot.x + 100, kSpot.y});
    rig.steps.checkClick(rig.frame);
    rig.click(kSpot);
    rig.steps.checkClick(rig.frame);
    EXPECT_EQ(rig.view.log.back().what, "hideInfo");
    EXPECT_FALSE(rig.state.interactive);
    EXPECT_FALSE(rig.steps.pendingClick());
    EXPECT_EQ(rig.steps.clickMisses(), 0);
    EXPECT_EQ(rig.desktop.beeps, 1);
}

TEST(ClickStep, ClickDuringPlaybackIsEvaluatedOnTheNextPass)
{
    // Outside interactive mode the click beeps at once, counts, and stays
    // pending with its old point until a click step looks at it.
    for (bool onTheSpot : {false, true}) {
        SCOPED_TRACE(onTheSpot ? "on the spot" : "elsewhere");
        Rig rig;
        rig.state.interactive = false;
        rig.click(onTheSpot ? kSpot : Point{10, 10});
        EXPECT_EQ(rig.desktop.beeps, 1);
        EXPECT_EQ(rig.steps.clickMisses(), 1);
        EXPECT_TRUE(rig.steps.pendingClick());

        rig.steps.checkClick(rig.frame);  // outside interactive mode: nothing
        EXPECT_TRUE(rig.steps.pendingClick());

        rig.state.interactive = true;  // the next annotation turns it on
        rig.desktop.cursor = {900, 700};
        rig.steps.checkClick(rig.frame);
        EXPECT_FALSE(rig.steps.pendingClick());
        if (onTheSpot) {
            EXPECT_FALSE(rig.view.info);
            EXPECT_EQ(rig.steps.clickMisses(), 0);
            EXPECT_EQ(rig.desktop.beeps, 1);
        } else {
            EXPECT_TRUE(rig.view.info);
            EXPECT_EQ(rig.steps.clickMisses(), 2);
            EXPECT_EQ(rig.desktop.beeps, 2);
        }
    }
}

TEST(ClickStep, MouseDownBringsAVisibleInformationWindowBack)
{
    Rig rig;
    rig.click({1, 1});
    EXPECT_EQ(rig.view.count("showInfoAgain"), 1);
    rig.view.info = false;
    rig.click({1, 1});
    EXPECT_EQ(rig.view.count("showInfoAgain"), 1);
    EXPECT_EQ(rig.steps.clickMisses(), 2);
}

struct PassCase {
    const char* name;
    std::vector<std::string> lines;
    std::int32_t expectedKeyAfter;  // the pass comes while a step waits for key 77
    bool waitingAfter;
    bool evaluated;
};

class ClickPass : public ::testing::TestWithParam<PassCase> {};

TEST_P(ClickPass, LooksUpKeyThenPositionThenEvaluates)
{
    const PassCase& c = GetParam();
    Rig rig(c.lines);
    rig.inKeyWait(77, [&] {
        rig.click(kSpot);
        rig.steps.checkClick(rig.frame);
    });
    EXPECT_EQ(rig.steps.expectedKey(), c.expectedKeyAfter);
    EXPECT_EQ(rig.steps.waitingForKey(), c.waitingAfter);
    EXPECT_EQ(!rig.steps.pendingClick(), c.evaluated);
    EXPECT_EQ(!rig.view.info, c.evaluated);
}

// The line "keyboard KeyCode" gives the frame a line, but one with no "KeyCode=" field and no
// "Mouse", so it yields neither key nor position: the key fields are cleared and the click stays
// pending.
INSTANTIATE_TEST_SUITE_P(
    Table, ClickPass,
    ::testing::Values(PassCase{"PointerLine", {"Mouse X=0400 Y=0300"}, 0, false, true},
                      PassCase{"PointerAndKeyLine", {"Mouse KeyCode=65 X=0400 Y=0300"}, 65, true, true},
                      PassCase{"KeyLineOnly", {"KeyCode=65"}, 65, true, false},
                      PassCase{"OtherRetainedLine", {"keyboard KeyCode"}, 0, false, false},
                      // No line at all: the pass ends before any lookup.
                      PassCase{"NoLine", {}, 77, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The spot is worked out from the frame number and the origin in the context: frame 1 gives (112 +
// 10, 84 + 10) = (122, 94). The last two cases catch an origin that is fixed or left out.
TEST(ClickStep, SpotIsTheVideoOriginPlusTheFramesOwnRecordedPosition)
{
    struct Case {
        const char* name;
        std::int32_t frame;
        Point videoOrigin;
        Point click;
        bool hit;
    } cases[] = {
        {"first frame", 0, {112, 84}, kSpot, true},
        {"second frame's line", 1, {112, 84}, {122, 94}, true},
        {"not the first frame's spot", 1, {112, 84}, kSpot, false},
        {"video at the corner", 0, {0, 0}, {400, 300}, true},
        {"origin left out", 0, {112, 84}, {400, 300}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig({"Mouse X=0400 Y=0300", "Mouse X=0010 Y=0010"});
        rig.frame.frame = c.frame;
        rig.frame.videoOrigin = c.videoOrigin;
        rig.click(c.click);
        rig.steps.checkClick(rig.frame);
        EXPECT_EQ(!rig.view.info, c.hit);
    }
}

TEST(ClickStep, NothingWithoutAFrameScript)
{
    Rig rig;
    rig.frame.script = nullptr;
    rig.click(kSpot);
    rig.steps.checkClick(rig.frame);
    rig.steps.waitForKey(rig.frame);
    EXPECT_TRUE(rig.view.info);
    EXPECT_TRUE(rig.steps.pendingClick());
    EXPECT_EQ(rig.desktop.pumps, 0);
}

enum class Handler { PlayerPress, InfoPress, Release };

// What reaches the handlers when a key is typed: a key with a character gives
// its press and its release, a key without one only the release; a key
// code of 0 leaves the release out.
void typeInto(Rig& rig, Handler press, char character, int vk)
{
    if (character) {
        if (press == Handler::PlayerPress)
            rig.steps.playerKeyTyped(character);
        else
            rig.steps.messageKeyTyped(character);
    }
    if (vk)
        rig.steps.keyReleased(vk);
}

// --- the flash and the key hint in virtual time -------------------------------------

TEST(FlashClickHint, ThreeWritesWipedTwiceInFourHalfSeconds)
{
    Rig rig;
    rig.desktop.nowMs = 1000;
    // Drawn at (142 - 25, 104 - 15) = (117, 89). The four sleeps of 500 ms lie between five
    // actions, write, wipe, write, wipe, write, so it ends at 1000 + 2000 = 3000 with no sleep
    // after the last write.
    rig.steps.flashClickHint({142, 104});
    const std::vector<RecordingView::Entry> expected{
        {"draw Click 117,89", 1000}, {"repaint", 1500}, {"draw Click 117,89", 2000},
        {"repaint", 2500},           {"draw Click 117,89", 3000}};
    EXPECT_EQ(rig.view.log, expected);  // the third write stays
    EXPECT_EQ(rig.desktop.sleeps, (std::vector<std::int32_t>{500, 500, 500, 500}));
    EXPECT_EQ(rig.desktop.nowMs, 3000);
}

TEST(FlashClickHint, HandlesMessagesOnlyAfterEachWrite)
{
    Rig rig;
    std::vector<double> handledAt;
    for (int i = 0; i < 3; ++i)
        rig.desktop.at(0, [&] { handledAt.push_back(rig.desktop.nowMs); });
    rig.desktop.at(600, [&] { handledAt.push_back(rig.desktop.nowMs); });
    rig.steps.flashClickHint(kSpot);
    // All that is queued runs at the first write; the event due at 600 waits
    // through the sleeps and runs at the second write.
    EXPECT_EQ(handledAt, (std::vector<double>{0, 0, 0, 1000}));
}

TEST(ShowKeyHint, ShownForExactlyThreeSecondsBetweenTwoPassesOfMessages)
{
    Rig rig;
    rig.desktop.nowMs = 50;
    std::vector<double> handledAt;
    rig.desktop.post([&] {
        handledAt.push_back(rig.desktop.nowMs);
        EXPECT_EQ(rig.view.hintsOpen, 1);  // the window is up before messages run
    });
    rig.desktop.at(100, [&] {
        handledAt.push_back(rig.desktop.nowMs);
        EXPECT_EQ(rig.view.hintsOpen, 0);  // gone before what queued up is handled
        EXPECT_TRUE(rig.steps.hintShown());
    });
    rig.steps.showKeyHint("A");
    const std::vector<RecordingView::Entry> expected{{"hint Press \"A\".", 50}, {"closeHint", 3050}};
    EXPECT_EQ(rig.view.log, expected);
    EXPECT_EQ(rig.desktop.sleeps, (std::vector<std::int32_t>{3000}));
    EXPECT_EQ(handledAt, (std::vector<double>{50, 3050}));  // nothing is handled during the wait
    EXPECT_FALSE(rig.steps.hintShown());
}

// What the viewer does while the key hint blocks, typed into either window
// while the key step waits for A after two misses; the third wrong key brings
// the hint at 100 ms and the input below arrives during its wait.
struct DuringHintCase {
    const char* name;
    std::function<void(Rig&)> input;
    bool stepEnded;
    bool messageClosed;
};

class DuringKeyHint : public ::testing::TestWithParam<DuringHintCase> {};

TEST_P(DuringKeyHint, IsNoFurtherMissAndTheExpectedKeyStillEndsTheStep)
{
    const DuringHintCase& c = GetParam();
    Rig rig({"Mouse KeyCode=65 X=0400 Y=0300"});
    rig.missKeys(2);
    rig.desktop.at(100, [&] { rig.steps.playerKeyTyped('b'); });
    // The release of the wrong key and the input under test queue up behind the hint.
    rig.desktop.at(200, [&] { rig.steps.keyReleased(66); });
    rig.desktop.at(1000, [&] { c.input(rig); });
    rig.desktop.at(3200, [&] { EXPECT_FALSE(rig.steps.hintShown()); });
    rig.desktop.at(20000, [&] { rig.desktop.requestTerminate(); });
    rig.steps.waitForKey(rig.frame);
    EXPECT_EQ(rig.view.hints().size(), 1u) << "the hint came back";
    EXPECT_EQ(rig.desktop.nowMs, c.stepEnded ? 3100 : 20000);
    EXPECT_EQ(rig.steps.waitingForKey(), !c.stepEnded);
    EXPECT_EQ(rig.steps.keyMisses(), c.stepEnded ? 0 : 3);
    EXPECT_EQ(rig.view.info, !c.messageClosed);
    EXPECT_EQ(rig.desktop.beeps, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DuringKeyHint,
    ::testing::Values(
        DuringHintCase{"WrongKeysOnThePlayerWindow", [](Rig& r) { typeInto(r, Handler::PlayerPress, 'x', 88); typeInto(r, Handler::PlayerPress, 'y', 89); }, false, false},
        DuringHintCase{"WrongKeysOnTheMessage", [](Rig& r) { typeInto(r, Handler::InfoPress, 'x', 88); typeInto(r, Handler::InfoPress, 'y', 89); }, false, false},
        DuringHintCase{"ArrowKeys", [](Rig& r) { for (int i = 0; i < 3; ++i) r.steps.keyReleased(37); }, false, false},
        DuringHintCase{"ExpectedKeyOnThePlayerWindow", [](Rig& r) { typeInto(r, Handler::PlayerPress, 'a', 65); }, true, false},
        DuringHintCase{"ExpectedKeyOnTheMessage", [](Rig& r) { typeInto(r, Handler::InfoPress, 'x', 88); typeInto(r, Handler::InfoPress, 'a', 65); }, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShowKeyHint, ClicksMadeDuringTheHintCountOnlyAsAHit)
{
    for (bool onTheSpot : {false, true}) {
        SCOPED_TRACE(onTheSpot ? "on the spot" : "elsewhere");
        Rig rig({"Mouse KeyCode=65 X=0400 Y=0300"});
        rig.lookUpKey(65);
        rig.missKeys(2);
        rig.desktop.at(500, [&] { rig.click(onTheSpot ? kSpot : Point{10, 10}); });
        rig.steps.messageKeyTyped('b');
        ASSERT_EQ(rig.view.hints().size(), 1u);
        EXPECT_EQ(rig.steps.clickMisses(), 0);
        rig.steps.checkClick(rig.frame);
        EXPECT_FALSE(rig.steps.pendingClick());
        EXPECT_EQ(rig.view.info, !onTheSpot);
        EXPECT_EQ(rig.steps.clickMisses(), 0);
        EXPECT_EQ(rig.desktop.beeps, 0);
        EXPECT_EQ(rig.view.count("draw Click 487,369"), 0);

        // Once the hint is gone, clicks count again.
        if (!onTheSpot) {
            rig.click({10, 10});
            rig.steps.checkClick(rig.frame);
            EXPECT_EQ(rig.desktop.beeps, 1);
            EXPECT_EQ(rig.steps.clickMisses(), 2);
        }
    }
}

TEST(ShowKeyHint, KeysCountAgainOnceTheHintIsGone)
{
    Rig rig({"KeyCode=65"});
    rig.missKeys(2);
    rig.desktop.at(100, [&] { rig.steps.playerKeyTyped('b'); });
    rig.desktop.at(150, [&] { rig.steps.keyReleased(66); });
    rig.desktop.at(1000, [&] { typeInto(rig, Handler::PlayerPress, 'c', 67); });
    rig.desktop.at(5000, [&] { rig.steps.playerKeyTyped('d'); });
    rig.desktop.at(20000, [&] { typeInto(rig, Handler::PlayerPress, 'a', 65); });
    rig.steps.waitForKey(rig.frame);
    const std::vector<RecordingView::Entry> expected{
        {"hint Press \"A\".", 100}, {"closeHint", 3100}, {"hint Press \"A\".", 5000}, {"closeHint", 8000}};
    EXPECT_EQ(rig.view.log, expected);
}

// --- the four key handlers, one case at a time -----------------------------------------

struct KeyCase {
    const char* name;
    Handler handler;
    int key;  // typed character for a press, virtual-key code for a release
    std::int32_t expected;
    bool waiting;
    std::int32_t missesBefore;
    // outcome
    bool hit;
    std::int32_t missesAfter;
    std::optional<std::string> hint;
    bool interactive = true;
};

class KeyHandlers : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyHandlers, HitMissAndHint)
{
    const KeyCase& c = GetParam();
    Rig rig;
    rig.missKeys(c.missesBefore);
    const auto handle = [&] {
        rig.state.interactive = c.interactive;
        switch (c.handler) {
        case Handler::PlayerPress: rig.steps.playerKeyTyped(static_cast<char>(c.key)); break;
        case Handler::InfoPress: rig.steps.messageKeyTyped(static_cast<char>(c.key)); break;
        case Handler::Release: rig.steps.keyReleased(c.key); break;
        }
    };
    // Keys come while the key step waits, or afterwards while the
    // information window is up and its passes look the key up.
    if (c.waiting) {
        rig.inKeyWait(c.expected, handle);
    } else {
        rig.lookUpKey(c.expected);
        handle();
    }
    EXPECT_EQ(rig.steps.keyMisses(), c.missesAfter);
    EXPECT_EQ(rig.steps.waitingForKey(), c.waiting && !c.hit);
    // A hit on the information window, or the release of an awaited Tab
    // (which types nothing), ends the whole step, message included.
    const bool stepEnded = c.hit && c.handler != Handler::PlayerPress;
    EXPECT_EQ(rig.steps.expectedKey(), stepEnded ? 0 : c.expected);
    EXPECT_EQ(rig.view.info, !stepEnded);
    EXPECT_EQ(rig.view.hints(), c.hint ? std::vector<std::string>{*c.hint} : std::vector<std::string>{});
    EXPECT_EQ(rig.desktop.beeps, 0);  // wrong keys never beep
}

// The typed character and the low byte of the expected code are compared without regard to case:
// 'A' hits 97, and 'a' hits 321, whose low byte is 65. E0 against 192 is a miss, as upper-casing
// stops at plain letters. Misses count while waiting, and the one that makes 3 shows the hint; a
// hit resets the count even when nothing is awaited.
INSTANTIATE_TEST_SUITE_P(
    Player, KeyHandlers,
    ::testing::Values(
        KeyCase{"LowerCaseHit", Handler::PlayerPress, 'a', 65, true, 2, true, 0, {}},
        KeyCase{"UpperCaseHit", Handler::PlayerPress, 'A', 65, true, 2, true, 0, {}},
        KeyCase{"CodeForLowerCaseLetterHitByUpper", Handler::PlayerPress, 'A', 97, true, 0, true, 0, {}},
        KeyCase{"CodeAbove255ByLowByte", Handler::PlayerPress, 'a', 256 + 65, true, 0, true, 0, {}},
        KeyCase{"HitWhileNotWaitingStillResets", Handler::PlayerPress, 'a', 65, false, 2, true, 0, {}},
        KeyCase{"FirstMiss", Handler::PlayerPress, 'b', 65, true, 0, false, 1, {}},
        KeyCase{"ThirdMissShowsHint", Handler::PlayerPress, 'b', 65, true, 2, false, 3, "Press \"A\"."},
        KeyCase{"MissNotWaitingNotCounted", Handler::PlayerPress, 'b', 65, false, 2, false, 2, {}},
        KeyCase{"NotInteractive", Handler::PlayerPress, 'b', 65, true, 2, false, 2, {}, false},
        KeyCase{"LatinLetterNotUpCased", Handler::PlayerPress, '\xE0', 192, true, 0, false, 1, {}},
        KeyCase{"BackspaceNamed", Handler::PlayerPress, 'x', 8, true, 2, false, 3, "Press \"Backspace\"."},
        KeyCase{"TabNamed", Handler::PlayerPress, 'x', 9, true, 2, false, 3, "Press \"Tab\"."},
        KeyCase{"EnterNamed", Handler::PlayerPress, 'x', 13, true, 2, false, 3, "Press \"Enter\"."},
        KeyCase{"EnterHit", Handler::PlayerPress, '\r', 13, true, 0, true, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike the player window, this one counts misses while no key is awaited as well. The hint needs
// an expected key besides the third miss, so with code 0 the count reaches 3 in silence. Names
// come from the table that has Enter alone, so Backspace and Tab appear as raw characters. Outside
// interactive mode even the right key does nothing.
INSTANTIATE_TEST_SUITE_P(
    Info, KeyHandlers,
    ::testing::Values(
        KeyCase{"HitClosesWindowAndClearsKey", Handler::InfoPress, 'a', 65, true, 2, true, 0, {}},
        KeyCase{"HitWhileNotWaiting", Handler::InfoPress, 'A', 65, false, 1, true, 0, {}},
        KeyCase{"MissCountedWhileNotWaiting", Handler::InfoPress, 'b', 65, false, 0, false, 1, {}},
        KeyCase{"ThirdMissShowsHint", Handler::InfoPress, 'b', 65, false, 2, false, 3, "Press \"A\"."},
        KeyCase{"NoKeyNoHint", Handler::InfoPress, 'b', 0, false, 2, false, 3, {}},
        KeyCase{"SpaceIsAMissInInteractiveMode", Handler::InfoPress, ' ', 0, false, 0, false, 1, {}},
        KeyCase{"EnterNamed", Handler::InfoPress, 'x', 13, true, 2, false, 3, "Press \"Enter\"."},
        KeyCase{"BackspaceNotNamed", Handler::InfoPress, 'x', 8, true, 2, false, 3, "Press \"\x08\"."},
        KeyCase{"TabNotNamed", Handler::InfoPress, 'x', 9, true, 2, false, 3, "Press \"\t\"."},
        KeyCase{"NotInteractive", Handler::InfoPress, 'a', 65, true, 2, false, 2, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A release can hit with Tab alone: code 65 is a miss even when 65 is expected, since a character
// key is judged at its press. In use that press has already cleared the waiting flag, and a
// release counts only while waiting, so the right key's own release adds no miss.
INSTANTIATE_TEST_SUITE_P(
    Release, KeyHandlers,
    ::testing::Values(
        KeyCase{"TabHit", Handler::Release, 9, 9, true, 2, true, 0, {}},
        KeyCase{"TabHitWhileNotWaitingResets", Handler::Release, 9, 9, false, 2, true, 0, {}},
        KeyCase{"OnlyTabHitsOnRelease", Handler::Release, 65, 65, true, 0, false, 1, {}},
        KeyCase{"TabWhenAnotherKeyExpected", Handler::Release, 9, 65, true, 0, false, 1, {}},
        KeyCase{"ArrowThirdMissShowsHint", Handler::Release, 37, 65, true, 2, false, 3, "Press \"A\"."},
        KeyCase{"EnterNamed", Handler::Release, 37, 13, true, 2, false, 3, "Press \"Enter\"."},
        KeyCase{"BackspaceNamed", Handler::Release, 37, 8, true, 2, false, 3, "Press \"Backspace\"."},
        KeyCase{"NotWaiting", Handler::Release, 37, 65, false, 2, false, 2, {}},
        KeyCase{"NotInteractive", Handler::Release, 9, 9, true, 2, false, 2, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the key step with keys arriving while it waits -----------------------------------

TEST(KeyStep, WrongCharacterKeyCountsTwiceSoTheSecondShowsTheHint)
{
    for (Handler window : {Handler::PlayerPress, Handler::InfoPress}) {
        SCOPED_TRACE(window == Handler::PlayerPress ? "player window" : "information window");
        Rig rig({"KeyCode=65"});
        std::vector<std::size_t> hintsAfterKey;
        rig.desktop.at(100, [&] {
            typeInto(rig, window, 'b', 66);
            hintsAfterKey.push_back(rig.view.hints().size());
        });
        rig.desktop.at(200, [&] {
            typeInto(rig, window, 'c', 0);
            hintsAfterKey.push_back(rig.view.hints().size());
        });
        // Its release comes while the hint is up.
        rig.desktop.at(250, [&] { rig.steps.keyReleased(67); });
        rig.desktop.at(10000, [&] { typeInto(rig, window, 'a', 65); });
        rig.steps.waitForKey(rig.frame);
        // The second key's press is the third miss: its hint, and its release no other.
        EXPECT_EQ(hintsAfterKey, (std::vector<std::size_t>{0, 1}));
        EXPECT_EQ(rig.view.log[0], (RecordingView::Entry{"hint Press \"A\".", 200}));
        EXPECT_FALSE(rig.steps.waitingForKey());
        EXPECT_EQ(rig.steps.keyMisses(), 0);
        EXPECT_EQ(rig.desktop.nowMs, 10000);
        EXPECT_EQ(rig.view.info, window == Handler::PlayerPress);
    }
}

TEST(KeyStep, ArrowKeyCountsOnceOnRelease)
{
    Rig rig({"KeyCode=65"});
    for (int i = 1; i <= 3; ++i)
        rig.desktop.at(100 * i, [&] { typeInto(rig, Handler::PlayerPress, 0, 37); });
    rig.desktop.at(5000, [&] { typeInto(rig, Handler::PlayerPress, 'A', 65); });
    rig.steps.waitForKey(rig.frame);
    ASSERT_EQ(rig.view.hints().size(), 1u);
    EXPECT_EQ(rig.view.log[0], (RecordingView::Entry{"hint Press \"A\".", 300}));
}

TEST(KeyStep, TabReleasedInEitherWindowEndsTheStepAndItsMessage)
{
    // Both windows forward their releases to the one handler. Tab types no
    // character, so its release is the only sign of it: it closes the
    // message as any other expected key typed on it does.
    Rig rig({"KeyCode=9"});
    rig.desktop.at(100, [&] { rig.steps.keyReleased(9); });
    rig.steps.waitForKey(rig.frame);
    EXPECT_FALSE(rig.steps.waitingForKey());
    EXPECT_FALSE(rig.view.info);
    EXPECT_EQ(rig.desktop.nowMs, 100);
}

TEST(KeyStep, WaitsOnTheEventQueueWithoutSleeping)
{
    Rig rig({"KeyCode=65"});
    // An event that has nothing to do with keys: the step wakes, finds the flag still on and goes
    // back to waiting. The two pumps are this one and the typed 'a', so the step blocks until
    // something is due and does not poll.
    rig.desktop.at(100, [] {});
    rig.desktop.at(2000, [&] { rig.steps.playerKeyTyped('a'); });
    rig.steps.waitForKey(rig.frame);
    EXPECT_TRUE(rig.desktop.sleeps.empty());
    EXPECT_EQ(rig.desktop.pumps, 2);
    EXPECT_EQ(rig.desktop.nowMs, 2000);
}

TEST(KeyStep, ExpectedKeyInPlayerWindowEndsTheStepButTheInformationWindowStays)
{
    Rig rig({"Mouse KeyCode=65 X=0400 Y=0300"});
    rig.desktop.at(100, [&] { typeInto(rig, Handler::PlayerPress, 'a', 65); });
    rig.steps.waitForKey(rig.frame);
    EXPECT_TRUE(rig.view.info);
    EXPECT_TRUE(rig.state.interactive);

    // Passes of the information-window wait: the key is looked up again, so
    // typing it into the information window now closes it ...
    rig.steps.checkClick(rig.frame);
    EXPECT_EQ(rig.steps.expectedKey(), 65);
    rig.steps.messageKeyTyped('A');
    EXPECT_FALSE(rig.view.info);
    EXPECT_TRUE(rig.state.interactive);

    // ... and, the line being a pointer line too, so would the right click.
    Rig other({"Mouse KeyCode=65 X=0400 Y=0300"});
    other.desktop.at(100, [&] { other.steps.playerKeyTyped('a'); });
    other.steps.waitForKey(other.frame);
    other.click({kSpot.x + 24, kSpot.y + 14});
    other.steps.checkClick(other.frame);
    EXPECT_FALSE(other.view.info);
    EXPECT_FALSE(other.state.interactive);
}

TEST(KeyStep, KeysTypedIntoTheInformationWindowDuringAClickStepCountWithoutHint)
{
    Rig rig({"Mouse X=0400 Y=0300", "KeyCode=65"});
    rig.steps.waitForKey(rig.frame);  // a pointer line: no key, no wait
    EXPECT_EQ(rig.steps.expectedKey(), 0);
    EXPECT_FALSE(rig.steps.waitingForKey());
    for (char c : {'x', 'y'}) {
        typeInto(rig, Handler::InfoPress, c, upCase(c));
        rig.steps.checkClick(rig.frame);
    }
    EXPECT_EQ(rig.steps.keyMisses(), 2);  // presses only: releases count only while waiting
    EXPECT_TRUE(rig.view.hints().empty());

    // The next frame's key step shows the hint at its first wrong key.
    rig.frame.frame = 1;
    rig.desktop.at(100, [&] { rig.steps.playerKeyTyped('q'); });
    rig.desktop.at(5000, [&] { rig.steps.playerKeyTyped('a'); });
    rig.steps.waitForKey(rig.frame);
    ASSERT_EQ(rig.view.hints().size(), 1u);
    EXPECT_EQ(rig.view.log[0].atMs, 100);
}

TEST(KeyStep, InteractiveFrameWithNeitherKeyNorPointerLineLeavesOnlyTheWaysOut)
{
    for (auto lines : {std::vector<std::string>{"keyboard KeyCode"}, std::vector<std::string>{}}) {
        SCOPED_TRACE(lines.empty() ? "no line" : "other retained line");
        Rig rig(lines);
        rig.steps.waitForKey(rig.frame);  // returns at once
        EXPECT_FALSE(rig.steps.waitingForKey());
        EXPECT_EQ(rig.desktop.pumps, 0);

        rig.click(kSpot);
        for (char c : {' ', 'a', '\r'}) {
            rig.steps.messageKeyTyped(c);
            rig.steps.keyReleased(c == ' ' ? 32 : 65);
            rig.steps.checkClick(rig.frame);
        }
        EXPECT_TRUE(rig.view.info);
        EXPECT_TRUE(rig.steps.pendingClick());  // never evaluated
        EXPECT_EQ(rig.steps.keyMisses(), 3);
        EXPECT_TRUE(rig.view.hints().empty());
        EXPECT_EQ(rig.desktop.beeps, 0);
    }
}

TEST(KeyStep, DoesNothingOutsideInteractiveMode)
{
    Rig rig({"KeyCode=65"});
    rig.lookUpKey(12);
    rig.state.interactive = false;
    rig.steps.waitForKey(rig.frame);
    EXPECT_EQ(rig.steps.expectedKey(), 12);
    EXPECT_FALSE(rig.steps.waitingForKey());
}

TEST(KeyStep, NoKeyOrNonPositiveCodeDoesNotWait)
{
    for (const char* line : {"KeyCode=0", "KeyCode=-5", "Mouse X=0001 Y=0001"}) {
        SCOPED_TRACE(line);
        Rig rig({line});
        rig.steps.waitForKey(rig.frame);
        EXPECT_FALSE(rig.steps.waitingForKey());
        EXPECT_EQ(rig.desktop.pumps, 0);
    }
}

TEST(KeyStep, GivesUpWhenTheProgramIsEnding)
{
    // A nested loop started with Space may end the video while this step waits.
    Rig rig({"KeyCode=65"});
    rig.desktop.at(100, [&] { rig.desktop.requestTerminate(); });
    rig.steps.waitForKey(rig.frame);
    EXPECT_TRUE(rig.steps.waitingForKey());
    EXPECT_EQ(rig.desktop.nowMs, 100);
}

// --- lines that do not convert -------------------------------------------------------------

struct BadLineCase {
    const char* name;
    const char* line;
    bool inKeyStep;
    const char* message;
};

class BadLine : public ::testing::TestWithParam<BadLineCase> {};

TEST_P(BadLine, EndsTheStepWithTheConversionError)
{
    const BadLineCase& c = GetParam();
    Rig rig({c.line});
    rig.click(kSpot);
    try {
        if (c.inKeyStep)
            rig.steps.waitForKey(rig.frame);
        else
            rig.steps.checkClick(rig.frame);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_FALSE(rig.steps.waitingForKey());
    EXPECT_TRUE(rig.view.info);
}

// The last row has a three-digit X: the field comes out as "412 " with the blank after it and is
// refused, while 0400 in the other lines converts, so positions need their leading zeros.
INSTANTIATE_TEST_SUITE_P(
    Table, BadLine,
    ::testing::Values(BadLineCase{"EmptyKeyField", "KeyCode=", true, "'' is not a valid integer value"},
                      BadLineCase{"LetterInKey", "KeyCode=6a", true, "'6a' is not a valid integer value"},
                      BadLineCase{"KeyInClickPass", "Mouse KeyCode=6a X=0400 Y=0300", false,
                                  "'6a' is not a valid integer value"},
                      BadLineCase{"TrailingSpaceInX", "Mouse X=412 Y=318", false,
                                  "'412 ' is not a valid integer value"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- watch and test modes --------------------------------------------------------

TEST(WatchMode, StepsShowTheirAnswerAndGoOnWithoutInput)
{
    Rig rig({"Mouse X=0400 Y=0300 KeyCode=65"});
    rig.state.mode = PlayMode::Watch;
    rig.steps.waitForKey(rig.frame);  // returns on its own
    EXPECT_FALSE(rig.steps.waitingForKey());
    EXPECT_EQ(rig.view.hints(), std::vector<std::string>{"Press \"A\"."});
    rig.steps.checkClick(rig.frame);
    EXPECT_EQ(rig.desktop.cursor, kSpot);  // the pointer went to the spot
    EXPECT_EQ(rig.view.count("draw Click 487,369"), 1);
    EXPECT_FALSE(rig.view.info);
    EXPECT_FALSE(rig.state.interactive);
    EXPECT_EQ(rig.desktop.beeps, 0);
    EXPECT_TRUE(rig.steps.results().empty());
}

TEST(TestMode, ClickMissesFailTheStepAfterItsTriesWithoutHintsOrBeeps)
{
    Rig rig;
    rig.state.mode = PlayMode::Test;
    rig.state.tries = 3;
    rig.steps.checkClick(rig.frame);  // the step starts when its message waits
    for (int miss = 1; miss <= 2; ++miss) {
        rig.desktop.nowMs += 1000;
        rig.click({0, 0});
        rig.steps.checkClick(rig.frame);
        EXPECT_TRUE(rig.view.info) << miss;
        EXPECT_EQ(rig.view.count("draw Click 487,369"), 0) << miss;
    }
    rig.desktop.nowMs += 1000;
    rig.click({0, 0});
    rig.steps.checkClick(rig.frame);
    // The third miss fails the step: its answer is shown and the lesson goes on.
    EXPECT_EQ(rig.view.count("draw Click 487,369"), 1);
    EXPECT_EQ(rig.desktop.cursor, kSpot);
    EXPECT_FALSE(rig.view.info);
    EXPECT_FALSE(rig.state.interactive);
    EXPECT_EQ(rig.desktop.beeps, 0);
    ASSERT_EQ(rig.steps.results().size(), 1u);
    const StepRecord& step = rig.steps.results()[0];
    EXPECT_EQ(step.kind, StepKind::Click);
    EXPECT_EQ(step.outcome, StepOutcome::Failed);
    EXPECT_EQ(step.tries, 3);
    EXPECT_NEAR(static_cast<double>(step.ms), 3000, 1);
}

TEST(TestMode, ClickHitsAreFirstOrLaterByTheMissesBefore)
{
    for (const int misses : {0, 1}) {
        Rig rig;
        rig.state.mode = PlayMode::Test;
        rig.steps.checkClick(rig.frame);
        for (int i = 0; i < misses; ++i) {
            rig.click({0, 0});
            rig.steps.checkClick(rig.frame);
        }
        rig.click(kSpot);
        rig.steps.checkClick(rig.frame);
        ASSERT_EQ(rig.steps.results().size(), 1u);
        EXPECT_EQ(rig.steps.results()[0].outcome, misses ? StepOutcome::Later : StepOutcome::First);
        EXPECT_EQ(rig.steps.results()[0].tries, misses + 1);
        EXPECT_EQ(rig.desktop.beeps, 0);
    }
}

TEST(TestMode, WrongKeysFailTheKeyStepAfterItsTriesAndNameTheKeyOnlyThen)
{
    Rig rig;
    rig.state.mode = PlayMode::Test;
    rig.state.tries = 4;
    std::vector<std::string> hintsBeforeFailing;
    rig.inKeyWait(65, [&] {
        for (int i = 0; i < 3; ++i) {
            rig.steps.playerKeyTyped('x');
            rig.steps.keyReleased('X');
        }
        hintsBeforeFailing = rig.view.hints();
        rig.steps.playerKeyTyped('x');
    });
    EXPECT_TRUE(hintsBeforeFailing.empty());
    EXPECT_EQ(rig.view.hints(), std::vector<std::string>{"Press \"A\"."});
    EXPECT_FALSE(rig.steps.waitingForKey());
    EXPECT_FALSE(rig.desktop.ending());
    ASSERT_EQ(rig.steps.results().size(), 1u);
    EXPECT_EQ(rig.steps.results()[0].kind, StepKind::Key);
    EXPECT_EQ(rig.steps.results()[0].outcome, StepOutcome::Failed);
    EXPECT_EQ(rig.steps.results()[0].tries, 4);
}

TEST(TestMode, AStepGonePastUnansweredIsFailed)
{
    Rig rig;
    rig.state.mode = PlayMode::Test;
    rig.steps.checkClick(rig.frame);  // then Space closes the message
    const FrameScript next({"Mouse X=0400 Y=0300", "Mouse X=0400 Y=0300"});
    rig.steps.checkClick(FrameContext{1, rig.frame.videoOrigin, &next, rig.frame.demoFolder});
    ASSERT_EQ(rig.steps.results().size(), 1u);
    EXPECT_EQ(rig.steps.results()[0].frame, 0);
    EXPECT_EQ(rig.steps.results()[0].outcome, StepOutcome::Failed);
    rig.steps.endLesson();
    ASSERT_EQ(rig.steps.results().size(), 2u);
    EXPECT_EQ(rig.steps.results()[1].frame, 1);
    rig.steps.endLesson();
    EXPECT_EQ(rig.steps.results().size(), 2u);
}

TEST(TestMode, TheExpectedKeyPassesTheKeyStep)
{
    Rig rig;
    rig.state.mode = PlayMode::Test;
    rig.inKeyWait(65, [&] {
        rig.steps.playerKeyTyped('q');
        rig.steps.playerKeyTyped('a');
    });
    ASSERT_EQ(rig.steps.results().size(), 1u);
    EXPECT_EQ(rig.steps.results()[0].outcome, StepOutcome::Later);
    EXPECT_EQ(rig.steps.results()[0].tries, 2);
    EXPECT_TRUE(rig.view.hints().empty());
}

// --- a run of key frames typed without pause -----------------------------------

// Frames 0 to 2 wait for "5", "+" and Enter (a run of typed text), frame 3
// for a click; `frame(n)` is frame n shown, its message up.
struct RunRig : Rig {
    RunRig() : Rig({"Mouse X=0400 Y=0300 KeyCode=53", "Mouse X=0400 Y=0300 KeyCode=43",
                    "Mouse X=0400 Y=0300 KeyCode=13", "Mouse X=0400 Y=0300"}) {}
    FrameContext frame(std::int32_t n)
    {
        view.info = true;
        return FrameContext{n, Rig::frame.videoOrigin, &script, Rig::frame.demoFolder};
    }
};

TEST(KeyRun, KeysTypedAheadOfTheNextKeyFramesAnswerThemInOrder)
{
    for (const PlayMode mode : {PlayMode::Practice, PlayMode::Test}) {
        SCOPED_TRACE(mode == PlayMode::Test ? "test" : "practice");
        RunRig rig;
        rig.state.mode = mode;
        rig.desktop.at(100, [&] { rig.steps.messageKeyTyped('5'); });
        rig.steps.waitForKey(rig.frame(0));
        ASSERT_FALSE(rig.view.info);
        // Typed while the next frame is still coming: kept, Space included,
        // so neither goes on nor is dropped; also when the hidden message
        // still had the keyboard.
        EXPECT_TRUE(rig.steps.playerKeyTyped('+'));
        rig.steps.messageKeyTyped('\r');
        const int pumps = rig.desktop.pumps;
        rig.steps.waitForKey(rig.frame(1));
        EXPECT_FALSE(rig.view.info);
        rig.steps.waitForKey(rig.frame(2));
        EXPECT_FALSE(rig.view.info);
        EXPECT_EQ(rig.desktop.pumps, pumps) << "a frame waited for a key typed ahead";
        EXPECT_EQ(rig.view.count("closeInfo"), 3);
        EXPECT_EQ(rig.steps.keyMisses(), 0);
        if (mode == PlayMode::Test) {
            ASSERT_EQ(rig.steps.results().size(), 3u);
            for (const StepRecord& step : rig.steps.results())
                EXPECT_EQ(step.outcome, StepOutcome::First) << "frame " << step.frame;
        }
    }
}

TEST(KeyRun, AWrongKeyTypedAheadIsAMissOfTheFrameItWasTypedFor)
{
    RunRig rig;
    rig.state.mode = PlayMode::Test;
    rig.desktop.at(100, [&] { rig.steps.messageKeyTyped('5'); });
    rig.steps.waitForKey(rig.frame(0));
    rig.steps.playerKeyTyped('-');
    rig.steps.playerKeyTyped('+');
    rig.steps.waitForKey(rig.frame(1));
    ASSERT_EQ(rig.steps.results().size(), 2u);
    EXPECT_EQ(rig.steps.results()[1].outcome, StepOutcome::Later);
    EXPECT_EQ(rig.steps.results()[1].tries, 2);
}

TEST(KeyRun, OnlyTheNextKeyFrameTakesKeysTypedAhead)
{
    // Frame 2 is the run's last key: what is typed after it is not kept, and
    // Space goes on as always.
    RunRig last;
    last.desktop.at(100, [&] { last.steps.messageKeyTyped('\r'); });
    last.steps.waitForKey(last.frame(2));
    EXPECT_FALSE(last.steps.playerKeyTyped(' '));

    // Escape is never kept: it asks whether to quit.
    RunRig escape;
    escape.desktop.at(100, [&] { escape.steps.messageKeyTyped('5'); });
    escape.steps.waitForKey(escape.frame(0));
    EXPECT_FALSE(escape.steps.playerKeyTyped('\x1b'));

    // Kept for frame 1, the keys do not answer frame 2, which waits.
    RunRig skipped;
    skipped.desktop.at(100, [&] { skipped.steps.messageKeyTyped('5'); });
    skipped.steps.waitForKey(skipped.frame(0));
    skipped.steps.playerKeyTyped('\r');
    skipped.desktop.at(skipped.desktop.nowMs + 100, [&] { skipped.desktop.requestTerminate(); });
    skipped.steps.waitForKey(skipped.frame(2));
    EXPECT_TRUE(skipped.steps.waitingForKey());

    // The key answered in the player window leaves its message up: keys typed
    // while it is up are the message's, not typed ahead.
    RunRig shown;
    shown.desktop.at(100, [&] { shown.steps.playerKeyTyped('5'); });
    shown.steps.waitForKey(shown.frame(0));
    ASSERT_TRUE(shown.view.info);
    EXPECT_FALSE(shown.steps.playerKeyTyped(' '));
}

TEST(KeyRun, TheNextFramesKeyInThePlayerWindowEndsItsMessageToo)
{
    // Its message has come up under the typing, the keyboard not yet on it.
    RunRig rig;
    rig.desktop.at(100, [&] { rig.steps.messageKeyTyped('5'); });
    rig.steps.waitForKey(rig.frame(0));
    rig.desktop.at(rig.desktop.nowMs + 100, [&] { EXPECT_TRUE(rig.steps.playerKeyTyped('+')); });
    rig.steps.waitForKey(rig.frame(1));
    EXPECT_FALSE(rig.steps.waitingForKey());
    EXPECT_FALSE(rig.view.info);
}

} // namespace
} // namespace pladeno
