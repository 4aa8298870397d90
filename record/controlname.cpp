#include "record/controlname.h"

#include <atspi/atspi.h>

#include <algorithm>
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

namespace {

// One object of the bus, released when the holder goes.
struct Ref {
    AtspiAccessible* p = nullptr;
    Ref() = default;
    explicit Ref(AtspiAccessible* a) : p(a) {}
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

std::string nameOf(AtspiAccessible* a)
{
    std::string name = take(atspi_accessible_get_name(a, nullptr));
    if (!name.empty())
        return name;
    // A box is named by the label beside it.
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
    return area;
}

bool holds(const CaptureArea& a, Point p)
{
    return p.x >= a.x && p.y >= a.y && p.x < a.x + a.width && p.y < a.y + a.height;
}

// Roles a step names; a label or an icon inside one of them names it.
bool isControl(const std::string& role)
{
    return isOneOf(role, {"push button", "toggle button", "check box", "radio button", "menu item",
                          "check menu item", "radio menu item", "menu", "list item", "table cell", "tree item",
                          "text", "entry", "password text", "spin button", "combo box", "page tab", "link",
                          "slider"});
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
        const bool inside = e && e->width > 0 && holds(*e, point_);
        // A menu's items lie outside the menu bar's item that holds them.
        const bool mayHoldPopups = isOneOf(role, {"frame", "dialog", "window", "application", "filler", "panel",
                                                  "menu bar", "menu", "combo box", "menu item", "tool bar",
                                                  "scroll pane", "viewport", "layered pane", "root pane"});
        if (!inside && !mayHoldPopups)
            return;
        if (inside && depth > 0) {
            const bool better = !best_.object.p || (onTop && !best_.onTop)
                                || (onTop == best_.onTop && depth > best_.depth);
            if (better)
                best_ = Found{Ref(static_cast<AtspiAccessible*>(g_object_ref(a))), depth, onTop};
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

    Found& best() { return best_; }

private:
    Point point_;
    int visited_ = 0;
    Found best_;
};

ControlFacts factsOf(AtspiAccessible* hit)
{
    Ref control(static_cast<AtspiAccessible*>(g_object_ref(hit)));
    // Climb from a label or an icon to the control that holds it.
    for (int up = 0; up < 4 && !isControl(roleOf(control.p)); ++up) {
        Ref parent(atspi_accessible_get_parent(control.p, nullptr));
        if (!parent.p)
            break;
        if (isControl(roleOf(parent.p)))
            control = parent;
        else if (up == 3)
            break;
        else
            control = parent;
    }
    if (!isControl(roleOf(control.p)))
        control = Ref(static_cast<AtspiAccessible*>(g_object_ref(hit)));
    ControlFacts facts;
    facts.role = roleOf(control.p);
    facts.name = nameOf(control.p);
    facts.checked = hasState(control.p, ATSPI_STATE_CHECKED);
    Ref up(atspi_accessible_get_parent(control.p, nullptr));
    for (int depth = 0; up.p && depth < 12; ++depth) {
        const std::string role = roleOf(up.p);
        if (role == "combo box") {
            facts.inList = true;
            break;
        }
        if (role == "menu")
            facts.menuPath.insert(facts.menuPath.begin(), nameOf(up.p));
        else if (role != "menu item")
            break;
        up = Ref(atspi_accessible_get_parent(up.p, nullptr));
    }
    return facts;
}

std::string wordsAt(Point p)
{
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    Ref desktop(atspi_get_desktop(0));
    if (!desktop.p)
        return {};
    Search search(p);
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
                search.visit(window.p, 0, roleOf(window.p) == "window");
        }
    }
    if (!search.best().object.p)
        return {};
    return clickWords(factsOf(search.best().object.p));
}

} // namespace

ControlNamer::ControlNamer(bool enabled)
    : enabled_(enabled && std::getenv("DBUS_SESSION_BUS_ADDRESS") && *std::getenv("DBUS_SESSION_BUS_ADDRESS"))
{
    if (enabled_)
        thread_ = std::thread([this] { run(); });
}

ControlNamer::~ControlNamer()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void ControlNamer::ask(std::int64_t tag, Point point, std::optional<CaptureArea> topWindow)
{
    std::lock_guard lock(mutex_);
    if (!enabled_) {
        answers_.emplace_back(tag, std::string());
        return;
    }
    questions_.push_back({tag, point, topWindow});
    changed_.notify_all();
}

std::vector<std::pair<std::int64_t, std::string>> ControlNamer::answers()
{
    std::lock_guard lock(mutex_);
    return std::exchange(answers_, {});
}

void ControlNamer::run()
{
    // Every call to the bus is made from this thread alone.
    const bool connected = atspi_init() <= 1;
    // An application that hangs costs one answer, not the recording's end.
    atspi_set_timeout(1500, 3000);
    for (;;) {
        Question q;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stop_ || !questions_.empty(); });
            if (stop_)
                break;
            q = questions_.front();
            questions_.pop_front();
        }
        const std::string words = connected ? wordsAt(q.point) : std::string();
        std::lock_guard lock(mutex_);
        answers_.emplace_back(q.tag, words);
    }
    if (connected)
        atspi_exit();
}

} // namespace pladeno
