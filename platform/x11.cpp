/*
 * Talks to the X server over the connection Qt already holds, writing shapes and properties to
 * windows and reading back what a window manager did with them. Each public function that needs
 * the server gets its connection from display(), which is null off the xcb platform, and then
 * returns a fallback. The functions that write end with XFlush, which sends the requests without
 * waiting for them to be handled; syncX11() does the waiting. The frame is measured in two
 * independent ways: frameExtents() reads what the manager announces, while managerDecoration()
 * climbs the window tree and computes the margins from real geometry.
 */
#include "platform/x11.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

// Xlib last: its macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/shape.h>
#include <X11/XKBlib.h>

namespace pladeno {

namespace {

Display* display()
{
    // The platform name is compared because an X11 build of Qt can also run on other platforms,
    // and qGuiApp is null before the application object exists.
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

// Chunks of this many rectangles keep each shape request far below the
// largest request the server takes.
constexpr std::size_t kShapeChunk = 16384;

} // namespace

bool onX11()
{
    return display() != nullptr;
}

bool setX11Shape(QWidget& window, std::span<const Rect> bands)
{
    Display* x = display();
    if (!x)
        return false;
    // Qt must not re-apply a mask of its own over ours.
    window.clearMask();
    const auto xwindow = static_cast<::Window>(window.winId());
    std::vector<XRectangle> chunk;
    chunk.reserve(std::min(bands.size(), kShapeChunk));
    // The first chunk replaces the old shape and later ones are added to it. For example, 40000
    // bands go out as 16384 set, then 16384 and 7232 united. A slice of a y-x banded list is
    // itself banded, so the YXBanded hint holds for each chunk.
    for (std::size_t start = 0; start < bands.size(); start += kShapeChunk) {
        const std::size_t end = std::min(bands.size(), start + kShapeChunk);
        chunk.clear();
        for (std::size_t i = start; i < end; ++i) {
            const Rect& r = bands[i];
            // The protocol carries 16-bit positions and sizes, so bands must fit them. Right and
            // bottom are exclusive: left 10 and right 30 give a width of 20.
            chunk.push_back(XRectangle{static_cast<short>(r.left), static_cast<short>(r.top),
                                       static_cast<unsigned short>(r.right - r.left),
                                       static_cast<unsigned short>(r.bottom - r.top)});
        }
        XShapeCombineRectangles(x, xwindow, ShapeBounding, 0, 0, chunk.data(), static_cast<int>(chunk.size()),
                                start == 0 ? ShapeSet : ShapeUnion, YXBanded);
    }
    XFlush(x);
    return true;
}

void clearX11Shape(QWidget& window)
{
    Display* x = display();
    // winId() would create a native window for a widget that has none yet; without one there is no
    // shape to remove.
    if (!x || !window.testAttribute(Qt::WA_WState_Created))
        return;
    // Setting the mask to None removes the bounding shape altogether, which differs from setting
    // an empty region.
    XShapeCombineMask(x, static_cast<::Window>(window.winId()), ShapeBounding, 0, 0, 0L, ShapeSet);
    XFlush(x);
}

void setTitleAndBorderOnly(QWidget& window)
{
    Display* x = display();
    if (!x)
        return;
    // The Motif hints: flags, functions, decorations, input mode, status.
    constexpr long kHasFunctions = 1, kHasDecorations = 2;
    constexpr long kFunctionMove = 4;
    constexpr long kDecorBorder = 2, kDecorTitle = 8;
    // Gives 3, 4, 10, 0, 0. The lowest bit of the functions and decorations masks must stay clear,
    // since Motif reads it as "all except those listed". Xlib takes 32-bit property items as an
    // array of long, hence the element type.
    long hints[5] = {kHasFunctions | kHasDecorations, kFunctionMove, kDecorBorder | kDecorTitle, 0, 0};
    const Atom atom = XInternAtom(x, "_MOTIF_WM_HINTS", False);
    XChangeProperty(x, static_cast<::Window>(window.winId()), atom, atom, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(hints), 5);
    XFlush(x);
}

void setEmptyX11Title(QWidget& window)
{
    Display* x = display();
    if (!x)
        return;
    const auto xwindow = static_cast<::Window>(window.winId());
    const Atom utf8 = XInternAtom(x, "UTF8_STRING", False);
    const unsigned char nothing[1] = {0};
    // Both the UTF-8 properties and the older WM_NAME pair are emptied, so a manager that falls
    // back to the older ones finds no name there either. The length of 0 makes the value empty;
    // the buffer's byte is not sent.
    for (const char* name : {"_NET_WM_NAME", "_NET_WM_ICON_NAME"})
        XChangeProperty(x, xwindow, XInternAtom(x, name, False), utf8, 8, PropModeReplace, nothing, 0);
    XChangeProperty(x, xwindow, XA_WM_NAME, XA_STRING, 8, PropModeReplace, nothing, 0);
    XChangeProperty(x, xwindow, XA_WM_ICON_NAME, XA_STRING, 8, PropModeReplace, nothing, 0);
    XFlush(x);
}

std::optional<QMargins> frameExtents(const QWidget& window)
{
    Display* x = display();
    if (!x || !window.testAttribute(Qt::WA_WState_Created))
        return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    const Atom extents = XInternAtom(x, "_NET_FRAME_EXTENTS", False);
    // The length 4 counts 32-bit items. A missing property is still Success, with type None, so
    // the type, format and count are checked before the values are read.
    if (XGetWindowProperty(x, static_cast<::Window>(window.winId()), extents, 0, 4, False, XA_CARDINAL, &type,
                           &format, &count, &left, &data)
            != Success
        || !data)
        return std::nullopt;
    std::optional<QMargins> margins;
    if (type == XA_CARDINAL && format == 32 && count == 4) {
        // Left, right, top, bottom; longs on the client side whatever their size on the wire.
        const auto* values = reinterpret_cast<const long*>(data);
        // QMargins takes left, top, right, bottom, so the middle values change places: 4, 5, 24, 6
        // becomes left 4, top 24, right 5, bottom 6.
        margins = QMargins(int(values[0]), int(values[2]), int(values[1]), int(values[3]));
    }
    XFree(data);
    return margins;
}

WindowManager windowManager()
{
    Display* x = display();
    if (!x)
        return WindowManager::Absent;
    // Redirecting the root window's children is what makes a window manager,
    // and only one client at a time can ask for it.
    const ::Window root = DefaultRootWindow(x);
    XWindowAttributes attributes;
    // all_event_masks combines the selections of all clients, so another client's redirect shows
    // up here.
    if (!XGetWindowAttributes(x, root, &attributes) || !(attributes.all_event_masks & SubstructureRedirectMask))
        return WindowManager::Absent;
    // The check window names itself too; one left behind by a manager that
    // has gone does not.
    const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
    const auto checkWindow = [&](::Window window) -> std::optional<::Window> {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, left = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(x, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &left, &data)
                != Success
            || !data)
            return std::nullopt;
        std::optional<::Window> named;
        if (type == XA_WINDOW && format == 32 && count == 1)
            named = static_cast<::Window>(*reinterpret_cast<const unsigned long*>(data));
        XFree(data);
        return named;
    };
    const std::optional<::Window> announced = checkWindow(root);
    // Standard needs the root to name a window and that window to name itself. An absent or
    // malformed property gives nullopt, which never equals the announced window.
    if (announced && checkWindow(*announced) == announced)
        return WindowManager::Standard;
    return WindowManager::Other;
}

// With a frame of 810x640, a border of 1 and an 800x600 window at (5, 30), the margins are left 6,
// top 31, right 1+810-5-800 = 6 and bottom 1+640-30-600 = 11.
QMargins decorationMargins(QSize frameSize, int frameBorder, QPoint windowAt, QSize windowSize)
{
    return QMargins(frameBorder + windowAt.x(), frameBorder + windowAt.y(),
                    frameBorder + frameSize.width() - windowAt.x() - windowSize.width(),
                    frameBorder + frameSize.height() - windowAt.y() - windowSize.height());
}

namespace {

// The window's parent, None when the window is gone.
::Window parentOf(Display* x, ::Window window, ::Window* root)
{
    ::Window parent = None;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, window, root, &parent, &children, &count))
        return None;
    // Xlib allocates the child list even though only the parent and root are wanted here.
    if (children)
        XFree(children);
    return parent;
}

} // namespace

