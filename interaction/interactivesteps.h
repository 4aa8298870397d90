// The interactive steps: waiting for the key the frame script recorded or for
// a click on the recorded spot, counting wrong keys and clicks, beeping, and
// the two hints (the hint window naming the key, "Click" flashed in red at the
// spot). Plain logic over the desktop and the interactive-mode flag it shares
// with the loop; the key it waits for, the miss counts and the pending click
// are its own. The windows it touches are reached through InteractionView,
// and the windows' key and mouse input comes in through the handlers below.
#pragma once

#include "annotations/infowindow.h"
#include "demo/hitbox.h"
#include "platform/desktop.h"
#include "base/geometry.h"
#include "player/framesteps.h"
#include "player/playstate.h"
#include "interaction/lessonresults.h"

#include <cstdint>
#include <functional>
#include <vector>
#include <optional>
#include <string>

namespace pladeno {

// What the interactive steps ask of the windows.
class InteractionView {
public:
    virtual ~InteractionView() = default;
    // The information window.
    virtual bool infoVisible() = 0;
    virtual void hideInfo() = 0;
    virtual void closeInfo() = 0;
    // Shows the (already visible) information window again: to the front, active.
    virtual void showInfoAgain() = 0;
    // The hint window with `text` (8-bit, Windows-1252), on the screen when
    // this returns.
    virtual void showKeyHint(const std::string& text) = 0;
    virtual void closeKeyHint() = 0;
    // Writes `text` in the click hint's font and colour on the player window
    // with its top-left corner at `at`; it stays until the frame is repainted.
    virtual void drawClickText(const std::string& text, Point at) = 0;
    // Draws the current frame again.
    virtual void repaintFrame() = 0;
};

// The click hint's look: red ($000000FF), 18 points, bold, no background.
inline constexpr char kClickText[] = "Click";
inline constexpr std::uint32_t kClickColour = 0x000000FF;
inline constexpr int kClickPointSize = 18;

inline constexpr std::int32_t kKeyHintMs = 3000;
inline constexpr std::int32_t kClickFlashMs = 500;

// Which table of key names a hint uses.
enum class KeyNames {
    Full,       // player window key press, key release in either window: Backspace, Tab, Enter
    EnterOnly,  // information window key press
};

// The name of a key code in a hint: the table's word, otherwise the character
// with that code (a code above 255 by its low 8 bits).
std::string keyName(std::int32_t code, KeyNames names);
// The hint window's text: Press "<name>".
std::string keyHintText(const std::string& name);
// A key code as a character: its low 8 bits.
char keyCharacter(std::int32_t code);
// a to z become A to Z; every other character stays.
char upCase(char c);
// The open 49 x 29 box of screen points around the spot; points on its
// border lie outside.
bool inHitBox(Point spot, Point p);
// The hit box's top-left corner, where "Click" is written.
Point hitBoxCorner(Point spot);

class InteractiveSteps : public MessageKeys {
public:
    InteractiveSteps(PlayState& state, Desktop& desktop, InteractionView& view);

    // Run by the playback loop after the annotation step. In interactive mode
    // looks up the frame's key and, when there is one, handles messages
    // (sleeping on the event queue) until a key handler reports the key or
    // the program is ending. A key field that does not convert throws Error.
    void waitForKey(const FrameContext& frame);
    // One pass of the information-window wait, after its messages have been
    // handled: evaluates a pending click against the recorded spot. Throws
    // like waitForKey.
    void checkClick(const FrameContext& frame);

    // The hint window for 3000 ms, handling messages once after it is shown
    // and none during the wait, then once more after it is closed. Input
    // handled meanwhile (hintShown()) is no further attempt: the expected key
    // ends its step, a pending click made then is judged only as a hit, and
    // everything else is dropped; Escape and Space still reach their
    // handlers, which follow this part.
    void showKeyHint(const std::string& name);
    // "Click" written three times at the hit box's corner, wiped by repaints
    // in between; the third stays until the next repaint. Input handled
    // during the flash is taken as during the key hint.
    void flashClickHint(Point spot);
    // Watch mode, and a failed step in test mode: the step's answer is shown
    // (the key named in the key hint; the pointer glided to the spot and
    // "Click" flashed there) and the step ends.
    void showKeyAnswer();
    void showClickAnswer(Point spot);
    // How the pointer glides to a spot; without it, it jumps.
    void setPointerGlide(std::function<void(Point)> glide) { glide_ = std::move(glide); }
    // Test mode: a step still open (gone past with Space) is failed.
    // Called at the end, and by each step as it starts.
    void endLesson();
    // The steps ended in test mode, in order.
    const std::vector<StepRecord>& results() const { return results_; }
    // True while a hint blocks or its queued input is being handled.
    bool hintShown() const { return hintShown_; }

