/*
 * Listens on an X connection of its own for raw key and button events, and answers questions about
 * the pointer and the windows under it. The constructor selects the events; after that fd() tells
 * when something arrives and pending() drains it, reading keys with the modifier state it keeps up
 * to date from XKB events. Window queries swap in a silent error handler for their duration, since
 * a window can vanish at any moment. A lost connection only sets a flag, which serverGone() reads.
 */
#include "record/inputwatch.h"

#include "base/errors.h"

#include <cstdio>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/XInput2.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace pladeno {

// Owns the connection. It is complete before the constructor's body runs, so the display is closed
// even when that body throws.
struct InputWatch::Private {
    Display* display = nullptr;
    Window root = 0;
    int xiOpcode = 0;
    // At -1 there is no XKB, and pending() then takes no event for a state change.
    int xkbEvent = -1;
    // The keyboard's state as the events arrive, so that a key is read with
    // the modifiers held when it went down, not when it is looked at.
    unsigned mods = 0;
    int group = 0;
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
    // The handler gets the address of the flag, which stays valid because Private lives on the
    // heap as long as the display does.
    XSetIOErrorExitHandler(
        d->display, [](Display*, void* lost) { *static_cast<bool*>(lost) = true; }, &d->lost);
    d->root = DefaultRootWindow(d->display);
    int event = 0, error = 0;
    // From XInput 2.1 on, raw events reach a client that selected them on
    // the root window even while another client grabs the device, as an open
    // menu or pop-up list does; a client that asks for 2.0 loses them then.
    int major = 2, minor = 2;
    if (!XQueryExtension(d->display, "XInputExtension", &d->xiOpcode, &event, &error)
        || XIQueryVersion(d->display, &major, &minor) != Success)
        throw Error("The X server has no XInput 2 extension, which recording keys and clicks needs");
    // XIQueryVersion() has replaced the wanted 2.2 with what the server offers: 2.0 warns here,
    // 2.1 and 2.2 do not.
    if (major < 2 || (major == 2 && minor < 1))
        std::fprintf(stderr, "pladeno-record: warning: the X server has XInput %d.%d only: clicks and keys in "
                             "open menus are not recorded\n", major, minor);
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawButtonRelease);
    XISelectEvents(d->display, d->root, &mask, 1);
    int xkbOpcode = 0, xkbError = 0, xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
    if (XkbQueryExtension(d->display, &xkbOpcode, &d->xkbEvent, &xkbError, &xkbMajor, &xkbMinor)) {
        const unsigned long wanted = XkbModifierStateMask | XkbGroupStateMask;
        XkbSelectEventDetails(d->display, XkbUseCoreKbd, XkbStateNotify, wanted, wanted);
        // XKB events tell only of changes, so the state at the start is asked for once; otherwise
        // a Caps Lock already on would go unseen until the next change.
        XkbStateRec state;
        if (XkbGetState(d->display, XkbUseCoreKbd, &state) == Success) {
            d->mods = state.mods;
            d->group = state.group;
        }
    } else {
        d->xkbEvent = -1;
    }
    // Sends the requests still in Xlib's buffer; a caller that went straight to waiting on fd()
    // might otherwise wait for events never selected.
    XFlush(d->display);
}

InputWatch::~InputWatch() = default;

std::uint32_t InputWatch::keysymNamed(const std::string& name)
{
    // An unknown name gives NoSymbol, which is 0.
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
    // Errors of earlier requests are brought in first, so that they reach the usual handler and
    // not the silent one.
    XSync(d->display, False);
    const auto oldHandler = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Status got = XGetWindowAttributes(d->display, Window(window), &attributes);
    int x = 0, y = 0;
    Window child = 0;
    // The position in the attributes is relative to the parent, which may be a manager's frame, so
    // the window's own corner is translated to the root.
    const bool placed = got && XTranslateCoordinates(d->display, Window(window), d->root, 0, 0, &x, &y, &child);
    XSync(d->display, False);
    XSetErrorHandler(oldHandler);
    if (!placed)
        return std::nullopt;
    return CaptureArea{attributes.width, attributes.height, x, y};
}

