// The X server as the recorder watches it: the screen's size, the pointer,
// where a window lies, and the raw button and key presses of every device,
// which arrive whatever window has the pointer or the focus. Xlib stays
// behind this header.
#pragma once

#include "base/geometry.h"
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
        bool isClick = false;     // the left, middle or right button went down
        std::uint32_t keysym = 0; // otherwise the key that went down, at its first level
    };
    // Presses that have arrived, in order, without waiting.
    std::vector<Input> pending();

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
