#include "pointer/pointermover.h"

#include <cmath>
#include <limits>

namespace pladeno {

namespace {

constexpr double kStepMs = 5.0;
constexpr double kMinCorrectionDistance = 10.0;
constexpr double kTolerance = 0.1;
constexpr Point kCalibrationNear{10, 10};
constexpr Point kCalibrationFar{60, 60};
constexpr int kCalibrationPasses = 6;
constexpr std::int32_t kParkInset = 25;

// Half-way values go to the even neighbour (the default rounding mode).
double roundToNearest(double value)
{
    return std::nearbyint(value);
}

std::int32_t clampToInt32(double value)
{
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value < lo ? lo : value > hi ? hi : value);
}

// Past this the rest of a path is out of sight: the computed point and the
// target both lie more than a screen size beyond the same edge, so the pointer
// could only sit pinned to the screen's border until the move ends.
bool restOfPathOutOfSight(double xk, double yk, std::int32_t x, std::int32_t y, Size screen)
{
    const double w = screen.width;
    const double h = screen.height;
    return (xk < -w && x < -w) || (xk >= 2 * w && x >= 2 * w)
        || (yk < -h && y < -h) || (yk >= 2 * h && y >= 2 * h);
}

double correctedStepMs(double stepMs, double r)
{
    if (r > 2)
        return stepMs * r;
    if (r > 1.5)
        return stepMs * (1 + (r - 1) / 2);
    if (r > 1.1)
        return stepMs * (1 + (r - 1) / 4);
    if (r >= 0.9)
        return stepMs;
    if (r >= 0.7)
        return stepMs - stepMs * (1 - r) / 4;
    if (r >= 0.5)
        return stepMs - stepMs * (1 - r) / 2;
    return stepMs - stepMs * (1 - r);
}

} // namespace

void PointerMover::moveAt(Point target, std::int32_t speed)
{
    const std::int32_t x = target.x;
    const std::int32_t y = target.y;
    if (speed <= 0) {
        // Steps of no length, or away from the target, would never arrive.
        desktop_.setCursorPos({x, y});
        return;
    }
    if (stepMs_ == 0.0) {
        stepMs_ = kStepMs;
        speedRatio_ = 0.0;
    }
    const double stepLength = speed / 1000.0 * kStepMs;

    // The path is fixed by this one reading; a hand on the mouse does not bend it.
    const Point start = desktop_.cursorPos();
    const double dx = static_cast<double>(static_cast<std::int64_t>(x) - start.x);
    const double dy = static_cast<double>(static_cast<std::int64_t>(y) - start.y);
    const double distance = std::sqrt(dx * dx + dy * dy);
    const double ux = (x == start.x || distance == 0) ? 0.0 : dx / distance;
    const double uy = (y == start.y || distance == 0) ? 0.0 : dy / distance;
    const double stepX = ux * stepLength;
    const double stepY = uy * stepLength;
    const Size screen = desktop_.screenSize();

    const std::uint32_t t0 = desktop_.milliseconds();
    bool stoppedEarly = false;
    for (std::int64_t k = 1;; ++k) {
        // Deadlines counted from the start, not from the step before, so
        // that the steps' own work does not slow the move down.
        desktop_.sleepUntil(static_cast<double>(t0) + static_cast<double>(k) * stepMs_);

        const double xk = roundToNearest(start.x + static_cast<double>(k) * stepX);
        const double yk = roundToNearest(start.y + static_cast<double>(k) * stepY);
        desktop_.setCursorPos({clampToInt32(xk), clampToInt32(yk)});
        desktop_.pump(PumpMode::AllEvents);

        const bool arrivedX = x < start.x ? xk <= x : xk >= x;
        const bool arrivedY = y < start.y ? yk <= y : yk >= y;
        if (arrivedX && arrivedY)
            break;
        if (desktop_.ending() || restOfPathOutOfSight(xk, yk, x, y, screen)) {
            stoppedEarly = true;
            break;
        }
    }
    desktop_.setCursorPos({x, y});
    const std::uint32_t t1 = desktop_.milliseconds();

    // A clock that wrapped during the move (t1 <= t0) gives no correction, nor
    // does a move cut short, whose time does not cover its distance.
    if (stoppedEarly || t1 <= t0 || distance <= kMinCorrectionDistance)
        return;
    const double measured = roundToNearest(distance / ((t1 - t0) / 1000.0));
    if (std::fabs(measured - speed) <= kTolerance * speed)
        return;
    const double r = measured / speed;
    speedRatio_ = r;
    stepMs_ = correctedStepMs(stepMs_, r);
}

void PointerMover::calibrateAt(std::int32_t speed)
{
    desktop_.showCursor(false);
    desktop_.setCursorPos(kCalibrationNear);
    for (int n = 0;; ++n) {
        if (speedRatio_ >= 0.8 && speedRatio_ <= 1.2)
            break;
        if (n >= kCalibrationPasses)
            break;
        moveAt(kCalibrationFar, speed);
        moveAt(kCalibrationNear, speed);
    }
    const Size screen = desktop_.screenSize();
    desktop_.setCursorPos({screen.width - kParkInset, screen.height - kParkInset});
    desktop_.showCursor(true);
    desktop_.setAppCursor(AppCursor::Default);
    desktop_.pump(PumpMode::AllEvents);
}

void PointerMover::calibrate()
{
    calibrateAt(pixelsPerSecond_);
}

void PointerMover::moveTo(Point target)
{
    moveAt(target, pixelsPerSecond_);
}

} // namespace pladeno
