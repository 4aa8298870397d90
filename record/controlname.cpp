#include "record/controlname.h"

#include "record/accessibilitystatus.h"

#include <atspi/atspi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace pladeno {

namespace {

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// "Preferences..." as a person writes it: "Preferences…".
std::string tidy(std::string name)
{
    while (!name.empty() && (name.back() == ' ' || name.back() == '\n'))
        name.pop_back();
    if (endsWith(name, "..."))
        name = name.substr(0, name.size() - 3) + "\xE2\x80\xA6";
    return name;
}

bool isOneOf(const std::string& role, std::initializer_list<const char*> roles)
{
    return std::any_of(roles.begin(), roles.end(), [&](const char* r) { return role == r; });
}

} // namespace

std::string clickWords(const ControlFacts& facts)
{
    const std::string name = tidy(facts.name);
    const std::string quoted = "\"" + name + "\"";
    const std::string& role = facts.role;
    if (isOneOf(role, {"menu item", "check menu item", "radio menu item"}) && facts.inList && !name.empty())
        return "Select " + quoted + ".";
    if (isOneOf(role, {"check box", "check menu item", "toggle button"}) && role != "toggle button" && !name.empty())
        return (facts.checked ? "Uncheck " : "Check ") + quoted + ".";
    if (isOneOf(role, {"menu item", "radio menu item"}) && !name.empty()) {
        std::string path;
        for (const std::string& menu : facts.menuPath)
            path += tidy(menu) + " \xE2\x96\xB8 ";
        return "Choose " + path + name + ".";
    }
    if (name.empty()) {
        if (isOneOf(role, {"text", "entry", "password text", "spin button"}))
            return "Click in the box.";
        return {};
    }
    if (isOneOf(role, {"push button", "toggle button"}))
        return "Click the " + quoted + " button.";
    if (role == "menu")
        return facts.menuPath.empty() ? "Open the " + quoted + " menu." : "Choose " + [&] {
            std::string path;
            for (const std::string& menu : facts.menuPath)
                path += tidy(menu) + " \xE2\x96\xB8 ";
            return path;
        }() + name + ".";
    if (isOneOf(role, {"radio button", "list item", "table cell", "tree item"}))
        return "Select " + quoted + ".";
    if (isOneOf(role, {"text", "entry", "password text", "spin button"}))
        return "Click in the " + quoted + " box.";
    if (role == "combo box")
        return "Open the " + quoted + " list.";
    if (role == "page tab")
        return "Click the " + quoted + " tab.";
    if (role == "link")
        return "Click the " + quoted + " link.";
    return "Click " + quoted + ".";
}

std::string chosenItem(const std::deque<SelectedItem>& items, Point spot, std::int64_t pressedAt)
{
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        const CaptureArea& e = item->extents;
        const bool under = spot.x >= e.x && spot.y >= e.y && spot.x < e.x + e.width && spot.y < e.y + e.height;
        if (under && item->selectedAt < pressedAt && (!item->deselectedAt || *item->deselectedAt >= pressedAt))
            return item->words;
    }
    return {};
}

bool windowLiesWithin(const CaptureArea& window, const CaptureArea& top)
{
    // A few pixels of slack: managers and toolkits round a border differently.
    constexpr int kSlack = 4;
    return window.width > 0 && window.height > 0 && window.x >= top.x - kSlack && window.y >= top.y - kSlack
           && window.x + window.width <= top.x + top.width + kSlack
           && window.y + window.height <= top.y + top.height + kSlack;
}

