// The playback loop, the set-up and the ways out, driven with a scripted
// desktop in virtual time, a fake video, a recording screen and scripted
// frame steps. The pointer mover is the real one: virtual time makes its
// calibration instant.
#include "platform/dispatch.h"
#include "base/errors.h"
#include "player/player.h"
#include "pointer/pointermover.h"
#include "tests/support/fakedesktop.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sys/stat.h>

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
    // Frames from here on are not in the file, though the header counts them.
    std::optional<std::int32_t> held;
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
        if (held && index >= *held) {
            heldKnown = true;
            return nullptr;
        }
        image = QImage(2, 2, QImage::Format_RGB32);
        image.fill(QColor::fromRgb(static_cast<QRgb>(index)));
        return &image;
    }
    std::optional<std::int32_t> framesHeld() const override
    {
        return heldKnown ? held : std::nullopt;
    }
    bool heldKnown = false;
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

class RecordingScreen : public PlayerScreen {
public:
    std::vector<std::int32_t> drawn;  // frame numbers, read back from the pixel
    std::vector<Point> drawnAt;
    bool timer = false;
    Size covered;
    std::vector<std::string> notices;
    std::vector<Size> shownSizes;
    // Called after each draw, with the frame drawn.
    std::function<void(std::int32_t)> onDraw;

    void coverScreen(Size s) override { covered = s; }
    void setShownSize(Size shown) override { shownSizes.push_back(shown); }
    void drawFrame(const QImage& frame, Point at) override
    {
        drawn.push_back(static_cast<std::int32_t>(frame.pixel(0, 0) & 0xFFFFFF));
        drawnAt.push_back(at);
        if (onDraw)
            onDraw(drawn.back());
    }
    void startPromptTimer() override { timer = true; }
    void stopPromptTimer() override { timer = false; }
    void showNotice(const std::string& text) override { notices.push_back(text); }
};

// Records the loop's calls in order; a test scripts what a frame's
// annotation, key wait and click check do.
class ScriptedSteps : public FrameSteps {
public:
    std::function<void(const FrameContext&)> onShowAnnotation;
    std::function<void(const FrameContext&)> onWaitForKey;
    std::function<void(const FrameContext&)> onCheckClick;

    bool message = false;  // the information window
    std::vector<std::string> log;
    std::vector<FrameContext> contexts;  // as showAnnotation got them
    std::vector<char> keysTyped;
    std::vector<int> keysReleased;
    int mousePresses = 0;
    // The key a key step waits for: typing it ends that step and nothing else.
    char expectedKey = 0;

    std::function<void(const FrameContext&)> onCarryAnnotation;

    void showAnnotation(const FrameContext& frame) override
    {
        log.push_back("show " + std::to_string(frame.frame));
        contexts.push_back(frame);
        if (onShowAnnotation)
            onShowAnnotation(frame);
    }
    void carryAnnotation(const FrameContext& frame) override
    {
        log.push_back("carry " + std::to_string(frame.frame));
        if (onCarryAnnotation)
            onCarryAnnotation(frame);
    }
    void waitForKey(const FrameContext& frame) override
    {
        log.push_back("waitForKey " + std::to_string(frame.frame));
        if (onWaitForKey)
            onWaitForKey(frame);
    }
    void checkClick(const FrameContext& frame) override
    {
        log.push_back("checkClick " + std::to_string(frame.frame));
        if (onCheckClick)
            onCheckClick(frame);
    }
    bool messageShown() override { return message; }
    std::int64_t readingMs = 2500;
    std::int64_t messageReadingMs() override { return readingMs; }
    void raiseMessage() override {}
    void closeMessage() override
    {
        message = false;
        log.push_back("closeMessage");
    }
    void hideArrow() override { log.push_back("hideArrow"); }
    void clearAnnotation() override
    {
        message = false;
        log.push_back("clear");
    }
    bool playerKeyTyped(char key) override
    {
        keysTyped.push_back(key);
        return expectedKey == key;
    }
    void playerKeyReleased(int keyCode) override { keysReleased.push_back(keyCode); }
    void playerMousePressed() override { ++mousePresses; }

    int count(const std::string& what) const { return static_cast<int>(std::count(log.begin(), log.end(), what)); }
};

class PlayerLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(demoDir.isValid());
        startFolder = std::filesystem::current_path();
        folder = demoDir.path().toStdString() + "/";
    }
    // The player moves into the demo folder when it has a frame script.
    void TearDown() override { std::filesystem::current_path(startFolder); }

    PlayState state;
    FakeDesktop desktop;
    FakeOpener opener;
    RecordingScreen screen;
    ScriptedSteps steps;
    PointerMover pointer{desktop};
    QTemporaryDir demoDir;
    std::filesystem::path startFolder;
    std::string folder;  // the demo folder, with its trailing slash
    std::unique_ptr<Player> player;

    FakeStream& video() { return *opener.stream; }

    void writeScript(const QByteArray& text)
    {
        QFile file(demoDir.filePath(QStringLiteral("1.dat")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    Player& make(const std::string& argument)
    {
        player = std::make_unique<Player>(state, desktop, screen, steps, opener, pointer, argument);
        return *player;
    }
    // Start-up up to the prompt, as the window's first activation does it.
    Player& started() { return started(folder); }
    Player& started(const std::string& argument)
    {
        make(argument);
        player->setUp();
        return *player;
    }
    // What the window system's dispatch does around the timer handler.
    void promptTick() { guarded(desktop, [&] { player->promptToStart(); }); }
};

TEST(FrameTiming, PeriodFromRawHeaderValues)
{
    struct Case {
        std::uint32_t scale, rate;
        std::int32_t delay;
        std::int64_t waitMs;
    } cases[] = {
        {1, 15, 7, 70},  {1, 30, 3, 30},  {1, 8, 13, 130},  {1, 10, 10, 100}, {2, 30, 7, 70},
        {250, 0, 2, 20}, {50, 0, 0, 0},   {100, 1, 10000, 100000}, {20, 1, 2000, 20000},
        {0x80000000u + 500, 0, static_cast<std::int32_t>(0x80000000u + 500) / 100, 0},
        {0xFFFFFF9Cu /* -100 */, 1, -10000, 0}, {1, 0x80000000u, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(frameDelayFor(c.scale, c.rate), c.delay) << c.scale << "/" << c.rate;
        EXPECT_EQ(frameWaitMs(frameDelayFor(c.scale, c.rate)), c.waitMs) << c.scale << "/" << c.rate;
    }
}

TEST_F(PlayerLoop, DemoFolderIsTheArgumentOrTheProgramFolder)
{
    started("/x/intro");
    EXPECT_EQ(player->demoFolder(), "/x/intro");
    EXPECT_EQ(opener.openedPath, "/x/intro1.avi");
    EXPECT_EQ(screen.covered, desktop.screen);

    // A relative argument is anchored at the folder the program started in.
    FakeOpener relativeOpener;
    Player relative(state, desktop, screen, steps, relativeOpener, pointer, "demos/intro");
    relative.setUp();
    EXPECT_EQ(relativeOpener.openedPath, (startFolder / "demos/intro1.avi").string());

    FakeOpener otherOpener;
    Player second(state, desktop, screen, steps, otherOpener, pointer, "");
    second.setUp();
    EXPECT_EQ(otherOpener.openedPath, desktop.folder + "1.avi");
}

TEST_F(PlayerLoop, AFolderNamedWithoutItsSeparatorIsTheDemoFolder)
{
    // Relative names below the demo folder, from the folder the program starts in.
    const std::filesystem::path base = std::filesystem::canonical(demoDir.path().toStdString());
    std::filesystem::current_path(base);
    const std::string root = base.string() + "/";
    for (const char* made : {"plain/", "demos/", "x/", "avidir/", "avidir1.avi/"})
        std::filesystem::create_directories(base / made);
    for (const char* made : {"demos/intro-1.avi", "x1.avi", "file"})
        std::ofstream(base / made) << "";

    struct Case {
        std::string argument, prefix;
    } cases[] = {
        {"plain", root + "plain/"},
        {"plain/", root + "plain/"},
        {root + "plain", root + "plain/"},
        // A prefix of the demo's files keeps its meaning...
        {"demos/intro-", root + "demos/intro-"},
        // ... also where a folder of that name exists beside its files.
        {"x", root + "x"},
        // A folder named like the video is no video.
        {"avidir", root + "avidir/"},
        {"file", root + "file"},
        {"missing", root + "missing"},
        {"/nowhere/at/all", "/nowhere/at/all"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(demoPrefix(c.argument), c.prefix) << c.argument;

    // The player plays from there.
    make("plain");
    EXPECT_EQ(player->demoFolder(), root + "plain/");
    player->setUp();
    EXPECT_EQ(opener.openedPath, root + "plain/1.avi");
}

TEST_F(PlayerLoop, PlaysEveryFrameOnceAtItsPeriodThenEnds)
{
    started();
    EXPECT_TRUE(state.playing);
    EXPECT_TRUE(screen.timer);
    EXPECT_TRUE(player->keysBound());
    EXPECT_EQ(player->frameDelay(), 10);
    EXPECT_EQ(player->videoOrigin(), (Point{112, 84}));
    EXPECT_EQ(screen.drawn, std::vector<std::int32_t>{0});
    EXPECT_EQ(screen.drawnAt[0], (Point{112, 84}));

    desktop.answers = {Answer::Ok};
    desktop.sleeps.clear();
    promptTick();

    EXPECT_FALSE(screen.timer);
    EXPECT_EQ(desktop.questions.at(0).second, "Press Escape to quit or Spacbar to continue.");
    EXPECT_EQ(screen.drawn, (std::vector<std::int32_t>{0, 0, 1, 2, 3, 4}));
    EXPECT_EQ(desktop.sleeps, (std::vector<std::int32_t>{100, 100, 100, 100, 100}));
    // Each frame: the previous arrow hidden before the draw, the annotation
    // after the frame period, everything it showed cleared at the end.
    std::vector<std::string> perFrame;
    for (int frame = 0; frame < 5; ++frame)
        perFrame.insert(perFrame.end(), {"hideArrow", "show " + std::to_string(frame), "clear"});
    EXPECT_EQ(steps.log, perFrame);
    EXPECT_FALSE(state.playing);
    EXPECT_EQ(desktop.launcherStarts, 1);
    EXPECT_TRUE(desktop.terminateRequested);
    EXPECT_TRUE(desktop.errors.empty());
    EXPECT_EQ(player->loopDepth(), 0);
}

// A header may count more frames than the file holds: the video ends after
// the last one there, as if the header had said so, rather than stopping on
// an error or showing the last picture for the rest of the count.
TEST_F(PlayerLoop, EndsAfterTheLastFrameTheFileHoldsWhenTheHeaderCountsMore)
{
    opener.stream->info.dwLength = 1000000000;
    opener.stream->held = 3;
    started();
    desktop.answers = {Answer::Ok};
    promptTick();
    EXPECT_EQ(screen.drawn, (std::vector<std::int32_t>{0, 0, 1, 2}));
    EXPECT_TRUE(desktop.errors.empty());
    EXPECT_FALSE(state.playing);
    EXPECT_EQ(desktop.launcherStarts, 1);
    EXPECT_TRUE(desktop.terminateRequested);
    EXPECT_EQ(player->frameIndex(), 3);

    // A frame that fails before the end the file knows is an error all the same.
    PlayState s;
    FakeDesktop d;
    FakeOpener o;
    RecordingScreen v;
    ScriptedSteps st;
    PointerMover m{d};
    o.stream->info.dwLength = 1000000000;
    o.stream->held = 3;
    o.stream->badFrames = {2};
    Player p(s, d, v, st, o, m, folder);
    p.setUp();
    d.answers = {Answer::Ok};
    guarded(d, [&] { p.promptToStart(); });
    EXPECT_EQ(d.errors, std::vector<std::string>{"Failed to decompress AVI frame"});
    EXPECT_FALSE(d.terminateRequested);
}

TEST_F(PlayerLoop, StartFrameTakesTheEarlierFramesOnUnseenThenPlaysFromThere)
{
    make(folder);
    player->setStartFrame(3);
    player->setUp();
    EXPECT_EQ(screen.drawn, std::vector<std::int32_t>{3});  // before the prompt too
    EXPECT_TRUE(steps.log.empty());

    desktop.answers = {Answer::Ok};
    desktop.sleeps.clear();
    promptTick();
    EXPECT_EQ(screen.drawn, (std::vector<std::int32_t>{3, 3, 4}));
    EXPECT_EQ(desktop.sleeps, (std::vector<std::int32_t>{100, 100}));  // no period for frames not shown
    EXPECT_EQ(steps.log, (std::vector<std::string>{"carry 0", "carry 1", "carry 2", "hideArrow", "show 3", "clear",
                                                   "hideArrow", "show 4", "clear"}));
    EXPECT_EQ(desktop.launcherStarts, 1);
}

TEST_F(PlayerLoop, AFailureInAFrameNotShownStopsThereAndSpaceGoesOnFromIt)
{
    make(folder);
    player->setStartFrame(4);
    player->setUp();
    steps.onCarryAnnotation = [](const FrameContext& frame) {
        if (frame.frame == 1)
            throw Error("'x' is not a valid integer value");
    };
    desktop.answers = {Answer::Ok};
    promptTick();
    EXPECT_EQ(desktop.errors, std::vector<std::string>{"'x' is not a valid integer value"});
    EXPECT_EQ(player->frameIndex(), 1);

    // Played as they come from there, each shown; none is taken on unseen again.
    steps.log.clear();
    steps.onCarryAnnotation = nullptr;
    player->keyTyped(' ');
    EXPECT_EQ(steps.count("carry 1") + steps.count("carry 2") + steps.count("carry 3"), 0);
    EXPECT_EQ(steps.count("show 1"), 1);
    EXPECT_EQ(steps.count("show 4"), 1);
}

TEST(FitVideo, ScalesDownWithTheAspectOnlyWhatDoesNotFit)
{
    struct Case {
        Size screen, video, shown;
    } cases[] = {
        {{1366, 768}, {1920, 1080}, {1365, 768}},
        {{1024, 768}, {1920, 1080}, {1024, 576}},
        {{1280, 1024}, {1280, 1600}, {819, 1024}},
        {{1920, 1080}, {1920, 1080}, {1920, 1080}},
        {{1024, 768}, {800, 600}, {800, 600}},
    };
    for (const Case& c : cases) {
        const FittedVideo fitted = fitVideo(c.screen, c.video);
        EXPECT_EQ(fitted.shown, c.shown) << c.video.width << "x" << c.video.height;
        EXPECT_LE(fitted.shown.width, c.screen.width);
        EXPECT_LE(fitted.shown.height, c.screen.height);
    }
    EXPECT_EQ(fitVideo({1024, 768}, {800, 600}).scale, 1.0);
    EXPECT_DOUBLE_EQ(fitVideo({1024, 768}, {2048, 1000}).scale, 0.5);
}

TEST_F(PlayerLoop, FitScalesTheVideoAndEveryRecordedPosition)
{
    // An 2048x1536 video on the 1024x768 screen: half size, from the corner.
    video().info.rcFrame = {0, 0, 2048, 1536};
    writeScript("Mouse X=0400 Y=0300\r\n");
    make(folder);
    player->setFit(true);
    player->setUp();
    EXPECT_EQ(screen.shownSizes, (std::vector<Size>{{1024, 768}}));
    EXPECT_EQ(player->videoOrigin(), (Point{0, 0}));
    EXPECT_EQ(player->videoScale(), 0.5);
    desktop.answers = {Answer::Ok};
    promptTick();
    ASSERT_FALSE(steps.contexts.empty());
    EXPECT_EQ(steps.contexts[0].videoScale, 0.5);
    EXPECT_EQ(steps.contexts[0].onScreen({400, 300}), (Point{200, 150}));
    // The end-of-frame pointer move goes to the scaled place.
    EXPECT_EQ(desktop.cursor, (Point{200, 150}));

    // A video that fits is shown as without the option.
    PlayState otherState;
    FakeOpener otherOpener;
    RecordingScreen otherScreen;
    Player fitting(otherState, desktop, otherScreen, steps, otherOpener, pointer, folder);
    fitting.setFit(true);
    fitting.setUp();
    EXPECT_EQ(otherScreen.shownSizes, (std::vector<Size>{Size{}}));
    EXPECT_EQ(fitting.videoOrigin(), (Point{112, 84}));
}

TEST_F(PlayerLoop, CancelAtThePromptStartsTheLauncherAndPlaysNothing)
{
    started();
    desktop.answers = {Answer::Cancel};
    promptTick();
    EXPECT_EQ(screen.drawn.size(), 1u);
    EXPECT_TRUE(steps.log.empty());
    EXPECT_EQ(desktop.launcherStarts, 1);
    EXPECT_TRUE(desktop.terminateRequested);
}

TEST_F(PlayerLoop, EscapeAnsweredNoLeavesPlaybackWhereItWas)
{
    steps.onShowAnnotation = [&](const FrameContext& frame) {
        if (frame.frame == 2) {
            steps.message = true;
            desktop.post([&] { player->keyTyped(27); });
            desktop.post([&] { steps.message = false; });
        }
    };
    started();
    desktop.answers = {Answer::Ok, Answer::No};
    promptTick();
    EXPECT_EQ(desktop.questions.at(1).second, "Do you want to exit Pladeno?");
    // The steps see the key first: it may be the frame's expected key.
    EXPECT_EQ(steps.keysTyped, std::vector<char>{27});
    EXPECT_EQ(screen.drawn, (std::vector<std::int32_t>{0, 0, 1, 2, 3, 4}));
    EXPECT_EQ(desktop.launcherStarts, 1);  // only at the end of the video
}

TEST_F(PlayerLoop, EscapeAnsweredYesEndsAtOnceAfterStartingTheLauncher)
{
    steps.onShowAnnotation = [&](const FrameContext& frame) {
        if (frame.frame == 1) {
            steps.message = true;
            desktop.post([&] { player->keyTyped(27); });
        }
    };
    started();
    desktop.answers = {Answer::Ok, Answer::Yes};
    EXPECT_THROW(promptTick(), ProgramEnded);
    EXPECT_TRUE(desktop.ended);
    EXPECT_FALSE(state.playing);
    EXPECT_EQ(desktop.launcherStarts, 1);
    EXPECT_FALSE(desktop.terminateRequested);
    EXPECT_EQ(screen.drawn.back(), 1);
}

TEST_F(PlayerLoop, SpaceAfterAnErrorReplaysTheFailedFrame)
{
    started();
    video().badFrames = {2};
    desktop.answers = {Answer::Ok};
    promptTick();
    EXPECT_EQ(desktop.errors, std::vector<std::string>{"Failed to decompress AVI frame"});
    EXPECT_EQ(player->frameIndex(), 2);
    EXPECT_EQ(screen.drawn, (std::vector<std::int32_t>{0, 0, 1}));
    EXPECT_TRUE(state.playing);

    // Space while the frame still fails: the error is dropped without a word.
    player->keyTyped(' ');
    EXPECT_EQ(desktop.errors.size(), 1u);
    EXPECT_EQ(player->frameIndex(), 2);

    video().badFrames.clear();
    player->keyTyped(' ');
    EXPECT_EQ(screen.drawn, (std::vector<std::int32_t>{0, 0, 1, 2, 3, 4}));
    EXPECT_EQ(steps.count("closeMessage"), 2);  // Space closes the message
    EXPECT_EQ(desktop.launcherStarts, 1);
}

TEST_F(PlayerLoop, HeldSpaceNestsBoundedLoopsThatAllUnwindAtTheEnd)
{
    int deepest = 0;
    // Every frame shows a message; a held Space key delivers one press per
    // pump while the message is up.
    steps.onShowAnnotation = [&](const FrameContext&) { steps.message = true; };
    started();
    std::function<void()> press = [&] {
        deepest = std::max(deepest, player->loopDepth());
        if (!desktop.ending())
            desktop.at(desktop.nowMs + 30, press);  // the keyboard's repeat rate
        player->keyTyped(' ');
    };
    desktop.answers = {Answer::Ok};
    desktop.post(press);
    promptTick();
    EXPECT_LE(deepest, Player::kMaxLoopNesting);
    EXPECT_GT(deepest, 1);
    EXPECT_EQ(player->loopDepth(), 0);
    EXPECT_TRUE(desktop.terminateRequested);
    EXPECT_EQ(desktop.launcherStarts, 1);
    EXPECT_EQ(screen.drawn.back(), 4);
}

TEST_F(PlayerLoop, OuterLoopsUnwindOnceAnInnerLoopEndedTheVideo)
{
    steps.onShowAnnotation = [&](const FrameContext& frame) {
        if (frame.frame == 3 && player->loopDepth() == 1) {
            steps.message = true;
            desktop.post([&] { player->keyTyped(' '); });
        }
    };
    started();
    desktop.answers = {Answer::Ok};
    promptTick();
    EXPECT_EQ(screen.drawn, (std::vector<std::int32_t>{0, 0, 1, 2, 3, 3, 4}));
    EXPECT_EQ(desktop.launcherStarts, 1);
    EXPECT_EQ(player->loopDepth(), 0);
}

TEST_F(PlayerLoop, SpaceThatEndsAKeyStepDoesNotReplayTheFrame)
{
    // Interactive mode on every frame, frame 2 waiting for Space: the press
    // ends the wait and playback goes on, instead of replaying frame 2.
    steps.expectedKey = ' ';
    int deepest = 0;
    steps.onWaitForKey = [&](const FrameContext& frame) {
        deepest = std::max(deepest, player->loopDepth());
        if (frame.frame == 2)
            player->keyTyped(' ');
    };
    started();
    state.interactive = true;
    desktop.answers = {Answer::Ok};
    promptTick();
    EXPECT_EQ(screen.drawn, (std::vector<std::int32_t>{0, 0, 1, 2, 3, 4}));
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(steps.keysTyped, (std::vector<char>{' '}));
}

TEST_F(PlayerLoop, SetUpFailuresCarryTheirMessageAndLeaveThePlayerIdle)
{
    struct Case {
        const char* name;
        std::function<void(FakeOpener&)> arrange;
        const char* message;
    } cases[] = {
        {"open", [](FakeOpener& o) { o.failure = "Failed to open AVI file"; }, "Failed to open AVI file"},
        {"stream", [](FakeOpener& o) { o.failure = "Failed to open AVI stream"; }, "Failed to open AVI stream"},
        {"info", [](FakeOpener& o) { o.stream->infoFails = true; }, "Failed to get AVI stream info"},
        {"decompressor", [](FakeOpener& o) { o.stream->decompressorFails = true; },
         "Failed to start AVI decompression"},
        {"first frame", [](FakeOpener& o) { o.stream->badFrames = {0}; }, "Failed to decompress AVI frame"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayState s;
        FakeDesktop d;
        FakeOpener o;
        RecordingScreen v;
        ScriptedSteps st;
        PointerMover m{d};
        c.arrange(o);
        Player p(s, d, v, st, o, m, folder);
        p.setUp();
        EXPECT_EQ(d.errors, std::vector<std::string>{c.message});
        // Once the error box is gone, the black screen says how to leave it.
        EXPECT_EQ(v.notices, std::vector<std::string>{"Press Escape to close"});
        EXPECT_TRUE(v.drawn.empty());
        EXPECT_FALSE(s.playing);
        EXPECT_FALSE(v.timer);
        EXPECT_FALSE(p.keysBound());
        EXPECT_EQ(d.appCursor, AppCursor::Default);

        // Later activations do nothing; Space and the other keys are not bound.
        p.setUp();
        for (char key : {' ', '\r', 'a'})
            p.keyTyped(key);
        EXPECT_EQ(d.errors.size(), 1u);
        EXPECT_TRUE(d.questions.empty());
        EXPECT_TRUE(st.keysTyped.empty());
        EXPECT_TRUE(v.drawn.empty());
        EXPECT_EQ(d.launcherStarts, 0);
        EXPECT_FALSE(d.terminateRequested);

        // Escape is the way out of the black window when no window manager
        // can close it: it leaves as closing the window does, without a question.
        p.keyTyped(27);
        EXPECT_EQ(d.launcherStarts, 1);
        EXPECT_TRUE(d.terminateRequested);
        EXPECT_TRUE(d.questions.empty());
        EXPECT_TRUE(st.keysTyped.empty());
    }
}

TEST_F(PlayerLoop, EscapeBeforeTheSetUpDoesNothing)
{
    opener.failure = "Failed to open AVI file";
    make(folder);
    player->keyTyped(27);
    EXPECT_EQ(desktop.launcherStarts, 0);
    EXPECT_FALSE(desktop.terminateRequested);
    player->setUp();
    EXPECT_EQ(desktop.errors, std::vector<std::string>{"Failed to open AVI file"});
    player->keyTyped(27);
    EXPECT_EQ(desktop.launcherStarts, 1);
    EXPECT_TRUE(desktop.terminateRequested);
}

TEST_F(PlayerLoop, ClosingTheWindowReleasesTheVideoAndUnwindsTheLoop)
{
    bool closed = false;
    video().closedFlag = &closed;
    steps.onShowAnnotation = [&](const FrameContext& frame) {
        if (frame.frame == 1) {
            steps.message = true;
            desktop.post([&] { player->windowClosed(); });
        }
    };
    started();
    desktop.answers = {Answer::Ok};
    promptTick();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(player->videoOpen());
    EXPECT_EQ(desktop.launcherStarts, 1);
    EXPECT_TRUE(desktop.terminateRequested);
    EXPECT_EQ(screen.drawn.back(), 1);
    EXPECT_TRUE(desktop.errors.empty());
}

TEST_F(PlayerLoop, WithoutAScriptNeitherFolderNorPointerChange)
{
    started();
    EXPECT_EQ(player->script(), nullptr);
    EXPECT_EQ(std::filesystem::current_path(), startFolder);
    EXPECT_EQ(pointer.stepMs(), 0.0);  // never calibrated
    desktop.answers = {Answer::Ok};
    promptTick();
    EXPECT_TRUE(desktop.cursorMoves.empty());
    for (const FrameContext& frame : steps.contexts) {
        EXPECT_EQ(frame.script, nullptr);
        EXPECT_EQ(frame.demoFolder, folder);
    }
}

TEST_F(PlayerLoop, WithAScriptTheSetUpMovesIntoTheDemoFolderAndCalibratesThePointer)
{
    writeScript("Mouse X=0010 Y=0020\r\nnoise\r\nKeyCode=65\r\n");
    started();
    ASSERT_NE(player->script(), nullptr);
    EXPECT_EQ(player->script()->lines(), (std::vector<std::string>{"Mouse X=0010 Y=0020", "KeyCode=65"}));
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(demoDir.path().toStdString()));
    EXPECT_GT(pointer.stepMs(), 0.0);
    // Calibrated, the pointer is parked near the bottom-right corner and shown.
    EXPECT_EQ(desktop.cursor, (Point{999, 743}));
    EXPECT_TRUE(desktop.cursorVisible);
}

TEST_F(PlayerLoop, EndOfFramePointerMoveFollowsTheScript)
{
    writeScript("Mouse X=0010 Y=0020\r\nKeyCode=65\r\n");
    std::vector<Point> cursorAtAnnotation;
    steps.onShowAnnotation = [&](const FrameContext&) { cursorAtAnnotation.push_back(desktop.cursor); };
    started();
    desktop.answers = {Answer::Ok};
    desktop.cursorMoves.clear();
    promptTick();
    // Frame 0's recorded position, relative to the video, after its annotation
    // is cleared; frame 1 has none and leaves the pointer there.
    ASSERT_EQ(cursorAtAnnotation.size(), 5u);
    EXPECT_EQ(cursorAtAnnotation[0], (Point{999, 743}));
    EXPECT_EQ(cursorAtAnnotation[1], (Point{122, 104}));
    EXPECT_EQ(desktop.cursor, (Point{122, 104}));
    EXPECT_GT(desktop.cursorMoves.size(), 1u);  // a glide, not a jump
    // The steps see the frame, the video's origin, the script and the folder.
    const FrameContext& first = steps.contexts.at(0);
    EXPECT_EQ(first.frame, 0);
    EXPECT_EQ(first.videoOrigin, (Point{112, 84}));
    EXPECT_EQ(first.script, player->script());
    EXPECT_EQ(first.demoFolder, folder);
}

TEST_F(PlayerLoop, InteractiveFrameWaitsForItsKeyThenChecksTheClickOnEveryPassOfTheMessageWait)
{
    steps.onShowAnnotation = [&](const FrameContext& frame) {
        if (frame.frame == 1) {
            state.interactive = true;
            steps.message = true;
            desktop.at(desktop.nowMs + 50, [] {});  // say, a click
        }
    };
    steps.onCheckClick = [&](const FrameContext&) {
        if (steps.count("checkClick 1") == 2) {  // a hit hides the message and ends interactive mode
            state.interactive = false;
            steps.message = false;
        }
    };
    started();
    desktop.answers = {Answer::Ok};
    promptTick();
    // The first pass takes what is queued; the second wakes on the event.
    ASSERT_GE(steps.log.size(), 9u);
    const std::vector<std::string> frame1(steps.log.begin() + 3, steps.log.begin() + 9);
    EXPECT_EQ(frame1, (std::vector<std::string>{"hideArrow", "show 1", "waitForKey 1", "checkClick 1",
                                                "checkClick 1", "clear"}));
    EXPECT_EQ(steps.count("waitForKey 2"), 0);
    EXPECT_EQ(screen.drawn.back(), 4);
}

// Watch mode needs no input: a message stays for its reading time, then the
// frame's steps show their answers and the message closes.
TEST_F(PlayerLoop, WatchModeKeepsEachMessageForItsReadingTimeThenShowsTheAnswers)
{
    state.mode = PlayMode::Watch;
    steps.readingMs = 4000;
    double shownAt = -1;
    double answeredAt = -1;
    steps.onShowAnnotation = [&](const FrameContext& frame) {
        if (frame.frame == 1) {
            state.interactive = true;
            steps.message = true;
            shownAt = desktop.nowMs;
        }
    };
    steps.onWaitForKey = [&](const FrameContext&) { answeredAt = desktop.nowMs; };
    steps.onCheckClick = [&](const FrameContext&) { state.interactive = false; };
    started();
    desktop.answers = {Answer::Ok};
    promptTick();
    EXPECT_NEAR(answeredAt - shownAt, 4000, 1);
    ASSERT_GE(steps.log.size(), 9u);
    const std::vector<std::string> frame1(steps.log.begin() + 3, steps.log.begin() + 9);
    EXPECT_EQ(frame1, (std::vector<std::string>{"hideArrow", "show 1", "waitForKey 1", "checkClick 1",
                                                "closeMessage", "clear"}));
    EXPECT_EQ(screen.drawn.back(), 4);
    EXPECT_TRUE(desktop.terminateRequested);
    EXPECT_TRUE(desktop.questions.size() == 1);  // the start prompt only
}

TEST_F(PlayerLoop, WatchModeGoesOnSoonerOnSpace)
{
    state.mode = PlayMode::Watch;
    steps.readingMs = 60000;
    steps.onShowAnnotation = [&](const FrameContext& frame) {
        if (frame.frame == 1) {
            steps.message = true;
            desktop.at(desktop.nowMs + 300, [&] { player->keyTyped(' '); });
        }
    };
    started();
    desktop.answers = {Answer::Ok};
    promptTick();
    EXPECT_EQ(screen.drawn.back(), 4);
    EXPECT_LT(desktop.nowMs, 5000);
}

TEST_F(PlayerLoop, InputBeforeTheSetUpIsIgnoredAndAfterItReachesTheSteps)
{
    make(folder);
    player->keyTyped('a');
    EXPECT_TRUE(steps.keysTyped.empty());
    player->setUp();
    player->keyTyped('a');
    player->keyReleased(65);
    player->mousePressed();
    EXPECT_EQ(steps.keysTyped, std::vector<char>{'a'});
    EXPECT_EQ(steps.keysReleased, std::vector<int>{65});
    EXPECT_EQ(steps.mousePresses, 1);
    EXPECT_TRUE(desktop.questions.empty());
}

// --- slide shows: frames longer than the blocking wait ---

TEST_F(PlayerLoop, ShortPeriodsBlockAndLongerOnesAreWaitedWholeHandlingEvents)
{
    struct Case {
        std::uint32_t scale, rate;
        std::int32_t blocking, handlingEvents;  // the wait of each frame, one kind or the other
    } cases[] = {
        {1, 10, 100, 0},
        {1, 1, 1000, 0},  // the longest blocking wait
        {101, 100, 0, 1010},
        {20, 1, 0, 20000},  // a slide show at 0.05 frames a second
        {1000, 1, 0, 1000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.scale) + "/" + std::to_string(c.rate));
        PlayState s;
        FakeDesktop d;
        FakeOpener o;
        o.stream->info = {c.scale, c.rate, 3, {0, 0, 800, 600}};
        RecordingScreen v;
        ScriptedSteps st;
        std::vector<double> shownAt;
        st.onShowAnnotation = [&](const FrameContext&) { shownAt.push_back(d.nowMs); };
        PointerMover m{d};
        Player p(s, d, v, st, o, m, folder);
        p.setUp();
        d.answers = {Answer::Ok};
        const double start = d.nowMs;
        guarded(d, [&] { p.promptToStart(); });

        // The set-up's first frame and three frames played, each for its whole period.
        const std::int32_t period = c.blocking + c.handlingEvents;
        const std::vector<std::int32_t> four(4, period);
        EXPECT_EQ(d.sleeps, c.blocking ? four : std::vector<std::int32_t>{});
        EXPECT_EQ(d.eventWaits, c.handlingEvents ? four : std::vector<std::int32_t>{});
        ASSERT_EQ(shownAt.size(), 3u);
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_NEAR(shownAt[frame] - start, (frame + 1) * period, 1) << frame;
        EXPECT_EQ(v.drawn, (std::vector<std::int32_t>{0, 0, 1, 2}));
        EXPECT_TRUE(d.terminateRequested);
    }
}

class SlideShow : public PlayerLoop {
protected:
    static constexpr double kPeriodMs = 20000;

    void SetUp() override
    {
        PlayerLoop::SetUp();
        video().info = {20, 1, 3, {0, 0, 800, 600}};
        steps.onShowAnnotation = [this](const FrameContext& frame) {
            shownAt.push_back(desktop.nowMs - loopStart);
            shownFrames.push_back(frame.frame);
        };
    }
    // Plays from the prompt with `input` typed `afterMs` into the first frame.
    void playWith(double afterMs, std::function<void()> input)
    {
        started();
        loopStart = desktop.nowMs;
        desktop.at(loopStart + afterMs, std::move(input));
        promptTick();
    }

    double loopStart = 0;
    std::vector<double> shownAt;  // since the loop started
    std::vector<std::int32_t> shownFrames;
};

TEST_F(SlideShow, EscapeDuringAFrameIsAnsweredAtOnceAndTheFrameKeepsItsPeriod)
{
    std::vector<double> askedAt;
    desktop.onAsk = [&](Question) { askedAt.push_back(desktop.nowMs - loopStart); };
    desktop.answers = {Answer::Ok, Answer::No};
    playWith(5000, [&] { player->keyTyped(27); });
    ASSERT_EQ(desktop.questions.size(), 2u);
    EXPECT_EQ(desktop.questions[1].first, Question::ExitConfirm);
    EXPECT_NEAR(askedAt[1], 5000, 1);
    EXPECT_EQ(shownFrames, (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_NEAR(shownAt[0], kPeriodMs, 1);
    EXPECT_NEAR(shownAt[2], 3 * kPeriodMs, 1);
}

TEST_F(SlideShow, EscapeAnsweredYesDuringAFrameEndsThere)
{
    desktop.answers = {Answer::Ok, Answer::Yes};
    EXPECT_THROW(playWith(5000, [&] { player->keyTyped(27); }), ProgramEnded);
    EXPECT_NEAR(desktop.nowMs - loopStart, 5000, 1);
    EXPECT_TRUE(shownFrames.empty());
    EXPECT_EQ(desktop.launcherStarts, 1);
}

TEST_F(SlideShow, ClosingTheWindowDuringAFrameEndsTheWait)
{
    desktop.answers = {Answer::Ok};
    playWith(5000, [&] { player->windowClosed(); });
    EXPECT_NEAR(desktop.nowMs - loopStart, 5000, 1);
    EXPECT_TRUE(shownFrames.empty());
    EXPECT_EQ(screen.drawn, (std::vector<std::int32_t>{0, 0}));
    EXPECT_FALSE(player->videoOpen());
    EXPECT_EQ(desktop.launcherStarts, 1);
    EXPECT_TRUE(desktop.terminateRequested);
    EXPECT_EQ(player->loopDepth(), 0);
}

TEST_F(SlideShow, SpaceDuringAFrameGoesOnAtOnce)
{
    desktop.answers = {Answer::Ok};
    playWith(5000, [&] { player->keyTyped(' '); });
    // The loop Space starts shows the frame again, from the moment it was typed.
    EXPECT_EQ(screen.drawn, (std::vector<std::int32_t>{0, 0, 0, 1, 2}));
    ASSERT_FALSE(shownAt.empty());
    EXPECT_NEAR(shownAt[0], 5000 + kPeriodMs, 1);
    EXPECT_EQ(desktop.launcherStarts, 1);
    EXPECT_EQ(player->loopDepth(), 0);
}

// --- the frame script as the player reads it ---

TEST_F(PlayerLoop, FrameScriptFileAsFoundInTheDemoFolder)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
        bool script;
        std::vector<std::string> errors;
    } cases[] = {
        {"missing", [](const std::string&) {}, false, {}},
        // Something is there that is no frame script: an error, not a demo without one.
        {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); }, false,
         {"1.dat is a folder, not a file"}},
        {"a loop of links", [](const std::string& path) { std::filesystem::create_symlink(path, path); }, false,
         {"1.dat is a loop of symbolic links"}},
        {"a dangling link", [](const std::string& path) { std::filesystem::create_symlink(path + ".gone", path); },
         false, {}},
        {"empty", [](const std::string& path) { std::ofstream(path) << ""; }, true, {}},
        // Read without blocking: a FIFO fails the set-up at once.
        {"FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, false,
         {"1.dat is a FIFO, not a file"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const std::string demo = dir.path().toStdString() + "/";
        c.make(demo + "1.dat");
        PlayState s;
        FakeDesktop d;
        FakeOpener o;
        RecordingScreen v;
        ScriptedSteps st;
        PointerMover m{d};
        Player p(s, d, v, st, o, m, demo);
        p.setUp();
        EXPECT_EQ(d.errors, c.errors);
        EXPECT_EQ(p.keysBound(), c.errors.empty());
        ASSERT_EQ(p.script() != nullptr, c.script);
        if (c.script) {
            EXPECT_EQ(p.script()->size(), 0u);
        }
        // Only a frame script moves the player into its folder and calibrates the pointer.
        const bool moved = std::filesystem::current_path() != startFolder;
        EXPECT_EQ(moved, c.script);
        EXPECT_EQ(m.stepMs() > 0.0, c.script);
        std::filesystem::current_path(startFolder);
    }
}

// A demo folder comes from other people: a link in it is followed only
// while it stays inside the folder.
TEST_F(PlayerLoop, DemoFilesLeadingOutOfTheFolderAreRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path root = std::filesystem::canonical(dir.path().toStdString());
    std::filesystem::create_directories(root / "demo" / "inner");
    std::ofstream(root / "secret.txt") << "Mouse X=0001 Y=0001\r\n";
    std::ofstream(root / "demo" / "inner" / "script.txt") << "Mouse X=0001 Y=0001\r\n";
    const std::string demo = (root / "demo").string() + "/";
    struct Case {
        const char* name;
        const char* link;
        const char* target;
        std::vector<std::string> errors;
        bool opened;
    } cases[] = {
        {"frame script", "1.dat", "../secret.txt",
         {"1.dat is a link to " + (root / "secret.txt").string() + ", outside the demo folder"}, false},
        {"video", "1.avi", "../secret.txt",
         {"1.avi is a link to " + (root / "secret.txt").string() + ", outside the demo folder"}, false},
        {"a link that stays inside", "1.dat", "inner/script.txt", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(demo + "1.dat");
        std::filesystem::remove(demo + "1.avi");
        std::filesystem::create_symlink(c.target, demo + c.link);
        PlayState s;
        FakeDesktop d;
        FakeOpener o;
        RecordingScreen v;
        ScriptedSteps st;
        PointerMover m{d};
        Player p(s, d, v, st, o, m, demo);
        p.setUp();
        EXPECT_EQ(d.errors, c.errors);
        EXPECT_EQ(!o.openedPath.empty(), c.opened);
        std::filesystem::current_path(startFolder);
    }
}

TEST_F(PlayerLoop, EndOfFramePointerMoveAlsoInInteractiveMode)
{
    writeScript("Mouse X=0010 Y=0020\r\nKeyCode=65\r\n");
    std::vector<Point> cursorAtClickCheck;
    steps.onShowAnnotation = [&](const FrameContext& frame) {
        if (frame.frame == 0) {
            state.interactive = true;
            steps.message = true;
        }
    };
    // The click that hits closes the message; interactive mode stays on.
    steps.onCheckClick = [&](const FrameContext&) {
        cursorAtClickCheck.push_back(desktop.cursor);
        steps.message = false;
    };
    started();
    desktop.answers = {Answer::Ok};
    desktop.cursorMoves.clear();
    promptTick();
    EXPECT_TRUE(state.interactive);
    ASSERT_EQ(cursorAtClickCheck.size(), 1u);
    EXPECT_EQ(cursorAtClickCheck[0], (Point{999, 743})) << "no move while the message is up";
    EXPECT_EQ(desktop.cursor, (Point{122, 104}));
    EXPECT_GT(desktop.cursorMoves.size(), 1u);  // a glide, not a jump
    EXPECT_EQ(steps.count("waitForKey 0"), 1);
}

TEST(FrameTiming, RecordedPeriodIsExact)
{
    struct Case {
        std::uint32_t scale, rate;
        std::optional<double> ms;
    } cases[] = {
        {1, 30, 1000.0 / 30}, {1, 60, 1000.0 / 60}, {1001, 30000, 33.3667}, {1, 10, 100},
        {20, 1, 20000}, {0, 30, std::nullopt}, {1, 0, std::nullopt},
        {0xFFFFFF9Cu /* -100 */, 1, std::nullopt}, {1, 0x80000000u, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<double> ms = recordedPeriodMs(c.scale, c.rate);
        ASSERT_EQ(ms.has_value(), c.ms.has_value()) << c.scale << "/" << c.rate;
        if (ms) {
            EXPECT_NEAR(*ms, *c.ms, 1e-4) << c.scale << "/" << c.rate;
        }
    }
}

// A recording played at its own pace, from a script with a position on
// every frame as the recorder writes it; for every draw of the loop, when it
// came and where the pointer stood just then.
struct PacedRun {
    PlayState state;
    FakeDesktop desktop;
    FakeOpener opener;
    RecordingScreen screen;
    ScriptedSteps steps;
    PointerMover pointer{desktop};
    std::unique_ptr<Player> player;
    std::vector<Point> setUpMoves;
    std::vector<double> drawTimes;
    std::vector<Point> cursorAtDraw;

    static Point recordedAt(std::int32_t frame) { return {10 + 7 * frame, 500 - 3 * frame}; }
    Point onScreen(std::int32_t frame) const
    {
        const Point origin = player->videoOrigin();
        const Point p = recordedAt(frame);
        return {origin.x + p.x, origin.y + p.y};
    }
    void play(const std::string& folder, std::uint32_t scale, std::uint32_t rate, std::int32_t frames)
    {
        opener.stream->info = {scale, rate, static_cast<std::uint32_t>(frames), {0, 0, 800, 600}};
        QByteArray text;
        for (std::int32_t frame = 0; frame < frames; ++frame) {
            const Point p = recordedAt(frame);
            text += QStringLiteral("Mouse X=%1 Y=%2\r\n")
                        .arg(p.x, 4, 10, QChar('0'))
                        .arg(p.y, 4, 10, QChar('0'))
                        .toLatin1();
        }
        QFile file(QString::fromStdString(folder + "1.dat"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();

        player = std::make_unique<Player>(state, desktop, screen, steps, opener, pointer, folder);
        player->setPace(PlayPace::Recorded);
        player->setUp();
        setUpMoves = desktop.cursorMoves;
        desktop.cursorMoves.clear();
        screen.onDraw = [this](std::int32_t) {
            drawTimes.push_back(desktop.nowMs);
            cursorAtDraw.push_back(desktop.cursor);
        };
        desktop.answers = {Answer::Ok};
        guarded(desktop, [&] { player->promptToStart(); });
    }
};

TEST_F(PlayerLoop, RecordedPaceGivesFramesTheRecordingsPeriodWithThePointerOnEachPosition)
{
    struct Case {
        std::uint32_t scale, rate;
    } cases[] = {{1, 30}, {1, 60}, {1001, 30000}, {1, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.scale) + "/" + std::to_string(c.rate));
        PacedRun run;
        const std::int32_t frames = 2 * static_cast<std::int32_t>(c.rate / c.scale) + 1;
        run.play(folder, c.scale, c.rate, frames);

        const double period = 1000.0 * c.scale / c.rate;
        ASSERT_EQ(run.drawTimes.size(), static_cast<std::size_t>(frames));
        // Two seconds of recording last two seconds, whatever whole
        // milliseconds the single frames would take.
        EXPECT_NEAR(run.drawTimes.back() - run.drawTimes.front(), (frames - 1) * period, 1);
        for (std::size_t frame = 1; frame < run.drawTimes.size(); ++frame) {
            EXPECT_NEAR(run.drawTimes[frame] - run.drawTimes[frame - 1], period, 1) << frame;
            // The frame before stood on its position when this one came.
            EXPECT_EQ(run.cursorAtDraw[frame], run.onScreen(static_cast<std::int32_t>(frame) - 1)) << frame;
        }
        EXPECT_EQ(run.desktop.cursor, run.onScreen(frames - 1));
        // No calibration, no park, no glide: one placement a frame.
        EXPECT_TRUE(run.setUpMoves.empty());
        EXPECT_EQ(run.pointer.stepMs(), 0.0);
        EXPECT_TRUE(run.desktop.cursorVisible);
        EXPECT_EQ(run.desktop.cursorMoves.size(), static_cast<std::size_t>(frames));
        EXPECT_TRUE(run.desktop.terminateRequested);
    }
}

TEST_F(PlayerLoop, RecordedPaceWaitsForAMessageAndTheFramesAfterItKeepTheirPeriod)
{
    PacedRun run;
    run.steps.onShowAnnotation = [&](const FrameContext& frame) {
        if (frame.frame == 5) {
            run.steps.message = true;
            run.desktop.at(run.desktop.nowMs + 4000, [&] { run.steps.message = false; });
        }
    };
    run.play(folder, 1, 30, 12);
    ASSERT_EQ(run.drawTimes.size(), 12u);
    // Frame 6 comes after the message is read, not 33 ms after frame 5 ...
    EXPECT_GT(run.drawTimes[6] - run.drawTimes[5], 4000);
    // ... and the frames after it do not hurry to make the wait up.
    for (std::size_t frame = 7; frame < run.drawTimes.size(); ++frame)
        EXPECT_NEAR(run.drawTimes[frame] - run.drawTimes[frame - 1], 1000.0 / 30, 1) << frame;
    // The pointer stood on frame 5's position while its message was up.
    EXPECT_EQ(run.cursorAtDraw[6], run.onScreen(5));
}

} // namespace
} // namespace pladeno
