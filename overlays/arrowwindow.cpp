// The arrow window.
#include "overlays/arrowwindow.h"

#include "overlays/builtinbitmaps.h"

namespace pladeno {

ArrowWindow::ArrowWindow(QWidget* parent) : OverlayWindow(parent, QStringLiteral("frmGraphic"), false)
{
    image_->setAutoSize(true);
    image_->setStretch(true);
}

void ArrowWindow::place(std::string_view name, QPoint at)
{
    image_->setPicture(loadBuiltinBitmap(name));
    // With auto-size on, setPicture has already resized image_ to the new picture. Shaping comes
    // last because it reads the window's final size.
    setGeometry(QRect(at, image_->size()));
    shapeFromPixels();
}

} // namespace pladeno
