// Pointer mover on a scripted desktop: the exact points of each move, the
// step deadlines, the speed correction, the calibration loop and the clock's
// wrap.
#include "pointer/pointermover.h"
#include "tests/support/fakedesktop.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pladeno;
using pladeno::testing::FakeDesktop;

namespace {

using Path = std::vector<Point>;

} // namespace

namespace pladeno {
void PrintTo(const Point& p, std::ostream* os)
{
    *os << '(' << p.x << ", " << p.y << ')';
}
} // namespace pladeno

namespace {

class Mover : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Time passes only where a test says so: steps a nanosecond apart.
        fake.clockReadCostMs = 0;
        fake.cursorMoveCostMs = 0;
        mover.setStepMs(kTinyStepMs);
    }
    static constexpr double kTinyStepMs = 1e-6;
    // Makes the move in progress take `ms` of clock time.
    void moveTakes(double ms)
    {
        fake.post([this, ms] { fake.nowMs += ms; });
    }
    Path moveFrom(Point start, Point target, std::int32_t speed = 300)
    {
        fake.cursor = start;
        fake.cursorMoves.clear();
        mover.moveAt(target, speed);
        return fake.cursorMoves;
    }

    FakeDesktop fake;
    PointerMover mover{fake};
};

struct PathCase {
    const char* name;
    Point start;
    Point target;
    Path points;  // every step, then the final placement
};

class MoverPath : public Mover, public ::testing::WithParamInterface<PathCase> {};

