// A desktop with nobody at it, for running the player's own pieces (the
// pointer mover, the information window) where nothing is shown: its clock
// moves only when they sleep, every pointer placement is written down with
// its time, questions are answered No and nothing ever ends the program.
#pragma once

#include "platform/desktop.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace pladeno::web {

// The pointer stands here (screen coordinates) from `atMs` on.
struct PointerStep {
    std::int64_t atMs = 0;
    Point at;
};

class VirtualDesktop : public Desktop {
public:
    explicit VirtualDesktop(Size screen) : screen_(screen) {}

    // Whole milliseconds, a fraction counting as the next one.
    std::int64_t now() const { return static_cast<std::int64_t>(std::ceil(clock_)); }
    void advance(std::int64_t ms) { clock_ += static_cast<double>(std::max<std::int64_t>(0, ms)); }
    // The clock to the fraction of a millisecond, for periods such as a
    // 30 fps frame's 33.33 ms.
    double exactNow() const { return clock_; }
    // Each placement, a later one at the same millisecond replacing it.
    const std::vector<PointerStep>& steps() const { return steps_; }
    std::vector<PointerStep> takeSteps() { return std::move(steps_); }

    void pump(PumpMode) override {}
    void sleep(std::int32_t milliseconds) override { advance(milliseconds); }
    void waitHandlingEvents(std::int32_t milliseconds) override { advance(milliseconds); }
    std::uint32_t milliseconds() override { return static_cast<std::uint32_t>(static_cast<std::int64_t>(clock_)); }
    void sleepUntil(double deadline) override { clock_ = std::max(clock_, deadline); }
    Point cursorPos() override { return pos_; }
    void setCursorPos(Point p) override
    {
        pos_ = p;
        const std::int64_t at = now();
        if (!steps_.empty() && steps_.back().atMs == at)
            steps_.back().at = p;
        else if (steps_.empty() || !(steps_.back().at == p))
            steps_.push_back(PointerStep{at, p});
    }
    void showCursor(bool) override {}
    void setAppCursor(AppCursor) override {}
    Size screenSize() override { return screen_; }
    void beep() override {}
    Answer ask(Question, const std::string&) override { return Answer::No; }
    void reportError(const std::string&) override {}
    void startLauncher() override {}
    void requestTerminate() override {}
    [[noreturn]] void endNow() override { std::abort(); }
    bool ending() const override { return false; }
    std::string programFolder() override { return {}; }

private:
    Size screen_;
    std::vector<PointerStep> steps_;
    double clock_ = 0;
    Point pos_;
};

} // namespace pladeno::web
