// The hint window.
#include "overlays/hintwindow.h"

#include "overlays/builtinbitmaps.h"
#include "overlays/systemcolors.h"
#include "platform/exposure.h"

#include <QApplication>
#include <QScreen>

namespace pladeno {

HintWindow::HintWindow(QWidget* parent) : OverlayWindow(parent, QStringLiteral("Instruction"), true)
{
    // The hint must not take the keyboard from the window the viewer types
    // into: once it closes, the next keys go where the earlier ones went.
    // Not activated when shown, and never focusable either, so that a window
    // manager cannot hand it the keys during its wait, when nobody notices.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);

    image_->setAutoSize(true);
    image_->setTransparent(true);

    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("Label1"));
    text_->setGeometry(104, 32, 121, 49);
    text_->setWordWrap(true);
    text_->setTextFormat(Qt::PlainText);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(16);
    font.setBold(true);
    text_->setFont(font);
    // Opaque: the label fills its box with the window's colour behind the text.
    QPalette colours = text_->palette();
    colours.setColor(QPalette::Window, palette().color(QPalette::Window));
    colours.setColor(QPalette::WindowText, toQColor(kSystemColorFlag | kColorWindowText));
    text_->setPalette(colours);
    text_->setAutoFillBackground(true);
    text_->raise();

    connect(image_, &ImageControl::resizedToPicture, this, [this] { fitToControls(); });
    fitToControls();
}

void HintWindow::showKeyHint(const QString& text)
{
    // A hint shown inside another keeps the window the first one came from.
    if (!isVisible())
        keysBefore_ = QApplication::activeWindow();
    text_->setText(text);
    image_->setPicture(loadBuiltinBitmap("INFO"));
    resize(image_->size());
    shapeFromPixels();
    show();
    paintWhenExposed(*this);
}

void HintWindow::closeKeyHint()
{
    // The keys go back before the hint goes: a window manager that moves the
    // focus off a window that closes would otherwise lose the keys typed
    // right after it, until it gets round to the request.
    if (keysBefore_ && keysBefore_->isVisible() && QApplication::activeWindow() != keysBefore_)
        keysBefore_->activateWindow();
    close();
}

bool HintWindow::event(QEvent* event)
{
    // Keys that a window manager handed the hint regardless belong to the
    // window the viewer was typing into; those typed during the hint's wait
    // arrive once it is closed.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && keysBefore_
        && keysBefore_ != this) {
        QCoreApplication::sendEvent(keysBefore_, event);
        return true;
    }
    return OverlayWindow::event(event);
}

void HintWindow::fitToControls()
{
    QRect extent = image_->geometry().united(text_->geometry());
    resize(extent.right() + 1, extent.bottom() + 1);
}

void HintWindow::setVisible(bool visible)
{
    if (visible) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect desktop = screen->virtualGeometry();
            move(desktop.x() + (desktop.width() - width()) / 2, desktop.y() + (desktop.height() - height()) / 2);
        }
    }
    OverlayWindow::setVisible(visible);
}

} // namespace pladeno
