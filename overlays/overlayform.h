// What the three overlay windows share: a borderless top-level window that
// stays above the others, in the button face colour, holding Image1 at its
// top left corner and the invisible Button1 whose click shapes it.
#pragma once

#include "overlays/imagecontrol.h"

#include <QPushButton>
#include <QWidget>

namespace pladeno {

class OverlayForm : public QWidget {
    Q_OBJECT
public:
    // `inputEnabled` false: the window takes no keyboard or mouse input and
    // never the focus; a click on it reaches no window.
    OverlayForm(QWidget* parent, const QString& name, bool inputEnabled);

    // The window's outer rectangle, which is its client area (no border).
    void setTop(int top);
    void setLeft(int left);
    void setWidth(int width);
    void setHeight(int height);

    // The shaping operation.
    virtual void Button1Click() = 0;

    ImageControl* Image1 = nullptr;
    QPushButton* Button1 = nullptr;

protected:
    // Image1 first, so that controls made later lie above it.
    void createImage();
    void createButton();
    // Shapes the window with RegionFromPixels over Image1.
    void shapeFromPixels();
};

} // namespace pladeno
