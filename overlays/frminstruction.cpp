// The instruction window.
#include "overlays/frminstruction.h"

#include "overlays/builtinbitmaps.h"
#include "overlays/systemcolors.h"

#include <QGuiApplication>
#include <QScreen>

namespace pladeno {

TInstruction::TInstruction(QWidget* parent) : OverlayForm(parent, QStringLiteral("Instruction"), true)
{
    createImage();
    Image1->setAutoSize(true);
    Image1->setTransparent(true);
    createButton();

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(104, 32, 121, 49);
    Label1->setWordWrap(true);
    Label1->setTextFormat(Qt::PlainText);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont font(QStringLiteral("MS Sans Serif"));
    // A size in pixels keeps the text in proportion to the label's fixed box whatever the screen's
    // resolution.
    font.setPixelSize(16);
    font.setBold(true);
    Label1->setFont(font);
    // Opaque: the label fills its box with the window's colour behind the text.
    QPalette colours = Label1->palette();
    colours.setColor(QPalette::Window, palette().color(QPalette::Window));
    colours.setColor(QPalette::WindowText, ToQColor(kSystemColorFlag | kColorWindowText));
    Label1->setPalette(colours);
    Label1->setAutoFillBackground(true);
    Label1->raise();

    // The slot runs inside setPicture, so the window already has its new size when LoadBitmap
    // returns. Shaping and centring both rely on that size.
    connect(Image1, &ImageControl::resizedToPicture, this, [this] { fitToControls(); });
    fitToControls();
    FormCreate();
}

void TInstruction::LoadBitmap(std::string_view name)
{
    Image1->setPicture(LoadBuiltinBitmap(name));
}

void TInstruction::Button1Click()
{
    shapeFromPixels();
}

void TInstruction::fitToControls()
{
    // QRect's right() and bottom() are the last pixels inside, hence the added 1. With no picture
    // yet, the label alone counts: 104 + 121 gives 225 across and 32 + 49 gives 81 down.
    QRect extent = Image1->geometry().united(Label1->geometry());
    resize(extent.right() + 1, extent.bottom() + 1);
}

void TInstruction::setVisible(bool visible)
{
    if (visible) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            // The virtual geometry spans all monitors of the desktop, and its origin need not be
            // 0.
            const QRect desktop = screen->virtualGeometry();
            move(desktop.x() + (desktop.width() - width()) / 2, desktop.y() + (desktop.height() - height()) / 2);
        }
    }
    // Shown only after the move, so that it does not appear at its old place first.
    OverlayForm::setVisible(visible);
}

} // namespace pladeno
