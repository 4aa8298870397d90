// Between the timeline and the files: turns the closed frames and the
// gestures they took into the frames written and the step files of a lesson
// a viewer can pass. It holds frames back while a later event can still
// change them: a run of typed text becomes one step whose frames show the
// screen as it was before the first key; a click waits for its release and
// for a second click (a double-click is one step, a drag, a right click or
// the wheel a message); the frame before a click carries its spot so that
// the player's pointer rests there; stretches where nothing changes are
// shortened to the idle limit; and what stopped the recording is dropped.
// Plain C++, no X: the recorder gives it what the X server said.
#pragma once

#include "base/geometry.h"
#include "record/framewriter.h"
#include "record/keycodes.h"
#include "record/timeline.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace pladeno {

// What the author did at one moment.
struct Gesture {
    enum class Kind { Click, RightClick, MiddleClick, Wheel, Key };
    Kind kind = Kind::Click;
    std::int64_t t = 0;         // when it began, in microseconds from the first frame
    Point spot;                 // the pointer then, relative to the video
    std::string control;        // a click: the words naming what it hit ("Click the \"7\" button."), empty when unknown
    bool onOwnTerminal = false; // a click on the terminal the recorder runs in
    int wheel = 0;              // the wheel: 1 down, -1 up
    Keystroke key;              // a key
};

// A frame to write: its script line's values, its picture and its step file
// (empty for none), numbered from 0 in the order they come out.
struct MadeFrame {
    std::int64_t index = 0;
    Point position;
    int keyCode = 0;
    Picture picture;
    std::string stepFile;
};

struct StepMakerOptions {
    int fps = 10;
    bool steps = false;           // make step files
    Size area;                    // the video's size, for placing step windows
    int idleLimitFrames = 0;      // frames a still stretch keeps at most; 0 keeps all
};

class StepMaker {
public:
    explicit StepMaker(const StepMakerOptions& options);

    // A gesture began; the tag it returns goes with it to the timeline.
    // With `nameComing`, its frame waits a while for name().
    std::int64_t add(const Gesture& gesture, bool nameComing = false);
    // The words naming what click `tag` hit (empty: nothing known).
    void name(std::int64_t tag, const std::string& words);
    // True when gesture `tag` became part of the one before it (a wheel
    // turn of the same scroll, the second click of a double-click).
    bool merged(std::int64_t tag) const;
    // The button of click `tag` went up at `spot`, at time t.
    void release(std::int64_t tag, std::int64_t t, Point spot);

    // A closed frame with its picture, taken at `pictureTime`. Returns the
    // frames that are now settled, in order.
    std::vector<MadeFrame> frame(const ClosedFrame& frame, Picture picture, std::int64_t pictureTime);

    // How the recording was stopped: Ctrl+C in the recorder's terminal
    // leaves the keystroke and the click that focused the terminal behind.
    enum class Stop { Other, Interrupt };
    // The frames still held, less those of the stop gesture.
    std::vector<MadeFrame> finish(Stop stop);

    // Frames made so far and step files among them.
    std::int64_t madeFrames() const { return made_; }
    int stepsMade() const { return stepNumber_; }

    // The step file of a click step, a key step and so on is built from
    // these words; public for the tests.
    struct StepWords {
        std::vector<std::string> paragraphs;
        bool interactive = false;
        bool arrow = false;         // an arrow pointing at the spot
        Point spot;
        bool continuesStep = false; // the same step as the frame before (a run of text)
    };

private:
    struct Held {
        ClosedFrame frame;
        Picture picture;
        std::int64_t pictureTime = 0;
        std::optional<StepWords> words; // a run's, filled when it ends
        bool runKey = false;            // a key frame of a run of typed text
        std::string runPiece;           // what it types, or the name of the key that ends the run
        bool runEnding = false;
    };
    struct GestureState {
        Gesture gesture;
        bool released = false;
        bool doubled = false;      // the first click of a double-click
        bool merged = false;       // part of the gesture before it: no step of its own
        bool dragged = false;
        bool named = true;
        std::int64_t lastT = 0;    // the wheel: its last turn
    };

    std::int64_t now() const;
    GestureState* state(std::int64_t tag);
    const GestureState* state(std::int64_t tag) const;
    bool isText(std::int64_t tag) const;
    bool settled(const Held& h) const;
    void endRun();
    void release(std::vector<MadeFrame>& out, bool all);
    void giveOut(std::vector<MadeFrame>& out, Held& h);
    std::optional<StepWords> wordsFor(const Held& h) const;

    StepMakerOptions options_;
    std::deque<GestureState> gestures_;
    std::deque<Held> held_;
    std::int64_t latest_ = -1;       // the index of the last frame given
    // A run of typed text is open: its key frames wait in held_ for the
    // whole text, all showing the picture from before its first key.
    bool runOpen_ = false;
    std::int64_t runLastT_ = 0;
    Picture runPicture_;
    // The last frame given out: its picture for a gesture whose own frame
    // was taken after it, and for telling a still screen.
    Picture lastPicture_;
    Point lastPosition_;
    bool haveLast_ = false;
    int stillFrames_ = 0;
    std::int64_t made_ = 0;
    int stepNumber_ = 0;
    std::int64_t nextTag_ = 0;
};

} // namespace pladeno