namespace {

// One object of the bus, released when the holder goes.
struct Ref {
    AtspiAccessible* p = nullptr;
    Ref() = default;
    explicit Ref(AtspiAccessible* a) : p(a) {}
    static Ref shared(AtspiAccessible* a) { return Ref(a ? static_cast<AtspiAccessible*>(g_object_ref(a)) : nullptr); }
    Ref(const Ref& o) : p(o.p ? static_cast<AtspiAccessible*>(g_object_ref(o.p)) : nullptr) {}
    Ref& operator=(Ref o)
    {
        std::swap(p, o.p);
        return *this;
    }
    ~Ref()
    {
        if (p)
            g_object_unref(p);
    }
};

std::int64_t steadyUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string take(gchar* text)
{
    std::string s = text ? text : "";
    g_free(text);
    return s;
}

std::string roleOf(AtspiAccessible* a)
{
    return take(atspi_accessible_get_role_name(a, nullptr));
}

bool hasState(AtspiAccessible* a, AtspiStateType state)
{
    AtspiStateSet* set = atspi_accessible_get_state_set(a);
    if (!set)
        return false;
    const bool has = atspi_state_set_contains(set, state);
    g_object_unref(set);
    return has;
}

std::optional<CaptureArea> extentsOf(AtspiAccessible* a)
{
    AtspiComponent* component = atspi_accessible_get_component_iface(a);
    if (!component)
        return std::nullopt;
    AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr);
    g_object_unref(component);
    if (!r)
        return std::nullopt;
    CaptureArea area{r->width, r->height, r->x, r->y};
    g_free(r);
    // GTK places what is not on the screen at the lowest coordinates.
    if (area.width <= 0 || area.height <= 0 || area.x < -100000 || area.y < -100000)
        return std::nullopt;
    return area;
}

bool holds(const CaptureArea& a, Point p)
{
    return p.x >= a.x && p.y >= a.y && p.x < a.x + a.width && p.y < a.y + a.height;
}

std::string labelledBy(AtspiAccessible* a)
{
    std::string name;
    GArray* relations = atspi_accessible_get_relation_set(a, nullptr);
    if (!relations)
        return name;
    for (guint i = 0; i < relations->len && name.empty(); ++i) {
        AtspiRelation* r = g_array_index(relations, AtspiRelation*, i);
        if (atspi_relation_get_relation_type(r) == ATSPI_RELATION_LABELLED_BY && atspi_relation_get_n_targets(r) > 0) {
            Ref label(atspi_relation_get_target(r, 0));
            if (label.p)
                name = take(atspi_accessible_get_name(label.p, nullptr));
        }
    }
    for (guint i = 0; i < relations->len; ++i)
        g_object_unref(g_array_index(relations, AtspiRelation*, i));
    g_array_free(relations, TRUE);
    return name;
}

// The label a form puts to the left of a box on its row, or just above it,
// among the box's neighbours (its own and its parent's), for forms that do
// not tie the two together.
std::string labelBeside(AtspiAccessible* a)
{
    const std::optional<CaptureArea> box = extentsOf(a);
    if (!box)
        return {};
    std::string best;
    int bestGap = 0;
    Ref level = Ref::shared(a);
    for (int up = 0; up < 2 && best.empty(); ++up) {
        Ref parent(atspi_accessible_get_parent(level.p, nullptr));
        if (!parent.p)
            break;
        const int children = std::min(atspi_accessible_get_child_count(parent.p, nullptr), 100);
        for (int i = 0; i < children; ++i) {
            Ref child(atspi_accessible_get_child_at_index(parent.p, i, nullptr));
            if (!child.p || child.p == level.p || roleOf(child.p) != "label")
                continue;
            const std::optional<CaptureArea> l = extentsOf(child.p);
            if (!l)
                continue;
            const bool sameRow = l->y < box->y + box->height && box->y < l->y + l->height;
            const bool sameColumn = l->x < box->x + box->width && box->x < l->x + l->width;
            int gap = -1;
            if (sameRow && l->x + l->width <= box->x + 4 && box->x - (l->x + l->width) < 200)
                gap = box->x - (l->x + l->width);
            else if (sameColumn && l->y + l->height <= box->y + 4 && box->y - (l->y + l->height) < 40)
                gap = 1000 + box->y - (l->y + l->height); // a label on the row comes first
            if (gap < 0 || (!best.empty() && gap >= bestGap))
                continue;
            std::string name = take(atspi_accessible_get_name(child.p, nullptr));
            while (!name.empty() && (name.back() == ':' || name.back() == ' '))
                name.pop_back();
            if (!name.empty()) {
                best = name;
                bestGap = gap;
            }
        }
        level = parent;
    }
    return best;
}

bool isBox(const std::string& role)
{
    return isOneOf(role, {"text", "entry", "password text", "spin button"});
}

