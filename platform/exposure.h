// Getting a freshly shown window onto the screen before the thread blocks.
// Under X the window system exposes a new window only some milliseconds after
// it was shown, so a window shown right before a sleep that handles no
// messages would stay blank for the whole sleep.
#pragma once

class QWidget;

namespace pladeno {

// Waits until the window system has exposed `window` and, under a window
// manager, put its frame on the screen too (at most `limitMs`), handling no
// keyboard or mouse input meanwhile (it stays queued, in order), then paints
// the window at once. Returns at once for a hidden window.
void paintWhenExposed(QWidget& window, int limitMs = 1000);

} // namespace pladeno
