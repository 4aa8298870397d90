// What a click hit, named the way a step says it: the accessibility bus
// (AT-SPI, where GTK and Qt applications publish their widgets) is asked for
// the control under the pointer. The asking runs on a thread of its own, so
// that a slow application never holds up the capture.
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

class ControlNamer {
public:
    // Starts the asking thread; with `enabled` false, or without a session
    // bus, every answer is empty.
    explicit ControlNamer(bool enabled);
    ~ControlNamer();
    ControlNamer(const ControlNamer&) = delete;
    ControlNamer& operator=(const ControlNamer&) = delete;

    // Asks for the control at `point` (on the screen) for click `tag`;
    // `topWindow` is the X window on top there, which picks among the
    // application windows that hold the point.
    void ask(std::int64_t tag, Point point, std::optional<CaptureArea> topWindow);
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
    };
    void run();

    bool enabled_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Question> questions_;
    std::vector<std::pair<std::int64_t, std::string>> answers_;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace pladeno
