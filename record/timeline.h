// The recording's timeline: which video frame a captured picture, a click or
// a key belongs to, so that frame N of the video and line N of the frame
// script always stand for the same moment. Frame N's period starts at
// N / fps seconds after the first capture. Times are microseconds from then.
#pragma once

#include "base/geometry.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace pladeno {

// A frame whose period is over: what its line says and whether the video
// repeats the picture before it (capture came too late for this period).
struct ClosedFrame {
    std::int64_t index = 0;
    Point position;          // the pointer, or the spot of the frame's click
    int keyCode = 0;         // the character code the player reads for a key that went down, 0 for none
    bool clicked = false;
    bool repeat = false;     // no picture of its own: the previous one again
    std::int64_t gesture = -1; // the tag the frame's click or key was given, -1 for none
    friend bool operator==(const ClosedFrame&, const ClosedFrame&) = default;
};

class RecordingTimeline {
public:
    explicit RecordingTimeline(int fps);

    int fps() const { return fps_; }
    // Start of frame n's period.
    std::int64_t frameTime(std::int64_t n) const;
    // The frame whose period holds time t (0 before the start).
    std::int64_t frameAt(std::int64_t t) const;

    // A picture captured at t with the pointer at `pointer`. It is the picture
    // of the frame whose period holds t; the frames before that one which are
    // still open close, in order, and are returned. Frames between the last
    // captured one and this one close as repeats. False in `used` when the
    // period already has a picture (the caller drops this one).
    std::vector<ClosedFrame> capture(std::int64_t t, Point pointer, bool* used = nullptr);

    // A click or a key seen at time t. Each frame takes at most one: an event
    // belongs to the frame whose period holds it (the screen before it is
    // that frame's picture, its effect the next frame's), or to the first
    // frame still open; a second one in a period moves on to the next frame.
    // `tag` comes back in the ClosedFrame that takes the event.
    void click(std::int64_t t, Point spot, std::int64_t tag = -1);
    void key(std::int64_t t, int keyCode, std::int64_t tag = -1);

    // Closes the last captured frame at the end of the recording. Events not
    // placed by then are dropped.
    std::vector<ClosedFrame> finish();

    // Frames closed so far, and how many of them were repeats.
    std::int64_t closedFrames() const { return nextClosed_; }
    std::int64_t repeatedFrames() const { return repeats_; }

private:
    struct Event {
        std::int64_t frame;
        bool isClick;
        Point spot;
        int key;
        std::int64_t tag;
    };
    ClosedFrame close(std::int64_t index, Point pointer, bool repeat);

    int fps_;
    std::int64_t open_ = -1;       // the captured frame not yet closed
    Point openPointer_;
    std::int64_t nextClosed_ = 0;  // every frame below it is closed
    std::int64_t repeats_ = 0;
    std::deque<Event> events_;
};

} // namespace pladeno