std::string nameOf(AtspiAccessible* a, const std::string& role)
{
    // A combo box's own name is what it shows; what it is for is its label.
    if (role == "combo box") {
        std::string label = labelledBy(a);
        if (label.empty())
            label = labelBeside(a);
        return label.empty() ? take(atspi_accessible_get_name(a, nullptr)) : label;
    }
    std::string name = take(atspi_accessible_get_name(a, nullptr));
    if (name.empty())
        name = labelledBy(a);
    if (name.empty() && isBox(role))
        name = labelBeside(a);
    return name;
}

// Roles a step names; a label or an icon inside one of them names it.
bool isControl(const std::string& role)
{
    return isOneOf(role, {"push button", "toggle button", "check box", "radio button", "menu item",
                          "check menu item", "radio menu item", "menu", "list item", "table cell", "tree item",
                          "text", "entry", "password text", "spin button", "combo box", "page tab", "link",
                          "slider"});
}

// Items the pointer or the keys select in an open menu or list.
bool isPickable(const std::string& role)
{
    return isOneOf(role, {"menu item", "check menu item", "radio menu item", "menu", "list item"});
}

struct Found {
    Ref object;
    int depth = 0;
    bool onTop = false; // in a pop-up (a menu or a pop-up window), which lies over everything else
};

class Search {
public:
    explicit Search(Point p) : point_(p) {}

    void visit(AtspiAccessible* a, int depth, bool onTop)
    {
        if (++visited_ > 4000 || depth > 40)
            return;
        const std::string role = roleOf(a);
        if (depth > 0 && !hasState(a, ATSPI_STATE_SHOWING))
            return;
        const std::optional<CaptureArea> e = extentsOf(a);
        const bool inside = e && holds(*e, point_);
        // A menu's items lie outside the menu bar's item that holds them,
        // and a notebook's page outside its tab.
        const bool mayHoldOutside = isOneOf(role, {"frame", "dialog", "window", "application", "filler", "panel",
                                                   "menu bar", "menu", "combo box", "menu item", "tool bar",
                                                   "scroll pane", "viewport", "layered pane", "root pane",
                                                   "page tab list", "page tab"});
        if (!inside && !mayHoldOutside)
            return;
        if (inside && depth > 0) {
            const auto better = [&](const Found& best) {
                return !best.object.p || (onTop && !best.onTop) || (onTop == best.onTop && depth > best.depth);
            };
            if (better(best_))
                best_ = Found{Ref::shared(a), depth, onTop};
        }
        // What an open menu shows lies over everything else.
        const bool childrenOnTop = onTop || role == "menu";
        const int children = std::min(atspi_accessible_get_child_count(a, nullptr), 500);
        for (int i = 0; i < children; ++i) {
            Ref child(atspi_accessible_get_child_at_index(a, i, nullptr));
            if (child.p)
                visit(child.p, depth + 1, childrenOnTop);
        }
    }

    // What holds the point, a pop-up's item first.
    Found& best() { return best_; }

private:
    Point point_;
    int visited_ = 0;
    Found best_;
};

// The control that holds `hit` (a label or an icon inside it), or `hit`.
Ref controlOf(AtspiAccessible* hit)
{
    Ref control = Ref::shared(hit);
    for (int up = 0; up < 4 && !isControl(roleOf(control.p)); ++up) {
        Ref parent(atspi_accessible_get_parent(control.p, nullptr));
        if (!parent.p)
            break;
        control = parent;
    }
    return isControl(roleOf(control.p)) ? control : Ref::shared(hit);
}

ControlFacts factsOf(AtspiAccessible* control, Ref* list = nullptr)
{
    ControlFacts facts;
    facts.role = roleOf(control);
    facts.name = nameOf(control, facts.role);
    facts.checked = hasState(control, ATSPI_STATE_CHECKED);
    Ref up(atspi_accessible_get_parent(control, nullptr));
    for (int depth = 0; up.p && depth < 12; ++depth) {
        const std::string role = roleOf(up.p);
        if (role == "combo box") {
            facts.inList = true;
            facts.menuPath.clear();
            if (list)
                *list = up;
            break;
        }
        if (role == "menu")
            facts.menuPath.insert(facts.menuPath.begin(), nameOf(up.p, role));
        else if (role != "menu item" && role != "window")
            break;
        up = Ref(atspi_accessible_get_parent(up.p, nullptr));
    }
    return facts;
}

