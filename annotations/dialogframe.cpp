#include "annotations/dialogframe.h"

#include <QGuiApplication>
#include <QWidget>

// Xlib last: its macros clash with Qt's names.
#include <X11/Xlib.h>

namespace pladeno {

void applyDialogFrame(QWidget* window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display())
        return;
    Display* display = x11->display();
    // The Motif hints: flags, functions, decorations, input mode, status.
    constexpr long kHasFunctions = 1, kHasDecorations = 2;
    constexpr long kFunctionMove = 4;
    constexpr long kDecorBorder = 2, kDecorTitle = 8;
    long hints[5] = {kHasFunctions | kHasDecorations, kFunctionMove, kDecorBorder | kDecorTitle, 0, 0};
    const Atom atom = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, static_cast<Window>(window->winId()), atom, atom, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(hints), 5);
    XFlush(display);
}

} // namespace pladeno
