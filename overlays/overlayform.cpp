// The overlay windows' common frame.
#include "overlays/overlayform.h"

#include "overlays/shape.h"
#include "overlays/systemcolors.h"

namespace pladeno {

OverlayForm::OverlayForm(QWidget* parent, const QString& name, bool inputEnabled)
    // A tool window with the player window as parent stays above the player
    // even when a window manager keeps a full-screen window on top.
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                          | (inputEnabled ? Qt::WindowFlags() : Qt::WindowDoesNotAcceptFocus))
{
    setObjectName(name);
    setWindowTitle(name);
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (!inputEnabled) {
        // Disabled: presses and keys are dropped here instead of going on to
        // the window beneath.
        setEnabled(false);
        setAttribute(Qt::WA_ShowWithoutActivating);
    }
    QPalette colours = palette();
    colours.setColor(QPalette::Window, ToQColor(kSystemColorFlag | kColorBtnFace));
    setPalette(colours);
    setAutoFillBackground(true);
}

void OverlayForm::createImage()
{
    Image1 = new ImageControl(this);
    Image1->move(0, 0);
}

void OverlayForm::createButton()
{
    Button1 = new QPushButton(QStringLiteral("Button1"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->hide();
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void OverlayForm::setTop(int top)
{
    move(x(), top);
}

void OverlayForm::setLeft(int left)
{
    move(left, y());
}

void OverlayForm::setWidth(int width)
{
    resize(width, height());
}

void OverlayForm::setHeight(int height)
{
    resize(width(), height);
}

void OverlayForm::shapeFromPixels()
{
    const ColorValue transparent = Image1->pixelColor(0, 0);
    const std::vector<Rect> region = RegionFromPixels(Image1->canvasView(), Size{Image1->width(), Image1->height()},
                                                      transparent, Size{width(), height()});
    ApplyWindowShape(*this, region);
}

} // namespace pladeno
