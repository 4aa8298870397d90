// A scripted desktop with virtual time for tests: the clock advances on sleeps
// and clock reads; events are queued at virtual times and delivered
// by the pump; answers to questions are scripted; everything is recorded.
#pragma once

#include "platform/desktop.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace pladeno::testing {

// Thrown when the code under test waits for an event that will never come.
struct StuckWaiting {};

class FakeDesktop : public Desktop {
public:
    // --- scripting ---
    // Runs `handler` once the virtual clock reaches `atMs` (relative to the start).
    void at(double atMs, std::function<void()> handler);
    // Runs `handler` at the next pump.
    void post(std::function<void()> handler) { at(nowMs, std::move(handler)); }
    std::deque<Answer> answers;
    // Called for each question after it is recorded; may post events or end.
    std::function<void(Question)> onAsk;

    // --- virtual time ---
    std::uint32_t clockBase = 0;      // the clock's value at virtual time 0
    double nowMs = 0;                 // virtual time since the start
    double clockReadCostMs = 0.001;   // each clock read advances time this much
    double cursorMoveCostMs = 0;      // each setCursorPos advances time this much

    // --- records ---
    Point cursor;
    std::vector<Point> cursorMoves;
    bool cursorVisible = true;
    AppCursor appCursor = AppCursor::Default;
    Size screen{1024, 768};
    int beeps = 0;
    std::vector<std::pair<Question, std::string>> questions;
    std::vector<std::string> errors;
    int launcherStarts = 0;
    bool terminateRequested = false;
    bool ended = false;
    std::vector<std::int32_t> sleeps;
    std::vector<std::int32_t> eventWaits;
    int pumps = 0;
    std::string folder = "/opt/pladeno/";

    // --- Desktop ---
    void pump(PumpMode mode) override;
    void sleep(std::int32_t milliseconds) override;
    // Runs the events that fall due meanwhile, each at its time.
    void waitHandlingEvents(std::int32_t milliseconds) override;
    std::uint32_t milliseconds() override;
    // Moves the virtual time on to the deadline, read modulo the clock's wrap.
    void sleepUntil(double deadline) override;
    Point cursorPos() override { return cursor; }
    void setCursorPos(Point p) override;
    void showCursor(bool visible) override { cursorVisible = visible; }
    void setAppCursor(AppCursor c) override { appCursor = c; }
    Size screenSize() override { return screen; }
    void beep() override { ++beeps; }
    Answer ask(Question question, const std::string& text) override;
    void reportError(const std::string& message) override { errors.push_back(message); }
    void startLauncher() override { ++launcherStarts; }
    void requestTerminate() override { terminateRequested = true; }
    [[noreturn]] void endNow() override;
    bool ending() const override { return terminateRequested || ended; }
    std::string programFolder() override { return folder; }

private:
    struct Scheduled {
        double atMs;
        std::function<void()> handler;
    };
    std::vector<Scheduled> events_;
    bool runDue();
};

} // namespace pladeno::testing
