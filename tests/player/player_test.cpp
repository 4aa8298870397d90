// The playback loop, the set-up and the ways out, driven with a scripted
// desktop, a fake video and a recording view in virtual time.
#include "platform/dispatch.h"
#include "platform/errors.h"
#include "player/player.h"
#include "tests/support/fakedesktop.h"

#include <gtest/gtest.h>

#include <set>

namespace pladeno {
namespace {

using testing::FakeDesktop;

// Frames whose first pixel holds their own number.
class FakeStream : public VideoStream {
public:
    StreamInfoRecord info{1, 10, 5, {0, 0, 800, 600}};
    bool infoFails = false;
    bool decompressorFails = false;
    std::set<std::int32_t> badFrames;
    bool open = false;
    bool* closedFlag = nullptr;

    bool streamInfo(StreamInfoRecord& out) override
    {
        if (infoFails)
            return false;
        out = info;
        return true;
    }
    bool openDecompressor() override { return open = !decompressorFails; }
    bool decompressorOpen() const override { return open; }
    const QImage* frame(std::int32_t index) override
    {
        if (!open || badFrames.count(index) || index < 0 || index >= std::int32_t(info.dwLength))
            return nullptr;
        image = QImage(2, 2, QImage::Format_RGB32);
        image.fill(QColor::fromRgb(static_cast<QRgb>(index)));
        return &image;
    }
    void closeDecompressor() override
    {
        open = false;
        if (closedFlag)
            *closedFlag = true;
    }
    QImage image;
};

class FakeOpener : public VideoOpener {
public:
    std::unique_ptr<FakeStream> next = std::make_unique<FakeStream>();
    FakeStream* stream = next.get();
    std::string openedPath;
    const char* failure = nullptr;

    std::unique_ptr<VideoStream> open(const std::string& path) override
    {
        openedPath = path;
        if (failure)
            throw Error(failure);
        return std::move(next);
    }
};

class RecordingView : public PlayerView {
public:
    std::vector<std::int32_t> drawn;  // frame numbers, read back from the pixel
    std::vector<Point> drawnAt;
    bool timer = false;
    bool info = false;
    bool arrow = false;
    int pictureClears = 0;
    Size covered;

    void coverScreen(Size s) override { covered = s; }
    void drawFrame(const QImage& frame, Point at) override
    {
        drawn.push_back(static_cast<std::int32_t>(frame.pixel(0, 0) & 0xFFFFFF));
        drawnAt.push_back(at);
    }
    void enableTimer1(bool e) override { timer = e; }
    bool arrowVisible() override { return arrow; }
    void hideArrow() override { arrow = false; }
    void closeArrow() override { arrow = false; }
    bool infoVisible() override { return info; }
    void bringInfoToFront() override {}
    void closeInfo() override { info = false; }
    void destroyPictureWindows() override { ++pictureClears; }
};

class PlayerLoop : public ::testing::Test {
protected:
    PlayerState state;
    FakeDesktop desktop;
    FakeOpener opener;
    RecordingView view;
    PlayerSteps steps;
    std::unique_ptr<Player> player;

    FakeStream& video() { return *opener.stream; }

