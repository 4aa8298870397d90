// The session's accessibility status (org.a11y.Status IsEnabled on the
// session bus, as screen readers set it): applications such as Qt's publish
// their controls on the accessibility bus only while it is on. Plain libdbus
// calls with a timeout; nothing here waits longer than two seconds a call.
#pragma once

#include <optional>
#include <string>

namespace pladeno {

struct AccessibilitySwitch {
    bool reached = false;       // the session bus could be reached at all
    std::optional<bool> before; // the status before; none when the launcher did not answer
    bool switchedOn = false;    // the status is on now
    std::string problem;        // why not, when something did not answer
};

// Switches the status on. The question for the old value and the switch go
// out together: when the first of them starts the accessibility bus's
// launcher, it reads both before any application hears that it has come. A
// Qt application that waited for it reads the status then, and only then,
// so it must find it on.
AccessibilitySwitch switchAccessibilityOn();

// Sets the status; false when the session bus or the launcher did not answer.
bool setAccessibilityStatus(bool on);

} // namespace pladeno
