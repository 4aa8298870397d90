// The pointer mover: places the real mouse pointer on a point, or glides it
// in a straight line to a target at a set speed in pixels per second. Its steps are 5 ms of path
// apart; each is placed at its deadline on the desktop's clock, slept for,
// and the time between steps is calibrated and corrected by every move that
// was too fast or too slow.
#pragma once

#include "platform/desktop.h"
#include "base/geometry.h"

#include <cstdint>

namespace pladeno {

class PointerMover {
public:
    static constexpr std::int32_t kDefaultSpeed = 300;

    explicit PointerMover(Desktop& desktop, std::int32_t pixelsPerSecond = kDefaultSpeed)
        : desktop_(desktop), pixelsPerSecond_(pixelsPerSecond)
    {
    }

    // Calibrates at the mover's speed; returns with the pointer parked and visible.
    void calibrate();
    // Glides the pointer to the screen point at the mover's speed.
    void moveTo(Point target);

    // Places the pointer on the screen point at once, as a recording played
    // at its own pace does on every frame.
    void placeAt(Point target) { desktop_.setCursorPos(target); }

    // Calibrates the step time with up to six back-and-forth moves between
    // (10, 10) and (60, 60) while the pointer is hidden, then parks the pointer
    // 25 pixels from the screen's bottom-right corner, shows it with the arrow
    // cursor and handles pending messages.
    void calibrateAt(std::int32_t speed);

    // Moves the pointer in 5 ms steps from where it is to `target` and returns
    // with the pointer placed exactly on it; pending messages are handled
    // after every step. Step k is placed once the clock reaches the move's
    // start plus k step times, sleeping until then: the time taken to place
    // the pointer and handle messages is part of the step, and a late step is
    // made up by the following ones. A move of more than 10 pixels whose
    // speed was off by more than 10 % corrects the step time.
    //
    // Guarantees beyond the plain stepping: a speed of 0 or below places the
    // pointer on the target at once; stepping stops early (with the final
    // placement, without correction) when the desktop is ending, and when the
    // remaining path lies more than a screen size beyond the screen's edge, so
    // that an absurdly distant target cannot hold the program for hours.
    void moveAt(Point target, std::int32_t speed);

    // Milliseconds from one step to the next; 0 means not calibrated yet, and
    // the next move then starts from 5 ms.
    double stepMs() const { return stepMs_; }
    void setStepMs(double ms) { stepMs_ = ms; }
    // The last measured speed over the set speed; written only when a move
    // corrects the step time, and reset to 0 when the step time starts anew.
    double speedRatio() const { return speedRatio_; }
    void setSpeedRatio(double ratio) { speedRatio_ = ratio; }

private:
    Desktop& desktop_;
    std::int32_t pixelsPerSecond_;
    double stepMs_ = 0.0;
    double speedRatio_ = 0.0;
};

} // namespace pladeno
