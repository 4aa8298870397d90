// The pointer mover: glides the real mouse pointer in a straight line to a
// target at a set speed in pixels per second. The pause between its 5 ms
// steps is a calibrated number of empty loop passes, measured once and
// corrected by every move that was too fast or too slow.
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

    // Calibrates the pause with up to six back-and-forth moves between
    // (10, 10) and (60, 60) while the pointer is hidden, then parks the pointer
    // 25 pixels from the screen's bottom-right corner, shows it with the arrow
    // cursor and handles pending messages.
    void calibrateAt(std::int32_t speed);

    // Moves the pointer in 5 ms steps from where it is to `target` and returns
    // with the pointer placed exactly on it; pending messages are handled
    // after every step. A move of more than 10 pixels whose speed was off by
    // more than 10 % corrects the pause.
    //
    // Guarantees beyond the plain stepping: a speed of 0 or below places the
    // pointer on the target at once; stepping stops early (with the final
    // placement, without correction) when the desktop is ending, and when the
    // remaining path lies more than a screen size beyond the screen's edge, so
    // that an absurdly distant target cannot hold the program for hours.
    void moveAt(Point target, std::int32_t speed);

    // Passes per millisecond of a loop that reads the clock on each pass,
    // counted over a 250 ms window (pending messages are handled twice first).
    double measureLoopRate();

    // Empty busy-loop passes between two steps; 0 means not measured yet.
    double delayLoops() const { return delayLoops_; }
    void setDelayLoops(double passes) { delayLoops_ = passes; }
    // The last measured speed over the set speed; written only when a move
    // corrects the pause, and reset to 0 when the pause is measured.
    double speedRatio() const { return speedRatio_; }
    void setSpeedRatio(double ratio) { speedRatio_ = ratio; }

private:
    Desktop& desktop_;
    std::int32_t pixelsPerSecond_;
    double delayLoops_ = 0.0;
    double speedRatio_ = 0.0;
};

} // namespace pladeno
