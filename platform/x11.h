// Everything the program asks of the X server directly, where Qt offers no
// way: window shapes beyond Qt's mask limit, frame hints for window managers,
// which window manager runs and what frame it gave a window, and whether a
// window's frame is on the screen. Every function does nothing (or answers as
// if the X server agreed) on other platforms.
#pragma once

#include "base/geometry.h"

#include <QMargins>
#include <QPoint>
#include <QSize>

#include <optional>
#include <span>

class QWidget;
class QWindow;

namespace pladeno {

// True when the program runs on an X server (the xcb platform).
bool onX11();

// Replaces the window's bounding shape by the union of `bands` (y-x banded
// rectangles, window coordinates), sent in chunks so that any number of
// rectangles reaches the server. False when there is no X server to send it to.
bool setX11Shape(QWidget& window, std::span<const Rect> bands);
// Removes a shape sent by setX11Shape (Qt does not know about it).
void clearX11Shape(QWidget& window);

// Asks window managers that follow the Motif hints for a title bar and a
// border only: no buttons, no resizing, no closing from the frame.
void setTitleAndBorderOnly(QWidget& window);

// Gives the window an empty title on the X server. Qt puts the application's
// name on a window whose title is empty; a caption written empty stays empty.
void setEmptyX11Title(QWidget& window);

// The frame a window manager put around the window, as it announces it
// (_NET_FRAME_EXTENTS): none before it has, or without a window manager.
std::optional<QMargins> frameExtents(const QWidget& window);

// Whether a window manager runs on the display, and whether it announces
// itself as the desktop window manager standard asks (_NET_SUPPORTING_WM_CHECK):
// only such a manager can be asked to keep a window on top of others or to
// give it the keys.
enum class WindowManager { Absent, Standard, Other };
WindowManager windowManager();

// The decoration a window manager put around the window: how far its
// outermost frame, the frame's X border included, reaches beyond the window
// on each side. Null margins for a window the manager did not frame or framed
// tightly; none while the window is not viewable, or off X.
std::optional<QMargins> managerDecoration(const QWidget& window);

// The margins that a frame `frameSize` large inside an X border of
// `frameBorder` pixels leaves around a window `windowSize` large whose top
// left corner lies at `windowAt` in the frame.
QMargins decorationMargins(QSize frameSize, int frameBorder, QPoint windowAt, QSize windowSize);

// True once the window and, under a window manager, its frame are mapped.
bool isViewable(const QWindow& window);

// Waits until the X server has handled every request sent so far.
void syncX11();

// Asks the X server to report a held key as repeated presses and one release
// when it is let go, instead of a release and a press for every repeat (which
// Qt cannot always tell from keys really typed). False when there is no X
// server or it cannot.
bool setDetectableAutoRepeat();

} // namespace pladeno
