#include "platform/exposure.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>
#include <QWindow>

// Xlib last: its macros clash with Qt's names.
#include <X11/Xlib.h>

namespace pladeno {

namespace {

Display* x11Display()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

// Qt takes an X window as exposed as soon as the window itself is mapped. Under
// a window manager that is inside its frame, which not every window manager
// maps first; until the frame is mapped too, what is painted is lost.
bool onScreen(const QWindow* handle, Display* display)
{
    if (!handle || !handle->isExposed())
        return false;
    if (!display)
        return true;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, static_cast<Window>(handle->winId()), &attributes))
        return true;
    return attributes.map_state == IsViewable;
}

} // namespace

void paintWhenExposed(QWidget& window, int limitMs)
{
    if (!window.isVisible())
        return;
    Display* display = x11Display();
    QElapsedTimer elapsed;
    elapsed.start();
    const auto exposed = [&window, display] { return onScreen(window.window()->windowHandle(), display); };
    // Short naps rather than a blocking wait: if the window never gets
    // exposed, no event may come to end a blocking one.
    while (!exposed() && elapsed.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!exposed())
            QThread::msleep(1);
    }
    // The exposures that came with the frame are handled before the paint.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    window.repaint();
    // Hands the painted pixels to the window system now, not at the next pass,
    // and waits until it has drawn them.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (display)
        XSync(display, False);
}

} // namespace pladeno
