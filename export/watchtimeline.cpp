/*
 * Runs the playthrough on a simulated clock and notes what is on show at each moment. Work on a
 * frame (its period, a message, a click, a glide) first moves the clock of one VirtualDesktop, and
 * addScene then turns the time that passed into a scene. That desktop also records the pointer's
 * placements, which become the timeline's pointer track. The lookups by time are binary searches,
 * so they rely on both lists being in time order and not empty.
 */
#include "export/watchtimeline.h"

#include "export/readingtime.h"
#include "export/virtualdesktop.h"
#include "demo/layout.h"
#include "pointer/pointermover.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace pladeno::web {

const Scene& WatchTimeline::sceneAt(std::int64_t ms) const
{
    // Finds the first scene starting after `ms` and steps back one. With scenes starting at 0, 100
    // and 250, 99 gives the first and 100 the second.
    const auto after = std::upper_bound(scenes.begin(), scenes.end(), ms,
                                         [](std::int64_t t, const Scene& s) { return t < s.startMs; });
    return after == scenes.begin() ? scenes.front() : *(after - 1);
}

Point WatchTimeline::pointerAt(std::int64_t ms) const
{
    const auto after = std::upper_bound(pointer.begin(), pointer.end(), ms,
                                        [](std::int64_t t, const PointerStep& s) { return t < s.atMs; });
    return after == pointer.begin() ? pointer.front().at : (after - 1)->at;
}

WatchTimeline watchTimeline(const std::vector<FrameVisit>& visits, const std::vector<std::optional<Point>>& pointer,
                            std::int32_t frames, const WatchOptions& options)
{
    WatchTimeline timeline;
    const Point origin = centredVideoOrigin(options.screen, options.video);
    // emplace keeps the entry already there, so if two visits name the same frame the earlier one
    // is used.
    std::map<std::int32_t, int> visitOf;
    for (std::size_t i = 0; i < visits.size(); ++i)
        visitOf.emplace(visits[i].frame, static_cast<int>(i));

    // The player calibrates its mover with the pointer hidden and parks it;
    // what is seen starts there, at time 0.
    VirtualDesktop calibrating(options.screen);
    // Calibration runs on a desktop of its own so that its time and pointer movements stay out of
    // the timeline; the step length, the speed ratio and the parked position are carried over.
    PointerMover calibrated(calibrating);
    calibrated.calibrate();

    const auto onScreen = [&](Point p) { return Point{p.x + origin.x, p.y + origin.y}; };
    VirtualDesktop desktop(options.screen);
    Point start = calibrating.cursorPos();
    if (options.recordedPace) {
        const auto first = std::find_if(pointer.begin(), pointer.end(), [](const auto& p) { return p.has_value(); });
        if (first != pointer.end())
            start = onScreen(**first);
    }
    // Placed while the clock is still at 0, which gives the pointer track its first entry at time
    // 0.
    desktop.setCursorPos(start);
    PointerMover mover(desktop);
    mover.setStepMs(calibrated.stepMs());
    mover.setSpeedRatio(calibrated.speedRatio());

    const auto addScene = [&](std::int32_t frame, int visit, std::int64_t from) {
        const std::int64_t to = desktop.now();
        // A stretch with no whole millisecond in it is dropped: with 0.4 ms periods the first two
        // frames end at 0.4 and 0.8, both rounded up to 1, so the second adds no scene.
        if (to <= from)
            return;
        if (!timeline.scenes.empty() && timeline.scenes.back().frame == frame && timeline.scenes.back().visit == visit
            && timeline.scenes.back().endMs == from)
            timeline.scenes.back().endMs = to;
        else
            timeline.scenes.push_back(Scene{from, to, frame, visit});
    };

    const auto recordedAt = [&](std::int32_t frame) -> std::optional<Point> {
        const std::size_t index = static_cast<std::size_t>(frame);
        if (index < pointer.size() && pointer[index])
            return onScreen(*pointer[index]);
        return std::nullopt;
    };
    // At the recorded pace a frame's period is counted from the last one's
    // exact end, so that no rounding adds up over a long recording.
    double frameEnd = 0;
    for (std::int32_t frame = 0; frame < frames; ++frame) {
        std::int64_t from = desktop.now();
        if (options.recordedPace) {
            // Set before the sleep, so the position holds for the frame's whole period. A frame
            // without one leaves the pointer where it was.
            if (const std::optional<Point> at = recordedAt(frame))
                desktop.setCursorPos(*at);
            // Whole microseconds, so that six periods of 33.3 ms end at 200 ms
            // and not a rounding error past it.
            frameEnd = std::round((std::max(frameEnd, desktop.exactNow()) + options.recordedPeriodMs) * 1000.0) / 1000.0;
            // Time spent on a message or step pushes later frames back: with a 40 ms period, a key
            // shown from 40 to 940 makes the next frame end at 980.
            desktop.sleepUntil(frameEnd);
        } else {
            desktop.advance(options.periodMs);
        }
        addScene(frame, -1, from);

        const auto found = visitOf.find(frame);
        if (found != visitOf.end()) {
            const FrameVisit& visit = visits[static_cast<std::size_t>(found->second)];
            const bool message = !visit.annotationFile.empty();
            // A step without a message shows no windows, so its time joins the frame's plain
            // scene.
            const int shown = message ? found->second : -1;
            from = desktop.now();
            if (message)
                desktop.advance(readingTimeMs(visit.text, options.wordsPerMinute));
            if (visit.action == ViewerAction::Click) {
                // The viewer's hand on the mouse, at the mover's pace.
                mover.moveTo(onScreen(visit.spot));
                // Taken after the glide has arrived, so the mark covers just the hold: arriving at
                // 2000, it lasts until 2500.
                const std::int64_t click = desktop.now();
                desktop.advance(kClickShownMs);
                timeline.marks.push_back(StepMark{StepMark::Kind::Click, click, desktop.now(), desktop.cursorPos(), {}});
            } else if (visit.action == ViewerAction::Key) {
                const std::int64_t typed = desktop.now();
                desktop.advance(kKeyShownMs);
                timeline.marks.push_back(StepMark{StepMark::Kind::Key, typed, desktop.now(), {}, keyLabel(visit.key)});
            }
            // One scene spans both reading and step, which keeps the windows up until the step is
            // done.
            addScene(frame, shown, from);
            if (message)
                timeline.messages.push_back(MessageSpan{found->second, from, desktop.now()});
            if (visit.action == ViewerAction::Quit) {
                timeline.endsAtQuit = true;
                break;
            }
        }

        // The glide follows the visit, with its windows gone, and adds its own time to the frame.
        if (const std::optional<Point> at = recordedAt(frame); at && !options.recordedPace) {
            from = desktop.now();
            mover.moveTo(*at);
            addScene(frame, -1, from);
        }
    }
    timeline.durationMs = desktop.now();
    timeline.pointer = desktop.takeSteps();
    // With no frames, a scene of zero length gives sceneAt something to return.
    if (timeline.scenes.empty())
        timeline.scenes.push_back(Scene{0, 0, 0, -1});
    if (timeline.pointer.empty())
        timeline.pointer.push_back(PointerStep{0, calibrating.cursorPos()});
    return timeline;
}

} // namespace pladeno::web
