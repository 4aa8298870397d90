// The interactive steps: waiting for the key the frame script recorded or for
// a click on the recorded spot, counting wrong keys and clicks, beeping, and
// the two hints (the instruction window naming the key, "Click" flashed in red
// at the spot). Plain logic over the player state and the desktop; the windows
// it touches are reached through InteractionView, and the windows' key and
// mouse events are forwarded to the handlers below.
#pragma once

#include "platform/desktop.h"
#include "platform/geometry.h"
#include "platform/playerstate.h"

#include <cstdint>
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
    // The instruction window: `labelText` (8-bit, Windows-1252) in Label1, the
    // built-in picture "INFO" with the window sized to it, shaped, shown.
    virtual void showKeyHint(const std::string& labelText) = 0;
    virtual void closeKeyHint() = 0;
    // Writes `text` in the click hint's font and colour on the player window
    // with its top-left corner at `at`; it stays until the frame is repainted.
    virtual void drawClickText(const std::string& text, Point at) = 0;
    // Repaints the current frame (the player window's FormPaint).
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
std::string KeyName(std::int32_t code, KeyNames names);
// The instruction window's label: Press "<name>".
std::string KeyHintText(const std::string& name);
// A key code as a character: its low 8 bits.
char KeyCharacter(std::int32_t code);
// a to z become A to Z; every other character stays.
char UpCase(char c);
// The open 49 x 29 box of screen points around the recorded position; points
// on its border lie outside.
bool InHitBox(const PlayerState& state, Point p);
// The hit box's top-left corner, where "Click" is written.
Point HitBoxCorner(const PlayerState& state);

class Interaction {
public:
    Interaction(PlayerState& state, Desktop& desktop, InteractionView& view);

    // Run by the playback loop after the annotation step. In interactive mode
    // looks up the frame's key and, when there is one, handles messages
    // (sleeping on the event queue) until a key handler reports the key or
    // the program is ending. A key field that does not convert throws Error.
    void KeyStep();
    // One pass of the information-window wait, after its messages have been
    // handled: evaluates a pending click against the recorded spot. Throws
    // like KeyStep.
    void ClickStep();

    // The instruction window for 3000 ms, handling messages once after it is
    // shown and none during the wait.
    void ShowKeyHint(const std::string& name);
    // "Click" written three times at the hit box's corner, wiped by repaints
    // in between; the third stays until the next repaint.
    void FlashClickHint();

    // The expected-key part of the player window's key press; Escape and
    // Space are the loop's and follow it.
    void FormKeyPressPlayer(char key);
    // The expected-key part of the information window's key press.
    void FormKeyPressInfo(char key);
    // Key release, the same in both windows; `vk` is the virtual-key code.
    void FormKeyUp(int vk);
    // Any mouse button pressed on the player window.
    void FormMouseDown();

private:
    bool matchesExpected(char key) const;

    PlayerState& state_;
    Desktop& desktop_;
    InteractionView& view_;
};

} // namespace pladeno