namespace {

// A local X server stamps events with the monotonic clock in milliseconds,
// cut to 32 bits; a stamp that lies just behind the clock now is read as
// such, anything else (a remote server) as "now".
std::int64_t steadyTimeOf(Time stamp)
{
    const std::int64_t nowUs = std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count();
    const auto nowMs = std::uint32_t(std::uint64_t(nowUs / 1000));
    // Unsigned subtraction survives the 32-bit wrap: with now at 100 and a stamp of 4294967196 it
    // gives 200 ms. A stamp 5 ms ahead of now gives 4294967291, fails the 2000 ms test and is read
    // as now.
    const std::uint32_t behindMs = nowMs - std::uint32_t(stamp);
    return behindMs < 2000 ? nowUs - std::int64_t(behindMs) * 1000 : nowUs;
}

} // namespace

std::vector<InputWatch::Input> InputWatch::pending()
{
    std::vector<Input> inputs;
    // Drained to the end, because Xlib may already have read events into its own queue, and those
    // no longer make fd() readable.
    while (XPending(d->display)) {
        XEvent event;
        XNextEvent(d->display, &event);
        if (d->xkbEvent >= 0 && event.type == d->xkbEvent) {
            const auto* xkb = reinterpret_cast<const XkbEvent*>(&event);
            if (xkb->any.xkb_type == XkbStateNotify) {
                d->mods = xkb->state.mods;
                d->group = xkb->state.group;
            }
            continue;
        }
        XGenericEventCookie* cookie = &event.xcookie;
        // XGetEventData() stands last, so that data is fetched only for XInput events; once it
        // succeeds, every path below reaches XFreeEventData().
        if (cookie->type != GenericEvent || cookie->extension != d->xiOpcode || !XGetEventData(d->display, cookie))
            continue;
        const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
        if ((cookie->evtype == XI_RawButtonPress || cookie->evtype == XI_RawButtonRelease) && raw->detail >= 1
            && raw->detail <= 7) {
            Input input;
            input.kind = cookie->evtype == XI_RawButtonPress ? Input::Kind::ButtonDown : Input::Kind::ButtonUp;
            input.button = raw->detail;
            input.atUs = steadyTimeOf(raw->time);
            inputs.push_back(input);
        } else if (cookie->evtype == XI_RawKeyPress) {
            Input input;
            const auto code = KeyCode(raw->detail);
            KeySym sym = NoSymbol;
            unsigned consumed = 0;
            // Gives the symbol under the held modifiers and group, while baseKeysym is the same
            // key at its first level: Shift with the A key on a US layout gives "A" and "a".
            XkbLookupKeySym(d->display, code, XkbBuildCoreState(d->mods, d->group), &consumed, &sym);
            input.key.keysym = std::uint32_t(sym);
            input.key.baseKeysym = std::uint32_t(XkbKeycodeToKeysym(d->display, code, d->group, 0));
            // Only these four are passed on, with Mod1 read as Alt and Mod4 as Super; Caps Lock
            // and Num Lock set no flag, though they can change the keysym above.
            input.key.modifiers = (d->mods & ShiftMask ? kModShift : 0u) | (d->mods & ControlMask ? kModCtrl : 0u)
                                | (d->mods & Mod1Mask ? kModAlt : 0u) | (d->mods & Mod4Mask ? kModSuper : 0u);
            input.atUs = steadyTimeOf(raw->time);
            inputs.push_back(input);
        }
        XFreeEventData(d->display, cookie);
    }
    return inputs;
}

