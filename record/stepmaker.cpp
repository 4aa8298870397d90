/*
 * Holds closed frames in a queue until later events can no longer change them, then numbers them
 * and attaches step files. add() files a gesture under a tag, and frame() brings the frame that
 * carries this tag; in between or afterwards, name() and the public release() fill in what was
 * learned about it. Each frame() call lets frames leave from the front of held_ through giveOut(),
 * as far as settled() allows. Time is counted in frames, not read from a clock, so waits run out
 * as frames arrive. finish() comes last and empties the queue.
 */
#include "record/stepmaker.h"

#include "record/stepannotation.h"

#include <cassert>
#include <cstdlib>

namespace pladeno {

namespace {

// A second press of the left button this soon and this near is a double-click.
constexpr std::int64_t kDoubleClickUs = 400000;
constexpr int kDoubleClickSlop = 4;
// A button that goes up farther than this from where it went down dragged.
constexpr int kDragSlop = 6;
// Wheel turns this close together are one scroll.
constexpr std::int64_t kWheelUs = 600000;
// A pause this long in typing ends a run of text.
constexpr std::int64_t kRunGapUs = 1500000;
// A click on the recorder's own terminal is held this long: Ctrl+C after it
// stops the recording, and then neither belongs in it.
constexpr std::int64_t kStopClickUs = 3000000;
// How long a click waits for the name of what it hit.
constexpr std::int64_t kNameWaitUs = 2000000;
// A button held down longer than this is taken as released.
constexpr std::int64_t kLongPressUs = 10000000;

// Second paragraph of the steps that only tell something: they are not interactive, so the viewer
// needs to be told how to go on.
const char* const kSpaceGoesOn = "Press Space to go on.";

bool isClickKind(Gesture::Kind kind)
{
    return kind == Gesture::Kind::Click || kind == Gesture::Kind::RightClick || kind == Gesture::Kind::MiddleClick;
}

// The larger of the two axis differences, so a limit describes a square: (0,0) and (4,3) are 4
// apart and still near enough for a double-click.
int distance(Point a, Point b)
{
    return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
}

// The two-byte test accepts a single UTF-8 character such as "é"; longer characters are quoted
// like words. A space or a quotation mark would be hard to make out bare, so both are quoted too.
std::string quotedOrBare(const std::string& text)
{
    // One character reads best bare ("Type *."), words quoted.
    const bool oneCharacter = !text.empty() && (text.size() == 1 || (text.size() == 2 && (text[0] & 0xE0) == 0xC0));
    return oneCharacter && text != " " && text != "\"" ? text : "\"" + text + "\"";
}

} // namespace

StepMaker::StepMaker(const StepMakerOptions& options) : options_(options)
{
    // now() divides by the rate.
    assert(options.fps > 0);
}

// The end of the latest frame: at 10 fps, index 9 gives 1,000,000 us. Before the first frame
// latest_ is -1 and the result is 0.
std::int64_t StepMaker::now() const
{
    return (latest_ + 1) * 1000000 / options_.fps;
}

// Tags are handed out without gaps, so the deque holds the last gestures_.size() of them: with
// nextTag_ at 5000 and 4096 kept, the first is 904 and sits at index 0. A tag outside that range,
// such as the negative one of a frame without a gesture, gives null.
StepMaker::GestureState* StepMaker::state(std::int64_t tag)
{
    const std::int64_t first = nextTag_ - std::int64_t(gestures_.size());
    return tag >= first && tag < nextTag_ ? &gestures_[std::size_t(tag - first)] : nullptr;
}

const StepMaker::GestureState* StepMaker::state(std::int64_t tag) const
{
    return const_cast<StepMaker*>(this)->state(tag);
}

void StepMaker::name(std::int64_t tag, const std::string& words)
{
    if (GestureState* g = state(tag)) {
        g->gesture.control = words;
        // Set even for empty words: the wait for a name is over, and the step falls back to its
        // general wording. A name that arrives after the frame was given out changes nothing.
        g->named = true;
    }
}

bool StepMaker::merged(std::int64_t tag) const
{
    const GestureState* g = state(tag);
    return g && g->merged;
}

// Compares the new gesture with the one filed just before it, so any gesture in between keeps two
// clicks apart. A gesture that is merged still gets an entry and a tag of its own, since a frame
// may carry it.
std::int64_t StepMaker::add(const Gesture& gesture, bool nameComing)
{
    GestureState g;
    g.gesture = gesture;
    g.lastT = gesture.t;
    g.named = !nameComing;
    if (!gestures_.empty()) {
        GestureState& before = gestures_.back();
        // A click that is already half of a double-click cannot take another: three quick presses
        // on one spot give a double-click and then a new click.
        if (gesture.kind == Gesture::Kind::Click && before.gesture.kind == Gesture::Kind::Click && !before.merged
            && !before.doubled && !before.dragged && gesture.t - before.gesture.t < kDoubleClickUs
            && distance(gesture.spot, before.gesture.spot) <= kDoubleClickSlop) {
            before.doubled = true;
            g.merged = true;
        } else if (gesture.kind == Gesture::Kind::Wheel && before.gesture.kind == Gesture::Kind::Wheel
                   && !before.merged && before.gesture.wheel == gesture.wheel
                   && gesture.t - before.lastT < kWheelUs) {
            before.lastT = gesture.t;
            g.merged = true;
        }
    }
    gestures_.push_back(g);
    // Only the gestures frames may still refer to are kept.
    while (gestures_.size() > 4096)
        gestures_.pop_front();
    // Raised together with the push above; state() and the other lookups rely on nextTag_ being
    // one past the last entry's tag.
    return nextTag_++;
}

// The distance alone tells a drag, not the time: down at (100,100), a release at (106,100) is
// still a click and one at (107,100) a drag. The second press of a double-click is merged and so
// is not turned into a drag.
void StepMaker::release(std::int64_t tag, std::int64_t, Point spot)
{
    const std::int64_t first = nextTag_ - std::int64_t(gestures_.size());
    if (tag < first || tag >= nextTag_)
        return;
    GestureState& g = gestures_[std::size_t(tag - first)];
    g.released = true;
    if (!g.merged && isClickKind(g.gesture.kind) && distance(spot, g.gesture.spot) > kDragSlop)
        g.dragged = true;
}

bool StepMaker::isText(std::int64_t tag) const
{
    const std::int64_t first = nextTag_ - std::int64_t(gestures_.size());
    if (tag < first || tag >= nextTag_)
        return false;
    const Gesture& g = gestures_[std::size_t(tag - first)].gesture;
    return g.kind == Gesture::Kind::Key && keyStepKind(g.key) == KeyStepKind::Text;
}

// Tells whether the words of a held frame are final. A click that is named and released still
// waits out the double-click time: pressed at 1,000,000 us at 10 fps, it settles with frame 13,
// when now() reaches 1,400,000. The tests go from one wait to the next, so a frame is held until
// the longest that applies to it is over.
bool StepMaker::settled(const Held& h) const
{
    // The words of a run depend on keys still to come, so its frames wait until endRun() has
    // closed it.
    if (h.runKey && runOpen_)
        return false;
    const std::int64_t first = nextTag_ - std::int64_t(gestures_.size());
    if (h.frame.gesture < first || h.frame.gesture >= nextTag_)
        return true;
    const GestureState& g = gestures_[std::size_t(h.frame.gesture - first)];
    // A merged gesture has no words of its own, so there is nothing to wait for.
    if (g.merged)
        return true;
    const std::int64_t since = now() - g.gesture.t;
    if (!g.named && since < kNameWaitUs)
        return false;
    if (isClickKind(g.gesture.kind)) {
        // If no release is reported, the click goes on after ten seconds, so it cannot block the
        // frames behind it for good.
        if (!g.released && since < kLongPressUs)
            return false;
        if (g.gesture.kind == Gesture::Kind::Click && since < kDoubleClickUs)
            return false;
        return !g.gesture.onOwnTerminal || since >= kStopClickUs;
    }
    if (g.gesture.kind == Gesture::Kind::Wheel)
        return now() - g.lastT >= kWheelUs;
    return true;
}

// Takes in one frame, adjusts it and its neighbours for the gesture it carries, and returns what
// has become final, which may be nothing or several frames. The picture is settled first, because
// a run remembers the picture of its first key after that correction.
std::vector<MadeFrame> StepMaker::frame(const ClosedFrame& closed, Picture picture,
                                        std::int64_t pictureTime)
{
    latest_ = closed.index;
    Held h{closed, std::move(picture), pictureTime, std::nullopt, false, {}, false};
    const std::int64_t first = nextTag_ - std::int64_t(gestures_.size());
    const GestureState* g = closed.gesture >= first && closed.gesture < nextTag_
                                ? &gestures_[std::size_t(closed.gesture - first)]
                                : nullptr;
    // From here on a merged gesture counts as none: it neither changes the picture nor ends a run
    // of typing.
    if (g && g->merged)
        g = nullptr;
    // A gesture taken by a frame whose picture came after it (keys typed
    // faster than the frames) must not show its result ahead: the frame
    // shows the picture before it.
    if (g && h.pictureTime > g->gesture.t) {
        // The nearest earlier picture is the last one held or, with the queue empty, the last one
        // given out. The very first frame has neither and keeps its own.
        if (!held_.empty())
            h.picture = held_.back().picture;
        else if (lastPicture_)
            h.picture = lastPicture_;
    }
    // The player takes the pointer to a frame's spot at the frame's end: the
    // frame before a click takes it there, so that it rests on the spot
    // while the click is waited for.
    if (g && isClickKind(g->gesture.kind) && !held_.empty()) {
        // A frame marked as clicked keeps its position; moving it would put that click somewhere
        // else.
        Held& before = held_.back();
        const bool beforeIsClick = before.frame.clicked;
        if (!beforeIsClick)
            before.frame.position = closed.position;
    }
    if (options_.steps) {
        const bool text = g && isText(closed.gesture);
        // A key with typed code 13 or 9 joins an open run as its closing key ("Type ... and press
        // ..."). With no run open it goes on below and becomes a step of its own.
        const bool ending = g && g->gesture.kind == Gesture::Kind::Key && !text
                            && (typedCode(g->gesture.key) == 13 || typedCode(g->gesture.key) == 9)
                            && keyStepKind(g->gesture.key) == KeyStepKind::Key;
        if (text || (ending && runOpen_)) {
            if (runOpen_) {
                // The frames between two keys of a run only show the typing
                // ahead of the steps: they go.
                while (!held_.empty() && !held_.back().runKey && held_.back().frame.gesture < 0)
                    held_.pop_back();
                // All frames of the run show the screen from before its first key, so the typing
                // is not given away while the viewer is asked for it.
                h.picture = runPicture_;
            } else {
                runOpen_ = true;
                runPicture_ = h.picture;
            }
            h.runKey = true;
            h.runEnding = !text;
            h.runPiece = text ? typedText(g->gesture.key) : keystrokeName(g->gesture.key);
            runLastT_ = g->gesture.t;
            held_.push_back(std::move(h));
            // Closed before release() is called, so that the run's frames have their words and can
            // leave in this same call.
            if (ending)
                endRun();
            std::vector<MadeFrame> out;
            release(out, false);
            return out;
        }
        // Any other gesture closes the run, and so does a long enough pause: after a key at
        // 2,000,000 us at 10 fps, frame 34 brings now() to 3,500,000 and ends it.
        if (runOpen_ && (g || now() - runLastT_ >= kRunGapUs))
            endRun();
    }
    held_.push_back(std::move(h));
    std::vector<MadeFrame> out;
    release(out, false);
    return out;
}

// Gives every key frame of the run the full request and what was typed before it. For c, a, t all
// three frames ask to type "cat"; the second adds So far: "c" and the third So far: "ca". Calling
// it with no run open does nothing.
void StepMaker::endRun()
{
    if (!runOpen_)
        return;
    runOpen_ = false;
    std::vector<Held*> keys;
    for (Held& h : held_)
        if (h.runKey && !h.words)
            keys.push_back(&h);
    if (keys.empty())
        return;
    std::string text;
    std::string ending;
    for (const Held* k : keys) {
        if (k->runEnding)
            ending = k->runPiece;
        else
            text += k->runPiece;
    }
    std::string ask;
    if (text.empty())
        ask = "Press " + ending + ".";
    else
        ask = "Type " + quotedOrBare(text) + (ending.empty() ? "." : " and press " + ending + ".");
    // One spot for the whole run keeps the information window in place from key to key, even if
    // the pointer moved.
    const Point spot = keys.front()->frame.position;
    std::string soFar;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        StepWords w;
        w.paragraphs.push_back(ask);
        if (i > 0 && !soFar.empty())
            w.paragraphs.push_back("So far: \"" + soFar + "\"");
        w.interactive = true;
        w.spot = spot;
        // Later keys keep the step number of the first, so the run counts as one step although
        // each of its frames has a step file.
        w.continuesStep = i > 0;
        keys[i]->words = w;
        if (!keys[i]->runEnding)
            soFar += keys[i]->runPiece;
    }
}

