// The one seam between the player's logic and the desktop it runs on: message
// pump, sleeps, the millisecond clock, the pointer, the beep, the modal
// questions, the error report, the launcher and the ways of ending.
// QtDesktop implements it for the program; tests use a scripted fake with
// virtual time.
#pragma once

#include "base/geometry.h"

#include <cstdint>
#include <string>

namespace pladeno {

enum class PumpMode {
    AllEvents,      // handle what is queued, then return
    WaitForEvents,  // block until at least one event arrives, handle it, return
};

enum class Question {
    StartPrompt,  // information box, "OK" (default) / "Cancel" (Escape)
    ExitConfirm,  // confirmation box, "&Yes" (default) / "&No" (Escape)
};

enum class Answer { Ok, Cancel, Yes, No };

enum class AppCursor { Default, AppStart };

class Desktop {
public:
    virtual ~Desktop() = default;

    virtual void pump(PumpMode mode) = 0;
    // Blocks the thread; no message is handled meanwhile. Negative or zero returns at once.
    virtual void sleep(std::int32_t milliseconds) = 0;
    // Handles events as they come until `milliseconds` have passed or the
    // program is ending: a wait that keeps the keys and the window working.
    virtual void waitHandlingEvents(std::int32_t milliseconds) = 0;
    // A millisecond count that wraps at 2^32.
    virtual std::uint32_t milliseconds() = 0;
    // Blocks the thread, without spinning, until milliseconds() reaches
    // `deadline` (fractions of a millisecond count); no message is handled
    // meanwhile. The deadline is read modulo the clock's wrap: one up to 2^31 ms
    // ahead is waited for, one passed returns at once.
    virtual void sleepUntil(double deadline) = 0;

    virtual Point cursorPos() = 0;
    virtual void setCursorPos(Point p) = 0;
    virtual void showCursor(bool visible) = 0;
    virtual void setAppCursor(AppCursor cursor) = 0;
    virtual Size screenSize() = 0;

    virtual void beep() = 0;
    virtual Answer ask(Question question, const std::string& text) = 0;
    // The error box: the message followed by a full stop, the application's
    // title as caption, an error icon, one OK button. Once one was shown, the
    // program's exit status is 1, however it ends.
    virtual void reportError(const std::string& message) = 0;

    // Starts the outside launcher detached; never waits, never reports.
    virtual void startLauncher() = 0;
    // Asks the message loop to end once control is back in it; no close handler runs.
    virtual void requestTerminate() = 0;
    // Ends the program at once; nothing after the call runs.
    [[noreturn]] virtual void endNow() = 0;
    // True once the program is ending: every wait of the player gives up then.
    virtual bool ending() const = 0;

    // The folder of the program's own executable, with its trailing separator.
    virtual std::string programFolder() = 0;
};

} // namespace pladeno
