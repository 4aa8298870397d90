// What the overlay windows share: a borderless top-level window that stays
// above the others, in the button face colour, with an image control at its
// top left corner, and the shaping that cuts a picture's background out.
#pragma once

#include "overlays/imagecontrol.h"

#include <QWidget>

namespace pladeno {

class OverlayWindow : public QWidget {
    Q_OBJECT
public:
    // `inputEnabled` false: the window takes no keyboard or mouse input and
    // never the focus; a click on it reaches the window beneath.
    OverlayWindow(QWidget* parent, const QString& name, bool inputEnabled);

    ImageControl& image() { return *image_; }

protected:
    // Cuts every pixel of the colour of the image's top left pixel out of the
    // window, using the image's stretch to the window.
    void shapeFromPixels();

    ImageControl* image_ = nullptr;
};

} // namespace pladeno
