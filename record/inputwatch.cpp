#include "record/inputwatch.h"

#include "base/errors.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace pladeno {

struct InputWatch::Private {
    Display* display = nullptr;
    Window root = 0;
    int xiOpcode = 0;
    bool lost = false;
    ~Private()
    {
        if (display)
            XCloseDisplay(display);
    }
};

InputWatch::InputWatch() : d(std::make_unique<Private>())
{
    d->display = XOpenDisplay(nullptr);
    if (!d->display)
        throw Error("Cannot open the X display (is DISPLAY set?)");
    // Xlib would print its own message and exit; the recorder says it in its
    // words and still finishes the files. After the exit handler returns,
    // Xlib answers every call on the display at once.
    XSetIOErrorHandler([](Display*) { return 0; });
    XSetIOErrorExitHandler(
        d->display, [](Display*, void* lost) { *static_cast<bool*>(lost) = true; }, &d->lost);
    d->root = DefaultRootWindow(d->display);
    int event = 0, error = 0;
    int major = 2, minor = 0;
    if (!XQueryExtension(d->display, "XInputExtension", &d->xiOpcode, &event, &error)
        || XIQueryVersion(d->display, &major, &minor) != Success)
        throw Error("The X server has no XInput 2 extension, which recording keys and clicks needs");
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawButtonPress);
    XISelectEvents(d->display, d->root, &mask, 1);
    XFlush(d->display);
}

InputWatch::~InputWatch() = default;

std::uint32_t InputWatch::keysymNamed(const std::string& name)
{
    return std::uint32_t(XStringToKeysym(name.c_str()));
}

int InputWatch::fd() const
{
    return ConnectionNumber(d->display);
}

Size InputWatch::screen() const
{
    return {DisplayWidth(d->display, DefaultScreen(d->display)), DisplayHeight(d->display, DefaultScreen(d->display))};
}

Point InputWatch::pointer() const
{
    Window rootReturn = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(d->display, d->root, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask);
    return {rx, ry};
}

std::optional<CaptureArea> InputWatch::windowArea(std::uint32_t window) const
{
    // A window that is gone answers with an X error, which must not end the
    // program: errors are swallowed while asking.
    XWindowAttributes attributes;
    XSync(d->display, False);
    const auto oldHandler = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Status got = XGetWindowAttributes(d->display, Window(window), &attributes);
    int x = 0, y = 0;
    Window child = 0;
    const bool placed = got && XTranslateCoordinates(d->display, Window(window), d->root, 0, 0, &x, &y, &child);
    XSync(d->display, False);
    XSetErrorHandler(oldHandler);
    if (!placed)
        return std::nullopt;
    return CaptureArea{attributes.width, attributes.height, x, y};
}

std::vector<InputWatch::Input> InputWatch::pending()
{
    std::vector<Input> inputs;
    while (XPending(d->display)) {
        XEvent event;
        XNextEvent(d->display, &event);
        XGenericEventCookie* cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != d->xiOpcode || !XGetEventData(d->display, cookie))
            continue;
        const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
        if (cookie->evtype == XI_RawButtonPress && raw->detail >= 1 && raw->detail <= 3)
            inputs.push_back({true, 0});
        else if (cookie->evtype == XI_RawKeyPress)
            inputs.push_back({false, std::uint32_t(XkbKeycodeToKeysym(d->display, KeyCode(raw->detail), 0, 0))});
        XFreeEventData(d->display, cookie);
    }
    return inputs;
}

bool InputWatch::serverGone() const
{
    return d->lost;
}

void InputWatch::checkServer()
{
    XSync(d->display, False);
}

std::string InputWatch::displayName() const
{
    return DisplayString(d->display);
}

} // namespace pladeno