// What the namer's thread has seen the applications do: the items selected
// in open menus and lists, and the check boxes that changed.
struct Watch {
    std::deque<Ref> pickObjects; // the objects of `picks`, one for one
    std::deque<SelectedItem> picks;
    struct Toggle {
        Ref object;
        bool checked = false;
        std::int64_t at = 0;
    };
    std::deque<Toggle> toggles;
    bool following = false; // the applications' selections are heard

    void selected(AtspiAccessible* item, bool on, std::int64_t at)
    {
        for (std::size_t i = 0; i < picks.size(); ++i)
            if (pickObjects[i].p == item && !picks[i].deselectedAt)
                picks[i].deselectedAt = at;
        if (!on)
            return;
        // Its place and words are taken now, while its menu is open.
        const std::optional<CaptureArea> extents = extentsOf(item);
        if (!extents)
            return;
        pickObjects.push_back(Ref::shared(item));
        picks.push_back({*extents, clickWords(factsOf(item)), at, std::nullopt});
        while (picks.size() > 16) {
            picks.pop_front();
            pickObjects.pop_front();
        }
    }

    void toggled(AtspiAccessible* box, bool checked, std::int64_t at)
    {
        toggles.push_back({Ref::shared(box), checked, at});
        while (toggles.size() > 16)
            toggles.pop_front();
    }

    // Whether `box` was checked when the button went down at `pressedAt`,
    // as it is now unless it changed since.
    bool checkedAt(AtspiAccessible* box, bool now, std::int64_t pressedAt) const
    {
        for (const Toggle& t : toggles)
            if (t.object.p == box && t.at >= pressedAt)
                return !t.checked;
        return now;
    }
};

void onEvent(AtspiEvent* event, void* data)
{
    auto* watch = static_cast<Watch*>(data);
    const std::int64_t at = steadyUs();
    if (event->source && event->type) {
        const std::string type = event->type;
        if (type == "object:state-changed:selected" || type == "object:state-changed:focused") {
            if (isPickable(roleOf(event->source)))
                watch->selected(event->source, event->detail1 != 0, at);
        } else if (type == "object:state-changed:checked") {
            watch->toggled(event->source, event->detail1 != 0, at);
        }
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

std::string wordsAt(Point p, std::optional<CaptureArea> top, std::int64_t pressedAt, Watch& watch)
{
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (std::string picked = chosenItem(watch.picks, p, pressedAt); !picked.empty())
        return picked;
    Ref desktop(atspi_get_desktop(0));
    if (!desktop.p)
        return {};
    // The bus knows no stacking: of the windows that hold the point, those
    // inside the X window on top there are searched first, so that a window
    // lying under another one is not named for a click on the one above.
    std::vector<Ref> shown;
    const int apps = atspi_accessible_get_child_count(desktop.p, nullptr);
    for (int i = 0; i < apps; ++i) {
        Ref app(atspi_accessible_get_child_at_index(desktop.p, i, nullptr));
        if (!app.p)
            continue;
        atspi_accessible_clear_cache(app.p);
        const int windows = atspi_accessible_get_child_count(app.p, nullptr);
        for (int w = 0; w < windows; ++w) {
            Ref window(atspi_accessible_get_child_at_index(app.p, w, nullptr));
            if (window.p && (hasState(window.p, ATSPI_STATE_SHOWING) || hasState(window.p, ATSPI_STATE_VISIBLE)))
                shown.push_back(window);
        }
    }
    const auto searchWindows = [&](bool onlyOnTop) {
        Search search(p);
        for (const Ref& window : shown) {
            if (onlyOnTop) {
                const std::optional<CaptureArea> e = extentsOf(window.p);
                if (!e || !windowLiesWithin(*e, *top))
                    continue;
            }
            search.visit(window.p, 0, roleOf(window.p) == "window");
        }
        return search;
    };
    Search search = searchWindows(top.has_value());
    if (!search.best().object.p && top)
        search = searchWindows(false);
    if (!search.best().object.p)
        return {};
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    Ref control = controlOf(search.best().object.p);
    Ref list;
    ControlFacts facts = factsOf(control.p, &list);
    // An item of a list that no selection had reached before the press was
    // put under the pointer by the press itself, which opened the list:
    // the click was on the box.
    if (facts.inList && watch.following && list.p)
        facts = factsOf(list.p);
    facts.checked = watch.checkedAt(control.p, facts.checked, pressedAt);
    return clickWords(facts);
}

bool haveVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

void sayUnnamed(const std::string& why)
{
    std::fprintf(stderr, "pladeno-record: note: %s, so clicks are not named: their steps say \"Click here.\"\n",
                 why.c_str());
}

} // namespace

ControlNamer::ControlNamer(bool enabled, bool report) : enabled_(enabled), report_(report)
{
    if (!enabled_)
        return;
    // Without a session bus (or the accessibility bus's own address) the
    // applications publish nothing; a bus started now would not help the
    // ones already running, which looked for it when they started.
    if (!haveVariable("DBUS_SESSION_BUS_ADDRESS") && !haveVariable("AT_SPI_BUS_ADDRESS")) {
        enabled_ = false;
        if (report_)
            sayUnnamed("there is no D-Bus session bus (DBUS_SESSION_BUS_ADDRESS is not set), which applications "
                       "publish their controls through");
        return;
    }
    if (haveVariable("DBUS_SESSION_BUS_ADDRESS")) {
        // Applications that publish their controls only while assistive
        // technology asks for them (Qt's) start when they next look: Qt 6.4
        // reads the status when it starts and when the launcher comes,
        // later releases whenever it changes.
        const AccessibilitySwitch status = switchAccessibilityOn();
        if (!status.before && !haveVariable("AT_SPI_BUS_ADDRESS")) {
            enabled_ = false;
            if (report_)
                sayUnnamed(status.reached ? "the session bus has no accessibility bus (is at-spi2-core installed?): "
                                                + status.problem
                                          : "the D-Bus session bus cannot be reached: " + status.problem);
            return;
        }
        if (status.before == false && status.switchedOn)
            oldStatus_ = false;
    }
    thread_ = std::thread([this] { run(); });
}

ControlNamer::~ControlNamer()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    g_main_context_wakeup(nullptr);
    if (thread_.joinable())
        thread_.join();
    if (oldStatus_)
        setAccessibilityStatus(*oldStatus_);
}

