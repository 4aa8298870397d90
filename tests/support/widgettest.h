// Helpers for widget tests: a key typed as the viewer types it, and a scope
// in which the offscreen platform's notices about what it cannot do (shape
// or raise windows) are not counted as warnings.
#pragma once

#include <Qt>

namespace pladeno::testing {

// Clicks key `k` on whichever widget has the focus (fails the test when none has).
void typeKey(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// While one lives, the offscreen platform's "does not support setting window
// masks" and "does not support raise()" notices are dropped; every other
// message still goes to the test's handler. On a real X server it does nothing.
class OffscreenNoticesAllowed {
public:
    OffscreenNoticesAllowed();
    ~OffscreenNoticesAllowed();
    OffscreenNoticesAllowed(const OffscreenNoticesAllowed&) = delete;
    OffscreenNoticesAllowed& operator=(const OffscreenNoticesAllowed&) = delete;
};

} // namespace pladeno::testing