// A run's words come ready from endRun(); for other frames they are made from the gesture as it is
// known now, so this is called when the frame leaves. No result means no step file, as for a frame
// without a gesture or with a merged one.
std::optional<StepMaker::StepWords> StepMaker::wordsFor(const Held& h) const
{
    if (h.words)
        return h.words;
    const std::int64_t first = nextTag_ - std::int64_t(gestures_.size());
    if (h.frame.gesture < first || h.frame.gesture >= nextTag_)
        return std::nullopt;
    const GestureState& g = gestures_[std::size_t(h.frame.gesture - first)];
    if (g.merged)
        return std::nullopt;
    StepWords w;
    w.spot = h.frame.position;
    // Leaves interactive off: these gestures are told to the viewer, not asked for.
    const auto message = [&](std::string said) {
        w.paragraphs = {std::move(said), kSpaceGoesOn};
        return w;
    };
    switch (g.gesture.kind) {
    case Gesture::Kind::Click:
        w.arrow = true;
        w.spot = g.gesture.spot;
        if (g.dragged)
            return message("Drag from here.");
        w.interactive = true;
        if (g.doubled) {
            const std::string& c = g.gesture.control;
            // Reuses the name of what was hit: "Click the \"7\" button." loses its first 6
            // characters and becomes "Double-click the \"7\" button.". Words that begin otherwise
            // give the general sentence.
            w.paragraphs = {c.rfind("Click ", 0) == 0 ? "Double-click " + c.substr(6) : "Double-click here."};
        } else {
            w.paragraphs = {g.gesture.control.empty() ? "Click here." : g.gesture.control};
        }
        return w;
    case Gesture::Kind::RightClick:
        w.arrow = true;
        w.spot = g.gesture.spot;
        return message(g.dragged ? "Drag with the right button from here." : "Right-click here.");
    case Gesture::Kind::MiddleClick:
        w.arrow = true;
        w.spot = g.gesture.spot;
        return message("Middle-click here.");
    case Gesture::Kind::Wheel:
        w.arrow = true;
        w.spot = g.gesture.spot;
        return message(g.gesture.wheel > 0 ? "Scroll down here." : "Scroll up here.");
    case Gesture::Kind::Key: {
        const std::string name = keystrokeName(g.gesture.key);
        if (keyStepKind(g.gesture.key) == KeyStepKind::Message)
            return message(name.empty() ? "A key is pressed here." : name + " is pressed here.");
        w.interactive = true;
        w.paragraphs = {keyStepKind(g.gesture.key) == KeyStepKind::Text ? "Type " + quotedOrBare(typedText(g.gesture.key)) + "."
                                                                         : "Press " + name + "."};
        return w;
    }
    }
    return std::nullopt;
}

