// What a click hit, named the way a step says it: the accessibility bus
// (AT-SPI, where GTK and Qt applications publish their widgets) is asked for
// the control under the pointer. The asking runs on a thread of its own, so
// that a slow application never holds up the capture. That thread also
// follows the menu and list items the applications select as the pointer or
// the keys move over them, so that a click on an item is named after it even
// when its menu has closed before the question is answered.
#pragma once

#include "base/geometry.h"
#include "record/recordoptions.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pladeno {

// What the accessibility bus says about a control.
struct ControlFacts {
    std::string role;                  // AT-SPI's role name: "push button", "menu item", "check box", ...
    std::string name;                  // its name, or the label that labels it
    bool checked = false;              // a check box or check item, before the click
    std::vector<std::string> menuPath; // a menu item: the menus above it, outermost first
    bool inList = false;               // an item of a combo box's pop-up list
};

// The step's words for a click on the control: `Click the "7" button.`,
// `Choose Edit ▸ Preferences….`, `Select "Green".`, `Click in the "Name"
// box.`, `Check "Show toolbar".`; empty when the facts name nothing.
std::string clickWords(const ControlFacts& facts);

// True when an application's window (its extents as the accessibility bus
// gives them) lies inside `top`, the X window on top at a click (a manager's
// frame, or a pop-up): a window only the bus sees holding the point may lie
// under another one.
bool windowLiesWithin(const CaptureArea& window, const CaptureArea& top);

// An item that an open menu or list selected as the pointer or the keys
// moved onto it: where it lay and its words then, when it was selected and,
// once it was no longer, when that was (steady clock, microseconds).
struct SelectedItem {
    CaptureArea extents;
    std::string words;
    std::int64_t selectedAt = 0;
    std::optional<std::int64_t> deselectedAt;
};

// The words of the latest of `items` that was selected when the button went
// down at `pressedAt` and lay under `spot`: what the click chose, also after
// its menu has closed; empty when none was.
std::string chosenItem(const std::deque<SelectedItem>& items, Point spot, std::int64_t pressedAt);

class ControlNamer {
public:
    // Starts the asking thread; with `enabled` false, or without a bus to
    // ask, every answer is empty, and with `report` the recorder says once
    // on standard error why clicks go unnamed. While it runs, applications
    // are asked to publish their widgets (the session's accessibility
    // status is set on, as screen readers do); the old status is restored
    // when it ends. A Qt 6.4 application that started while the status was
    // off and the accessibility bus already ran reads it no more, and stays
    // unnamed until it is started again.
    ControlNamer(bool enabled, bool report);
    ~ControlNamer();
    ControlNamer(const ControlNamer&) = delete;
    ControlNamer& operator=(const ControlNamer&) = delete;

    // Asks for the control at `point` (on the screen) for click `tag`, whose
    // button went down at `pressedAtUs` (steady clock, microseconds): the
    // answer names what was there then, a menu item that was selected then
    // even after its menu has closed, and not a list the press opened.
    // `topWindow` is the X window on top there: the windows inside it are
    // searched first, since the bus does not know which window lies above.
    void ask(std::int64_t tag, Point point, std::optional<CaptureArea> topWindow, std::int64_t pressedAtUs);
    // The answers that have come, as (tag, words); words empty when nothing
    // is known there.
    std::vector<std::pair<std::int64_t, std::string>> answers();
    // True when the bus answered at all, so that waiting for a name is worth it.
    bool active() const { return enabled_; }

private:
    struct Question {
        std::int64_t tag;
        Point point;
        std::optional<CaptureArea> topWindow;
        std::int64_t pressedAtUs;
    };
    void run();

    bool enabled_;
    bool report_;
    // The accessibility status as it was before, to restore at the end;
    // nothing when it was not changed.
    std::optional<bool> oldStatus_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Question> questions_;
    std::vector<std::pair<std::int64_t, std::string>> answers_;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace pladeno
