// The overlay windows' common frame.
#include "overlays/overlaywindow.h"

#include "overlays/shape.h"
#include "overlays/systemcolors.h"

namespace pladeno {

OverlayWindow::OverlayWindow(QWidget* parent, const QString& name, bool inputEnabled)
    // A picture, never a window to move, close or focus: the window manager
    // does not manage it at all (no title bar where one ignores the frameless
    // hint, no placement of its own), and the program stacks it itself.
    // Without input the window is only a picture: an empty input shape on
    // the X server sends clicks on its pixels to the window beneath (an arrow
    // points at the spot the viewer is to click).
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint
                          | (inputEnabled ? Qt::WindowFlags()
                                          : Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput))
{
    setObjectName(name);
    setWindowTitle(name);
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (!inputEnabled) {
        // Disabled too, where no input shape can be had.
        setEnabled(false);
        setAttribute(Qt::WA_ShowWithoutActivating);
    }
    QPalette colours = palette();
    colours.setColor(QPalette::Window, toQColor(kSystemColorFlag | kColorBtnFace));
    setPalette(colours);
    setAutoFillBackground(true);

    // Made first, so that controls made later lie above it.
    image_ = new ImageControl(this);
    image_->move(0, 0);
}

void OverlayWindow::shapeFromPixels()
{
    const ColorValue transparent = image_->pixelColor(0, 0);
    const std::vector<Rect> region = regionFromPixels(image_->canvasView(), Size{image_->width(), image_->height()},
                                                      transparent, Size{width(), height()});
    applyWindowShape(*this, region);
}

} // namespace pladeno
