// The information window's frame under an X window manager: a title bar and
// a border, no buttons, movable but neither resizable nor closable. Qt's own
// hints leave that to the window manager's taste; window managers that follow
// the Motif hints (openbox among them for resizing) honour these.
#pragma once

class QWidget;

namespace pladeno {

// Sets the frame hints on `window`'s native window, creating it if need be.
// Does nothing on platforms other than X11.
void applyDialogFrame(QWidget* window);

} // namespace pladeno