namespace {

// The root's direct child under the pointer, often a window manager's frame; 0 when only the root
// is there.
Window topWindowAt(Display* display, Window root)
{
    Window rootReturn = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(display, root, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask);
    return child;
}

// The process ids from this one up to init.
std::set<long> ancestors()
{
    std::set<long> pids;
    long pid = long(::getpid());
    // A pid seen before ends the climb, so a stat line that yields no new parent cannot loop
    // forever. Init itself is not put in the set.
    while (pid > 1 && pids.insert(pid).second) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The process name stands in parentheses and may hold spaces or parentheses itself, so the
        // fields are read after the last one: "12 (a) b) S 7" gives state S and parent 7.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos)
            break;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        rest >> state >> pid;
    }
    return pids;
}

// Returns 0 when the window does not state its process in the expected form, which callers take as
// unknown.
long windowPid(Display* display, Window w)
{
    static const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    // Xlib hands 32-bit property items over as longs, whatever the size of a long, hence the cast
    // below.
    if (XGetWindowProperty(display, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data)
            == Success
        && data && format == 32 && count == 1)
        pid = long(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

} // namespace

std::optional<CaptureArea> InputWatch::topWindowUnderPointer() const
{
    const Window top = topWindowAt(d->display, d->root);
    if (!top)
        return std::nullopt;
    XSync(d->display, False);
    const auto oldHandler = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XWindowAttributes attributes;
    const Status got = XGetWindowAttributes(d->display, top, &attributes);
    XSync(d->display, False);
    XSetErrorHandler(oldHandler);
    if (!got)
        return std::nullopt;
    // Width and height leave out the border, while x and y are its outer corner: 200 wide with a
    // border of 2 covers 204. The window is a child of the root, so x and y are already screen
    // positions.
    return CaptureArea{attributes.width + 2 * attributes.border_width, attributes.height + 2 * attributes.border_width,
                       attributes.x, attributes.y};
}

// Tries two ways to tell that the window under the pointer shows this program's terminal: first
// the window the terminal names in the environment, then the process ids on the window and its
// direct children.
bool InputWatch::pointerOverOwnTerminal() const
{
    const Window top = topWindowAt(d->display, d->root);
    if (!top)
        return false;
    XSync(d->display, False);
    const auto oldHandler = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    bool own = false;
    // WINDOWID names a window inside the terminal's top-level window.
    if (const char* id = std::getenv("WINDOWID")) {
        Window w = Window(std::strtoul(id, nullptr, 10));
        // Climbs from the named window towards the root until it meets the top one, for example
        // from text area to terminal window to frame; at most 16 steps, each a round trip to the
        // server.
        for (int depth = 0; w && w != d->root && depth < 16 && !own; ++depth) {
            own = w == top;
            Window rootReturn = 0, parent = 0, *children = nullptr;
            unsigned n = 0;
            if (!XQueryTree(d->display, w, &rootReturn, &parent, &children, &n))
                break;
            if (children)
                XFree(children);
            w = parent;
        }
    }
    // Otherwise the process of the window under a window manager's frame.
    if (!own) {
        const std::set<long> mine = ancestors();
        // A frame belongs to the window manager, whose process need not be an ancestor, so the
        // frame's direct children are looked at too.
        std::vector<Window> look{top};
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (XQueryTree(d->display, top, &rootReturn, &parent, &children, &n) && children) {
            look.insert(look.end(), children, children + n);
            XFree(children);
        }
        for (Window w : look)
            if (const long pid = windowPid(d->display, w); pid > 0 && mine.count(pid))
                own = true;
    }
    XSync(d->display, False);
    XSetErrorHandler(oldHandler);
    return own;
}

bool InputWatch::serverGone() const
{
    return d->lost;
}

// Makes a round trip to the server, so that a broken connection is noticed even when no event is
// due; the exit handler then sets the flag that serverGone() returns.
void InputWatch::checkServer()
{
    XSync(d->display, False);
}

std::string InputWatch::displayName() const
{
    return DisplayString(d->display);
}

} // namespace pladeno
