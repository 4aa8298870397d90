// The pointer mover: glides the real mouse pointer in a straight line to a
// target at a set speed in pixels per second. MCursor holds the routines and
// the program-wide calibration values; TMouseMover is the component the
// player window owns and calls.
#pragma once

#include "platform/desktop.h"

#include <cstdint>

namespace pladeno {

// The routines of the pointer mover and its calibration, one instance for the
// whole program, shared by every TMouseMover.
class MCursor {
public:
    explicit MCursor(Desktop& desktop) : desktop_(desktop) {}

    // Empty busy-loop passes between two steps; 0 means not measured yet.
    double DelayLoops = 0.0;
    // The last measured speed over the set speed; written only when a move
    // corrects DelayLoops, and reset to 0 when DelayLoops is measured.
    double SpeedRatio = 0.0;

    // Passes per millisecond of a loop that reads the clock on each pass,
    // counted over a 250 ms window (pending messages are handled twice first).
    double MeasureLoopRate();

    // Calibrates DelayLoops with up to six back-and-forth moves between
    // (10, 10) and (60, 60) while the pointer is hidden, then parks the pointer
    // 25 pixels from the screen's bottom-right corner, shows it with the arrow
    // cursor and handles pending messages.
    void CalibrateCursor(std::int32_t Speed);

    // Moves the pointer in 5 ms steps from where it is to (X, Y) and returns
    // with the pointer placed exactly on (X, Y); pending messages are handled
    // after every step. A move of more than 10 pixels whose speed was off by
    // more than 10 % corrects DelayLoops.
    //
    // Guarantees beyond the plain stepping: a Speed of 0 or below places the
    // pointer on the target at once; stepping stops early (with the final
    // placement, without correction) when the desktop is ending, and when the
    // remaining path lies more than a screen size beyond the screen's edge, so
    // that an absurdly distant target cannot hold the program for hours.
    void MoveCursor(std::int32_t X, std::int32_t Y, std::int32_t Speed);

private:
    Desktop& desktop_;
};

// Stands for the component's "About" property; it has no content.
class TAbout {};

class TMouseMover {
public:
    explicit TMouseMover(MCursor& cursor) : cursor_(cursor) {}

    TAbout* About = nullptr;
    // Kept as a setting; no operation reads it.
    bool Autocal = true;
    std::int32_t PixelsPerSecond = 300;

    // Runs the calibration at PixelsPerSecond; returns with the pointer parked
    // and visible.
    void Calibrate();
    // Glides the pointer to the screen point (X, Y) at PixelsPerSecond.
    void MoveTo(std::int32_t X, std::int32_t Y);

private:
    MCursor& cursor_;
};

} // namespace pladeno
