#include "platform/exposure.h"

#include "platform/x11.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>
#include <QWindow>

namespace pladeno {

namespace {

// Qt takes an X window as exposed as soon as the window itself is mapped. Under
// a window manager that is inside its frame, which not every window manager
// maps first; until the frame is mapped too, what is painted is lost.
bool onScreen(const QWindow* handle)
{
    return handle && handle->isExposed() && isViewable(*handle);
}

} // namespace

void paintWhenExposed(QWidget& window, int limitMs)
{
    if (!window.isVisible())
        return;
    QElapsedTimer elapsed;
    elapsed.start();
    const auto exposed = [&window] { return onScreen(window.window()->windowHandle()); };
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
    syncX11();
}

} // namespace pladeno