    Player& make(const std::string& argument = "/demo/")
    {
        player = std::make_unique<Player>(state, desktop, view, opener, steps);
        player->FormCreate(argument);
        return *player;
    }
    // Start-up up to the prompt, as the window's first activation does it.
    Player& started(const std::string& argument = "/demo/")
    {
        make(argument);
        player->FormActivate();
        return *player;
    }
    // What the window system's dispatch does around the timer handler.
    void promptTick() { guarded(desktop, [&] { player->Timer1Timer(); }); }
};

TEST(FrameTiming, PeriodFromRawHeaderValues)
{
    struct Case {
        std::uint32_t scale, rate;
        std::int32_t delay, waitMs;
    } cases[] = {
        {1, 15, 7, 70},  {1, 30, 3, 30},  {1, 8, 13, 130},  {1, 10, 10, 100}, {2, 30, 7, 70},
        {250, 0, 2, 20}, {50, 0, 0, 0},   {100, 1, 10000, 10000 /* capped */},
        {0x80000000u + 500, 0, static_cast<std::int32_t>(0x80000000u + 500) / 100, 0},
        {0xFFFFFF9Cu /* -100 */, 1, -10000, 0}, {1, 0x80000000u, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FrameDelayFor(c.scale, c.rate), c.delay) << c.scale << "/" << c.rate;
        EXPECT_EQ(FrameWaitMs(FrameDelayFor(c.scale, c.rate)), c.waitMs) << c.scale << "/" << c.rate;
    }
}

TEST(FrameTiming, CentredPlacement)
{
    EXPECT_EQ(CentredOffset(1024, 800), 112);
    EXPECT_EQ(CentredOffset(768, 600), 84);
    EXPECT_EQ(CentredOffset(1024, 801), 111);
    EXPECT_EQ(CentredOffset(1024, 1024), 0);
    EXPECT_EQ(CentredOffset(1024, 1280), 0);
}

TEST_F(PlayerLoop, DemoFolderIsTheArgumentOrTheProgramFolder)
{
    started("/x/intro");
    EXPECT_EQ(state.VideoFile, "/x/intro1.avi");
    EXPECT_EQ(opener.openedPath, "/x/intro1.avi");

    PlayerState other;
    FakeOpener otherOpener;
    Player second(other, desktop, view, otherOpener);
    second.FormCreate("");
    second.FormActivate();
    EXPECT_EQ(otherOpener.openedPath, desktop.folder + "1.avi");
    EXPECT_EQ(view.covered, desktop.screen);
}

TEST_F(PlayerLoop, PlaysEveryFrameOnceAtItsPeriodThenEnds)
{
    started();
    EXPECT_TRUE(state.Playing);
    EXPECT_TRUE(view.timer);
    EXPECT_TRUE(player->keyPressBound());
    EXPECT_EQ(view.drawn, std::vector<std::int32_t>{0});
    EXPECT_EQ(view.drawnAt[0], (Point{112, 84}));

    desktop.answers = {Answer::Ok};
    desktop.sleeps.clear();
    promptTick();

    EXPECT_FALSE(view.timer);
    EXPECT_EQ(desktop.questions.at(0).second, "Press Escape to quit or Spacbar to continue.");
    EXPECT_EQ(view.drawn, (std::vector<std::int32_t>{0, 0, 1, 2, 3, 4}));
    EXPECT_EQ(desktop.sleeps, (std::vector<std::int32_t>{100, 100, 100, 100, 100}));
    EXPECT_FALSE(state.Playing);
    EXPECT_EQ(desktop.launcherStarts, 1);
    EXPECT_TRUE(desktop.terminateRequested);
    EXPECT_TRUE(desktop.errors.empty());
    EXPECT_EQ(player->loopDepth(), 0);
}

TEST_F(PlayerLoop, CancelAtThePromptStartsTheLauncherAndPlaysNothing)
{
    started();
    desktop.answers = {Answer::Cancel};
    promptTick();
    EXPECT_EQ(view.drawn.size(), 1u);
    EXPECT_EQ(desktop.launcherStarts, 1);
    EXPECT_TRUE(desktop.terminateRequested);
}

TEST_F(PlayerLoop, EscapeAnsweredNoLeavesPlaybackWhereItWas)
{
    steps.openRtf = [&](std::int32_t frame) {
        if (frame == 2) {
            view.info = true;
            desktop.post([&] { player->FormKeyPress(27); });
            desktop.post([&] { view.info = false; });
        }
    };
    started();
    desktop.answers = {Answer::Ok, Answer::No};
    promptTick();
    EXPECT_EQ(desktop.questions.at(1).second, "Do you want to exit Pladeno?");
    EXPECT_EQ(view.drawn, (std::vector<std::int32_t>{0, 0, 1, 2, 3, 4}));
    EXPECT_EQ(desktop.launcherStarts, 1);  // only at the end of the video
}

TEST_F(PlayerLoop, EscapeAnsweredYesEndsAtOnceAfterStartingTheLauncher)
{
    steps.openRtf = [&](std::int32_t frame) {
        if (frame == 1) {
            view.info = true;
            desktop.post([&] { player->FormKeyPress(27); });
        }
    };
    started();
    desktop.answers = {Answer::Ok, Answer::Yes};
    EXPECT_THROW(promptTick(), ProgramEnded);
    EXPECT_TRUE(desktop.ended);
    EXPECT_FALSE(state.Playing);
    EXPECT_EQ(desktop.launcherStarts, 1);
    EXPECT_FALSE(desktop.terminateRequested);
    EXPECT_EQ(view.drawn.back(), 1);
}

TEST_F(PlayerLoop, SpaceAfterAnErrorReplaysTheFailedFrame)
{
    started();
    video().badFrames = {2};
    desktop.answers = {Answer::Ok};
    promptTick();
    EXPECT_EQ(desktop.errors, std::vector<std::string>{"Failed to decompress AVI frame"});
    EXPECT_EQ(state.FrameIndex, 2);
    EXPECT_EQ(state.LastDrawnFrame, 2);
    EXPECT_TRUE(state.Playing);

    // Space while the frame still fails: the error is dropped without a word.
    player->FormKeyPress(' ');
    EXPECT_EQ(desktop.errors.size(), 1u);
    EXPECT_EQ(state.FrameIndex, 2);

    video().badFrames.clear();
    player->FormKeyPress(' ');
    EXPECT_EQ(view.drawn, (std::vector<std::int32_t>{0, 0, 1, 2, 3, 4}));
    EXPECT_EQ(desktop.launcherStarts, 1);
}

TEST_F(PlayerLoop, HeldSpaceNestsBoundedLoopsThatAllUnwindAtTheEnd)
{
    int deepest = 0;
    // Every frame shows a message; a held Space key delivers one press per
    // pump while the message is up.
    steps.openRtf = [&](std::int32_t) { view.info = true; };
    started();
    std::function<void()> press = [&] {
        deepest = std::max(deepest, player->loopDepth());
        if (!desktop.ending())
            desktop.at(desktop.nowMs + 30, press);  // the keyboard's repeat rate
        player->FormKeyPress(' ');
    };
    desktop.answers = {Answer::Ok};
    desktop.post(press);
    promptTick();
    EXPECT_LE(deepest, Player::kMaxLoopNesting);
    EXPECT_GT(deepest, 1);
    EXPECT_EQ(player->loopDepth(), 0);
    EXPECT_TRUE(desktop.terminateRequested);
    EXPECT_EQ(desktop.launcherStarts, 1);
    EXPECT_EQ(view.drawn.back(), 4);
}

TEST_F(PlayerLoop, OuterLoopsUnwindOnceAnInnerLoopEndedTheVideo)
{
    steps.openRtf = [&](std::int32_t frame) {
        if (frame == 3 && player->loopDepth() == 1) {
            view.info = true;
            desktop.post([&] { player->FormKeyPress(' '); });
        }
    };
    started();
    desktop.answers = {Answer::Ok};
    promptTick();
    EXPECT_EQ(view.drawn, (std::vector<std::int32_t>{0, 0, 1, 2, 3, 3, 4}));
    EXPECT_EQ(desktop.launcherStarts, 1);
    EXPECT_EQ(player->loopDepth(), 0);
}

TEST_F(PlayerLoop, SetUpFailuresCarryTheirMessageAndLeaveThePlayerIdle)
{
    struct Case {
        const char* name;
        std::function<void(FakeOpener&)> arrange;
        const char* message;
        std::size_t framesDrawn;
    } cases[] = {
        {"open", [](FakeOpener& o) { o.failure = "Failed to open AVI file"; }, "Failed to open AVI file", 0},
        {"stream", [](FakeOpener& o) { o.failure = "Failed to open AVI stream"; }, "Failed to open AVI stream", 0},
        {"info", [](FakeOpener& o) { o.stream->infoFails = true; }, "Failed to get AVI stream info", 0},
        {"decompressor", [](FakeOpener& o) { o.stream->decompressorFails = true; },
         "Failed to start AVI decompression", 0},
        {"first frame", [](FakeOpener& o) { o.stream->badFrames = {0}; }, "Failed to decompress AVI frame", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerState s;
        FakeDesktop d;
        FakeOpener o;
        RecordingView v;
        c.arrange(o);
        Player p(s, d, v, o);
        p.FormCreate("/demo/");
        p.FormActivate();
        EXPECT_EQ(d.errors, std::vector<std::string>{c.message});
        EXPECT_EQ(v.drawn.size(), c.framesDrawn);
        EXPECT_FALSE(s.Playing);
        EXPECT_FALSE(v.timer);
        EXPECT_FALSE(p.keyPressBound());
        EXPECT_EQ(d.appCursor, AppCursor::Default);

        // Later activations do nothing; repaints neither draw nor report;
        // Escape and Space are not bound.
        p.FormActivate();
        guarded(d, [&] { p.FormPaint(); });
        p.FormKeyPress(27);
        p.FormKeyPress(' ');
        EXPECT_EQ(d.errors.size(), 1u);
        EXPECT_TRUE(d.questions.empty());
        EXPECT_EQ(v.drawn.size(), c.framesDrawn);
    }
}

TEST_F(PlayerLoop, RepaintRedrawsTheLastFrameAndReportsABadFrameOnce)
{
    make();
    guarded(desktop, [&] { player->FormPaint(); });  // before the set-up: nothing
    EXPECT_TRUE(view.drawn.empty());

    player->FormActivate();
    guarded(desktop, [&] { player->FormPaint(); });
    EXPECT_EQ(view.drawn, (std::vector<std::int32_t>{0, 0}));

    video().badFrames = {3};
    state.LastDrawnFrame = 3;
    for (int i = 0; i < 3; ++i)
        guarded(desktop, [&] { player->FormPaint(); });
    EXPECT_EQ(desktop.errors, std::vector<std::string>{"Failed to decompress AVI frame"});
}

TEST_F(PlayerLoop, ClosingTheWindowReleasesTheVideoAndUnwindsTheLoop)
{
    bool closed = false;
    video().closedFlag = &closed;
    steps.openRtf = [&](std::int32_t frame) {
        if (frame == 1) {
            view.info = true;
            desktop.post([&] { player->FormClose(); });
        }
    };
    started();
    desktop.answers = {Answer::Ok};
    promptTick();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(player->videoOpen());
    EXPECT_EQ(desktop.launcherStarts, 1);
    EXPECT_TRUE(desktop.terminateRequested);
    EXPECT_EQ(view.drawn.back(), 1);
    EXPECT_TRUE(desktop.errors.empty());
}

TEST_F(PlayerLoop, EndOfFramePointerMoveFollowsTheScript)
{
    std::vector<Point> moves;
    steps.loadScript = [&] {
        state.ScriptLoaded = true;
        state.ScriptLines = std::vector<std::string>{"Mouse X=0010 Y=0020", "KeyCode=65"};
    };
    int calibrations = 0;
    steps.changeDirAndCalibrate = [&] { ++calibrations; };
    steps.lookupPosition = [&](std::int32_t frame) {
        if (frame != 0)
            return false;
        state.RecordedX = 10;
        state.RecordedY = 20;
        return true;
    };
    steps.moveTo = [&](std::int32_t x, std::int32_t y) { moves.push_back({x, y}); };
    started();
    EXPECT_EQ(calibrations, 1);
    desktop.answers = {Answer::Ok};
    promptTick();
    EXPECT_EQ(moves, (std::vector<Point>{{122, 104}}));
}

} // namespace
} // namespace pladeno