// Numbers are given here, when a frame leaves, so frames dropped earlier or by the idle limit
// leave no gaps in the index.
void StepMaker::giveOut(std::vector<MadeFrame>& out, Held& h)
{
    const std::optional<StepWords> words = options_.steps ? wordsFor(h) : std::nullopt;
    // A frame is still when it has no gesture and no words and matches the last one in picture and
    // position. With a limit of 20, the 21st still frame in a row and those after it are dropped
    // until something changes, which sets the count back to 0.
    const bool still = haveLast_ && h.frame.gesture < 0 && !words && h.picture == lastPicture_
                       && h.frame.position == lastPosition_;
    stillFrames_ = still ? stillFrames_ + 1 : 0;
    haveLast_ = true;
    lastPicture_ = h.picture;
    lastPosition_ = h.frame.position;
    if (still && options_.idleLimitFrames > 0 && stillFrames_ > options_.idleLimitFrames)
        return;
    MadeFrame m;
    m.index = made_++;
    m.position = h.frame.position;
    m.keyCode = h.frame.keyCode;
    m.picture = h.picture;
    if (words) {
        if (!words->continuesStep || stepNumber_ == 0)
            ++stepNumber_;
        m.stepFile = stepAnnotation(words->paragraphs, words->interactive, words->arrow, words->spot, options_.area,
                                    stepNumber_);
    }
    out.push_back(std::move(m));
}