std::optional<QMargins> managerDecoration(const QWidget& window)
{
    Display* x = display();
    if (!x || !window.testAttribute(Qt::WA_WState_Created))
        return std::nullopt;
    const auto xwindow = static_cast<::Window>(window.winId());
    XWindowAttributes own;
    if (!XGetWindowAttributes(x, xwindow, &own) || own.map_state != IsViewable)
        return std::nullopt;
    // The manager's frame is the window's ancestor that is a child of the root.
    ::Window top = xwindow;
    // Managers may nest a window several levels deep, so the climb continues until the parent is
    // the root; top is then the outermost frame.
    for (;;) {
        ::Window root = None;
        const ::Window parent = parentOf(x, top, &root);
        if (parent == None)
            return std::nullopt;
        if (parent == root)
            break;
        top = parent;
    }
    // Not reparented: the window serves as its own frame, and only its X border counts as margin.
    if (top == xwindow)
        return decorationMargins(QSize(own.width, own.height), own.border_width, QPoint(0, 0),
                                 QSize(own.width, own.height));
    XWindowAttributes frame;
    int atX = 0, atY = 0;
    ::Window child = None;
    // Translating the window's origin into the frame gives its offset there, whatever lies between
    // the two.
    if (!XGetWindowAttributes(x, top, &frame) || !XTranslateCoordinates(x, xwindow, top, 0, 0, &atX, &atY, &child))
        return std::nullopt;
    return decorationMargins(QSize(frame.width, frame.height), frame.border_width, QPoint(atX, atY),
                             QSize(own.width, own.height));
}

bool isViewable(const QWindow& window)
{
    Display* x = display();
    if (!x)
        return true;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x, static_cast<::Window>(window.winId()), &attributes))
        return true;
    // IsViewable requires each ancestor to be mapped too, which is how the manager's frame is
    // covered without looking it up.
    return attributes.map_state == IsViewable;
}

void syncX11()
{
    if (Display* x = display())
        XSync(x, False);
}

bool setDetectableAutoRepeat()
{
    Display* x = display();
    if (!x)
        return false;
    // Per client, on the connection Qt reads its key events from.
    Bool supported = False;
    // The call returns the resulting state, and supported tells whether the server has the
    // feature; both must be true.
    return XkbSetDetectableAutoRepeat(x, True, &supported) && supported;
}

} // namespace pladeno