    // The expected-key part of the player window's key press; Escape and
    // Space are the loop's and follow it. True when it ended a key wait, or
    // when it went on typing a run. A run is a key step answered with its key
    // followed by a frame that waits for a key (text typed through a frame per
    // key): its viewer types on without waiting for each message. Keys typed
    // after the step, while its message is gone, are kept (Escape aside) and
    // the next frame's wait takes them first, in order, as typed into its
    // message; any other frame drops them. During that next frame's wait a
    // key that reaches the player window, before the message has the
    // keyboard, is taken as typed into the message.
    bool playerKeyTyped(char key);
    // The expected-key part of the information window's key press; keys
    // typed ahead of a run's next frame are kept as in the player window.
    void messageKeyTyped(char key) override;
    // Key release, the same in both windows.
    void keyReleased(int keyCode) override;
    // Any mouse button pressed on the player window.
    void playerMousePressed();

    // The frame's recorded key as last looked up; 0 for none.
    std::int32_t expectedKey() const { return expectedKey_; }
    // True while a key step waits for the expected key.
    bool waitingForKey() const { return waitingForKey_; }
    // Wrong keys since the expected key was last typed; from the third on
    // each one shows the key hint.
    std::int32_t keyMisses() const { return keyMisses_; }
    // Mouse-downs and answered misses since the last hit; from the third
    // miss on each one flashes the click hint.
    std::int32_t clickMisses() const { return clickMisses_; }
    // Where the pointer was at the last mouse-down, until a click step has
    // judged it.
    std::optional<Point> pendingClick() const { return pendingClick_; }

private:
    bool matchesExpected(char key) const;
    // The key wait's hit and miss outside the information window.
    void keyHit();
    void keyMissed();
    // The expected key pressed on the information window: the step is over.
    void endKeyStep();
    // Sets the expected key from the frame's line: 0 (and no wait) without one.
    void lookUpKey(const FrameContext& frame);
    // A key typed ahead of the next key frame is kept; true when it was.
    bool keptAhead(char key);
    // The key step that waits now was answered by its key: keys typed from
    // here on go to the next frame, when that one waits for a key too.
    void keepTypingAhead();

    bool testing() const { return state_.mode == PlayMode::Test; }
    void beginStep(std::int32_t frame, StepKind kind);
    // Test mode: ends the open step, if any, with a hit.
    void stepPassed();
    // Test mode: a judged miss of the open step; true when its tries ran out
    // (recorded as failed).
    bool stepMissed();

    PlayState& state_;
    Desktop& desktop_;
    std::function<void(Point)> glide_;
    std::vector<StepRecord> results_;
    bool stepOpen_ = false;
    StepRecord step_;
    std::uint32_t stepStartMs_ = 0;
    InteractionView& view_;
    std::int32_t expectedKey_ = 0;
    bool waitingForKey_ = false;
    std::int32_t keyMisses_ = 0;
    std::int32_t clickMisses_ = 0;
    std::optional<Point> pendingClick_;
    // Counts presses on the player window, so that a click that comes while
    // an earlier miss is being answered is not taken for that miss.
    std::uint64_t clicks_ = 0;
    // The viewer cannot see what a blocked player does with the keys and
    // clicks queued behind a hint: counted as misses, each would bring the
    // hint back once it went, without end.
    bool hintShown_ = false;
    // The pending click was made while a hint was up: it ends the step when
    // it hits and is forgotten otherwise.
    bool clickDuringHint_ = false;
    // The key wait's frame, and whether the frame after it waits for a key.
    std::int32_t keyFrame_ = 0;
    bool nextFrameKeyed_ = false;
    // The frame that goes on with a run, once its step before was answered,
    // and the keys typed ahead for it.
    std::optional<std::int32_t> aheadFrame_;
    std::string typedAhead_;
    // The key wait going on now continues a run.
    bool inRun_ = false;
};

} // namespace pladeno