// Frames leave from the front, so one that is not settled holds back all behind it and the order
// is kept. With all set, nothing is waited for.
void StepMaker::release(std::vector<MadeFrame>& out, bool all)
{
    // Enough to hold a click on the terminal until Ctrl+C, not more.
    const std::size_t maxHeld = std::size_t(options_.fps) * 5 + 30;
    // One frame stays behind even when settled, because a click in the next frame may still move
    // its position to the click's spot.
    while (!held_.empty() && (all || held_.size() > 1)) {
        if (!all && !settled(held_.front())) {
            // At 10 fps up to 80 frames may wait. Beyond that the front one goes out unsettled,
            // with the words known so far; a run is closed first so that its frames have theirs,
            // and later typing starts a new one.
            if (held_.size() <= maxHeld)
                break;
            if (held_.front().runKey)
                endRun();
        }
        giveOut(out, held_.front());
        held_.pop_front();
    }
}

std::vector<MadeFrame> StepMaker::finish(Stop stop)
{
    const std::int64_t first = nextTag_ - std::int64_t(gestures_.size());
    // Index of the last held frame with a gesture of its own, or -1. It is asked again after an
    // erase, since the earlier index is then out of date.
    const auto lastGesture = [&]() -> std::ptrdiff_t {
        for (std::ptrdiff_t i = std::ptrdiff_t(held_.size()) - 1; i >= 0; --i) {
            const std::int64_t tag = held_[std::size_t(i)].frame.gesture;
            if (tag >= first && tag < nextTag_ && !gestures_[std::size_t(tag - first)].merged)
                return i;
        }
        return -1;
    };
    const auto gestureAt = [&](std::ptrdiff_t i) -> const Gesture& {
        return gestures_[std::size_t(held_[std::size_t(i)].frame.gesture - first)].gesture;
    };
    // Removes from the end backwards: the Ctrl+C frame with all after it, then, if the last
    // gesture left is a click on the recorder's terminal, that frame and all after it. With a
    // plain frame, such a click, a plain frame and Ctrl+C held, the first alone remains. Frames
    // already given out cannot be taken back, which is why settled() holds these clicks longer.
    if (stop == Stop::Interrupt) {
        std::ptrdiff_t i = lastGesture();
        if (i >= 0 && gestureAt(i).kind == Gesture::Kind::Key && typedCode(gestureAt(i).key) == 3) {
            held_.erase(held_.begin() + i, held_.end());
            i = lastGesture();
            if (i >= 0 && isClickKind(gestureAt(i).kind) && gestureAt(i).onOwnTerminal)
                held_.erase(held_.begin() + i, held_.end());
        }
    }
    // Typing that is still open gets its words here; released without them, its keys would each
    // become a separate step.
    endRun();
    latest_ += std::int64_t(kLongPressUs) * options_.fps / 1000000; // every gesture settles now
    std::vector<MadeFrame> out;
    release(out, true);
    return out;
}

} // namespace pladeno
