// The picture window: a picture file an annotation names, scaled to the
// block's size and optionally shaped to it; it takes no input. Made for each
// such annotation and destroyed at the end of its frame.
#pragma once

#include "overlays/overlaywindow.h"

#include <QImage>
#include <QRect>

namespace pladeno {

// The picture as a picture window of `size` shows it: scaled to the size,
// with what the window cuts out (its own transparent pixels and, with
// `transparent`, the colour of its top left pixel) fully transparent and
// every other pixel opaque. For pictures of the window drawn elsewhere.
QImage shownPicture(const QImage& picture, QSize size, bool transparent);

class PictureWindow : public OverlayWindow {
    Q_OBJECT
public:
    // A window at `geometry` showing `picture` scaled to its size. The
    // picture's own transparent pixels are cut out of the window and, with
    // `transparent`, every pixel of the colour of its top left pixel, both at
    // the picture's own size, so that no blend of the key colour or of a
    // background rings what shows (when the canvas cannot be made the window
    // keeps its whole rectangle). Showing it is the caller's.
    PictureWindow(QWidget* parent, const QImage& picture, QRect geometry, bool transparent);
};

} // namespace pladeno
