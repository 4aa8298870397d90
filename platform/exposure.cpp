#include "platform/exposure.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>
#include <QWindow>

namespace pladeno {

void paintWhenExposed(QWidget& window, int limitMs)
{
    if (!window.isVisible())
        return;
    QElapsedTimer elapsed;
    elapsed.start();
    const auto exposed = [&window] {
        const QWindow* handle = window.window()->windowHandle();
        return handle && handle->isExposed();
    };
    // Short naps rather than a blocking wait: if the window never gets
    // exposed, no event may come to end a blocking one.
    while (!exposed() && elapsed.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!exposed())
            QThread::msleep(1);
    }
    window.repaint();
    // Hands the painted pixels to the window system now, not at the next pass.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace pladeno
