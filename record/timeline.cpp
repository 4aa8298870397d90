/*
 * Assigns captures and input events to consecutive frame numbers. click() and key() queue events,
 * and capture() closes the frames before the new picture, each taking at most one event from the
 * front of the queue. nextClosed_ only grows, so late times are pushed to the first frame not yet
 * closed. finish() closes the last open frame.
 */
#include "record/timeline.h"

#include <algorithm>
#include <cassert>

namespace pladeno {

RecordingTimeline::RecordingTimeline(int fps) : fps_(fps)
{
    assert(fps > 0);
}

std::int64_t RecordingTimeline::frameTime(std::int64_t n) const
{
    // Exact to the microsecond without drift: computed from n, never summed.
    return n * 1000000 / fps_;
}

std::int64_t RecordingTimeline::frameAt(std::int64_t t) const
{
    if (t <= 0)
        return 0;
    // At 30 fps, t = 33333 gives 0 here, yet frameTime(1) is 33333 too, so the loop below raises n
    // to 1.
    std::int64_t n = t * fps_ / 1000000;
    // Rounding of frameTime() must agree with it at the boundaries.
    while (frameTime(n + 1) <= t)
        ++n;
    while (n > 0 && frameTime(n) > t)
        --n;
    return n;
}

ClosedFrame RecordingTimeline::close(std::int64_t index, Point pointer, bool repeat)
{
    ClosedFrame f;
    f.index = index;
    f.position = pointer;
    f.repeat = repeat;
    // The test is <= because a second event for frame 5 is still queued when frame 6 closes, and
    // is taken there.
    if (!events_.empty() && events_.front().frame <= index) {
        const Event e = events_.front();
        events_.pop_front();
        f.gesture = e.tag;
        if (e.isClick) {
            f.clicked = true;
            f.position = e.spot;
        } else {
            f.keyCode = e.key;
        }
    }
    nextClosed_ = index + 1;
    if (repeat)
        ++repeats_;
    return f;
}

std::vector<ClosedFrame> RecordingTimeline::capture(std::int64_t t, Point pointer, bool* used)
{
    const std::int64_t frame = std::max(frameAt(t), nextClosed_);
    std::vector<ClosedFrame> closed;
    if (frame == open_) {
        if (used)
            *used = false;
        return closed;
    }
    // With frame 5 open, a capture in frame 8 closes 5 with its own picture, then 6 and 7 as
    // repeats, and leaves 8 open.
    if (open_ >= 0)
        closed.push_back(close(open_, openPointer_, false));
    // Periods that passed without a capture show the picture before them.
    while (nextClosed_ < frame)
        closed.push_back(close(nextClosed_, open_ >= 0 ? openPointer_ : pointer, true));
    open_ = frame;
    openPointer_ = pointer;
    if (used)
        *used = true;
    return closed;
}

void RecordingTimeline::click(std::int64_t t, Point spot, std::int64_t tag)
{
    events_.push_back({std::max(frameAt(t), nextClosed_), true, spot, 0, tag});
}

void RecordingTimeline::key(std::int64_t t, int keyCode, std::int64_t tag)
{
    events_.push_back({std::max(frameAt(t), nextClosed_), false, {}, keyCode, tag});
}

std::vector<ClosedFrame> RecordingTimeline::finish()
{
    std::vector<ClosedFrame> closed;
    // With no open frame, as on a second call, the result is empty.
    if (open_ >= 0 && open_ >= nextClosed_)
        closed.push_back(close(open_, openPointer_, false));
    open_ = -1;
    events_.clear();
    return closed;
}

} // namespace pladeno
