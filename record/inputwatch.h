// The X server as the recorder watches it: the screen's size, the pointer,
// where a window lies, and the raw button and key presses of every device,
// which arrive whatever window has the pointer or the focus, also while
// another client grabs them (an open menu or list). Xlib stays behind this
// header.
#pragma once

#include "base/geometry.h"
#include "record/keycodes.h"
#include "record/recordoptions.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pladeno {

class InputWatch {
public:
    // Connects to DISPLAY and starts listening. Throws Error when there is no
    // display or it lacks XInput 2. Should the server go away later, the
    // program goes on (serverGone() says so) instead of Xlib ending it.
    InputWatch();
    ~InputWatch();
    InputWatch(const InputWatch&) = delete;
    InputWatch& operator=(const InputWatch&) = delete;

    // The keysym X names `name` ("Pause", "F12"), 0 when it names none.
    static std::uint32_t keysymNamed(const std::string& name);

    // The connection's descriptor: readable when events may be pending, to
    // poll() on between captures.
    int fd() const;
    Size screen() const;
    // Where the pointer is now, on the whole screen.
    Point pointer() const;
    // The window's inside on the screen; nothing when no such window exists.
    std::optional<CaptureArea> windowArea(std::uint32_t window) const;

    struct Input {
        enum class Kind { Key, ButtonDown, ButtonUp };
        Kind kind = Kind::Key;
        int button = 0;  // 1 left, 2 middle, 3 right, 4-7 the wheel
        Keystroke key;   // a key that went down, with the modifiers held as it did
        // When it happened, on the steady clock in microseconds: the X
        // server's own stamp where the server keeps this machine's monotonic
        // clock (a local server), else when it was read.
        std::int64_t atUs = 0;
    };
    // Presses and button releases that have arrived, in order, without
    // waiting.
    std::vector<Input> pending();

    // The outside of the top-level window under the pointer, its frame
    // included; nothing over the bare root window.
    std::optional<CaptureArea> topWindowUnderPointer() const;
    // True when the top-level window under the pointer is the terminal this
    // program runs in (the window WINDOWID names, or one whose process is
    // an ancestor of this one).
    bool pointerOverOwnTerminal() const;

    // True once a call has found the connection to the X server lost (the
    // server ended or crashed); every call then returns at once with nothing
    // new.
    bool serverGone() const;
    // A round trip to the server, which finds out whether it is still there.
    void checkServer();
    // The display's name, such as ":0".
    std::string displayName() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace pladeno