TEST_P(MoverPath, StepsOneAndAHalfPixelsRoundedHalfToEven)
{
    EXPECT_EQ(moveFrom(GetParam().start, GetParam().target), GetParam().points);
    EXPECT_EQ(fake.cursor, GetParam().target);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MoverPath,
    ::testing::Values(
        PathCase{"Right", {100, 100}, {106, 100},
                 {{102, 100}, {103, 100}, {104, 100}, {106, 100}, {106, 100}}},
        PathCase{"LeftOvershootsThenPlaced", {100, 100}, {95, 100},
                 {{98, 100}, {97, 100}, {96, 100}, {94, 100}, {95, 100}}},
        PathCase{"Down", {100, 100}, {100, 104}, {{100, 102}, {100, 103}, {100, 104}, {100, 104}}},
        PathCase{"Up", {100, 100}, {100, 97}, {{100, 98}, {100, 97}, {100, 97}}},
        // y arrives on the second step and keeps its value until x arrives.
        PathCase{"Slanted", {100, 100}, {105, 101},
                 {{101, 100}, {103, 101}, {104, 101}, {106, 101}, {105, 101}}},
        PathCase{"SlantedUpLeft", {100, 100}, {95, 99},
                 {{99, 100}, {97, 99}, {96, 99}, {94, 99}, {95, 99}}},
        PathCase{"SlantedMostlyDown", {100, 100}, {96, 107},
                 {{99, 101}, {99, 103}, {98, 104}, {97, 105}, {96, 107}, {96, 107}}},
        PathCase{"ZeroLength", {50, 50}, {50, 50}, {{50, 50}, {50, 50}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Mover, HandMovedPointerDoesNotBendThePath)
{
    fake.post([this] { fake.cursor = {0, 0}; });
    EXPECT_EQ(moveFrom({100, 100}, {106, 100}),
              (Path{{102, 100}, {103, 100}, {104, 100}, {106, 100}, {106, 100}}));
}

TEST_F(Mover, MessagesAreHandledAfterEveryStep)
{
    std::size_t movesBeforeFirstPump = 0;
    fake.post([&] { movesBeforeFirstPump = fake.cursorMoves.size(); });
    moveFrom({100, 100}, {106, 100});  // four steps
    EXPECT_EQ(movesBeforeFirstPump, 1u);
    EXPECT_EQ(fake.pumps, 4);
}

TEST_F(Mover, EachStepWaitsForItsDeadlineCountedFromTheStart)
{
    struct {
        const char* name;
        double stepMs;
        double cursorMoveCostMs;
        double lateMs;      // how long the first step's messages take
        double moveEndsAt;  // the clock when the final placement is made
    } cases[] = {
        {"plain", 5, 0, 0, 20},
        {"fractional", 4.7, 0, 0, 18.8},
        // Placing the pointer takes part of each step, not extra time.
        {"work within the step", 5, 2, 0, 22},
        // A step that comes late is made up by the next ones.
        {"late step", 5, 0, 12, 20},
        {"late beyond the move", 5, 0, 40, 45},
    };
    for (auto c : cases) {
        mover.setStepMs(c.stepMs);
        fake.nowMs = 0;
        fake.cursorMoveCostMs = c.cursorMoveCostMs;
        if (c.lateMs > 0)
            moveTakes(c.lateMs);
        EXPECT_EQ(moveFrom({100, 100}, {106, 100}).size(), 5u) << c.name;  // four steps
        // The clock less the final placement's own cost.
        EXPECT_NEAR(fake.nowMs - c.cursorMoveCostMs, c.moveEndsAt, 1e-9) << c.name;
    }
}

// --- correction ---------------------------------------------------------------

struct CorrectionCase {
    const char* name;
    Point start;
    Point target;
    double durationMs;
    double factor;       // new DelayLoops / old; 1 when nothing changes
    double speedRatio;   // 0 when untouched
};

class Correction : public Mover, public ::testing::WithParamInterface<CorrectionCase> {};

TEST_P(Correction, ComparesTheReachedSpeedWithTheSetSpeed)
{
    const CorrectionCase& c = GetParam();
    moveTakes(c.durationMs);
    moveFrom(c.start, c.target);
    EXPECT_NEAR(mover.stepMs() / kTinyStepMs, c.factor, 0.0005);
    EXPECT_NEAR(mover.speedRatio(), c.speedRatio, 0.0005);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Correction,
    ::testing::Values(
        // A 70.71-pixel move at 300 pixels per second.
        CorrectionCase{"Ms100", {10, 10}, {60, 60}, 100, 707.0 / 300, 707.0 / 300},
        CorrectionCase{"Ms131", {10, 10}, {60, 60}, 131, 1.4, 1.8},
        CorrectionCase{"Ms200", {10, 10}, {60, 60}, 200, 1.045, 1.18},
        CorrectionCase{"Ms236", {10, 10}, {60, 60}, 236, 1, 0},
        CorrectionCase{"Ms260", {10, 10}, {60, 60}, 260, 1, 0},
        CorrectionCase{"Ms300", {10, 10}, {60, 60}, 300, 1 - (1 - 236.0 / 300) / 4, 236.0 / 300},
        CorrectionCase{"Ms393", {10, 10}, {60, 60}, 393, 0.8, 0.6},
        CorrectionCase{"Ms500", {10, 10}, {60, 60}, 500, 0.47, 0.47},
        CorrectionCase{"Reached330IsWithinTolerance", {0, 100}, {330, 100}, 1000, 1, 0},
        CorrectionCase{"Reached331", {0, 100}, {331, 100}, 1000, 1 + (331.0 / 300 - 1) / 4,
                       331.0 / 300},
        CorrectionCase{"TenPixelsNeverCorrect", {0, 100}, {10, 100}, 1000, 1, 0},
        CorrectionCase{"ElevenPixelsDo", {0, 100}, {11, 100}, 1000, 11.0 / 300, 11.0 / 300},
        CorrectionCase{"ZeroLengthNeverCorrects", {50, 50}, {50, 50}, 1000, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Mover, SpeedRoundingToZeroMakesTheNextMoveStartAgain)
{
    moveTakes(60000);  // 70.71 pixels in a minute: 1 pixel per second, rounded
    mover.setStepMs(1);
    fake.cursor = {10, 10};
    mover.moveAt({60, 60}, 300);
    ASSERT_NEAR(mover.stepMs(), 1.0 / 300, 1e-9);  // R < 0.5: the whole ratio

    moveTakes(200000);  // M rounds to 0, so the step time becomes 0
    mover.moveAt({10, 10}, 300);
    ASSERT_EQ(mover.stepMs(), 0.0);

    fake.nowMs = 0;
    moveFrom({0, 0}, {3, 0});
    EXPECT_EQ(mover.stepMs(), 5.0);
    EXPECT_EQ(mover.speedRatio(), 0.0);
    EXPECT_NEAR(fake.nowMs, 10, 1e-9);  // two steps of 5 ms
}

TEST_F(Mover, FirstMoveStartsFromFiveMsAndResetsTheRatio)
{
    mover.setStepMs(0);
    mover.setSpeedRatio(1.5);
    moveFrom({0, 0}, {3, 0});
    EXPECT_EQ(mover.stepMs(), 5.0);
    EXPECT_EQ(mover.speedRatio(), 0.0);
    EXPECT_EQ(fake.pumps, 2);  // once per step, nothing else
}

// --- the clock's wrap -----------------------------------------------------------

TEST_F(Mover, StepDeadlinesAcrossTheWrapAreWaitedFor)
{
    fake.clockBase = 0xFFFFFFFFu - 7;  // wraps between the first and the second step
    mover.setStepMs(5);
    moveFrom({100, 100}, {106, 100});
    EXPECT_NEAR(fake.nowMs, 20, 1e-9);
}

TEST_F(Mover, MoveAcrossTheWrapMakesNoCorrection)
{
    fake.clockBase = 0xFFFFFFFFu - 50;
    moveTakes(100);  // far too fast, but T1 < T0
    moveFrom({10, 10}, {60, 60});
    EXPECT_EQ(mover.stepMs(), kTinyStepMs);
    EXPECT_EQ(mover.speedRatio(), 0.0);
}

TEST_F(Mover, MoveJustBeforeTheWrapStillCorrects)
{
    fake.clockBase = 0xFFFFFFFFu - 150;
    moveTakes(100);
    moveFrom({10, 10}, {60, 60});
    EXPECT_NEAR(mover.speedRatio(), 707.0 / 300, 1e-9);
}

// --- guards -----------------------------------------------------------------------

TEST_F(Mover, SpeedOfZeroOrBelowPlacesThePointerAtOnce)
{
    for (std::int32_t speed : {0, -300, INT32_MIN}) {
        mover.setStepMs(0);
        EXPECT_EQ(moveFrom({10, 10}, {600, 400}, speed), (Path{{600, 400}})) << speed;
        EXPECT_EQ(mover.stepMs(), 0.0) << "no step time for a move that does not step";
    }
}

TEST_F(Mover, EndingProgramStopsTheSteps)
{
    fake.cursorMoveCostMs = 1;  // far too fast, yet a cut move corrects nothing
    fake.at(1.5, [this] { fake.terminateRequested = true; });
    Path path = moveFrom({100, 100}, {400, 100});
    EXPECT_EQ(path, (Path{{102, 100}, {103, 100}, {400, 100}}));
    EXPECT_EQ(mover.stepMs(), kTinyStepMs);
}

TEST_F(Mover, TargetBeyondTheScreenIsSteppedTo)
{
    // Within a screen's size beyond the edge the steps run until they pass the target.
    Path path = moveFrom({500, 300}, {-1000, 300});
    ASSERT_EQ(path.size(), 1001u);
    EXPECT_EQ(path[999], (Point{-1000, 300}));
}

TEST_F(Mover, FarAwayTargetStopsStepsOnceOutOfSight)
{
    struct {
        Point target;
        std::size_t steps;
    } cases[] = {
        {{-1000000000, 300}, 1017},   // x passes -1024 at step 1017
        {{INT32_MIN, 300}, 1017},
        {{INT32_MAX, INT32_MAX}, 1165},  // y passes 1536 first
        {{500, 2000000000}, 824},
        {{500, -2000000000}, 713},
    };
    for (auto c : cases) {
        moveTakes(1);
        Path path = moveFrom({500, 300}, c.target);
        EXPECT_EQ(path.size(), c.steps + 1) << c.target.x << "," << c.target.y;
        EXPECT_EQ(path.back(), c.target);
        EXPECT_EQ(mover.stepMs(), kTinyStepMs) << "a move cut short corrects nothing";
    }
}

// --- calibration ----------------------------------------------------------------

class Calibration : public Mover {
protected:
    void SetUp() override
    {
        Mover::SetUp();
        fake.at(0, [this] { hiddenWhileMoving = !fake.cursorVisible; });
    }
    std::size_t movesMade() const
    {
        // Every calibration move ends on its target twice (last step, final placement).
        std::size_t n = 0;
        for (std::size_t i = 1; i < fake.cursorMoves.size(); ++i)
            if (fake.cursorMoves[i] == fake.cursorMoves[i - 1])
                ++n;
        return n;
    }
    bool hiddenWhileMoving = false;
};

TEST_F(Calibration, RunsAllTwelveMovesWhileNoMoveCorrects)
{
    mover.setStepMs(5);  // every move is within 10 %
    mover.calibrate();
    EXPECT_EQ(movesMade(), 12u);
    EXPECT_EQ(fake.cursorMoves.size(), 1 + 12 * 48 + 1u);
    EXPECT_EQ(fake.cursorMoves.front(), (Point{10, 10}));
    EXPECT_EQ(fake.cursorMoves.back(), (Point{999, 743}));
    EXPECT_EQ(mover.stepMs(), 5);
    EXPECT_TRUE(hiddenWhileMoving);
    EXPECT_TRUE(fake.cursorVisible);
    EXPECT_EQ(fake.appCursor, AppCursor::Default);
}

TEST_F(Calibration, EndsAfterAPassWhoseCorrectionLayNearTheSpeed)
{
    // 4.2 ms a step is about 1.19 times too fast, 5.6 ms about 0.9 times too slow.
    for (double stepMs : {4.2, 5.6}) {
        mover.setStepMs(stepMs);
        mover.setSpeedRatio(0);
        fake.cursorMoves.clear();
        fake.appCursor = AppCursor::AppStart;
        mover.calibrateAt(300);
        EXPECT_EQ(movesMade(), 2u) << stepMs;
        EXPECT_GE(mover.speedRatio(), 0.8);
        EXPECT_LE(mover.speedRatio(), 1.2);
        EXPECT_TRUE(mover.speedRatio() < 0.9 || mover.speedRatio() > 1.1) << mover.speedRatio();
        EXPECT_NE(mover.stepMs(), stepMs);
        EXPECT_EQ(fake.cursorMoves.back(), (Point{999, 743}));
        EXPECT_EQ(fake.appCursor, AppCursor::Default);
    }
}

TEST_F(Calibration, FromScratchStepsAreFiveMsAndStayWhenMessagesTakeTime)
{
    mover.setStepMs(0);
    fake.clockReadCostMs = 0.001;
    fake.cursorMoveCostMs = 1;  // a fifth of every step goes to placing the pointer
    mover.calibrate();  // at the default 300 pixels per second
    // No move strays from the speed, so no ratio ends the calibration early.
    EXPECT_EQ(movesMade(), 12u);
    EXPECT_EQ(mover.stepMs(), 5);
    EXPECT_EQ(mover.speedRatio(), 0.0);
}

TEST_F(Calibration, StepsThatCannotKeepUpShortenTheStepTime)
{
    mover.setStepMs(0);
    fake.cursorMoveCostMs = 10;  // each step takes twice its time
    mover.calibrate();
    EXPECT_LT(mover.stepMs(), 5);
    EXPECT_GT(mover.speedRatio(), 0.0);
}

TEST_F(Calibration, ScreenSizeGivesTheParkingPoint)
{
    mover.setStepMs(5);
    fake.screen = {1920, 1080};
    mover.calibrateAt(300);
    EXPECT_EQ(fake.cursorMoves.back(), (Point{1895, 1055}));
}

TEST_F(Calibration, NonPositiveSpeedStillParks)
{
    PointerMover stillMover(fake, 0);
    stillMover.calibrate();
    EXPECT_EQ(fake.cursorMoves.size(), 1 + 12 + 1u);
    EXPECT_EQ(fake.cursorMoves.back(), (Point{999, 743}));
}

TEST(MoverSpeed, MoveToUsesTheMoversSpeed)
{
    FakeDesktop fake;
    PointerMover mover(fake, 600);  // 3-pixel steps
    mover.setStepMs(1);
    fake.cursor = {0, 0};
    mover.moveTo({9, 0});
    EXPECT_EQ(fake.cursorMoves, (Path{{3, 0}, {6, 0}, {9, 0}, {9, 0}}));
}

} // namespace