void ControlNamer::ask(std::int64_t tag, Point point, std::optional<CaptureArea> topWindow, std::int64_t pressedAtUs)
{
    {
        std::lock_guard lock(mutex_);
        if (!enabled_) {
            answers_.emplace_back(tag, std::string());
            return;
        }
        questions_.push_back({tag, point, topWindow, pressedAtUs});
    }
    // The thread waits in the bus's event loop.
    g_main_context_wakeup(nullptr);
}

std::vector<std::pair<std::int64_t, std::string>> ControlNamer::answers()
{
    std::lock_guard lock(mutex_);
    return std::exchange(answers_, {});
}

void ControlNamer::run()
{
    // Every call to the bus is made from this thread alone, which also runs
    // the bus's event loop (GLib's default context) between questions.
    const bool connected = atspi_init() <= 1;
    if (!connected && report_)
        sayUnnamed("the accessibility bus cannot be reached");
    // An application that hangs costs one answer, not the recording's end.
    atspi_set_timeout(1500, 3000);
    Watch watch;
    AtspiEventListener* listener = nullptr;
    if (connected) {
        listener = atspi_event_listener_new(onEvent, &watch, nullptr);
        watch.following = true;
        for (const char* type : {"object:state-changed:selected", "object:state-changed:focused",
                                 "object:state-changed:checked"})
            watch.following = atspi_event_listener_register(listener, type, nullptr) && watch.following;
    }
    for (;;) {
        std::optional<Question> q;
        {
            std::lock_guard lock(mutex_);
            if (stop_)
                break;
            if (!questions_.empty()) {
                q = questions_.front();
                questions_.pop_front();
            }
        }
        if (!q) {
            // Until an event of the bus comes or ask() wakes it.
            g_main_context_iteration(nullptr, TRUE);
            continue;
        }
        const std::string words = connected ? wordsAt(q->point, q->topWindow, q->pressedAtUs, watch) : std::string();
        std::lock_guard lock(mutex_);
        answers_.emplace_back(q->tag, words);
    }
    if (listener) {
        for (const char* type : {"object:state-changed:selected", "object:state-changed:focused",
                                 "object:state-changed:checked"})
            atspi_event_listener_deregister(listener, type, nullptr);
        g_object_unref(listener);
    }
    watch = Watch();
    if (connected)
        atspi_exit();
}

} // namespace pladeno
